/*
 * Exercises the random score generator through its constructors and static helpers. Every measure
 * must add up for each time signature and set of note values, and pitches must stay between the
 * bounds and within the step limit. Direction and alteration draws must follow fixed
 * probabilities, random signs must fit the key and carry within a measure, and the same seed must
 * give the same score. Token helpers split a "pitch,duration" token. ExpectMeasuresFill walks a
 * score measure by measure through NotesInMeasure, MeasureOf and PositionInMeasure, whose answers
 * must agree with each other.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <cstdlib>
#include <map>

#include "score/NotesGenerator.h"

using namespace qh;

namespace {

// A fixed seed, offset per case in several tests, so every random score is reproducible.
constexpr std::uint32_t FixedSeed = 20240601;

QString PitchOf(const QString& token) {
  QString pitch, duration;
  SplitToken(token, pitch, duration);
  return pitch;
}

// Gives -1000 for a duration DurationTo32nds cannot read, so a measure sum cannot come out right
// by accident.
int LengthOf(const QString& token) {
  QString pitch, duration;
  SplitToken(token, pitch, duration);
  return DurationTo32nds(duration).value_or(-1000);
}

// Drops one leading sign, leaving the letter and octave used as a key.
QString Unsigned(const QString& pitch) {
  return (pitch.startsWith('+') || pitch.startsWith('-') || pitch.startsWith('.')) ? pitch.mid(1) : pitch;
}

// A null QChar for an unsigned pitch, which tests check with isNull.
QChar SignOf(const QString& pitch) {
  return (pitch.startsWith('+') || pitch.startsWith('-') || pitch.startsWith('.')) ? pitch[0] : QChar();
}

// Checks that every measure adds up exactly and that the index describes the measures.
void ExpectMeasuresFill(const TNotesGenerator& g, int measureLength, int measureCount, const std::string& what) {
  const QStringList& notes = g.GetNotes();
  ASSERT_TRUE(g.GetError().isEmpty()) << what << ": " << g.GetError().toStdString();
  int measure = 0;
  int i = 0;
  // Each pass starts at the first note of a measure and jumps ahead by that measure's note count.
  while (i < notes.size()) {
    ++measure;
    const int count = g.NotesInMeasure(i);
    // A count below 1 would stop the loop from ever advancing.
    ASSERT_GE(count, 1) << what;
    int sum = 0;
    for (int k = 0; k < count; ++k) {
      // Stops an index that claims more notes than remain.
      ASSERT_LT(i + k, notes.size()) << what;
      EXPECT_EQ(g.MeasureOf(i + k), measure) << what;
      EXPECT_EQ(g.PositionInMeasure(i + k), k + 1) << what;
      EXPECT_EQ(g.NotesInMeasure(i + k), count) << what;
      sum += LengthOf(notes[i + k]);
    }
    EXPECT_EQ(sum, measureLength) << what << " measure " << measure;
    i += count;
  }
  EXPECT_EQ(measure, measureCount) << what;
}

TEST(NotesGenerator, EveryMeasureFillsForEverySignatureAndValueSet) {
  const int signatures[][2] = {{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
  constexpr int Measures = 6;
  for (const auto& s : signatures)
    for (std::uint32_t bits = 1; bits < 512; ++bits) {
      TLessonInfo lesson = TemporaryLesson();
      lesson.BeatsInSect = s[0];
      lesson.OneBeatLength = s[1];
      // Spreads the nine bits over LengthTypes: the low five go to bits 1 to 5 and the other four
      // to bits 9 to 12, e.g. bits 33 gives 2 | 512 = 514; bit 0 and bits 6 to 8 stay clear.
      lesson.LengthTypes = ((bits & 31u) << 1) | ((bits >> 5) << 9);
      lesson.RandomPause = 2;
      // Asserting a generator for all 511 sets per signature means the lesson check ends with a
      // usable lesson for every one of them.
      const TLessonScore score = GenerateLessonScore(lesson, Measures, 0, FixedSeed + bits);
      ASSERT_TRUE(score.Generator.has_value());
      const std::string what =
          std::to_string(s[0]) + "/" + std::to_string(s[1]) + " types " + std::to_string(lesson.LengthTypes);
      ExpectMeasuresFill(*score.Generator, MeasureLength(s[0], s[1]), Measures, what);
      // Allowed values come from the checked lesson, since its repairs may change LengthTypes.
      const QStringList allowed = AllowedDurations(score.Check.Lesson->LengthTypes);
      for (const QString& token : score.Generator->GetNotes()) {
        QString pitch, duration;
        SplitToken(token, pitch, duration);
        EXPECT_TRUE(allowed.contains(duration)) << what << " " << token.toStdString();
      }
    }
}

TEST(NotesGenerator, OnlyHalvesGiveTwoHalfNotesPerMeasure) {
  // Ten 4/4 measures of halves make two notes per measure, 20 in all; a step limit of 9999 exceeds
  // any span of the 56 letters, so it never binds.
  const TNotesGenerator g(4, 4, 10, "b2", "c2", 9999, {"2"}, 0, 0, 0, 0, FixedSeed);
  ASSERT_EQ(g.GetNotes().size(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(g.GetNotes()[i].endsWith(",2"));
    EXPECT_EQ(g.PositionInMeasure(i), i % 2 + 1);
    EXPECT_EQ(g.NotesInMeasure(i), 2);
    EXPECT_EQ(g.MeasureOf(i), i / 2 + 1);
  }
}

TEST(NotesGenerator, LargestScoreHasThirtyTwoNotesPerMeasure) {
  // Thirty measures of thirty-seconds give 960 notes; the last one, index 959, is position 32 of
  // measure 30.
  const TNotesGenerator g(4, 4, 30, "C", "b4", 9999, {"32"}, 3, 3, 3, 0, FixedSeed);
  ASSERT_EQ(g.GetNotes().size(), 30 * 32);
  EXPECT_EQ(g.MeasureOf(959), 30);
  EXPECT_EQ(g.PositionInMeasure(959), 32);
  EXPECT_EQ(g.NotesInMeasure(959), 32);
}

TEST(NotesGenerator, FillCandidatesWalksFromBoundToBoundInEitherOrder) {
  const QStringList c2ToB2{"c2", "d2", "e2", "f2", "g2", "a2", "b2"};
  EXPECT_EQ(TNotesGenerator::FillCandidates("b2", "c2"), c2ToB2);
  EXPECT_EQ(TNotesGenerator::FillCandidates("c2", "b2"), c2ToB2);
  // Equal bounds give the single letter.
  EXPECT_EQ(TNotesGenerator::FillCandidates("c", "c"), QStringList{"c"});
  EXPECT_EQ(TNotesGenerator::FillCandidates("C", "B1"), (QStringList{"B1", "C"}));
  EXPECT_EQ(TNotesGenerator::FillCandidates("b", "c1"), (QStringList{"b", "c1"}));
  // C2 to b4 is eight octaves of seven letters, 56 in all, listed upward: C2 at 0, C at 14, c at
  // 21 and b4 at 55.
  const QStringList all = TNotesGenerator::FillCandidates("b4", "C2");
  ASSERT_EQ(all.size(), 56);
  EXPECT_EQ(all.first(), "C2");
  EXPECT_EQ(all[14], "C");
  EXPECT_EQ(all[21], "c");
  EXPECT_EQ(all.last(), "b4");
}

TEST(NotesGenerator, NotesStayWithinTheBoundsInEitherOrder) {
  const char* bounds[][2] = {{"g1", "d2"}, {"d2", "g1"}, {"C", "b4"}, {"b4", "C"}, {"e2", "e2"}};
  for (const auto& b : bounds) {
    // Bounds may come in either order, so low and high are sorted here.
    const int low = std::min(*DiatonicStep(QString(b[0])), *DiatonicStep(QString(b[1])));
    const int high = std::max(*DiatonicStep(QString(b[0])), *DiatonicStep(QString(b[1])));
    const TNotesGenerator g(4, 4, 100, b[0], b[1], 9999, {"8", "16"}, 1, 3, 3, 0, FixedSeed);
    QSet<int> seen;
    for (const QString& token : g.GetNotes()) {
      const QString pitch = PitchOf(token);
      if (pitch == "0") continue;
      const int step = *DiatonicStep(pitch);
      EXPECT_GE(step, low) << b[0] << " " << b[1] << " " << token.toStdString();
      EXPECT_LE(step, high) << b[0] << " " << b[1] << " " << token.toStdString();
      seen.insert(step);
    }
    // Over 100 measures of eighths and sixteenths the whole range is used.
    EXPECT_EQ(seen.size(), std::min(high - low + 1, 42)) << b[0] << " " << b[1];
  }
}

TEST(NotesGenerator, StepLimitIsMeasuredAgainstTheLastSoundingNoteAcrossRests) {
  for (int space : {0, 1, 2, 5}) {
    // Pause level 3 with no signs makes many rests, so notes meet across rests often.
    const TNotesGenerator g(4, 4, 30, "C", "b4", space, {"8", "16"}, 3, 0, 0, 0, FixedSeed + space);
    ASSERT_TRUE(g.GetError().isEmpty());
    std::optional<int> previous;
    int pairsAcrossRests = 0;
    bool restSincePrevious = false;
    for (const QString& token : g.GetNotes()) {
      const QString pitch = PitchOf(token);
      if (pitch == "0") {
        // A rest does not reset previous, so the limit is measured to the last sounding note.
        restSincePrevious = true;
        continue;
      }
      const int step = *DiatonicStep(pitch);
      if (previous) {
        EXPECT_LE(std::abs(step - *previous), space) << "limit " << space;
        if (restSincePrevious) ++pairsAcrossRests;
      }
      previous = step;
      restSincePrevious = false;
    }
    // More than 20 such pairs shows the across-rest case was actually exercised.
    EXPECT_GT(pairsAcrossRests, 20) << "limit " << space;
  }
}

TEST(NotesGenerator, MovesKeepTheirDirectionWhileRepeatsAndTurnsAreAcceptedHalfTheTime) {
  // Three neighbouring candidates c2 d2 e2. From the middle one, after a move, going on
  // is accepted at once while a turn or a repeat is accepted half the time: 1/2, 1/4, 1/4.
  // After a repeat there is no direction, so each move is accepted at once: 2/5, 2/5, 1/5.
  const TNotesGenerator g(4, 4, 2000, "c2", "e2", 9999, {"32"}, 0, 0, 0, 0, FixedSeed);
  const QStringList& notes = g.GetNotes();
  // Two thousand measures of thirty-seconds give 64000 notes, enough transitions for the
  // tolerances below.
  ASSERT_EQ(notes.size(), 2000 * 32);
  const int middle = *DiatonicStep(u"d2");
  int afterMove = 0, goesOn = 0, turns = 0, repeatsAfterMove = 0;
  int afterRepeat = 0, repeatsAfterRepeat = 0;
  for (int i = 2; i < notes.size(); ++i) {
    const int before = *DiatonicStep(PitchOf(notes[i - 2]));
    const int previous = *DiatonicStep(PitchOf(notes[i - 1]));
    // Only steps from the middle candidate count, since from c2 or e2 the bounds cut off one
    // direction.
    if (previous != middle) continue;
    const int step = *DiatonicStep(PitchOf(notes[i])) - previous;
    // A direction of 0 means the step before was a repeat.
    const int direction = previous - before;
    if (direction == 0) {
      ++afterRepeat;
      repeatsAfterRepeat += step == 0;
    } else {
      ++afterMove;
      // A positive product means the new step keeps the sign of the last one.
      goesOn += step * direction > 0;
      turns += step * direction < 0;
      repeatsAfterMove += step == 0;
    }
  }
  ASSERT_GT(afterMove, 5000);
  ASSERT_GT(afterRepeat, 1000);
  constexpr double Tolerance = 0.04;  // several standard deviations at these counts
  EXPECT_NEAR(double(goesOn) / afterMove, 1.0 / 2, Tolerance);
  EXPECT_NEAR(double(turns) / afterMove, 1.0 / 4, Tolerance);
  EXPECT_NEAR(double(repeatsAfterMove) / afterMove, 1.0 / 4, Tolerance);
  EXPECT_NEAR(double(repeatsAfterRepeat) / afterRepeat, 1.0 / 5, Tolerance);
}

TEST(NotesGenerator, LevelsZeroGiveNoRestsAndNoSigns) {
  // Pause, ascend and descend at 0 must give only plain letters.
  const TNotesGenerator g(4, 4, 30, "C", "b4", 9999, {"8", "16"}, 0, 0, 0, 0, FixedSeed);
  for (const QString& token : g.GetNotes()) {
    const QString pitch = PitchOf(token);
    EXPECT_NE(pitch, "0");
    EXPECT_TRUE(SignOf(pitch).isNull()) << token.toStdString();
  }
}

TEST(NotesGenerator, SignsFitTheKeySignature) {
  // Covers each key from MinTune to MaxTune with both sign levels at 3.
  for (int tune = MinTune; tune <= MaxTune; ++tune) {
    const TNotesGenerator g(4, 4, 30, "C", "b4", 9999, {"8", "16"}, 0, 3, 3, tune, FixedSeed + 7);
    QSet<QChar> signs;
    for (const QString& token : g.GetNotes()) {
      const QString pitch = PitchOf(token);
      const QChar sign = SignOf(pitch);
      if (sign.isNull()) continue;
      signs.insert(sign);
      if (sign == '.') {
        // A natural only where the key alters the letter.
        EXPECT_NE(KeyAlteration[tune][LetterIndex(pitch[1])], 0) << tune << " " << token.toStdString();
      }
    }
    if (tune == 0) {
      // With no key signature, random sharps and flats are both written as they are.
      EXPECT_EQ(signs, (QSet<QChar>{'+', '-'}));
    } else {
      // In any other key every written sign is a natural.
      EXPECT_EQ(signs, QSet<QChar>{'.'}) << tune;
    }
  }
}

struct TAdjustCase {
  const char* Pitch;
  int Tune;
  const char* Expected;
};

TEST(NotesGenerator, AdjustToKeyTable) {
  // The cases show the rule. In key 0 a sign stays. In other keys a sign on a letter the key
  // alters becomes a natural (+f2 in key 1 gives .f2) and a sign on any other letter is dropped
  // (+c2 in key 1 gives c2). Rests and unsigned pitches pass unchanged.
  const TAdjustCase cases[] = {
      {"+f2", 0, "+f2"}, {"-b1", 0, "-b1"},  {"+f2", 1, ".f2"}, {"-f2", 1, ".f2"}, {"+c2", 1, "c2"},
      {"-g", 1, "g"},    {"-b1", -2, ".b1"}, {"+e", -2, ".e"},  {"-a2", -2, "a2"}, {"+C", 7, ".C"},
      {"-C", -7, ".C"},  {"0", 3, "0"},      {"g2", 1, "g2"},   {"f2", 1, "f2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TNotesGenerator::AdjustToKey(c.Pitch, c.Tune), c.Expected) << c.Pitch << " in " << c.Tune;
}

struct TCarryCase {
  const char* Earlier;
  const char* Later;
  const char* Expected;
};

TEST(NotesGenerator, CarryAccidentalTable) {
  // The later token takes the earlier sign when both share letter, case and octave and the earlier
  // one is signed, even over a sign of its own (+c2 then -c2 gives +c2,4). The later duration is
  // kept. A different letter, case or octave, or a rest, is left untouched.
  const TCarryCase cases[] = {
      {"+c2,8", "c2,4", "+c2,4"},  {"-c2,8", "c2,4", "-c2,4"},   {".f2,8", "f2,16", ".f2,16"},
      {"+c2,8", "-c2,4", "+c2,4"}, {".f2,8", "+f2,4", ".f2,4"},  {"+c2,8", "+c2,4", "+c2,4"},
      {"c2,8", "+c2,4", "+c2,4"},  {"+c2,8", "c1,4", "c1,4"},    {"+c2,8", "d2,4", "d2,4"},
      {"+c2,8", "0,4", "0,4"},     {"0,8", "c2,4", "c2,4"},      {"+C,8", "C,4", "+C,4"},
      {"+C,8", "c,4", "c,4"},      {"-B1,8", "B1,2.", "-B1,2."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TNotesGenerator::CarryAccidental(c.Earlier, c.Later), c.Expected) << c.Earlier << " " << c.Later;
}

struct TCarryMeasureCase {
  const char* What;
  int MeasureLength;
  QStringList Notes;
  QStringList Expected;
};

TEST(NotesGenerator, CarryAccidentalsWithinTheMeasureOnly) {
  // In the first case c2,8 +c2,8 c2,8 c1,8 fill 16 as 4 + 4 + 4 + 4, so the two quarters (8 + 8)
  // form measure two and keep no sign; the first c2 comes before the sign and stays plain.
  const TCarryMeasureCase cases[] = {
      {"later notes on the same letter and octave only, not into the next measure",
       16,
       {"c2,8", "+c2,8", "c2,8", "c1,8", "c2,4", "c2,4"},
       {"c2,8", "+c2,8", "+c2,8", "c1,8", "c2,4", "c2,4"}},
      {"the first sign wins and passes on",
       16,
       {"-e2,8", "e2,8", "+e2,8", "e2,8"},
       {"-e2,8", "-e2,8", "-e2,8", "-e2,8"}},
      {"naturals carry across rests", 16, {".f2,8", "f2,8", "0,8", "f2,8"}, {".f2,8", ".f2,8", "0,8", ".f2,8"}},
      {"each position on its own", 16, {"f2,8", "+f2,8", "+g2,8", "-g2,8"}, {"f2,8", "+f2,8", "+g2,8", "+g2,8"}},
      {"a measure of one note", 16, {"+c2,2", "c2,2"}, {"+c2,2", "c2,2"}},
  };
  for (const auto& c : cases) {
    QStringList notes = c.Notes;
    // CarryAccidentals takes the measure index of the same notes to know where each measure ends.
    TNotesGenerator::CarryAccidentals(notes, TNotesGenerator::BuildMeasureIndex(notes, c.MeasureLength));
    EXPECT_EQ(notes, c.Expected) << c.What;
  }
}

TEST(NotesGenerator, GeneratedScoresCarryFromTheFirstSignOn) {
  // Pause level 1 and sign levels 3 in 2/4, with sixteenths and thirty-seconds, give many signed
  // notes per measure.
  const TNotesGenerator g(2, 4, 30, "g1", "d2", 9999, {"16", "32"}, 1, 3, 3, 0, FixedSeed);
  const QStringList& notes = g.GetNotes();
  int carried = 0;
  for (int i = 0; i < notes.size(); ++i) {
    if (g.PositionInMeasure(i) != 1) continue;
    std::map<QString, QChar> firstSign;  // by letter and octave
    for (int k = i; k < i + g.NotesInMeasure(i); ++k) {
      const QString pitch = PitchOf(notes[k]);
      if (pitch == "0") continue;
      // A later note on a letter and octave already signed in this measure must show that same
      // sign.
      const auto found = firstSign.find(Unsigned(pitch));
      if (found != firstSign.end()) {
        EXPECT_EQ(SignOf(pitch), found->second) << notes[k].toStdString() << " at " << k;
        ++carried;
      } else if (!SignOf(pitch).isNull()) {
        firstSign[Unsigned(pitch)] = SignOf(pitch);
      }
    }
  }
  // More than 50 checked notes shows carrying was exercised.
  EXPECT_GT(carried, 50);
}

TEST(NotesGenerator, BuildMeasureIndexTable) {
  // Each entry packs measure * 65536 + position * 256 + notes in the measure: c2,4 d2,8 e2,8 fill
  // 8 + 4 + 4 = 16 as measure 1 of three notes, and f2,2 alone makes measure 2.
  const std::vector<int> index = TNotesGenerator::BuildMeasureIndex({"c2,4", "d2,8", "e2,8", "f2,2", "g2,8"}, 16);
  const std::vector<int> expected{1 * 65536 + 1 * 256 + 3, 1 * 65536 + 2 * 256 + 3, 1 * 65536 + 3 * 256 + 3,
                                  2 * 65536 + 1 * 256 + 1};
  EXPECT_EQ(index, expected);  // the unfinished measure gets no entry
}

TEST(NotesGenerator, SameSeedSameScoreAndClockSeedsDiffer) {
  const TNotesGenerator a(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3, FixedSeed);
  // Passing a's seed back must reproduce its notes.
  const TNotesGenerator b(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3, a.GetSeed());
  EXPECT_EQ(a.GetNotes(), b.GetNotes());
  // Without a seed the generator picks its own, reported by GetSeed; two such constructions must
  // differ, and reusing c's seed must reproduce c.
  const TNotesGenerator c(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3);
  const TNotesGenerator d(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3);
  EXPECT_NE(c.GetSeed(), d.GetSeed());
  EXPECT_NE(c.GetNotes(), d.GetNotes());
  const TNotesGenerator e(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3, c.GetSeed());
  EXPECT_EQ(c.GetNotes(), e.GetNotes());
}

TEST(NotesGenerator, SignsFollowTheGivenKey) {
  const TNotesGenerator inD(4, 4, 10, "C", "b4", 9999, {"8"}, 0, 3, 3, 2, FixedSeed);
  const TNotesGenerator inC(4, 4, 10, "C", "b4", 9999, {"8"}, 0, 3, 3, 0, FixedSeed);
  EXPECT_NE(inD.GetNotes(), inC.GetNotes());
  // In D the random signs on f and c become naturals; in C no natural is ever written.
  bool naturalOnFOrC = false;
  for (const QString& token : inD.GetNotes()) {
    const QString pitch = PitchOf(token);
    // A natural may stand only on f or c, in either letter case.
    EXPECT_FALSE(pitch.startsWith('.') && !(pitch[1] == 'f' || pitch[1] == 'F' || pitch[1] == 'c' || pitch[1] == 'C'))
        << token.toStdString();
    naturalOnFOrC = naturalOnFOrC || pitch.startsWith('.');
  }
  EXPECT_TRUE(naturalOnFOrC);
  for (const QString& token : inC.GetNotes()) EXPECT_FALSE(PitchOf(token).startsWith('.')) << token.toStdString();

  const TLessonInfo lesson = TemporaryLesson();
  // The lesson constructor must match passing the lesson's own fields, with its LengthTypes turned
  // into durations by AllowedDurations.
  const TNotesGenerator byLesson(lesson, 10, 2, FixedSeed);
  const TNotesGenerator byValues(lesson.BeatsInSect, lesson.OneBeatLength, 10, lesson.Pitch1, lesson.Pitch2,
                                 lesson.PitchSpace, AllowedDurations(lesson.LengthTypes), lesson.RandomPause,
                                 lesson.RandomAscend, lesson.RandomDescend, 2, FixedSeed);
  EXPECT_EQ(byLesson.GetNotes(), byValues.GetNotes());
}

// Frequencies of the four outcomes of ChooseAlteration over many draws.
std::map<QString, double> AlterationFrequencies(int pause, int ascend, int descend) {
  // 300000 draws from one source keep the measured frequencies within the tolerance used below.
  constexpr int Draws = 300000;
  TRandomSource random(FixedSeed);
  std::map<QString, int> counts;
  for (int i = 0; i < Draws; ++i) {
    const QString pitch = TNotesGenerator::ChooseAlteration("c2", pause, ascend, descend, random);
    // Any pitch other than the four expected is counted under its own text, which the test's size
    // check then catches.
    counts[pitch == "0"     ? "rest"
           : pitch == "+c2" ? "sharp"
           : pitch == "-c2" ? "flat"
           : pitch == "c2"  ? "plain"
                            : pitch]++;
  }
  std::map<QString, double> frequencies;
  for (const auto& [kind, count] : counts) frequencies[kind] = double(count) / Draws;
  return frequencies;
}

struct TLevelCase {
  int Pause, Ascend, Descend;
  double Rest, Sharp, Flat, Plain;
};

TEST(NotesGenerator, AlterationLevelsHaveTheirProbabilities) {
  // Worked out by hand from the three trial orders and the chances 1/13, 1/8, 1/3.
  const TLevelCase cases[] = {
      {3, 3, 3, 19.0 / 81, 19.0 / 81, 19.0 / 81, 8.0 / 27},
      {1, 2, 3, 27.0 / 468, 0.317308 / 3, 0.894231 / 3, 7.0 / 13},
      {2, 0, 0, 1.0 / 8, 0, 0, 7.0 / 8},
      {0, 1, 0, 0, 1.0 / 13, 0, 12.0 / 13},
  };
  constexpr double Tolerance = 0.006;  // about six standard deviations over 300000 draws
  for (const auto& c : cases) {
    // With all levels at 3 each of three trials succeeds with 1/3, so a plain note needs all three
    // to fail, (2/3)^3 = 8/27, and the other three outcomes share the remainder equally, 19/81
    // each.
    std::map<QString, double> f = AlterationFrequencies(c.Pause, c.Ascend, c.Descend);
    // Subtracts the outcomes expected never to happen, as bool to int; e.g. levels 2, 0, 0 expect
    // only rest and plain, so a size of 2.
    EXPECT_EQ(f.size(), 4u - (c.Rest == 0) - (c.Sharp == 0) - (c.Flat == 0)) << "no other outcome";
    EXPECT_NEAR(f["rest"], c.Rest, Tolerance) << c.Pause << c.Ascend << c.Descend;
    EXPECT_NEAR(f["sharp"], c.Sharp, Tolerance) << c.Pause << c.Ascend << c.Descend;
    EXPECT_NEAR(f["flat"], c.Flat, Tolerance) << c.Pause << c.Ascend << c.Descend;
    EXPECT_NEAR(f["plain"], c.Plain, Tolerance) << c.Pause << c.Ascend << c.Descend;
  }
}

TEST(NotesGenerator, DrawIsUniformAndStaysInRange) {
  // 130000 draws over 13 values expect 10000 each; 500 is about five standard deviations, since
  // √(130000 · 1/13 · 12/13) ≈ 96.
  TRandomSource random(FixedSeed);
  int counts[13] = {};
  for (int i = 0; i < 130000; ++i) {
    const int v = random.Draw(13);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 13);
    ++counts[v];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  // A bound of 0 or 1 gives 0.
  EXPECT_EQ(random.Draw(0), 0);
  EXPECT_EQ(random.Draw(1), 0);
}

struct TBadArgumentsCase {
  const char* What;
  int Beats, BeatLength, Measures;
  const char *Pitch1, *Pitch2;
  int Space;
  QStringList Durations;
  int Pause, Ascend, Descend, Tune;
};

TEST(NotesGenerator, ArgumentsItCannotWorkWithMakeNoScore) {
  // Each case breaks one argument; the generator must report an error, produce no notes and answer
  // 0 for MeasureOf(0).
  const TBadArgumentsCase cases[] = {
      {"no durations", 4, 4, 2, "c2", "b2", 9999, {}, 0, 0, 0, 0},
      {"a text that is no duration", 4, 4, 2, "c2", "b2", 9999, {"3"}, 0, 0, 0, 0},
      {"dotted thirty-second", 4, 4, 2, "c2", "b2", 9999, {"32."}, 0, 0, 0, 0},
      {"halves cannot fill 3/4", 3, 4, 2, "c2", "b2", 9999, {"2"}, 0, 0, 0, 0},
      {"dotted quarter alone cannot fill 4/4", 4, 4, 2, "c2", "b2", 9999, {"4."}, 0, 0, 0, 0},
      {"dotted eighth without sixteenth in 2/4", 2, 4, 2, "c2", "b2", 9999, {"8.", "8"}, 0, 0, 0, 0},
      {"lower number 0", 4, 0, 2, "c2", "b2", 9999, {"4"}, 0, 0, 0, 0},
      {"negative measure count", 4, 4, -1, "c2", "b2", 9999, {"4"}, 0, 0, 0, 0},
      {"bound that is no name", 4, 4, 2, "h2", "b2", 9999, {"4"}, 0, 0, 0, 0},
      {"both bounds no names", 4, 4, 2, "x", "y", 9999, {"4"}, 0, 0, 0, 0},
      {"equal bounds that are no names", 4, 4, 2, "x", "x", 9999, {"4"}, 0, 0, 0, 0},
      {"bound with a sign", 4, 4, 2, "+c2", "b2", 9999, {"4"}, 0, 0, 0, 0},
      {"bound above b4", 4, 4, 2, "c5", "b2", 9999, {"4"}, 0, 0, 0, 0},
      {"negative step limit", 4, 4, 2, "c2", "b2", -1, {"4"}, 0, 0, 0, 0},
      {"level 4", 4, 4, 2, "c2", "b2", 9999, {"4"}, 4, 0, 0, 0},
      {"negative level", 4, 4, 2, "c2", "b2", 9999, {"4"}, 0, -1, 0, 0},
      {"key 8", 4, 4, 2, "c2", "b2", 9999, {"4"}, 0, 0, 0, 8},
  };
  for (const auto& c : cases) {
    const TNotesGenerator g(c.Beats, c.BeatLength, c.Measures, c.Pitch1, c.Pitch2, c.Space, c.Durations, c.Pause,
                            c.Ascend, c.Descend, c.Tune, FixedSeed);
    EXPECT_FALSE(g.GetError().isEmpty()) << c.What;
    EXPECT_TRUE(g.GetNotes().isEmpty()) << c.What;
    EXPECT_EQ(g.MeasureOf(0), 0) << c.What;
  }
}

TEST(NotesGenerator, StepLimitZeroRepeatsOnePosition) {
  // 2/4 in eighths is four notes per measure, 16 over four measures; with limit 0 and all levels
  // 0, every token must equal the first one.
  const TNotesGenerator g(2, 4, 4, "C", "b4", 0, {"8"}, 0, 0, 0, 0, FixedSeed);
  ASSERT_EQ(g.GetNotes().size(), 16);
  for (const QString& token : g.GetNotes()) EXPECT_EQ(token, g.GetNotes().first());
}

TEST(GenerateLessonScore, RefusedLessonsMakeNoScoreAndRepairedOnesDo) {
  TLessonInfo refused = TemporaryLesson();
  // LengthTypes 0 leaves no note value, which the check refuses outright.
  refused.LengthTypes = 0;
  const TLessonScore none = GenerateLessonScore(refused, 6, 0, FixedSeed);
  EXPECT_FALSE(none.Generator.has_value());
  EXPECT_FALSE(none.Check.Refusal.isEmpty());

  TLessonInfo repaired = TemporaryLesson();
  repaired.BeatsInSect = 3;
  repaired.OneBeatLength = 8;  // 3/8 with halves and quarters: the half goes, the eighth comes
  const TLessonScore score = GenerateLessonScore(repaired, 6, 0, FixedSeed);
  ASSERT_TRUE(score.Generator.has_value());
  EXPECT_EQ(score.Check.Repairs.size(), 2);
  // 3/8 is 12 thirty-seconds per measure.
  ExpectMeasuresFill(*score.Generator, 12, 6, "3/8 repaired");
  // The repaired score keeps the given seed.
  EXPECT_EQ(score.Generator->GetSeed(), FixedSeed);
}

// ---------------------------------------------------------------- weighted pitches

// Scores the generator made before it took weights, seed for seed: without weights it
// draws exactly as it always did.
TEST(NotesGenerator, PlainScoresAreTheSameAsBefore) {
  struct TCase {
    int Beats, BeatLength;
    const char *Pitch1, *Pitch2;
    int Space;
    QStringList Durations;
    int Pause, Ascend, Descend, Tune;
    std::uint32_t Seed;
    const char* Tokens;
  };
  // Pinned token strings for fixed seeds over two measures each, so any change in how the
  // generator draws shows as a mismatch; 4294967295 is the largest 32-bit seed.
  const TCase cases[] = {
      {4, 4, "c1", "c3", 4, {"4", "8"}, 1, 1, 1, 0, 7u, "d1,4 d1,8 f1,4 c2,8 +f2,4 -g2,8 d2,4 a2,8 d2,8 -g2,4 b2,8"},
      {3,
       4,
       "C",
       "b4",
       9999,
       {"4", "8", "16", "8."},
       2,
       2,
       2,
       -3,
       20240601u,
       "d1,4 G,8 B,8. a,8. F,8. F,8 e4,8. g4,8 .b4,16 c,16"},
      {6, 8, "g", "e2", 2, {"8", "4."}, 3, 3, 3, 2, 4294967295u, "0,8 0,8 b1,8 0,8 a1,8 f1,8 e1,8 e1,4. f1,8 a1,8"},
  };
  for (const TCase& c : cases) {
    const TNotesGenerator g(c.Beats, c.BeatLength, 2, c.Pitch1, c.Pitch2, c.Space, c.Durations, c.Pause, c.Ascend,
                            c.Descend, c.Tune, c.Seed);
    EXPECT_EQ(g.GetNotes().join(' ').toStdString(), c.Tokens);
  }
  // The lesson constructor with 3 measures, key 1 and seed 99, pinned the same way.
  const TNotesGenerator lesson(TemporaryLesson(), 3, 1, 99u);
  EXPECT_EQ(lesson.GetNotes().join(' ').toStdString(), "d2,4 g2,4 d2,4 c2,4 c2,4 e2,2 f2,4 b2,4 d2,4 b2,4 e2,4");
}

// A candidate weighs what the map gives its sound in the key, else Otherwise; weights are
// kept from 1 to MaxPitchWeight and divided by their greatest common divisor.
TEST(NotesGenerator, CandidateWeightsTable) {
  struct TCase {
    QStringList Candidates;
    int Tune;
    std::map<int, int> ByMidi;
    int Otherwise;
    std::vector<int> Weights;
  };
  // First case: d1 sounds 62 and weighs 30 while the others weigh 10, and dividing by 10 gives 1 3
  // 1. Third: 66 weighs 4 and g1 falls to Otherwise 2, halved to 2 1. Fourth: 9 and 3 divided by 3
  // give 3 1.
  const TCase cases[] = {
      {{"c1", "d1", "e1"}, 0, {{62, 30}}, 10, {1, 3, 1}},
      {{"c1", "d1", "e1"}, 0, {}, 7, {1, 1, 1}},
      {{"f1", "g1"}, 1, {{66, 4}, {65, 100}}, 2, {2, 1}},  // f1 in G major sounds f sharp (66)
      {{"b", "c1"}, -1, {{58, 9}, {59, 100}}, 3, {3, 1}},  // b in F major sounds b flat (58)
      {{"c1", "d1"}, 0, {{60, 0}, {62, -5}}, 1, {1, 1}},   // nothing weighs less than 1
      {{"c1", "d1"}, 0, {{60, MaxPitchWeight * 4}}, 1, {MaxPitchWeight, 1}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TNotesGenerator::CandidateWeights(c.Candidates, c.Tune, {c.ByMidi, c.Otherwise}), c.Weights)
        << c.Candidates.join(' ').toStdString() << " tune " << c.Tune;
}

TEST(NotesGenerator, EqualWeightsGiveThePlainScore) {
  TPitchWeights equal;
  equal.Otherwise = 5;
  // Every sound weighs 5, which divided by 5 makes every candidate 1.
  for (int midi = 40; midi < 90; ++midi) equal.ByMidi[midi] = 5;
  for (std::uint32_t seed : {1u, FixedSeed, 4294967295u}) {
    const TNotesGenerator plain(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3, seed);
    const TNotesGenerator weighted(3, 4, 12, "C", "b4", 4, {"4", "8", "16", "8."}, 2, 2, 2, -3, equal, seed);
    EXPECT_EQ(plain.GetNotes(), weighted.GetNotes()) << seed;
  }
}

// The first note of a score has no step to keep: its pitch is drawn by the weights alone.
TEST(NotesGenerator, WeightsSetHowOftenAPitchIsDrawn) {
  TPitchWeights weights;
  weights.ByMidi = {{72, 1}, {74, 2}, {76, 5}};  // c2 d2 e2
  constexpr int Scores = 20000;
  std::map<QString, int> first;
  for (std::uint32_t seed = 1; seed <= Scores; ++seed) {
    // One quarter in 1/4 makes a one-note score, so each seed draws one first pitch.
    const TNotesGenerator g(1, 4, 1, "c2", "e2", 9999, {"4"}, 0, 0, 0, 0, weights, seed);
    ASSERT_EQ(g.GetNotes().size(), 1);
    ++first[PitchOf(g.GetNotes()[0])];
  }
  constexpr double Tolerance = 0.015;  // five standard deviations over 20000 scores
  // Weights 1, 2 and 5 add up to 8, so the shares are 1/8, 2/8 and 5/8.
  EXPECT_NEAR(first["c2"] / double(Scores), 1.0 / 8, Tolerance);
  EXPECT_NEAR(first["d2"] / double(Scores), 2.0 / 8, Tolerance);
  EXPECT_NEAR(first["e2"] / double(Scores), 5.0 / 8, Tolerance);
}

// Weighted scores keep every rule of the lesson, however lopsided the weights: every time
// signature and set of note values fills every measure with allowed values only; the
// pitches stay within the bounds and under the step limit (across rests); levels 0 give
// no rest and no sign; random signs fit the key; and the share of rests is the level's.
TEST(NotesGenerator, WeightedScoresKeepEveryRuleOfTheLesson) {
  // Every MIDI note a random weight, one pitch (a1) the largest, some below 1.
  TRandomSource random(FixedSeed);
  TPitchWeights lopsided;
  // Draw(2000) - 100 spans -100 to 1899, so many weights fall below 1 and are raised to it.
  for (int midi = 0; midi < 128; ++midi) lopsided.ByMidi[midi] = random.Draw(2000) - 100;
  // 69 is a1, made the heaviest.
  lopsided.ByMidi[69] = MaxPitchWeight;
  TPitchWeights onlyOne;  // every other pitch at the floor
  onlyOne.ByMidi[69] = MaxPitchWeight;
  for (const TPitchWeights* weights : {&lopsided, &onlyOne}) {
    const int signatures[][2] = {{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
    for (const auto& s : signatures)
      for (std::uint32_t bits = 1; bits < 512; bits += 7) {
        TLessonInfo lesson = TemporaryLesson();
        lesson.BeatsInSect = s[0];
        lesson.OneBeatLength = s[1];
        lesson.LengthTypes = ((bits & 31u) << 1) | ((bits >> 5) << 9);
        lesson.RandomPause = 2;
        const TLessonScore score = GenerateLessonScore(lesson, 6, 0, *weights, FixedSeed + bits);
        ASSERT_TRUE(score.Generator.has_value());
        const std::string what =
            std::to_string(s[0]) + "/" + std::to_string(s[1]) + " types " + std::to_string(lesson.LengthTypes);
        ExpectMeasuresFill(*score.Generator, MeasureLength(s[0], s[1]), 6, what);
        const QStringList allowed = AllowedDurations(score.Check.Lesson->LengthTypes);
        for (const QString& token : score.Generator->GetNotes()) {
          QString pitch, duration;
          SplitToken(token, pitch, duration);
          EXPECT_TRUE(allowed.contains(duration)) << what << " " << token.toStdString();
        }
      }

    const char* bounds[][2] = {{"g1", "d2"}, {"d2", "g1"}, {"C", "b4"}, {"e2", "e2"}};
    for (const auto& b : bounds)
      for (int space : {0, 1, 2, 5, 9999}) {
        const int low = std::min(*DiatonicStep(QString(b[0])), *DiatonicStep(QString(b[1])));
        const int high = std::max(*DiatonicStep(QString(b[0])), *DiatonicStep(QString(b[1])));
        // Pause level 2 with no signs, so any sign breaks the rule checked below.
        const TNotesGenerator g(4, 4, 40, b[0], b[1], space, {"8", "16"}, 2, 0, 0, 0, *weights, FixedSeed + space);
        ASSERT_TRUE(g.GetError().isEmpty());
        std::optional<int> previous;
        int notes = 0, rests = 0;
        for (const QString& token : g.GetNotes()) {
          ++notes;
          const QString pitch = PitchOf(token);
          if (pitch == "0") {
            ++rests;
            continue;
          }
          EXPECT_TRUE(SignOf(pitch).isNull()) << token.toStdString();
          const int step = *DiatonicStep(pitch);
          EXPECT_GE(step, low) << b[0] << " " << b[1] << " " << token.toStdString();
          EXPECT_LE(step, high) << b[0] << " " << b[1] << " " << token.toStdString();
          if (previous) {
            EXPECT_LE(std::abs(step - *previous), space) << b[0] << " " << b[1] << " limit " << space;
          }
          previous = step;
        }
        // Level 2 turns one note in 8 into a rest, whatever the pitch: within five standard
        // deviations over these 40 measures of eighths and sixteenths.
        const double share = double(rests) / notes;
        EXPECT_NEAR(share, 1.0 / 8, 5 * std::sqrt(1.0 / 8 * 7.0 / 8 / notes)) << b[0] << " " << b[1] << " " << space;
      }

    for (int tune = MinTune; tune <= MaxTune; ++tune) {
      // Sign levels 3 with pause 0: no rest is allowed, and in keys other than 0 only naturals.
      const TNotesGenerator g(4, 4, 30, "C", "b4", 9999, {"8", "16"}, 0, 3, 3, tune, *weights, FixedSeed + 7);
      bool anySign = false;
      for (const QString& token : g.GetNotes()) {
        const QString pitch = PitchOf(token);
        EXPECT_NE(pitch, "0");
        const QChar sign = SignOf(pitch);
        if (sign.isNull()) continue;
        anySign = true;
        if (tune != 0) {
          EXPECT_EQ(sign, '.') << tune << " " << token.toStdString();
        }
        if (sign == '.') {
          EXPECT_NE(KeyAlteration[tune][LetterIndex(pitch[1])], 0) << tune << " " << token.toStdString();
        }
      }
      if (weights == &lopsided) {
        EXPECT_TRUE(anySign) << tune;  // a1 alone may meet no altered letter
      }
    }
  }
}

}  // namespace
