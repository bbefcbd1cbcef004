#include "playback/MetronomeThread.h"

#include "playback/PlayThread.h"

#include <chrono>
#include <utility>

std::shared_ptr<TMetronomeThread> TMetronomeThread::Create(TMidiOutHandle midiOut, std::uint8_t channel,
                                                           std::uint32_t beatMillis, int beatCount, int beatUnit,
                                                           std::uint8_t velocity,
                                                           std::optional<TMidiClock::time_point> onset) {
  std::shared_ptr<TMetronomeThread> thread(new TMetronomeThread);
  thread->FMidiOut = std::move(midiOut);
  thread->FChannel = channel;
  thread->FBeatMillis = beatMillis;
  thread->FBeatCount = beatCount;
  thread->FBeatUnit = beatUnit;
  thread->FVelocity = velocity;
  thread->FOnset = onset;
  thread->FStop = std::make_shared<TPlayStop>();
  // The thread shares the object with the owner's handle, so a late Terminate finds it alive.
  StartPlayThread(thread->FStop, [thread]() { thread->Execute(); });
  return thread;
}

void TMetronomeThread::Terminate() { FStop->Request(); }

bool TMetronomeThread::Finished() const { return FFinished; }

std::uint32_t TMetronomeThread::PeriodMillis(std::uint32_t beatMillis, int beatUnit) {
  constexpr std::uint32_t QuartersPerWhole = 4;
  return beatUnit > 0 ? beatMillis * QuartersPerWhole / static_cast<std::uint32_t>(beatUnit) : 0;
}

void TMetronomeThread::Execute() {
  const std::chrono::milliseconds period(PeriodMillis(FBeatMillis, FBeatUnit));
  const std::chrono::milliseconds clickLength(ClickMillis);
  const auto start = FOnset.value_or(TMidiClock::now());
  // A beat unit that is not a note value gives no period: no clicks rather than a busy loop.
  if (period.count() > 0) {
    for (long long beat = 0; FBeatCount == 0 || beat < FBeatCount; ++beat) {
      const auto click = start + beat * period;
      if (!FStop->WaitUntil(click)) break;
      MidiNoteOn(FMidiOut, FChannel, ClickNote, FVelocity);
      // A click sounds its full length even when it began late; the next one keeps the grid.
      const bool clicked = FStop->WaitUntil(TMidiClock::now() + clickLength);
      MidiNoteOff(FMidiOut, FChannel, ClickNote, FVelocity);
      if (!clicked) break;
    }
    // The last beat lasts its whole period too, unless a stop ends it.
    if (FBeatCount > 0 && !FStop->Requested()) FStop->WaitUntil(start + FBeatCount * period);
  }
  FFinished = true;
}
