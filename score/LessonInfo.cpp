/*
 * Holds the lesson tables and the lesson check. LengthValues pairs each LengthTypes bit with its
 * duration text and a translatable name; AllowedDurations and ValueName both read it, so its order
 * sets the order of the durations. CheckLesson refuses first, on the time signature, then the
 * pitch bounds, then an empty value set, and returns at the first of these that fails. Otherwise
 * it repairs a copy of the lesson: it adds or removes value bits, clamps the probability levels
 * and moves the step limit. Each repair adds one sentence to Repairs, and the copy becomes the
 * result.
 */
#include "score/LessonInfo.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qh {

namespace {

// Name is only a translation key marked for the translation tools; ValueName translates it at
// lookup.
struct TLengthValue {
  std::uint32_t Bit;
  const char* Duration;
  const char* Name;  // how the lesson dialog's users know the value
};

// The nine note values in the order AllowedDurations lists them.
constexpr std::array<TLengthValue, 9> LengthValues{{
    {LengthHalf, "2", QT_TRANSLATE_NOOP("qh::LessonInfo", "二分音符")},
    {LengthQuarter, "4", QT_TRANSLATE_NOOP("qh::LessonInfo", "四分音符")},
    {LengthEighth, "8", QT_TRANSLATE_NOOP("qh::LessonInfo", "八分音符")},
    {LengthSixteenth, "16", QT_TRANSLATE_NOOP("qh::LessonInfo", "十六分音符")},
    {LengthThirtySecond, "32", QT_TRANSLATE_NOOP("qh::LessonInfo", "三十二分音符")},
    {LengthDottedHalf, "2.", QT_TRANSLATE_NOOP("qh::LessonInfo", "附点二分音符")},
    {LengthDottedQuarter, "4.", QT_TRANSLATE_NOOP("qh::LessonInfo", "附点四分音符")},
    {LengthDottedEighth, "8.", QT_TRANSLATE_NOOP("qh::LessonInfo", "附点八分音符")},
    {LengthDottedSixteenth, "16.", QT_TRANSLATE_NOOP("qh::LessonInfo", "附点十六分音符")},
}};

// A bit with no entry gives an empty name, which then shows as nothing in a repair sentence.
QString ValueName(std::uint32_t bit) {
  for (const auto& value : LengthValues)
    if (value.Bit == bit) return QCoreApplication::translate("qh::LessonInfo", value.Name);
  return {};
}

struct TTimeSignature {
  int Beats;
  int BeatLength;
};
constexpr std::array<TTimeSignature, 6> LessonTimeSignatures{{{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}}};

// Brings a probability level into 0..3, noting the repair.
void RepairLevel(int& level, const char* caption, const QString& lessonName, QStringList& repairs) {
  // A level below 0 becomes 0 and one above 3 becomes 3, so 7 becomes 3 and -2 becomes 0; the
  // caption key is translated only when the sentence is built.
  if (level >= 0 && level <= MaxRandomLevel) return;
  const int repaired = level < 0 ? 0 : MaxRandomLevel;
  repairs << QCoreApplication::translate("qh::LessonInfo", "课程“%1”的%2概率等级 %3 超出 0 到 3，已改为 %4。")
                 .arg(lessonName, QCoreApplication::translate("qh::LessonInfo", caption), QString::number(level),
                      QString::number(repaired));
  level = repaired;
}

}  // namespace

TLessonInfo TemporaryLesson() {
  TLessonInfo lesson;
  // NotSet false marks the record as holding a lesson.
  lesson.NotSet = false;
  return lesson;
}

QStringList AllowedDurations(std::uint32_t LengthTypes) {
  QStringList durations;
  for (const auto& value : LengthValues)
    if (LengthTypes & value.Bit) durations << QString::fromLatin1(value.Duration);
  return durations;
}

int MeasureLength(int BeatsInSect, int OneBeatLength) {
  if (OneBeatLength <= 0) return 0;
  // In 64 bits: a hand-edited lesson may hold any number; a length no int holds is none.
  const std::int64_t length = std::int64_t{BeatsInSect} * 32 / OneBeatLength;
  return length > std::numeric_limits<int>::max() || length < std::numeric_limits<int>::min()
             ? 0
             : static_cast<int>(length);
}

bool IsLessonTimeSignature(int BeatsInSect, int OneBeatLength) {
  for (const auto& signature : LessonTimeSignatures)
    if (signature.Beats == BeatsInSect && signature.BeatLength == OneBeatLength) return true;
  return false;
}

const QStringList& LessonPitchNames() {
  // Built once, on the first call: 4 octaves of 7 letters, then the 7 plain and the 7 capital
  // letters, 42 names.
  static const QStringList names = [] {
    QStringList list;
    const QString letters = QStringLiteral("bagfedc");
    for (int octave = 4; octave >= 1; --octave)
      for (QChar letter : letters) list << QString(letter) + QString::number(octave);
    for (QChar letter : letters) list << QString(letter);
    for (QChar letter : letters) list << QString(letter.toUpper());
    return list;
  }();
  return names;
}

