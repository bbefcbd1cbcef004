/*
 * Checks the lesson value helpers: which durations a LengthTypes bit set stands for, measure
 * lengths in thirty-seconds, the list of pitch names and the temporary lesson's values. Then
 * CheckLesson either refuses a lesson with a message that quotes its name, or returns a repaired
 * lesson with one message per repair. With derives each test lesson from TemporaryLesson by one
 * change. The last test compares CheckLesson's repairs with FollowsDialogRules, an independent
 * statement of the rules, over every combination of check-box values and every lesson time
 * signature.
 */
#include <gtest/gtest.h>

#include <limits>

#include "score/LessonInfo.h"

using namespace qh;

namespace {

struct TAllowedCase {
  std::uint32_t LengthTypes;
  QStringList Durations;
};

// Plain values come before dotted ones. 6 = 2 + 4 gives "2" and "4". 1030 = 1024 + 4 + 2 adds
// "4.", and 32 + 4096 gives "32" and "16.".
TEST(AllowedDurations, ListsTheSetValuesInGeneratorOrder) {
  const TAllowedCase cases[] = {
      {6, {"2", "4"}},
      {1030, {"2", "4", "4."}},
      {32 + 4096, {"32", "16."}},
      {LengthValueBits, {"2", "4", "8", "16", "32", "2.", "4.", "8.", "16."}},
      // The whole-note bits (1 and 256) and the unused ones stand for no value.
      {1 + 64 + 128 + 256 + 8192, {}},
      {0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(AllowedDurations(c.LengthTypes), c.Durations) << c.LengthTypes;
}

// The length is beats times 32 divided by the lower number: 4/4 gives 4·32/4 = 32 and 6/8 gives
// 6·32/8 = 24.
TEST(MeasureLength, InThirtySecondsForEachTimeSignature) {
  const int cases[][3] = {{2, 2, 32}, {2, 4, 16}, {3, 4, 24}, {4, 4, 32}, {3, 8, 12}, {6, 8, 24}};
  for (const auto& c : cases) {
    EXPECT_EQ(MeasureLength(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
    EXPECT_TRUE(IsLessonTimeSignature(c[0], c[1]));
  }
  EXPECT_EQ(MeasureLength(4, 0), 0);
  // Numbers a hand-edited file may hold: no overflow, and no length that no int holds.
  EXPECT_EQ(MeasureLength(444444444, 4), 0);
  // 444444444 quarters would be 3555555552 thirty-seconds, beyond the largest int, so the result
  // is 0. The same count of thirty-seconds fits, giving 444444444.
  EXPECT_EQ(MeasureLength(std::numeric_limits<int>::max(), 1), 0);
  EXPECT_EQ(MeasureLength(444444444, 32), 444444444);
  EXPECT_FALSE(IsLessonTimeSignature(4, 8));
  EXPECT_FALSE(IsLessonTimeSignature(6, 4));
}

// Seven names per octave from b4 down to C: c4 is index 6, b3 index 7, and the lowest, C, is index
// 41, so B1 lies outside the list.
TEST(LessonPitchNames, FortyTwoNamesFromHighToLow) {
  const QStringList& names = LessonPitchNames();
  ASSERT_EQ(names.size(), 42);
  EXPECT_EQ(names.first(), "b4");
  EXPECT_EQ(names[6], "c4");
  EXPECT_EQ(names[7], "b3");
  EXPECT_EQ(names[28], "b");
  EXPECT_EQ(names[34], "c");
  EXPECT_EQ(names[35], "B");
  EXPECT_EQ(names.last(), "C");
  EXPECT_FALSE(names.contains("B1"));
}

// LengthTypes 6 is the half and the quarter, the same bits AllowedDurations lists as "2" and "4".
// A default-constructed lesson is marked NotSet, unlike the temporary one.
TEST(TemporaryLesson, HasItsCreationValues) {
  const TLessonInfo lesson = TemporaryLesson();
  EXPECT_FALSE(lesson.NotSet);
  EXPECT_EQ(lesson.LessonName, QStringLiteral("临时设定的课程"));
  EXPECT_EQ(lesson.BeatsInSect, 4);
  EXPECT_EQ(lesson.OneBeatLength, 4);
  EXPECT_EQ(lesson.Pitch1, "b2");
  EXPECT_EQ(lesson.Pitch2, "c2");
  EXPECT_EQ(lesson.PitchSpace, 9999);
  EXPECT_EQ(lesson.RandomPause + lesson.RandomAscend + lesson.RandomDescend, 0);
  EXPECT_EQ(lesson.LengthTypes, 6u);
  EXPECT_TRUE(TLessonInfo().NotSet);
}

// A lesson from the temporary one with a change applied.
template <class F>
TLessonInfo With(F change) {
  TLessonInfo lesson = TemporaryLesson();
  change(lesson);
  return lesson;
}

struct TRefusalCase {
  const char* What;
  TLessonInfo Lesson;
};

// Every refusal must carry a message that names the refused lesson.
TEST(CheckLesson, RefusesWhatHasNoPlainRepair) {
  const TRefusalCase cases[] = {
      {"no note value", With([](TLessonInfo& l) { l.LengthTypes = 0; })},
      {"only bits of no value", With([](TLessonInfo& l) { l.LengthTypes = 1 + 256 + 64; })},
      {"time signature 5/4", With([](TLessonInfo& l) { l.BeatsInSect = 5; })},
      {"time signature 4/8", With([](TLessonInfo& l) { l.OneBeatLength = 8; })},
      {"lower number 0", With([](TLessonInfo& l) { l.OneBeatLength = 0; })},
      {"bound with a sign", With([](TLessonInfo& l) { l.Pitch1 = "+c2"; })},
      {"bound outside the 42 names", With([](TLessonInfo& l) { l.Pitch2 = "B1"; })},
      {"bound that is no name", With([](TLessonInfo& l) { l.Pitch2 = "h2"; })},
      {"empty bound", With([](TLessonInfo& l) { l.Pitch1.clear(); })},
  };
  for (const auto& c : cases) {
    const TLessonCheck check = CheckLesson(c.Lesson);
    EXPECT_TRUE(check.Refused()) << c.What;
    EXPECT_FALSE(check.Refusal.isEmpty()) << c.What;
    EXPECT_TRUE(check.Refusal.contains(c.Lesson.LessonName)) << c.What;
  }
}

// RepairCount is the number of repair messages CheckLesson must report.
struct TRepairCase {
  const char* What;
  TLessonInfo Lesson;
  TLessonInfo Expected;
  int RepairCount;
};

// A dotted value needs its plain partner: the dotted half needs the quarter, and the dotted
// quarter, eighth and sixteenth need the eighth, sixteenth and thirty-second. So four dotted
// values gain four partners, leaving every value bit but the half. 3/8 drops the half and gains
// the eighth, which counts as two repairs. Bits with no value, such as 1 and 8192, are left as
// they are and cost no repair.
TEST(CheckLesson, RepairsToTheNearestSoundLesson) {
  const TRepairCase cases[] = {
      {"sound lesson unchanged", TemporaryLesson(), TemporaryLesson(), 0},
      {"dotted half gets the quarter", With([](TLessonInfo& l) { l.LengthTypes = LengthHalf | LengthDottedHalf; }),
       With([](TLessonInfo& l) { l.LengthTypes = LengthHalf | LengthDottedHalf | LengthQuarter; }), 1},
      {"every dotted value gets its partner", With([](TLessonInfo& l) {
         l.LengthTypes = LengthDottedHalf | LengthDottedQuarter | LengthDottedEighth | LengthDottedSixteenth;
       }),
       With([](TLessonInfo& l) { l.LengthTypes = LengthValueBits & ~LengthHalf; }), 4},
      {"3/4 gets the quarter", With([](TLessonInfo& l) {
         l.BeatsInSect = 3;
         l.LengthTypes = LengthHalf;
       }),
       With([](TLessonInfo& l) {
         l.BeatsInSect = 3;
         l.LengthTypes = LengthHalf | LengthQuarter;
       }),
       1},
      {"6/8 gets the quarter", With([](TLessonInfo& l) {
         l.BeatsInSect = 6;
         l.OneBeatLength = 8;
         l.LengthTypes = LengthEighth;
       }),
       With([](TLessonInfo& l) {
         l.BeatsInSect = 6;
         l.OneBeatLength = 8;
         l.LengthTypes = LengthEighth | LengthQuarter;
       }),
       1},
      {"3/8 loses the half and gets the eighth", With([](TLessonInfo& l) {
         l.BeatsInSect = 3;
         l.OneBeatLength = 8;
         l.LengthTypes = LengthHalf | LengthSixteenth;
       }),
       With([](TLessonInfo& l) {
         l.BeatsInSect = 3;
         l.OneBeatLength = 8;
         l.LengthTypes = LengthEighth | LengthSixteenth;
       }),
       2},
      {"levels brought into 0..3", With([](TLessonInfo& l) {
         l.RandomPause = -1;
         l.RandomAscend = 4;
         l.RandomDescend = 99;
       }),
       With([](TLessonInfo& l) {
         l.RandomPause = 0;
         l.RandomAscend = 3;
         l.RandomDescend = 3;
       }),
       3},
      {"step limit 0 becomes 1", With([](TLessonInfo& l) { l.PitchSpace = 0; }),
       With([](TLessonInfo& l) { l.PitchSpace = 1; }), 1},
      {"negative step limit becomes 1", With([](TLessonInfo& l) { l.PitchSpace = -5; }),
       With([](TLessonInfo& l) { l.PitchSpace = 1; }), 1},
      {"step limit 30 becomes 21", With([](TLessonInfo& l) { l.PitchSpace = 30; }),
       With([](TLessonInfo& l) { l.PitchSpace = 21; }), 1},
      {"step limit 9000 becomes no limit", With([](TLessonInfo& l) { l.PitchSpace = 9000; }),
       With([](TLessonInfo& l) { l.PitchSpace = 9999; }), 1},
      {"step limits of the domain stay", With([](TLessonInfo& l) { l.PitchSpace = 21; }),
       With([](TLessonInfo& l) { l.PitchSpace = 21; }), 0},
      {"unused bits are left alone", With([](TLessonInfo& l) { l.LengthTypes = 6 + 1 + 8192; }),
       With([](TLessonInfo& l) { l.LengthTypes = 6 + 1 + 8192; }), 0},
      {"bounds in either order", With([](TLessonInfo& l) { std::swap(l.Pitch1, l.Pitch2); }),
       With([](TLessonInfo& l) { std::swap(l.Pitch1, l.Pitch2); }), 0},
  };
  for (const auto& c : cases) {
    const TLessonCheck check = CheckLesson(c.Lesson);
    ASSERT_FALSE(check.Refused()) << c.What << ": " << check.Refusal.toStdString();
    EXPECT_EQ(*check.Lesson, c.Expected) << c.What;
    EXPECT_EQ(check.Repairs.size(), c.RepairCount) << c.What << ": " << check.Repairs.join('|').toStdString();
  }
}

// The name's placeholder text must appear in every refusal and in the opening of every repair
// message, while the rejected figures (5/4, 7, 30) still show.
TEST(CheckLesson, NamesWithPlaceholdersAppearVerbatimInEveryMessage) {
  // A name is the user's text: "%1" in it must never be taken for a placeholder.
  const QString name = QStringLiteral("%1 练习 %2%3");
  const TRefusalCase refused[] = {
      {"time signature 5/4", With([](TLessonInfo& l) { l.BeatsInSect = 5; })},
      {"bound that is no name", With([](TLessonInfo& l) { l.Pitch2 = "h2"; })},
      {"no note value", With([](TLessonInfo& l) { l.LengthTypes = 0; })},
  };
  for (TRefusalCase c : refused) {
    c.Lesson.LessonName = name;
    const QString refusal = CheckLesson(c.Lesson).Refusal;
    EXPECT_TRUE(refusal.contains(QStringLiteral("“%1 练习 %2%3”"))) << c.What << ": " << refusal.toStdString();
  }
  EXPECT_TRUE(CheckLesson(With([&](TLessonInfo& l) {
                l.LessonName = name;
                l.BeatsInSect = 5;
              })).Refusal.contains(QStringLiteral("5/4")));
  const TLessonInfo repaired = With([&](TLessonInfo& l) {
    l.LessonName = name;
    l.RandomPause = 7;
    l.PitchSpace = 30;
  });
  const QStringList repairs = CheckLesson(repaired).Repairs;
  ASSERT_EQ(repairs.size(), 2);
  for (const QString& repair : repairs)
    EXPECT_TRUE(repair.startsWith(QStringLiteral("课程“%1 练习 %2%3”"))) << repair.toStdString();
  EXPECT_TRUE(repairs.join('|').contains(QStringLiteral("7"))) << repairs.join('|').toStdString();
  EXPECT_TRUE(repairs.join('|').contains(QStringLiteral("30"))) << repairs.join('|').toStdString();
}

// The lesson rules as the lesson dialog states them, written out independently.
bool FollowsDialogRules(int beats, int beatLength, std::uint32_t types) {
  // Each dotted bit needs its plain partner: 512 needs 4, 1024 needs 8, 2048 needs 16 and 4096
  // needs 32.
  const bool partners = (!(types & 512) || (types & 4)) && (!(types & 1024) || (types & 8)) &&
                        (!(types & 2048) || (types & 16)) && (!(types & 4096) || (types & 32));
  if (!partners) return false;
  // 3/4 and 6/8 need the quarter. 3/8 needs the eighth and forbids the half. The other signatures
  // have no further rule.
  if ((beats == 3 && beatLength == 4) || (beats == 6 && beatLength == 8)) return (types & 4) != 0;
  if (beats == 3 && beatLength == 8) return (types & 8) && !(types & 2);
  return true;
}

TEST(CheckLesson, RepairsExactlyTheValueSetsThatBreakTheRules) {
  const int signatures[][2] = {{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
  // Values 1 to 511 run through every nonempty combination of the nine check-box values.
  for (const auto& s : signatures)
    for (std::uint32_t bits = 1; bits < 512; ++bits) {
      // Spread the nine check-box bits over their weights 2..32 and 512..4096.
      const std::uint32_t types = ((bits & 31u) << 1) | ((bits >> 5) << 9);
      TLessonInfo lesson = TemporaryLesson();
      lesson.BeatsInSect = s[0];
      lesson.OneBeatLength = s[1];
      lesson.LengthTypes = types;
      const TLessonCheck check = CheckLesson(lesson);
      ASSERT_FALSE(check.Refused());
      const bool sound = FollowsDialogRules(s[0], s[1], types);
      // A lesson is repaired exactly when it breaks a rule, and the repaired value set must always
      // follow the rules.
      EXPECT_EQ(check.Repairs.isEmpty(), sound) << s[0] << "/" << s[1] << " " << types;
      EXPECT_TRUE(FollowsDialogRules(s[0], s[1], check.Lesson->LengthTypes)) << s[0] << "/" << s[1] << " " << types;
      // A repair only adds what the rules force, and only 3/8 takes the half away.
      const std::uint32_t removed = types & ~check.Lesson->LengthTypes;
      // Only the 3/8 rule may take a bit away, and then only the half.
      EXPECT_EQ(removed, (s[0] == 3 && s[1] == 8) ? (types & LengthHalf) : 0u) << types;
    }
}

}  // namespace
