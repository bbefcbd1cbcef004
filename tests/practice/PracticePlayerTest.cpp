#include <gtest/gtest.h>

#include <QCoreApplication>

#include "playback/MidiOutput.h"
#include "playback/Player.h"
#include "practice/PracticePlayer.h"
#include "practice/StatusControl.h"
#include "tests/common/TestUtil.h"
#include "score/NotesGenerator.h"

using namespace qh;

namespace {

struct TDemonstration {
  std::shared_ptr<TRecordingMidiOutput> Output = std::make_shared<TRecordingMidiOutput>();
  TPlayer Player{Output};
  TPracticePlayer Host{Player};
  TStatusControl Control{Host};
  std::vector<std::pair<int, bool>> Shown;

  // The generator's notes in 4/4 and D major, at the tempo whose quarter lasts `beatMillis`.
  TDemonstration(const TNotesGenerator& generator, TTrainMode mode, int beatMillis) {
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
  const TNotesGenerator score(4, 4, 4, "c1", "c2", 4, {"4"}, 0, 0, 0, 0, 5u);
  TDemonstration d(score, TTrainMode::Auto2, 100);
  d.Control.btnPlayClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return d.Shown.size() >= 3; }));  // the second note sounds
  d.Control.btnStopClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return d.Control.Buttons().btnPlay; }));
  EXPECT_LE(d.On(ScoreChannel).size(), 3u) << "at most the note that began meanwhile";
  EXPECT_FALSE(d.Control.IsPlaying());
  EXPECT_EQ(d.Control.CurrentNote(), 0);
}

}  // namespace
