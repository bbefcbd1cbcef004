// A lesson: the named set of rules from which random practice scores are made,
// the note values it allows, and the check that keeps unsound lessons away from
// the score generator.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace qh {

// The fixed name of the working lesson kept in the library beside the named ones.
inline const QString TemporaryLessonName = QStringLiteral("临时设定的课程");

// Bits of TLessonInfo::LengthTypes. A plain value sets the bit whose weight is its
// denominator, a dotted value 256 times that.
inline constexpr std::uint32_t LengthHalf = 2;
inline constexpr std::uint32_t LengthQuarter = 4;
inline constexpr std::uint32_t LengthEighth = 8;
inline constexpr std::uint32_t LengthSixteenth = 16;
inline constexpr std::uint32_t LengthThirtySecond = 32;
inline constexpr std::uint32_t DottedLengthFactor = 256;
inline constexpr std::uint32_t LengthDottedHalf = LengthHalf * DottedLengthFactor;            // 512
inline constexpr std::uint32_t LengthDottedQuarter = LengthQuarter * DottedLengthFactor;      // 1024
inline constexpr std::uint32_t LengthDottedEighth = LengthEighth * DottedLengthFactor;        // 2048
inline constexpr std::uint32_t LengthDottedSixteenth = LengthSixteenth * DottedLengthFactor;  // 4096
// Every bit that stands for a note value; the other bits are never read.
inline constexpr std::uint32_t LengthValueBits = LengthHalf | LengthQuarter | LengthEighth | LengthSixteenth |
                                                 LengthThirtySecond | LengthDottedHalf | LengthDottedQuarter |
                                                 LengthDottedEighth | LengthDottedSixteenth;

// PitchSpace value that puts no limit on the step between neighbouring notes.
inline constexpr int NoPitchSpaceLimit = 9999;
inline constexpr int MaxPitchSpace = 21;  // the largest limit the lesson dialog offers
inline constexpr int MaxRandomLevel = 3;  // probability levels run 0 (never) .. 3 (1/3)

struct TLessonInfo {
  bool NotSet = true;  // true while no lesson has been put into the record
  QString LessonName = TemporaryLessonName;
  int BeatsInSect = 4;                    // upper number of the time signature
  int OneBeatLength = 4;                  // lower number of the time signature
  QString Pitch1 = QStringLiteral("b2");  // the pitch bounds, in either order
  QString Pitch2 = QStringLiteral("c2");
  int PitchSpace = NoPitchSpaceLimit;  // largest DiatonicStep difference to the previous sounding note
  int RandomPause = 0;                 // 0..3: how often a note becomes a rest
  int RandomAscend = 0;                // 0..3: how often a note gets a sharp
  int RandomDescend = 0;               // 0..3: how often a note gets a flat
  std::uint32_t LengthTypes = LengthHalf | LengthQuarter;  // allowed note values
  friend bool operator==(const TLessonInfo&, const TLessonInfo&) = default;
};

// The temporary lesson with its creation values (4/4, b2 to c2, no limit, no rests or
// signs, half and quarter notes), NotSet false.
TLessonInfo TemporaryLesson();

// The duration texts the generator draws from, in this order, each when its bit is set:
// "2" "4" "8" "16" "32" "2." "4." "8." "16.".
QStringList AllowedDurations(std::uint32_t LengthTypes);

// Length of a measure in 32nd notes: BeatsInSect x 32 div OneBeatLength (0 for a
// non-positive lower number).
int MeasureLength(int BeatsInSect, int OneBeatLength);

// True for the six time signatures a lesson may have: 2/2 2/4 3/4 4/4 3/8 6/8.
bool IsLessonTimeSignature(int BeatsInSect, int OneBeatLength);

// The 42 pitch names a lesson bound may be, from high to low as the lesson dialog lists
// them: b4 a4 ... c4, b3 ... c3, b2 ... c2, b1 ... c1, b ... c, B ... C.
const QStringList& LessonPitchNames();

// Result of checking a lesson before it reaches the generator.
struct TLessonCheck {
  // The sound lesson: the lesson itself, or its repaired form. Empty when refused.
  std::optional<TLessonInfo> Lesson;
  // One sentence per repair made (empty when the lesson was sound as it was).
  QStringList Repairs;
  // Why the lesson was refused (empty unless Lesson is empty).
  QString Refusal;
  bool Refused() const { return !Lesson.has_value(); }
};

// Checks a lesson against the rules the generator relies on and repairs it to the nearest
// sound lesson where one is plain; otherwise refuses it. Messages are in Chinese, like the
// rest of the program's interface.
//
// Refused: a time signature other than the six; a bound that is not one of the 42 pitch
// names; no note value at all.
// Repaired: a dotted value without its half-length partner gets the partner; 3/4 and 6/8
// get the quarter, 3/8 gets the eighth and loses the half (as the lesson dialog forces);
// a probability level outside 0..3 and a step limit outside 1..21 / 9999 take the
// nearest allowed value. Bits that stand for no note value are left as they are.
TLessonCheck CheckLesson(const TLessonInfo& lesson);

}  // namespace qh
