#include <gtest/gtest.h>

#include <QCoreApplication>

#include "playback/MidiOutput.h"
#include "playback/Player.h"
#include "practice/PracticePlayer.h"
#include "practice/StatusControl.h"
#include "score/NotesGenerator.h"
#include "tests/common/TestUtil.h"
#include "tests/playback/PlaybackTestUtil.h"

using namespace qh;
using namespace std::chrono_literals;

namespace {

// The practice player on a player of its own, recording what it sends on the player's clock
// (the steady clock unless the test brings a clock it moves by hand).
struct TDemonstration {
  std::shared_ptr<TPlayerClock> Clock;
  std::shared_ptr<TRecordingMidiOutput> Output;
  TPlayer Player;
  TPracticePlayer Host{Player};
  TStatusControl Control{Host};
  std::vector<std::pair<int, bool>> Shown;

  // The generator's notes in 4/4 and D major, at the tempo whose quarter lasts `beatMillis`.
  TDemonstration(const TNotesGenerator& generator, TTrainMode mode, int beatMillis,
                 std::shared_ptr<TPlayerClock> clock = std::make_shared<TSteadyPlayerClock>())
      : Clock(std::move(clock)),
        Output(std::make_shared<TRecordingMidiOutput>([clock = Clock] { return clock->Now(); })),
        Player(Output, Clock) {
    Host.SetControl(&Control);
    QObject::connect(&Host, &TPracticePlayer::TokenShown,
                     [this](TRunId, int token, bool sounding, TPlayInstant) { Shown.emplace_back(token, sounding); });
    Control.SetSettings({mode, 1});
    Control.SetScore(MakeScore(generator.GetNotes(), 4, 4, 2, 60000 / beatMillis));
  }
  std::vector<TRecordedMidiMessage> On(std::uint8_t channel) const {
    std::vector<TRecordedMidiMessage> on;
    for (const auto& m : Output->Messages())
      if (m.Status() == (NoteOnStatus | channel)) on.push_back(m);
    return on;
  }
};

TEST(PracticePlayer, ModeThreeDemonstratesTheWholeScoreWithClicksOnThePlayer) {
  const TNotesGenerator score(4, 4, 3, "c1", "c2", 4, {"4", "8"}, 1, 1, 1, 2, 77u);
  const std::vector<TScoreNote>& notes = score.GetScoreNotes();
  TDemonstration d(score, TTrainMode::Auto1, 100);
  d.Control.btnPlayClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return d.Control.Buttons().btnPlay; })) << "the run never ended";

  std::vector<int> expectedKeys;
  for (const TScoreNote& n : notes)
    if (!n.IsRest) expectedKeys.push_back(PitchToMidi(n.Pitch, 2));
  std::vector<int> keys;
  for (const auto& m : d.On(ScoreChannel)) {
    keys.push_back(m.Data1());
    EXPECT_EQ(m.Data2(), ScoreVelocity);
  }
  EXPECT_EQ(keys, expectedKeys) << "every note in order, in the key of D";
  const auto clicks = d.On(MetronomeChannel);
  EXPECT_EQ(clicks.size(), 12u) << "four clicks in each of three measures";
  for (const auto& click : clicks) EXPECT_EQ(click.Data1(), ClickNote);
  ASSERT_EQ(d.Shown.size(), 2 * notes.size());
  EXPECT_EQ(d.Shown.front(), (std::pair<int, bool>{0, true}));
  EXPECT_EQ(d.Control.CurrentNote(), 0);
}

TEST(PracticePlayer, StopEndsTheDemonstrationAfterTheSoundingNote) {
  // On a clock the test moves: the stop comes while the second note sounds, however late
  // the window thread gets to it.
  const TNotesGenerator score(4, 4, 4, "c1", "c2", 4, {"4"}, 0, 0, 0, 0, 5u);
  auto clock = std::make_shared<TManualPlayerClock>();
  TDemonstration d(score, TTrainMode::Auto2, 100, clock);
  const TPlayInstant start = clock->Now();
  d.Control.btnPlayClick();
  ASSERT_TRUE(clock->WaitUntilIdle());
  clock->AdvanceTo(start + 100ms);
  ASSERT_TRUE(clock->WaitUntilIdle());
  ASSERT_TRUE(ProcessEventsUntil([&] { return d.Shown.size() >= 3; }));  // the second note sounds
  EXPECT_EQ(d.Shown.back(), (std::pair<int, bool>{1, true}));
  d.Control.btnStopClick();
  for (const auto time : {200ms, 400ms, 10000ms}) {
    clock->AdvanceTo(start + time);
    ASSERT_TRUE(clock->WaitUntilIdle());
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(ProcessEventsUntil([&] { return d.Control.Buttons().btnPlay; }));

  // The two notes that began, the second played to its end on the grid; nothing after it.
  const auto on = d.On(ScoreChannel);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[0].Time, start);
  EXPECT_EQ(on[1].Time, start + 100ms);
  std::vector<TPlayInstant> offs;
  for (const auto& m : d.Output->Messages())
    if (m.Status() == (NoteOffStatus | ScoreChannel)) offs.push_back(m.Time);
  EXPECT_EQ(offs, (std::vector<TPlayInstant>{start + 100ms, start + 200ms}));
  EXPECT_FALSE(d.Control.IsPlaying());
  EXPECT_EQ(d.Control.CurrentNote(), 0);
}

