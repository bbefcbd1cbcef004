// Note threads: sounding time, the messages of a note, the report and its receiver, the
// ideal onset, and waking at quit.
#include "PlaybackTestUtil.h"

#include "playback/NoteThread.h"
#include "playback/PlayThread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct TMillisCase {
  const char* Duration;
  double Length;
  std::uint32_t BeatMillis;
  int Expected;
};

TEST(NoteThread, NoteMillisRoundsHalvesToEven) {
  const TMillisCase cases[] = {
      {"4", 0, 681, 681},     // a quarter lasts beatMillis
      {"8", 0, 681, 340},     // 340.5 -> even neighbour below
      {"8", 0, 227, 114},     // 113.5 -> even neighbour above
      {"8.", 0, 681, 511},    // 510.75
      {"16", 0, 681, 170},    // 170.25
      {"32", 0, 681, 85},     // 85.125
      {"2", 0, 681, 1362},
      {"1", 0, 288, 1152},
      {"2.", 0, 1500, 4500},
      {"16.", 0, 288, 108},   // 3/32 of a whole note
      {"", 0.75, 681, 2043},  // a 3/4 measure as a length
      {"", 0.75, 454, 1362},
      {"", 2.0, 600, 4800},   // two measures of 4/4
      {"x", 0, 681, 0},       // not a note value
      {"0", 0, 681, 0},
      {".", 0, 681, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TNoteThread::NoteMillis(QString::fromLatin1(c.Duration), c.Length, c.BeatMillis), c.Expected)
        << '"' << c.Duration << "\" length " << c.Length << " at " << c.BeatMillis;
}

struct TNoteCase {
  std::uint8_t Channel;
  int Tune;
  const char* Pitch;
  std::uint8_t Velocity;
  std::uint8_t ExpectedNote;
};

TEST(NoteThread, NoteOnAndNoteOffCarryChannelNoteAndVelocity) {
  const TNoteCase cases[] = {
      {0, 0, "c1", 127, 60}, {0, 1, "f1", 127, 66},  {2, -7, "f1", 64, 64},  {2, 1, ".f1", 127, 65},
      {1, -2, "+f1", 99, 66}, {0, -2, "b1", 127, 70}, {2, 0, "C2", 127, 12}, {0, 0, "b4", 1, 107},
  };
  for (const auto& c : cases) {
    auto recorder = std::make_shared<TRecordingMidiOutput>();
    TReportLog log;
    const auto start = TMidiClock::now();
    TNoteThread::Create(recorder, c.Channel, 100, c.Tune, c.Pitch, "32", c.Velocity, log.Target(), 7);
    ASSERT_TRUE(WaitForPlayThreads());
    const auto messages = recorder->Messages();
    ASSERT_EQ(messages.size(), 2u) << c.Pitch;
    EXPECT_EQ(messages[0].Status(), 0x90 + c.Channel) << c.Pitch;
    EXPECT_EQ(messages[1].Status(), 0x80 + c.Channel) << c.Pitch;
    for (const auto& m : messages) {
      EXPECT_EQ(m.Data1(), c.ExpectedNote) << c.Pitch << " tune " << c.Tune;
      EXPECT_EQ(m.Data2(), c.Velocity) << c.Pitch;
    }
    // The note's length ("32" at 100 is 12.5 -> 12 ms) counts from its onset, which is no
    // sooner than its creation.
    EXPECT_GE(messages[1].Time, start + 12ms);
    ASSERT_EQ(log.Reports.size(), 1u);
    EXPECT_EQ(log.Reports[0].PlayId, 7);
    EXPECT_EQ(log.Reports[0].LParam, 0);
    EXPECT_GE(log.Reports[0].Arrived, messages[1].Time);  // reported after the note-off
  }
}

TEST(NoteThread, SilenceSendsNothingAndReportsAfterItsLength) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TReportLog log;
  const auto start = TMidiClock::now();
  TNoteThread::Create(recorder, 0, 681, 0, "0", "32", 127, log.Target(), 11);     // 85 ms
  TNoteThread::CreateLength(recorder, 0, 100, "0", 0.25, 127, log.Target(), 12);  // 100 ms
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_TRUE(recorder->Messages().empty());
  // Each thread counts from its own start, so a thread started late under load may report
  // after the other one: find each report by its id.
  ASSERT_EQ(log.Reports.size(), 2u);
  const bool inOrder = log.Reports[0].PlayId == 11;
  const auto& rest32 = log.Reports[inOrder ? 0 : 1];
  const auto& quarter = log.Reports[inOrder ? 1 : 0];
  EXPECT_EQ(rest32.PlayId, 11);
  EXPECT_EQ(quarter.PlayId, 12);
  EXPECT_GE(MillisBetween(start, rest32.Arrived), 85.0);
  EXPECT_GE(MillisBetween(start, quarter.Arrived), 100.0);
}

TEST(NoteThread, UnparsablePitchSoundsNothingButKeepsItsLength) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TReportLog log;
  const auto start = TMidiClock::now();
  TNoteThread::Create(recorder, 0, 100, 0, "c?", "16", 127, log.Target(), 3);
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_TRUE(recorder->Messages().empty());
  ASSERT_EQ(log.Reports.size(), 1u);
  EXPECT_GE(MillisBetween(start, log.Reports[0].Arrived), 25.0);
}

