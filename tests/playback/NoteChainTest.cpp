// A run of notes chained the way the practice controller chains them: report, then the
// next note with the ideal onset the report carries.
#include "PlaybackTestUtil.h"

#include "playback/NoteChain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Plays the chain to its end; false when it does not finish within `timeoutMs`.
bool PlayToEnd(TNoteChain& chain, int timeoutMs = 10000) {
  QEventLoop loop;
  chain.OnFinished = [&loop] { loop.quit(); };
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  chain.Start();
  if (!chain.Finished()) loop.exec();
  chain.OnFinished = nullptr;
  return chain.Finished() && WaitForPlayThreads();
}

TEST(NoteChain, PlaysEveryTokenOnTheTempoGridWithAMetronomePerMeasure) {
  // Two measures of 2/4 at beatMillis 60: a quarter lasts 60 ms.
  const QStringList tokens{"c1,8", "0,8", "+f1,16", "g1,16", "a1,8", "b1,4", "0,8.", "c2,16"};
  const int millis[] = {30, 30, 15, 15, 30, 60, 45, 15};
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TNoteChain chain(tokens, {.MidiOut = recorder, .BeatMillis = 60, .Tune = 1, .BeatsInSect = 2, .BeatUnit = 4});
  ASSERT_TRUE(PlayToEnd(chain));

  // The grid: each onset is the previous one plus the previous token's length, exactly.
  const auto& grid = chain.GridOnsets();
  ASSERT_EQ(grid.size(), static_cast<std::size_t>(tokens.size()));
  for (std::size_t i = 1; i < grid.size(); ++i)
    EXPECT_EQ(grid[i] - grid[i - 1], std::chrono::milliseconds(millis[i - 1])) << "token " << i;
  ASSERT_EQ(chain.MeasureOnsets().size(), 2u);
  EXPECT_EQ(chain.MeasureOnsets()[0], grid[0]);
  EXPECT_EQ(chain.MeasureOnsets()[1], grid[5]);  // b1,4 begins measure 2

  std::vector<TRecordedMidiMessage> notes, clicks;
  for (const auto& m : recorder->Messages()) ((m.Status() & 0x0F) == 0 ? notes : clicks).push_back(m);
  // Rests send nothing; f1 is sharpened by the key, +f1 already is.
  const int expectedNotes[] = {60, 66, 67, 69, 71, 72};
  const int noteTokens[] = {0, 2, 3, 4, 5, 7};
  ASSERT_EQ(notes.size(), 12u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(notes[2 * i].Message, 0x007F0090u | (expectedNotes[i] << 8)) << i;
    EXPECT_EQ(notes[2 * i + 1].Message, 0x007F0080u | (expectedNotes[i] << 8)) << i;
    EXPECT_GE(notes[2 * i].Time, grid[noteTokens[i]]) << i;
    EXPECT_GE(notes[2 * i + 1].Time, grid[noteTokens[i]] + std::chrono::milliseconds(millis[noteTokens[i]])) << i;
  }
  // Two measures of two beats: four clicks, the first of each measure with its first note.
  ASSERT_EQ(clicks.size(), 8u);
  EXPECT_GE(clicks[0].Time, grid[0]);
  EXPECT_GE(clicks[4].Time, grid[5]);
}

TEST(NoteChain, ReportWithAnotherPlayIdChangesNothing) {
  const QStringList tokens{"c1,16", "d1,16", "e1,16", "f1,16"};
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TNoteChain chain(tokens, {.MidiOut = recorder, .BeatMillis = 80, .Metronome = false});
  // A stale report queued before the run: if it were taken, a note would start twice.
  QCoreApplication::postEvent(&chain, new TNoteDoneEvent(chain.PlayId() + 1, TMidiClock::now()));
  ASSERT_TRUE(PlayToEnd(chain));
  EXPECT_EQ(recorder->Messages().size(), 8u);
}

TEST(NoteChain, WithoutIdealOnsetsTheDelaysAddUp) {
  // The classic chain, each note counting from its own start: every note-on is at or after
  // its grid onset, and the run can only fall behind, never run ahead.
  const QStringList tokens{"c1,32", "d1,32", "e1,32", "f1,32", "g1,32", "a1,32"};
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TNoteChain chain(tokens, {.MidiOut = recorder, .BeatMillis = 80, .Metronome = false, .IdealOnsets = false});
  ASSERT_TRUE(PlayToEnd(chain));
  const auto messages = recorder->Messages();
  ASSERT_EQ(messages.size(), 12u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_GE(messages[2 * i].Time, chain.GridOnsets()[i]);
}

}  // namespace