// Walks a clock the test moves to `until` in steps, letting the window thread handle the
// reports (and queue what follows) after each.
void WalkTo(TManualPlayerClock& clock, TPlayInstant until, std::chrono::milliseconds step = 50ms) {
  ASSERT_TRUE(clock.WaitUntilIdle());
  QCoreApplication::processEvents();
  for (TPlayInstant t = clock.Now(); t < until;) {
    t = std::min(until, t + step);
    clock.AdvanceTo(t);
    ASSERT_TRUE(clock.WaitUntilIdle());
    QCoreApplication::processEvents();
  }
}

// One measure of clicks on the beat before the first note, the first one higher and louder;
// the first token's report (and so the listening grid) carries its instant after them.
TEST(PracticePlayer, CountInClicksAMeasureWithTheFirstAccentedBeforeTheFirstNote) {
  const TNotesGenerator score(4, 4, 2, "c1", "c2", 4, {"4"}, 0, 0, 0, 0, 9u);
  for (const TTrainMode mode : {TTrainMode::Manual, TTrainMode::Auto2, TTrainMode::Auto1}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto clock = std::make_shared<TManualPlayerClock>();
    TDemonstration d(score, mode, 100, clock);
    d.Control.SetSettings({mode, 1, true});
    std::vector<TPlayInstant> countIns;
    QObject::connect(&d.Host, &TPracticePlayer::CountInStarted, [&](TPlayInstant onset, int beats, TPlayTime period) {
      countIns.push_back(onset);
      EXPECT_EQ(beats, 4);
      EXPECT_EQ(period, 100ms);
    });
    std::vector<TPlayInstant> ideals;
    QObject::connect(&d.Host, &TPracticePlayer::TokenShown, [&](TRunId, int token, bool sounding, TPlayInstant ideal) {
      if (token == 0 && sounding) ideals.push_back(ideal);
    });
    const TPlayInstant start = clock->Now();
    ASSERT_TRUE(d.Control.SpaceKey());
    WalkTo(*clock, start + 700ms);
    EXPECT_EQ(countIns, std::vector<TPlayInstant>{start});

    const auto clicks = d.On(MetronomeChannel);
    ASSERT_GE(clicks.size(), 8u) << "the count-in and measure 1's own clicks";
    for (std::size_t k = 0; k < 8; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(clicks[k].Time, start + 100ms * static_cast<int>(k));
      EXPECT_EQ(clicks[k].Data1(), k == 0 ? AccentClickNote : ClickNote);
      EXPECT_EQ(clicks[k].Data2(), k == 0 ? AccentClickVelocity : ClickVelocity);
    }
    const auto notes = d.On(ScoreChannel);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().Time, start + 400ms);
    EXPECT_EQ(ideals, std::vector<TPlayInstant>{start + 400ms});
  }
}

// On the player with a clock the test moves: quarters of 100 ms, the tempo doubled while the
// second note of measure 1 sounds. Measure 1 keeps its grid; measure 2 (queued already) is
// taken back and played from its boundary at 400 ms at 50 ms a quarter, notes and clicks.
TEST(PracticePlayer, AChangeOfTempoLandsOnTheMeasureBoundary) {
  const TNotesGenerator score(4, 4, 3, "c1", "c2", 4, {"4"}, 0, 0, 0, 0, 21u);
  auto clock = std::make_shared<TManualPlayerClock>();
  TDemonstration d(score, TTrainMode::Auto1, 100, clock);
  const TPlayInstant start = clock->Now();
  d.Control.btnPlayClick();
  WalkTo(*clock, start + 150ms);
  auto faster = std::make_shared<TScore>(*d.Control.Score());
  faster->BeatSpeed = 1200;  // 50 ms a quarter
  d.Control.ChangeTempo(faster);
  WalkTo(*clock, start + 1000ms);
  ASSERT_TRUE(ProcessEventsUntil([&] { return d.Control.Buttons().btnPlay; })) << "the run never ended";

  std::vector<TPlayTime> notes, clicks;
  for (const auto& m : d.On(ScoreChannel)) notes.push_back(std::chrono::duration_cast<TPlayTime>(m.Time - start));
  for (const auto& m : d.On(MetronomeChannel)) clicks.push_back(std::chrono::duration_cast<TPlayTime>(m.Time - start));
  const std::vector<TPlayTime> expected = {0ms,   100ms, 200ms, 300ms, 400ms, 450ms,
                                           500ms, 550ms, 600ms, 650ms, 700ms, 750ms};
  EXPECT_EQ(notes, expected);
  EXPECT_EQ(clicks, expected) << "the clicks follow the tempo from the same boundary";
}

}  // namespace
