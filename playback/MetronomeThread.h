// TMetronomeThread clicks a number of beats, or until it is stopped, on its own OS thread.
// Every click is note 70 for 5 ms; clicks follow one another every beatMillis x 4 div
// beatUnit milliseconds, counted from the first click, so they never drift.
#pragma once

#include "playback/MidiUtil.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class TPlayStop;

// The note of every click (a high woodblock tone on the metronome channel).
inline constexpr std::uint8_t ClickNote = 70;
// How long each click's note sounds.
inline constexpr int ClickMillis = 5;
// Velocity the practice controller gives the clicks.
inline constexpr std::uint8_t ClickVelocity = 99;

class TMetronomeThread {
 public:
  // Starts clicking at once (or at `onset`, the ideal onset of the measure it accompanies).
  // beatCount 0 clicks until Terminate. The returned handle only serves to stop it; the
  // thread ends by itself and the handle may be dropped at any time.
  static std::shared_ptr<TMetronomeThread> Create(TMidiOutHandle midiOut, std::uint8_t channel,
                                                  std::uint32_t beatMillis, int beatCount, int beatUnit,
                                                  std::uint8_t velocity,
                                                  std::optional<TMidiClock::time_point> onset = std::nullopt);

  // Asks the thread to stop before its next click (a click sounding now is ended). Harmless
  // after the thread has ended.
  void Terminate();
  bool Finished() const;

  // Milliseconds from one click to the next: beatMillis x 4 div beatUnit.
  static std::uint32_t PeriodMillis(std::uint32_t beatMillis, int beatUnit);

 private:
  TMetronomeThread() = default;
  void Execute();

  TMidiOutHandle FMidiOut;
  std::uint8_t FChannel = 0;
  std::uint32_t FBeatMillis = 0;
  std::uint8_t FVelocity = 0;
  int FBeatCount = 0;
  int FBeatUnit = 4;
  std::optional<TMidiClock::time_point> FOnset;
  std::shared_ptr<TPlayStop> FStop;
  std::atomic<bool> FFinished{false};
};
