// Note tokens, pitch arithmetic and key tables.
//
// A note token is the text of one note or rest: a pitch part, one comma and a
// duration part ("g2,8", "b2,8.", "0,4" for a quarter rest). Everything here is
// pure computation on texts and integers.
//
// Parsing never throws: where the text holds a malformed octave digit or
// duration, the functions that parse answer with an empty optional (or the
// error code of ParseToken) instead of a silently wrong note.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace qh {

// ---------------------------------------------------------------- records

// Accidental values of TPitch and TNoteInfo.
inline constexpr int AccNone = 0;
inline constexpr int AccSharp = 1;
inline constexpr int AccFlat = -1;
inline constexpr int AccNatural = -100;

struct TPitch {
  int Accidental = AccNone;  // 0 none, 1 sharp, -1 flat, -100 natural
  int Octave = 0;            // 0 small octave (c = MIDI 48), 1 one-line ... 4; -1 great, -2 contra, -3 subcontra
  char Letter = 0;           // 'c' .. 'b', always lower case
  friend bool operator==(const TPitch&, const TPitch&) = default;
};

struct TNoteInfo {
  bool IsNote = false;
  int StaffStep = 0;    // 1 = bottom line (e1), 5 = middle line (b1), -1 = c1; 0 for a rest
  int Accidental = 0;   // as TPitch; 0 for a rest
  int Denominator = 0;  // 1, 2, 4, 8, 16 or 32
  bool Dotted = false;
  friend bool operator==(const TNoteInfo&, const TNoteInfo&) = default;
};

struct TNumberedNote {
  int OctaveShift = 0;  // octaves above (+) or below (-) the octave starting at KeyTonic[tune]
  int Degree = 0;       // 1..7; 0 for a rest
  int Raised = 0;       // 1 when a semitone above Degree (drawn with a sharp)
  friend bool operator==(const TNumberedNote&, const TNumberedNote&) = default;
};

// ---------------------------------------------------------------- key tables

inline constexpr int MinTune = -7;
inline constexpr int MaxTune = 7;

// A constant table indexed by the key signature `tune`, -7 (seven flats) .. 7 (seven sharps).
template <class T>
struct TTuneTable {
  std::array<T, 15> Values;
  constexpr const T& operator[](int tune) const { return Values.at(static_cast<std::size_t>(tune - MinTune)); }
};

// KeyAlteration[tune][letterIndex]: the semitone (-1, 0, +1) the key signature applies to
// the letter, letters indexed 1..7 as c d e f g a b (index 0 unused, always 0).
extern const TTuneTable<std::array<int, 8>> KeyAlteration;
// KeyTonic[tune]: the pitch text of the key's tonic ("c2" for C, "g2" for G, "-b1" for Bb ...).
extern const TTuneTable<QStringView> KeyTonic;
// KeyLabels[tune]: the numbered-notation key label ("1=C", "1=bB", "1=#F" ...).
extern const TTuneTable<QStringView> KeyLabels;

// SpacingWeight[L] for a note length L in 32nds (1..32): sqrt(L) for the lengths of the
// plain and dotted values, 0 otherwise. The numbers are the square roots correctly rounded
// to doubles, as std::sqrt gives them.
inline constexpr std::array<double, 33> SpacingWeight = [] {
  std::array<double, 33> weight{};
  weight[1] = 1.0;
  weight[2] = 1.4142135623730951;
  weight[3] = 1.7320508075688772;
  weight[4] = 2.0;
  weight[6] = 2.4494897427831781;
  weight[8] = 2.8284271247461903;
  weight[12] = 3.4641016151377544;
  weight[16] = 4.0;
  weight[24] = 4.8989794855663562;
  weight[32] = 5.6568542494923806;
  return weight;
}();

// ---------------------------------------------------------------- operations

// Splits a token at its first comma. True (and both parts empty) when there is no comma.
bool SplitToken(QStringView token, QString& pitch, QString& duration);

// Parses a pitch text ("c1", "+f2", "-b1", ".b1", "C", "E1"). Empty when the text is empty
// or its octave mark is not a digit.
std::optional<TPitch> ParsePitch(QStringView pitchText);

// The pitch text of a pitch; octave 0 is written without digit, octave -1 as the bare capital.
QString PitchToText(const TPitch& pitch);

// Result codes of ParseToken.
inline constexpr int ParseOk = 0;
inline constexpr int ParseNoComma = 1;
inline constexpr int ParseMalformed = 2;  // a duration or octave mark that is not a number

// The staff step of a pitch as TNoteInfo counts it (1 = e1, the bottom line).
int StaffStepOf(const TPitch& pitch);

// Parses a token into `info`. On failure `info` is the zero record.
int ParseToken(QStringView token, TNoteInfo& info);

// 1..7 for c d e f g a b (case-insensitive); anything else counts as b (7).
int LetterIndex(QChar letter);
int LetterIndex(QStringView letterText);
// The lower-case letter of an index 1..7; any other number gives 'b'.
QChar IndexLetter(int index);

// LetterIndex + 7 x Octave, the sign ignored (c = 1, e1 = 10, b4 = 35, C = -6).
std::optional<int> DiatonicStep(QStringView pitchText);

// Length of a duration text in 32nd notes ("4" 8, "8." 6, "16." 3). Empty when the text is
// not one of "1" "2" "4" "8" "16" "32", optionally followed by ".".
std::optional<int> DurationTo32nds(QStringView durationText);

// MIDI note number of a pitch in a key (c1 = 60).
int PitchToMidi(const TPitch& pitch, int tune);
std::optional<int> PitchTextToMidi(QStringView pitchText, int tune);

// The pitch in numbered notation in a key; "0" (a rest) gives all zeros.
std::optional<TNumberedNote> ToNumberedNote(QStringView pitchText, int tune);
// The same for a parsed pitch; empty for a key outside -7..7.
std::optional<TNumberedNote> ToNumberedNote(const TPitch& pitch, int tune);

// Fills `list` with the quarter-note tokens of every spelling, in the spelling key, of the
// pitch as it sounds in the sounding key, in the order of display.
void EnharmonicSpellings(QStringView pitchText, int soundTune, int spellTune, QStringList& list);

// The natural pitch text at a staff step where 0 is e1 (the bottom line), 8 f2, -2 c1.
QString PitchAtStep(int step);

// The value of a data-file line holding `key` and its value: the trimmed line without as many
// leading characters as the key has, trimmed again. The key's text itself is not compared.
QString ValueAfterKey(QStringView line, QStringView key);

}  // namespace qh
