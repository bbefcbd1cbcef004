// The embedded FluidSynth synthesizer: the SoundFont search, a synthesizer that
// renders offline (no audio device needed) and the live output that plays it
// through FluidSynth's own audio driver.
#pragma once

#include "playback/MidiOutput.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include <fluidsynth/types.h>

namespace qh {

// Sample rate of every synthesizer the program makes, live or offline.
inline constexpr int SynthSampleRate = 44100;

// The SoundFonts the program would try, best first: every .sf2/.sf3 in
// <programFolder>/module (General MIDI fonts ranked by how well they are tuned), then
// the usual system places. Only existing files are listed.
QStringList SoundFontCandidates(const QString& programFolder);

// A synthesizer with one SoundFont loaded, without an audio driver. Its audio is pulled
// with WriteFloat / WriteS16, which is how tests and the WAV export render offline.
class TFluidSynth {
 public:
  // Empty when the SoundFont cannot be loaded (`error` then says why).
  static std::unique_ptr<TFluidSynth> Create(const QString& soundFontPath, QString* error = nullptr);
  ~TFluidSynth();
  TFluidSynth(const TFluidSynth&) = delete;
  TFluidSynth& operator=(const TFluidSynth&) = delete;

  // Plays one packed short message (note-on/off, program change, controller, pitch bend).
  void ShortMsg(std::uint32_t message);
  // Renders `frames` frames into two float channels.
  void WriteFloat(int frames, float* left, float* right);
  // Renders `frames` frames of interleaved 16-bit stereo (dithered).
  void WriteS16(int frames, std::int16_t* interleavedStereo);

  fluid_settings_t* Settings() const { return FSettings; }
  fluid_synth_t* Synth() const { return FSynth; }
  const QString& SoundFont() const { return FSoundFont; }

 private:
  TFluidSynth() = default;
  fluid_settings_t* FSettings = nullptr;
  fluid_synth_t* FSynth = nullptr;
  QString FSoundFont;
};

// The synthesizer the program plays on: the first of SoundFontCandidates that loads. Empty
// when none does.
std::unique_ptr<TFluidSynth> CreateProgramSynth(const QString& programFolder);

// The live output: a synthesizer played through FluidSynth's audio driver with a short buffer.
class TFluidSynthOutput final : public TMidiOutput {
 public:
  // Empty when the SoundFont cannot be loaded or no audio output opens.
  static std::shared_ptr<TFluidSynthOutput> Open(const QString& soundFontPath, QString* error = nullptr);
  // The same for a synthesizer whose SoundFont is already loaded.
  static std::shared_ptr<TFluidSynthOutput> Open(std::unique_ptr<TFluidSynth> synth, QString* error = nullptr);
  ~TFluidSynthOutput() override;
  QString Description() const override;

 protected:
  void DoShortMsg(std::uint32_t message) override;
  void DoClose() override;

 private:
  TFluidSynthOutput() = default;
  std::unique_ptr<TFluidSynth> FSynth;
  fluid_audio_driver_t* FDriver = nullptr;
  QString FDriverName;
  QString FSoundFont;
};

}  // namespace qh
