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

}  // namespace