TLessonCheck CheckLesson(const TLessonInfo& lesson) {
  TLessonCheck check;
  const QString& name = lesson.LessonName;

  // The three refusals return at once with Lesson left empty, so at most one refusal reason is
  // reported.
  if (!IsLessonTimeSignature(lesson.BeatsInSect, lesson.OneBeatLength)) {
    check.Refusal = QCoreApplication::translate("qh::LessonInfo",
                                                "课程“%1”的节拍类型 %2/%3 不是 2/2、2/4、3/4、4/4、3/8、6/8 之一。")
                        .arg(name, QString::number(lesson.BeatsInSect), QString::number(lesson.OneBeatLength));
    return check;
  }
  // i + 1 in the message tells the user which bound, 1 or 2, is wrong.
  const std::array<const QString*, 2> bounds{&lesson.Pitch1, &lesson.Pitch2};
  for (std::size_t i = 0; i < bounds.size(); ++i)
    if (!LessonPitchNames().contains(*bounds[i])) {
      check.Refusal = QCoreApplication::translate("qh::LessonInfo",
                                                  "课程“%1”的音高边界%2“%3”不是 C 到 b4 之间的音名（不带升降号）。")
                          .arg(name, QString::number(i + 1), *bounds[i]);
      return check;
    }
  // Only note-value bits count: a lesson with other bits set but no value bit is refused.
  if ((lesson.LengthTypes & LengthValueBits) == 0) {
    check.Refusal =
        QCoreApplication::translate("qh::LessonInfo", "课程“%1”没有选择任何时值，请选择时值组合。").arg(name);
    return check;
  }

  // Repairs go to a copy; the caller's lesson is never changed.
  TLessonInfo sound = lesson;
  QStringList& repairs = check.Repairs;
  // Adds a missing bit only once and records why; a bit already set leaves no sentence.
  auto require = [&](std::uint32_t bit, const QString& reason) {
    if (sound.LengthTypes & bit) return;
    sound.LengthTypes |= bit;
    repairs
        << QCoreApplication::translate("qh::LessonInfo", "课程“%1”：%2，已补上%3。").arg(name, reason, ValueName(bit));
  };

  // Each dotted value needs the plain value half as long, so that what is left of a
  // measure after it can still be filled.
  for (std::uint32_t plain : {LengthHalf, LengthQuarter, LengthEighth, LengthSixteenth}) {
    // plain * 2 is the plain value half as long: a dotted quarter (1024) needs the eighth (8), a
    // dotted sixteenth needs the thirty-second (32).
    const std::uint32_t dotted = plain * DottedLengthFactor;
    if (sound.LengthTypes & dotted)
      require(plain * 2,
              QCoreApplication::translate("qh::LessonInfo", "%1需要%2").arg(ValueName(dotted), ValueName(plain * 2)));
  }
  // The signature is rebuilt from the lesson's numbers, which the first check has already limited
  // to the six allowed ones.
  const QString signature = QStringLiteral("%1/%2").arg(lesson.BeatsInSect).arg(lesson.OneBeatLength);
  if (signature == QLatin1String("3/4") || signature == QLatin1String("6/8"))
    require(LengthQuarter, QCoreApplication::translate("qh::LessonInfo", "%1 拍需要四分音符").arg(signature));
  if (signature == QLatin1String("3/8")) {
    require(LengthEighth, QCoreApplication::translate("qh::LessonInfo", "3/8 拍需要八分音符"));
    // This runs after the dotted-value loop, so no later step can set the half bit again.
    if (sound.LengthTypes & LengthHalf) {
      sound.LengthTypes &= ~LengthHalf;
      repairs << QCoreApplication::translate("qh::LessonInfo", "课程“%1”：3/8 拍的小节放不下二分音符，已去掉二分音符。")
                     .arg(name);
    }
  }

  RepairLevel(sound.RandomPause, QT_TRANSLATE_NOOP("qh::LessonInfo", "休止符"), name, repairs);
  RepairLevel(sound.RandomAscend, QT_TRANSLATE_NOOP("qh::LessonInfo", "升调号"), name, repairs);
  RepairLevel(sound.RandomDescend, QT_TRANSLATE_NOOP("qh::LessonInfo", "降调号"), name, repairs);

  const int space = sound.PitchSpace;
  // Above the range, the nearer of 21 and 9999 wins, and a tie goes to 21: 30 becomes 21 and 6000
  // becomes 9999; 0 and below become 1.
  if (space != NoPitchSpaceLimit && (space < 1 || space > MaxPitchSpace)) {
    // The nearest allowed limit: 1 below the range, 21 or "no limit" above it.
    const int repaired = space < 1                                                                ? 1
                         : std::abs(space - MaxPitchSpace) <= std::abs(NoPitchSpaceLimit - space) ? MaxPitchSpace
                                                                                                  : NoPitchSpaceLimit;
    repairs << QCoreApplication::translate("qh::LessonInfo",
                                           "课程“%1”的相邻音差max %2 超出 1 到 21（或不限制），已改为 %3。")
                   .arg(name, QString::number(space),
                        repaired == NoPitchSpaceLimit ? QCoreApplication::translate("qh::LessonInfo", "不限制")
                                                      : QString::number(repaired));
    sound.PitchSpace = repaired;
  }

  // Set even when Repairs is empty, which is what marks the lesson as not refused.
  check.Lesson = sound;
  return check;
}

}  // namespace qh
