// The grading on its own, with heard notes made up: marks at the tolerance boundaries, the
// alignment around missed and extra notes, latency, tuning and timing from the first note.
#include <gtest/gtest.h>

#include "listening/TakeGrader.h"

using namespace qh;

namespace {

constexpr int Rate = 1000;  // one sample per millisecond keeps the tables readable

std::vector<TWrittenNote> Written(std::initializer_list<std::pair<int, int>> onsetAndMidi) {
  std::vector<TWrittenNote> notes;
  int tag = 0;
  for (const auto& [onset, midi] : onsetAndMidi) notes.push_back({tag++, onset, 250, midi});
  return notes;
}

std::vector<TNoteMark> Marks(const TTakeGrade& grade) {
  std::vector<TNoteMark> marks;
  for (const TNoteGrade& g : grade.Notes) marks.push_back(g.Mark);
  return marks;
}

}  // namespace

TEST(TakeGrader, OneNoteAgainstTheTolerances) {
  struct TCase {
    int Onset;
    double Midi;
    TNoteMark Mark;
    bool InTune, OnTime;
  };
  const TCase cases[] = {
      {1000, 60.00, TNoteMark::Right, true, true},      {1000, 60.25, TNoteMark::Right, true, true},
      {1000, 60.26, TNoteMark::OutOfTune, false, true}, {1000, 59.51, TNoteMark::OutOfTune, false, true},
      {1000, 60.51, TNoteMark::Wrong, false, true},     {1000, 61.00, TNoteMark::Wrong, false, true},
      {1050, 60.00, TNoteMark::Right, true, true},      {1080, 60.00, TNoteMark::Right, true, false},
      {1100, 60.00, TNoteMark::Right, true, false},     {1101, 60.00, TNoteMark::Late, true, false},
      {899, 60.00, TNoteMark::Early, true, false},      {1150, 60.30, TNoteMark::OutOfTune, false, false},
      {1401, 60.00, TNoteMark::Missed, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Onset << " ms, MIDI " << c.Midi);
    const TTakeGrade grade =
        GradeTake(Written({{1000, 60}}), {{c.Onset, c.Onset + 200, c.Midi}}, {.SampleRate = Rate, .TuningCents = 0.0});
    ASSERT_EQ(grade.Notes.size(), 1u);
    EXPECT_EQ(grade.Notes[0].Mark, c.Mark);
    EXPECT_EQ(grade.Notes[0].InTune, c.InTune);
    EXPECT_EQ(grade.Notes[0].OnTime, c.OnTime);
  }
}

TEST(TakeGrader, AlignmentKeepsNeighboursWhenNotesAreMissedOrAdded) {
  const auto written = Written({{0, 60}, {250, 62}, {500, 64}, {750, 65}});
  const TGradeSettings settings{.SampleRate = Rate, .TuningCents = 0.0};
  // The second note left out.
  TTakeGrade g = GradeTake(written, {{5, 200, 60}, {505, 700, 64}, {752, 950, 65}}, settings);
  EXPECT_EQ(Marks(g), (std::vector{TNoteMark::Right, TNoteMark::Missed, TNoteMark::Right, TNoteMark::Right}));
  EXPECT_EQ(g.ExtraNotes, 0);
  // A stray note between the first two: it is extra, nobody's grade changes.
  g = GradeTake(written, {{0, 100, 60}, {120, 200, 70}, {250, 450, 62}, {500, 700, 64}, {750, 950, 65}}, settings);
  EXPECT_EQ(Marks(g), std::vector<TNoteMark>(4, TNoteMark::Right));
  EXPECT_EQ(g.ExtraNotes, 1);
  // Everything a sixteenth late: each heard note still belongs to its own written note.
  g = GradeTake(written, {{130, 240, 60}, {380, 490, 62}, {630, 740, 64}, {880, 990, 65}}, settings);
  EXPECT_EQ(Marks(g), std::vector<TNoteMark>(4, TNoteMark::Late));
  // A wrong note on its beat is wrong, not a miss and an extra note; the played note is named.
  g = GradeTake(written, {{0, 200, 60}, {250, 450, 61}, {500, 700, 64}, {750, 950, 65}}, settings);
  EXPECT_EQ(Marks(g)[1], TNoteMark::Wrong);
  EXPECT_EQ(g.Notes[1].HeardMidi, 61);
  EXPECT_EQ(MidiPitchText(g.Notes[1].HeardMidi, 0), "+c1");
  EXPECT_EQ(MidiPitchText(g.Notes[1].HeardMidi, -2), "-d1");
}

