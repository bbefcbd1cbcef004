/*
 * Opens the synthesizer output, or falls back to the silent null output, and wraps closing and
 * program changes so that a null handle is skipped.
 */
#include "playback/MidiUtil.h"

#include "playback/FluidSynthOutput.h"

namespace qh {

TMidiOutHandle OpenMidiOut(const QString& programFolder) {
  if (auto output = TFluidSynthOutput::Open(CreateProgramSynth(programFolder))) return output;
  return std::make_shared<TNullMidiOutput>();
}

void CloseMidiOut(const TMidiOutHandle& handle) {
  if (handle) handle->Close();
}

void MidiProgramChange(const TMidiOutHandle& handle, std::uint8_t channel, std::uint8_t program) {
  // The channel is added to the status base: channel 1 gives 0xC1.
  if (handle) handle->ShortMsg(PackShortMsg(static_cast<std::uint8_t>(ProgramChangeStatus + channel), program, 0));
}

}  // namespace qh
