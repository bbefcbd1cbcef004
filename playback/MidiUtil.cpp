#include "playback/MidiUtil.h"

#include "playback/FluidSynthOutput.h"

namespace qh {

namespace {

void Send(const TMidiOutHandle& handle, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  if (handle) handle->ShortMsg(PackShortMsg(status, data1, data2));
}

}  // namespace

TMidiOutHandle OpenMidiOut(const QString& programFolder) {
  if (auto output = TFluidSynthOutput::Open(CreateProgramSynth(programFolder))) return output;
  return std::make_shared<TNullMidiOutput>();
}

void CloseMidiOut(const TMidiOutHandle& handle) {
  if (handle) handle->Close();
}

void MidiProgramChange(const TMidiOutHandle& handle, std::uint8_t channel, std::uint8_t program) {
  Send(handle, static_cast<std::uint8_t>(ProgramChangeStatus + channel), program, 0);
}

void MidiNoteOn(const TMidiOutHandle& handle, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
  Send(handle, static_cast<std::uint8_t>(NoteOnStatus + channel), note, velocity);
}

void MidiNoteOff(const TMidiOutHandle& handle, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
  Send(handle, static_cast<std::uint8_t>(NoteOffStatus + channel), note, velocity);
}

}  // namespace qh
