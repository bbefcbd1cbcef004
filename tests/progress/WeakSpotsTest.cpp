// Weak-spot scores: the share missed each pitch is weighted by, the weights handed to the
// generator, and a pitch the learner always misses coming measurably more often.
#include <gtest/gtest.h>

#include <cmath>

#include "progress/WeakSpots.h"

using namespace qh;

namespace {

const QDate Today(2026, 5, 10);

// `count` measures of one note each, `daysAgo` days before Today.
void AddGrades(TParsedResults& results, const QString& pitch, const QString& mark, int count, int daysAgo) {
  for (int i = 0; i < count; ++i) {
    TResultMeasure m;
    m.When = QDateTime(Today.addDays(-daysAgo), QTime(9, 0));
    m.Lesson = QStringLiteral("L");
    const bool heard = mark != QLatin1String("missed");
    m.Notes.push_back({pitch, QStringLiteral("4"), mark, heard ? pitch : QString(), 0, 0});
    results.Measures.push_back(m);
  }
}

// The lesson of the frequency test: c1 to c2 (the middle octave of a ten-hole harmonica in
// C), 4/4 in quarters and eighths, steps up to a fifth, a few rests, no signs.
TLessonInfo OctaveLesson() {
  TLessonInfo lesson = TemporaryLesson();
  lesson.Pitch1 = QStringLiteral("c1");
  lesson.Pitch2 = QStringLiteral("c2");
  lesson.PitchSpace = 4;
  lesson.RandomPause = 1;
  lesson.LengthTypes = LengthQuarter | LengthEighth;
  return lesson;
}

// The share of a score's sounding notes written as `pitch`.
double ShareOf(const TNotesGenerator& score, const QString& pitch) {
  int notes = 0, hits = 0;
  for (const QString& token : score.GetNotes()) {
    QString written, duration;
    SplitToken(token, written, duration);
    if (written == RestPitch) continue;
    ++notes;
    hits += written == pitch;
  }
  return notes > 0 ? static_cast<double>(hits) / notes : 0;
}

struct TMeanAndError {
  double Mean = 0;
  double StandardError = 0;
};

TMeanAndError MeanAndError(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  const double variance = squares / static_cast<double>(values.size() - 1);
  return {mean, std::sqrt(variance / static_cast<double>(values.size()))};
}

}  // namespace

// Every pitch starts with one right and one missed grade; the last 30 days count when the
// pitch was graded then, otherwise all time.
TEST(WeakSpots, MissedShareOfAPitch) {
  TParsedResults results;
  AddGrades(results, "c1", "missed", 8, 2);    // 60: always missed lately
  AddGrades(results, "d1", "right", 8, 2);     // 62: always right lately
  AddGrades(results, "e1", "late", 3, 100);    // 64: missed long ago only
  AddGrades(results, "f1", "wrong", 10, 100);  // 65: missed long ago ...
  AddGrades(results, "f1", "right", 2, 29);    //     ... right within the last 30 days
  AddGrades(results, "g1", "right", 1, 0);     // 67: one grade, not decisive
  const TProgressModel model = ComputeProgress(results, Today);
  struct TCase {
    int Midi;
    double Share;
  };
  const TCase cases[] = {{60, 9.0 / 10}, {62, 1.0 / 10}, {64, 4.0 / 5}, {65, 1.0 / 4}, {67, 1.0 / 3}, {69, 1.0 / 2}};
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(WeakSpotMissedShare(model, c.Midi), c.Share) << c.Midi;

  const TPitchWeights weights = WeakSpotWeights(model);
  EXPECT_EQ(weights.ByMidi.size(), 128u);
  EXPECT_EQ(weights.ByMidi.at(60), 1150);  // 1000 x (0.25 + 0.9)
  EXPECT_EQ(weights.ByMidi.at(62), 350);
  EXPECT_EQ(weights.ByMidi.at(69), 750);
  EXPECT_EQ(weights.Otherwise, 750);
}

// No progress yet: every pitch weighs the same, and the weak-spot score is the plain one.
TEST(WeakSpots, WithoutProgressTheScoreIsThePlainOne) {
  const TLessonScore weak = GenerateWeakSpotScore(OctaveLesson(), 12, 0, TProgressModel(), 77u);
  const TLessonScore plain = GenerateLessonScore(OctaveLesson(), 12, 0, 77u);
  ASSERT_TRUE(weak.Generator && plain.Generator);
  EXPECT_EQ(weak.Generator->GetNotes(), plain.Generator->GetNotes());
}

// One pitch of the lesson (a1) always missed, the others always right, 20 grades each: over
// 1,000 scores of 12 measures (seeds 1 to 1000, the same for both), a1's share of the notes
// of a score is compared between weak-spot and plain scores. Scores of different seeds are
// independent, so the difference of the mean shares is measured in standard errors: it
// must exceed 6 (if the weighting changed nothing, a chance below one in 10^8), and the
// weak-spot share must be at least half as large again as the plain one.
TEST(WeakSpots, AnAlwaysMissedPitchComesMeasurablyMoreOften) {
  TParsedResults results;
  for (const char* pitch : {"c1", "d1", "e1", "f1", "g1", "b1", "c2"}) AddGrades(results, pitch, "right", 20, 3);
  AddGrades(results, "a1", "missed", 20, 3);
  const TProgressModel model = ComputeProgress(results, Today);
  constexpr int Scores = 1000;
  constexpr int Measures = 12;
  std::vector<double> weak, plain;
  for (std::uint32_t seed = 1; seed <= Scores; ++seed) {
    const TLessonScore w = GenerateWeakSpotScore(OctaveLesson(), Measures, 0, model, seed);
    const TLessonScore p = GenerateLessonScore(OctaveLesson(), Measures, 0, seed);
    ASSERT_TRUE(w.Generator && p.Generator);
    weak.push_back(ShareOf(*w.Generator, "a1"));
    plain.push_back(ShareOf(*p.Generator, "a1"));
  }
  const TMeanAndError a = MeanAndError(weak);
  const TMeanAndError b = MeanAndError(plain);
  const double z = (a.Mean - b.Mean) / std::hypot(a.StandardError, b.StandardError);
  RecordProperty("a1_share_weak_spot", std::to_string(a.Mean));
  RecordProperty("a1_share_plain", std::to_string(b.Mean));
  EXPECT_GT(z, 6) << "weak-spot " << a.Mean << " plain " << b.Mean;
  EXPECT_GT(a.Mean, 1.5 * b.Mean) << "weak-spot " << a.Mean << " plain " << b.Mean;
}
