// Metronome threads: the clicks, their period, counting, stopping, and the onset.
#include "PlaybackTestUtil.h"

#include "playback/MetronomeThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(MetronomeThread, PeriodIsFourBeatsMillisDividedByTheBeatUnit) {
  struct TCase { std::uint32_t BeatMillis; int BeatUnit; std::uint32_t Expected; };
  const TCase cases[] = {{681, 4, 681}, {681, 8, 340}, {681, 2, 1362}, {288, 8, 144}, {1500, 2, 3000},
                         {454, 8, 227}, {394, 8, 197}, {681, 0, 0}, {681, -4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(TMetronomeThread::PeriodMillis(c.BeatMillis, c.BeatUnit), c.Expected)
        << c.BeatMillis << " / " << c.BeatUnit;
}

// Checks the clicks of a run: note 70 on `channel` at `velocity`, on/off pairs, every note
// lasting at least 5 ms (but the last one when a stop may have cut it short), click k no
// sooner than start + k x period.
void ExpectClicks(const std::vector<TRecordedMidiMessage>& messages, std::size_t clicks, std::uint8_t channel,
                  std::uint8_t velocity, TMidiClock::time_point start, int periodMs, bool stopped = false) {
  ASSERT_EQ(messages.size(), 2 * clicks);
  for (std::size_t k = 0; k < clicks; ++k) {
    const auto& on = messages[2 * k];
    const auto& off = messages[2 * k + 1];
    EXPECT_EQ(on.Message, (0x90u + channel) | (70u << 8) | (std::uint32_t(velocity) << 16)) << "click " << k;
    EXPECT_EQ(off.Message, (0x80u + channel) | (70u << 8) | (std::uint32_t(velocity) << 16)) << "click " << k;
    if (!stopped || k + 1 < clicks) {
      EXPECT_GE(MillisBetween(on.Time, off.Time), 5.0) << "click " << k;
    }
    EXPECT_GE(on.Time, start + std::chrono::milliseconds(k * periodMs)) << "click " << k;
  }
}

TEST(MetronomeThread, GivesItsCountOfClicksAndEndsByItself) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const auto start = TMidiClock::now();
  auto metronome = TMetronomeThread::Create(recorder, 1, 20, 8, 4, 99, start);  // 20 ms period
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_TRUE(metronome->Finished());
  ExpectClicks(recorder->Messages(), 8, 1, 99, start, 20);
  // The run lasts all its beats, the last one included.
  EXPECT_GE(MillisBetween(start, TMidiClock::now()), 160.0);
  metronome->Terminate();  // harmless after the end
  metronome->Terminate();
  EXPECT_EQ(recorder->Messages().size(), 16u);
}

TEST(MetronomeThread, EighthBeatsClickTwiceAsOften) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const auto start = TMidiClock::now();
  TMetronomeThread::Create(recorder, 1, 60, 6, 8, 40, start);  // 30 ms period
  ASSERT_TRUE(WaitForPlayThreads());
  ExpectClicks(recorder->Messages(), 6, 1, 40, start, 30);
}

TEST(MetronomeThread, CountZeroClicksUntilStoppedThenNoMore) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const auto start = TMidiClock::now();
  auto metronome = TMetronomeThread::Create(recorder, 1, 10, 0, 4, 99, start);  // 10 ms period
  WaitForMessages(*recorder, 10);  // counted below, after the stop that ends the endless run
  metronome->Terminate();
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_TRUE(metronome->Finished());
  const auto messages = recorder->Messages();
  ASSERT_GE(messages.size(), 10u);
  // Every click that began also ended, and nothing followed the stop.
  ASSERT_EQ(messages.size() % 2, 0u);
  ExpectClicks(messages, messages.size() / 2, 1, 99, start, 10, /*stopped=*/true);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(recorder->Messages().size(), messages.size());
}

TEST(MetronomeThread, StopWakesALongWaitAtOnce) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const auto start = TMidiClock::now();
  auto metronome = TMetronomeThread::Create(recorder, 1, 1500, 4, 2, 99, start);  // 3 s period
  WaitForMessages(*recorder, 2);  // the first click, counted below
  metronome->Terminate();
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_LT(MillisBetween(start, TMidiClock::now()), 1500.0);  // not one period later
  EXPECT_EQ(recorder->Messages().size(), 2u);
}

TEST(MetronomeThread, FirstClickWaitsForTheOnsetAndStopBeforeItGivesNone) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const auto onset = TMidiClock::now() + 50ms;
  TMetronomeThread::Create(recorder, 1, 10, 2, 4, 99, onset);
  ASSERT_TRUE(WaitForPlayThreads());
  ExpectClicks(recorder->Messages(), 2, 1, 99, onset, 10);

  recorder->Clear();
  auto late = TMetronomeThread::Create(recorder, 1, 10, 2, 4, 99, TMidiClock::now() + 2s);
  late->Terminate();
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_TRUE(recorder->Messages().empty());
}

TEST(MetronomeThread, BeatUnitThatIsNoNoteValueGivesNoClicks) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  auto metronome = TMetronomeThread::Create(recorder, 1, 681, 0, 0, 99);
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_TRUE(metronome->Finished());
  EXPECT_TRUE(recorder->Messages().empty());
}

}  // namespace
