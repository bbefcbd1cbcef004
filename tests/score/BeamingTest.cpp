// Beaming by the beat: a table of hand-written measures in every time signature a lesson may
// have, and the defining properties checked on generated scores of every value mix.
#include <gtest/gtest.h>

#include <QStringList>

#include "score/Beaming.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"
#include "score/ScoreNote.h"

using namespace qh;

namespace {

// Builds the notes from tokens with the measure length of the given signature (4/4 gives 32
// thirty-seconds). A parse failure is recorded as a test failure, but an empty vector is returned
// so the calling loop still runs its remaining cases.
std::vector<TScoreNote> Parse(const QStringList& tokens, int beats, int unit) {
  auto notes = ParseScoreNotes(tokens, MeasureLength(beats, unit));
  EXPECT_TRUE(notes.has_value());
  return notes ? *notes : std::vector<TScoreNote>{};
}

// Beat lengths are in thirty-seconds: a quarter is 8 and a half is 16. The eighth-based signatures
// 3/8 and 6/8 beam by the dotted quarter, 12. A lower number of 0 gives 0.
TEST(Beaming, BeatLengths) {
  EXPECT_EQ(BeamBeatLength(2, 2), 16);
  EXPECT_EQ(BeamBeatLength(2, 4), 8);
  EXPECT_EQ(BeamBeatLength(3, 4), 8);
  EXPECT_EQ(BeamBeatLength(4, 4), 8);
  EXPECT_EQ(BeamBeatLength(3, 8), 12);  // a dotted quarter
  EXPECT_EQ(BeamBeatLength(6, 8), 12);
  EXPECT_EQ(BeamBeatLength(4, 0), 0);
}

// Each case lists its expected beam groups as inclusive note-index ranges {First, Last}. An empty
// list means that no note of the case is beamed.
TEST(Beaming, GroupsFollowTheBeat) {
  struct TCase {
    const char* Name;
    int Beats, Unit;
    QStringList Tokens;
    std::vector<TBeamGroup> Groups;
  };
  const TCase cases[] = {
      {"4/4 eighths by the quarter", 4, 4, {"c2,8", "d2,8", "e2,8", "f2,8", "g2,4", "a2,4"}, {{0, 1}, {2, 3}}},
      {"2/2 eighths by the half", 2, 2, {"c2,8", "d2,8", "e2,8", "f2,8", "g2,2"}, {{0, 3}}},
      {"2/2 a quarter then two eighths in one half", 2, 2, {"c2,4", "d2,8", "e2,8", "f2,2"}, {{1, 2}}},
      {"2/4 sixteenths and eighths", 2, 4, {"c2,16", "d2,16", "e2,16", "f2,16", "g2,8", "a2,8"}, {{0, 3}, {4, 5}}},
      {"3/4 dotted eighth and sixteenth", 3, 4, {"c2,8.", "d2,16", "e2,4", "f2,8", "g2,8"}, {{0, 1}, {3, 4}}},
      {"3/8 the whole measure is one beat", 3, 8, {"c2,16", "d2,16", "e2,8", "f2,8"}, {{0, 3}}},
      {"6/8 two dotted-quarter beats", 6, 8, {"c2,8", "d2,8", "e2,8", "f2,8", "g2,8", "a2,8"}, {{0, 2}, {3, 5}}},
      {"6/8 a dotted quarter then three eighths", 6, 8, {"c2,4.", "d2,8", "e2,8", "f2,8"}, {{1, 3}}},
      {"6/8 an eighth alone after a quarter", 6, 8, {"c2,4", "d2,8", "e2,8", "f2,4"}, {}},
      {"a rest breaks the beam", 4, 4, {"c2,8", "0,8", "d2,8", "e2,8", "f2,2"}, {{2, 3}}},
      {"a rest between three eighths", 2, 4, {"c2,16", "0,16", "d2,16", "e2,16", "f2,4"}, {{2, 3}}},
      {"notes crossing a beat are not beamed", 4, 4, {"c2,8", "d2,4", "e2,8", "f2,2"}, {}},
      {"a dotted eighth across the beat", 2, 4, {"c2,8", "d2,8.", "e2,16", "f2,8"}, {{2, 3}}},
      {"thirty-seconds",
       2,
       4,
       {"c2,32", "d2,32", "e2,32", "f2,32", "g2,32", "a2,32", "b2,32", "c3,32", "d2,4"},
       {{0, 7}}},
      {"a dotted sixteenth and a thirty-second", 2, 4, {"c2,16.", "d2,32", "e2,8", "f2,4"}, {{0, 2}}},
      {"quarters and halves are never beamed", 4, 4, {"c2,4", "d2,4", "e2,2"}, {}},
      {"3/4 dotted half", 3, 4, {"c2,2."}, {}},
      {"groups stop at the bar line", 2, 4, {"c2,4", "d2,8", "e2,8", "f2,8", "g2,8", "a2,4"}, {{1, 2}, {3, 4}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TScoreNote> notes = Parse(c.Tokens, c.Beats, c.Unit);
    EXPECT_EQ(BeamGroups(notes, c.Beats, c.Unit), c.Groups);
    // The lookup of one note agrees with the whole list.
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
      // The expected answer is the case's group that contains index i, or nothing when i lies in
      // no group.
      std::optional<TBeamGroup> expected;
      for (const TBeamGroup& g : c.Groups)
        if (g.First <= i && i <= g.Last) expected = g;
      EXPECT_EQ(BeamGroupOf(notes, i, c.Beats, c.Unit), expected) << i;
    }
  }
}

// For every time signature and every mix of note values a lesson may allow: groups lie in one
// measure and one beat, hold only eighths and shorter notes without a rest, have two notes or
// more, and are as long as they can be (two neighbouring beamable notes in one beat share a group).
TEST(Beaming, GeneratedScoresOfEveryLessonAreBeamedByTheBeat) {
  // The six time signatures that a lesson may have, the same set the MeasureLength test accepts.
  const std::pair<int, int> times[] = {{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
  const std::uint32_t mixes[] = {
      LengthEighth | LengthQuarter,
      LengthSixteenth | LengthEighth | LengthQuarter,
      LengthThirtySecond | LengthSixteenth | LengthEighth,
      LengthDottedEighth | LengthSixteenth | LengthEighth | LengthQuarter,
      LengthDottedSixteenth | LengthThirtySecond | LengthSixteenth | LengthEighth,
      LengthDottedQuarter | LengthEighth | LengthQuarter | LengthHalf,
      LengthValueBits,
  };
  // Counts the groups over every run, so the final check shows that the properties above were
  // tested on real groups and did not pass on empty lists.
  int groupsSeen = 0;
  for (const auto& [beats, unit] : times)
    for (const std::uint32_t mix : mixes) {
      TLessonInfo lesson = TemporaryLesson();
      lesson.BeatsInSect = beats;
      lesson.OneBeatLength = unit;
      lesson.LengthTypes = mix;
      // A nonzero pause level lets rests appear, so the check also covers groups that a rest
      // breaks.
      lesson.RandomPause = 2;
      // CheckLesson may add values a signature needs (a quarter for 3/4, for instance), so scores
      // are generated from its repaired lesson. A refusal here would mean the table holds a mix
      // that no lesson may have.
      const TLessonCheck check = CheckLesson(lesson);
      ASSERT_FALSE(check.Refused());
      const TLessonInfo sound = *check.Lesson;
      for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message() << beats << "/" << unit << " mix " << mix << " seed " << seed);
        const TNotesGenerator generator(sound, 12, 0, seed);
        const std::vector<TScoreNote>& notes = generator.GetScoreNotes();
        ASSERT_FALSE(notes.empty());
        const int beat = BeamBeatLength(beats, unit);
        std::vector<int> onset(notes.size()), groupOf(notes.size(), -1);
        // Onset is the note's offset in thirty-seconds from the start of its measure. It restarts
        // at 0 on a note with Position 1 and otherwise adds the previous note's length. Three
        // eighths give onsets 0, 4 and 8.
        for (std::size_t i = 0; i < notes.size(); ++i)
          onset[i] = notes[i].Position == 1 ? 0 : onset[i - 1] + notes[i - 1].Length32;
        const std::vector<TBeamGroup> groups = BeamGroups(notes, beats, unit);
        for (std::size_t g = 0; g < groups.size(); ++g) {
          const TBeamGroup& group = groups[g];
          // A group must hold at least two notes.
          ASSERT_LT(group.First, group.Last);
          const auto& first = notes[static_cast<std::size_t>(group.First)];
          for (int j = group.First; j <= group.Last; ++j) {
            const auto k = static_cast<std::size_t>(j);
            groupOf[k] = static_cast<int>(g);
            EXPECT_TRUE(IsBeamable(notes[k]));
            EXPECT_EQ(notes[k].Measure, first.Measure);
            // The note must end in the beat where it starts. With beat 8, an eighth at onset 4
            // gives 4/8 = 0 and (4+4-1)/8 = 0, so it fits. A quarter at onset 4 reaches (4+8-1)/8
            // = 1, so it crosses the beat.
            EXPECT_EQ(onset[k] / beat, (onset[k] + notes[k].Length32 - 1) / beat);
            // Every member must share the beat of the group's first note.
            EXPECT_EQ(onset[k] / beat, onset[static_cast<std::size_t>(group.First)] / beat);
          }
        }
        for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
          // Maximality: two neighbours in one measure and one beat, each lying wholly inside that
          // beat, must both be in a group and in the same group when both are beamable.
          const bool sameBeat = notes[i].Measure == notes[i + 1].Measure && onset[i] / beat == onset[i + 1] / beat &&
                                onset[i] / beat == (onset[i] + notes[i].Length32 - 1) / beat &&
                                onset[i + 1] / beat == (onset[i + 1] + notes[i + 1].Length32 - 1) / beat;
          if (sameBeat && IsBeamable(notes[i]) && IsBeamable(notes[i + 1])) {
            EXPECT_GE(groupOf[i], 0) << i;
            EXPECT_EQ(groupOf[i], groupOf[i + 1]) << i;
          }
        }
        groupsSeen += static_cast<int>(groups.size());
      }
    }
  // A lower bound that fails if generation or beaming stopped producing groups at all.
  EXPECT_GT(groupsSeen, 100);
}

}  // namespace
