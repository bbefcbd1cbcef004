// The program's MIDI output while the synthesizer is still being opened.
//
// Opening the embedded synthesizer (loading the SoundFont, starting the audio driver) takes
// far longer than drawing the first score, so it runs off the window thread. Until the real
// output arrives, notes are silent (their threads keep their time); program changes are
// remembered and sent to the real output the moment it is attached, so every channel has
// its voice when sound starts; so is the volume.
//
// Closing never waits long for the sound server: the real output is closed on a thread of
// its own, and when that has not finished within CloseWait (a sound server that stopped
// answering), the thread is left to finish by itself, holding the output until it does.
#pragma once

#include "playback/MidiOutput.h"
#include "playback/MidiUtil.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qh {

class TDeferredMidiOutput final : public TMidiOutput {
 public:
  // The longest a close waits for the real output to close.
  static constexpr std::chrono::milliseconds CloseWait{1000};

  QString Description() const override;
  bool IsSilent() const override;
  std::chrono::microseconds LookAhead() const override;
  std::chrono::microseconds Latency() const override;
  // Hands over the real output. Closed at once when this output was closed meanwhile.
  void Attach(TMidiOutHandle output);
  // True once Attach has run.
  bool IsAttached() const;

 protected:
  void DoShortMsg(std::uint32_t message) override;
  void DoShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t source) override;
  void DoWithdraw(std::uint64_t source, TMidiClock::time_point from) override;
  void DoSetVolume(double level) override;
  void DoClose() override;

 private:
  mutable std::mutex FLock;
  TMidiOutHandle FOutput;
  bool FAttached = false;
  bool FClosed = false;
  std::array<std::optional<std::uint8_t>, 16> FPrograms;  // the last program of each channel
  std::optional<double> FVolume;                          // the last volume set
};

}  // namespace qh