TEST(NoteThread, WithoutReceiverPlaysAndTellsNobody) {
  ASSERT_TRUE(WaitForPlayThreads());
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TReportLog bystander;  // would see any stray report posted anywhere it could go
  TNoteThread::Create(recorder, 2, 100, 0, "g1", "32", 127, nullptr, 0);
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_EQ(Words(recorder->Messages()), (std::vector<std::uint32_t>{0x007F4392, 0x007F4382}));
  EXPECT_TRUE(bystander.Reports.empty());
}

TEST(NoteThread, ReportToDestroyedReceiverIsDropped) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  {
    auto log = std::make_unique<TReportLog>();
    for (int i = 0; i < 5; ++i) TNoteThread::Create(recorder, 0, 100, 0, "c1", "32", 127, log->Target(), i);
    TNoteThread::Create(recorder, 0, 100, 0, "0", "32", 127, log->Target(), 9);
  }  // destroyed while the notes sound
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_EQ(recorder->Messages().size(), 10u);  // the notes themselves still end properly
}

TEST(NoteThread, ReportsArriveInPostingOrder) {
  TReportLog log;
  constexpr int Count = 200;
  std::thread poster([&log] {
    for (int i = 0; i < Count; ++i) log.Target()->Post(i, TMidiClock::now());
  });
  poster.join();
  QCoreApplication::sendPostedEvents(&log);
  ASSERT_EQ(log.Reports.size(), static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) EXPECT_EQ(log.Reports[i].PlayId, i);
}

TEST(NoteThread, IdealOnsetSetsTheEndAndTheReportCarriesIt) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TReportLog log;
  // An onset 30 ms in the past: the note ends 30 ms sooner than it would from now.
  const auto past = TMidiClock::now() - 30ms;
  TNoteThread::Create(recorder, 0, 681, 0, "c1", "16", 127, log.Target(), 1, past);  // 170 ms
  // An onset 40 ms ahead: the note-on waits for it.
  const auto ahead = TMidiClock::now() + 40ms;
  TNoteThread::Create(recorder, 1, 681, 0, "d1", "32", 127, log.Target(), 2, ahead);  // 85 ms
  ASSERT_TRUE(WaitForPlayThreads());
  ASSERT_EQ(log.Reports.size(), 2u);
  const auto& first = log.Reports[0].PlayId == 1 ? log.Reports[0] : log.Reports[1];
  const auto& second = log.Reports[0].PlayId == 1 ? log.Reports[1] : log.Reports[0];
  EXPECT_EQ(first.IdealEnd, past + 170ms);
  EXPECT_EQ(second.IdealEnd, ahead + 85ms);
  for (const auto& m : recorder->Messages()) {
    if (m.Status() == 0x80) {
      EXPECT_GE(m.Time, past + 170ms);
    } else if (m.Status() == 0x91) {
      EXPECT_GE(m.Time, ahead);
    } else if (m.Status() == 0x81) {
      EXPECT_GE(m.Time, ahead + 85ms);
    }
  }
}

TEST(NoteThread, QuittingWakesSleepingNotesAtOnce) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TReportLog log;
  const auto start = TMidiClock::now();
  TNoteThread::Create(recorder, 0, 1500, 0, "c1", "1", 127, log.Target(), 1);  // 6 s
  TNoteThread::Create(recorder, 0, 1500, 0, "0", "1", 127, log.Target(), 2);
  ASSERT_TRUE(WaitForMessages(*recorder, 1));
  StopPlayThreads();
  EXPECT_EQ(RunningPlayThreads(), 0);
  // Far below the 6 s a note would have taken: the waits were woken, not run out.
  EXPECT_LT(MillisBetween(start, TMidiClock::now()), 3000.0);
  // The sounding note was still ended, and nobody was told.
  EXPECT_EQ(Words(recorder->Messages()), (std::vector<std::uint32_t>{0x007F3C90, 0x007F3C80}));
  QCoreApplication::sendPostedEvents(&log);
  EXPECT_TRUE(log.Reports.empty());
}

TEST(NoteThread, ClosedOutputSilencesALateNoteOffButTheReportStillComes) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TMidiOutHandle handle = recorder;
  TReportLog log;
  // Half a second between note-on and note-off, so that the close lands in between even
  // when this thread is kept waiting by a loaded machine.
  TNoteThread::Create(handle, 0, 1000, 0, "e1", "8", 127, log.Target(), 5);  // 500 ms
  ASSERT_TRUE(WaitForMessages(*recorder, 1));
  CloseMidiOut(handle);
  handle.reset();  // the thread keeps the output alive; its sends are no-ops
  ASSERT_TRUE(WaitForPlayThreads());
  EXPECT_EQ(Words(recorder->Messages()), (std::vector<std::uint32_t>{0x007F4090}));
  ASSERT_EQ(log.Reports.size(), 1u);
}

}  // namespace
