// The embedded FluidSynth synthesizer: the SoundFont search, a synthesizer that
// renders offline (no audio device needed) and the live output that plays it
// through FluidSynth's own audio driver.
#pragma once

#include "playback/MidiOutput.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <fluidsynth/types.h>

namespace qh {

class TPulseAudioStream;
struct TStreamTie;

// Sample rate of every synthesizer the program makes, live or offline.
inline constexpr int SynthSampleRate = 44100;

// The synthesizer's gain at volume 1: the loudest notes of a demonstration (velocity 127,
// with the clicks) then peak near -12 dBFS, measured per voice by bench_synth_level
// (FluidSynth's own default of 0.2 leaves them near -25 dBFS).
inline constexpr double CalibratedSynthGain = 0.8;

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
  // The loudness: 1 is the calibrated level (CalibratedSynthGain), where every synthesizer
  // starts.
  void SetVolume(double level);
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

// The audio buffer and how messages are played: the program's choice by default.
// The program's own PulseAudio stream comes first (PipeWire desktops serve the same protocol):
// the server tells which frame is heard when, so each timed message is placed where it is
// heard at its instant. 100 ms of queued sound kept the stream whole beside two busy
// processes in bench_live_sound (50 ms broke up once a minute, 30 ms every few seconds);
// between demonstrations the stream keeps 40 ms, so that notes played at once (the explorer)
// come sooner.
// Without a PulseAudio server, FluidSynth's own drivers: its PulseAudio driver asks the server
// for a buffer of one period (the periods only bound the most it may hold), so the period
// size is the buffer: with 256 frames (5.8 ms) the sound broke up whenever the cores were
// busy, 4096 frames (93 ms) broke up least of the sizes measured. The timed messages keep the
// notes on the grid whatever the buffer, and the views delay the highlight by it (Latency).
struct TLiveAudio {
  int PeriodSize = 4096;  // frames: 93 ms at 44.1 kHz
  int Periods = 2;
  // Timed messages at their frames (the own stream or a callback driver); false plays every
  // message when it arrives (FluidSynth's own driver pulls the synthesizer).
  bool Timed = true;
  // The sound the own stream keeps queued on the server (its buffer and the device's
  // together) while timed sound is coming. Zero: no own stream, FluidSynth's drivers only.
  std::chrono::microseconds StreamBuffer{std::chrono::milliseconds(100)};
  // ... and the rest of the time, so that notes played at once (the explorer, the diagram)
  // come sooner; a break-up there can only touch such a note.
  std::chrono::microseconds IdleStreamBuffer{std::chrono::milliseconds(40)};
};

// The live output: a synthesizer played through the program's own PulseAudio stream, or
// through FluidSynth's audio driver. The audio is rendered in the stream's (or driver's)
// callback, which also plays the timed messages (ShortMsgAt) at their place on the
// synthesizer's own sample clock, however late the thread that handed them over woke, as
// long as they came LookAhead() early:
// - on the own stream a message is heard at its instant (Latency() is zero): the sample clock
//   is tied to when the server's reports say the next frame is heard, averaged over 10 s,
//   since the reports scatter a little while the sound's clock only drifts; a step (the
//   stream ran dry and waited) is followed at once;
// - through FluidSynth's driver a message sounds Latency() after its instant: the sample
//   clock is tied to the steady clock at the callbacks that come on time (the earliest of the
//   last half second, so that a drift of the device's clock, or a skip when the server waited
//   for a late buffer, is followed).
// Messages land on the synthesizer's 64-frame blocks (1.45 ms), rounded to the nearest block.
class TFluidSynthOutput final : public TMidiOutput {
 public:
  // Empty when the SoundFont cannot be loaded or no audio output opens.
  static std::shared_ptr<TFluidSynthOutput> Open(const QString& soundFontPath, QString* error = nullptr);
  // The same for a synthesizer whose SoundFont is already loaded.
  static std::shared_ptr<TFluidSynthOutput> Open(std::unique_ptr<TFluidSynth> synth, QString* error = nullptr,
                                                 const TLiveAudio& audio = {});
  ~TFluidSynthOutput() override;
  QString Description() const override;
  // How early the timed messages should come: far more than the scheduler thread's wake-up
  // ever took on a busy machine (tens of milliseconds), zero when the driver plays untimed.
  std::chrono::microseconds LookAhead() const override;
  // The audio buffer FluidSynth asks of the sound server: one period for PulseAudio, periods
  // x period size for the other drivers. (FluidSynth does not tell the server's own latency;
  // the buffer is most of it.)
  std::chrono::microseconds Latency() const override;
  // From a message sent at once (ShortMsg) to its sound, as the server last reported: the own
  // stream's depth at the time; Latency() for FluidSynth's drivers.
  std::chrono::microseconds ImmediateLatency() const;

 protected:
  void DoShortMsg(std::uint32_t message) override;
  void DoShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t source) override;
  void DoWithdraw(std::uint64_t source, TMidiClock::time_point from) override;
  void DoSetVolume(double level) override;
  void DoClose() override;

 private:
  struct TSchedule;
  TFluidSynthOutput();
  // The driver's callback: renders `len` frames into out[0] and out[1], playing the timed
  // messages at their frames.
  static int Render(void* output, int len, int nfx, float* fx[], int nout, float* out[]);
  // The own stream's callback: ties the sample clock to the frame the server says is heard.
  // Returns whether timed sound is coming.
  bool RenderStream(int len, float* left, float* right, const std::optional<TStreamTie>& tie);
  // Renders `len` frames, playing the timed messages at their frames.
  void RenderTimed(int len, float* left, float* right);
  std::unique_ptr<TFluidSynth> FSynth;
  std::unique_ptr<TSchedule> FSchedule;
  std::unique_ptr<TPulseAudioStream> FStream;  // the own stream, when it opened
  fluid_audio_driver_t* FDriver = nullptr;
  bool FTimed = false;  // the driver renders through Render
  TLiveAudio FAudio;
  QString FDriverName;
  QString FSoundFont;
};

}  // namespace qh