TEST(TakeGrader, LatencyTuningAndTimingFromTheFirstNote) {
  const auto written = Written({{0, 69}, {500, 71}, {1000, 72}});
  // A harmonica 20 cents sharp, heard 120 ms late through the loudspeaker-microphone path.
  const std::vector<TDetectedNote> heard{{2120, 2400, 69.2}, {2620, 2900, 71.2}, {3120, 3400, 72.2}};
  TTakeGrade g = GradeTake(written, heard,
                           {.SampleRate = Rate, .Origin = 2000, .LatencySamples = 120, .TuningCents = std::nullopt});
  EXPECT_NEAR(g.TuningCents, 20.0, 1e-9);
  EXPECT_EQ(Marks(g), std::vector<TNoteMark>(3, TNoteMark::Right));
  for (const TNoteGrade& n : g.Notes) EXPECT_NEAR(n.Cents, 0.0, 1e-9);
  // Without the latency every note is late; with a tuning given as 0 every note is in tune but off by 20.
  g = GradeTake(written, heard, {.SampleRate = Rate, .Origin = 2000, .TuningCents = 0.0});
  EXPECT_EQ(Marks(g), std::vector<TNoteMark>(3, TNoteMark::Late));
  EXPECT_NEAR(g.Notes[0].Cents, 20.0, 1e-9);
  // Mode one: the learner starts whenever they like; timing counts from their first note.
  g = GradeTake(written, {{7000, 7200, 69}, {7510, 7700, 71}, {8130, 8300, 72}},
                {.SampleRate = Rate, .TuningCents = std::nullopt, .FromFirstNote = true});
  EXPECT_EQ(Marks(g), (std::vector{TNoteMark::Right, TNoteMark::Right, TNoteMark::Late}));
  EXPECT_NEAR(g.Notes[1].TimingMillis, 10.0, 1e-9);
  // Nothing heard: every note missed, and the summary counts none.
  g = GradeTake(written, {}, {.SampleRate = Rate, .TuningCents = std::nullopt});
  EXPECT_EQ(Marks(g), std::vector<TNoteMark>(3, TNoteMark::Missed));
  const TGradeSummary s = SummarizeGrades(g.Notes);
  EXPECT_EQ(SummaryText(s), "right 0/3 (0%), in tune 0/3 (0%), on time 0/3 (0%)");
}

TEST(TakeGrader, WrittenNotesComeFromTheScoreGridWithoutRests) {
  const QStringList tokens{"c1,4", "0,8", "d1,8", "+f1,2", "e1,1"};
  const TScoreTimelineSettings grid{.BeatMillis = 500, .BeatsInSect = 4, .BeatUnit = 4, .Tune = 1, .Click = true};
  const auto notes = WrittenNotes(tokens, grid, 1000, 0, 4);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].Tag, 0);
  EXPECT_EQ(notes[0].Onset, 0);
  EXPECT_EQ(notes[0].Midi, 60);
  EXPECT_EQ(notes[1].Tag, 2);
  EXPECT_EQ(notes[1].Onset, 750);
  EXPECT_EQ(notes[2].Tag, 3);
  EXPECT_EQ(notes[2].Onset, 1000);
  EXPECT_EQ(notes[2].Midi, 66);
  // From the second measure: onsets count from its first beat.
  const auto second = WrittenNotes(tokens, grid, 1000, 4);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].Onset, 0);
  EXPECT_EQ(second[0].Midi, 64);
}
