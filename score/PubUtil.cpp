/*
 * Implements the token and pitch helpers. Parsing splits a token at its comma, reads the pitch's
 * sign, letter and octave mark, and checks the duration. Every later computation (staff step,
 * diatonic step, MIDI number, numbered degree, spellings) starts from a parsed TPitch. A key
 * signature enters only through KeyAlteration, which is built from the order in which keys add
 * sharps and flats; a written sign or natural overrides it. No function keeps state between calls.
 */
#include "score/PubUtil.h"

#include <cmath>

#include "score/ScoreNote.h"

namespace qh {

namespace {

// Semitones of the natural letters above c, indexed 1..7 as c d e f g a b.
constexpr std::array<int, 8> LetterSemitone = {0, 0, 2, 4, 5, 7, 9, 11};

// Order in which a key signature adds its sharps (f c g d a e b) and flats (b e a d g c f),
// as letter indices.
constexpr std::array<int, 7> SharpOrder = {4, 1, 5, 2, 6, 3, 7};
constexpr std::array<int, 7> FlatOrder = {7, 3, 6, 2, 5, 1, 4};

// Each key's row marks the first `tune` letters of SharpOrder with +1, or the first -tune letters
// of FlatOrder with -1. For example, tune 2 marks f and c, and tune -1 marks b only; index 0 and
// untouched letters stay 0.
constexpr TTuneTable<std::array<int, 8>> MakeKeyAlteration() {
  TTuneTable<std::array<int, 8>> table{};
  for (int tune = MinTune; tune <= MaxTune; ++tune) {
    std::array<int, 8> row{};
    for (int i = 0; i < tune; ++i) row[SharpOrder[i]] = 1;
    for (int i = 0; i < -tune; ++i) row[FlatOrder[i]] = -1;
    table.Values[static_cast<std::size_t>(tune - MinTune)] = row;
  }
  return table;
}

// The value of a text made only of decimal digits (no sign, no blanks), if it is one.
std::optional<int> Digits(QStringView text) {
  // At most nine digits, so the largest value, 999999999, still fits an int.
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
  }
  return value;
}

// Counts the space and every control character below it (tab, carriage return, line feed, NUL) as
// trimmable.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

QStringView TrimControl(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

const TTuneTable<std::array<int, 8>> KeyAlteration = MakeKeyAlteration();

const TTuneTable<QStringView> KeyTonic = {
    {u"-c2", u"-g2", u"-d2", u"-a2", u"-e2", u"-b1", u"f2", u"c2", u"g2", u"d2", u"a2", u"e2", u"b1", u"+f2", u"+c2"}};

const TTuneTable<QStringView> KeyLabels = {{u"1=bC", u"1=bG", u"1=bD", u"1=bA", u"1=bE", u"1=bB", u"1=F", u"1=C",
                                            u"1=G", u"1=D", u"1=A", u"1=E", u"1=B", u"1=#F", u"1=#C"}};

// Only the first comma splits, so "c2,4,8" gives the duration "4,8", which DurationTo32nds then
// refuses.
bool SplitToken(QStringView token, QString& pitch, QString& duration) {
  const qsizetype comma = token.indexOf(QLatin1Char(','));
  if (comma < 0) {
    pitch.clear();
    duration.clear();
    return true;
  }
  pitch = token.left(comma).toString();
  duration = token.mid(comma + 1).toString();
  return false;
}

std::optional<TPitch> ParsePitch(QStringView pitchText) {
  TPitch pitch;
  QStringView rest = pitchText;
  if (!rest.isEmpty()) {
    const QChar sign = rest.front();
    if (sign == QLatin1Char('+')) pitch.Accidental = AccSharp;
    else if (sign == QLatin1Char('-')) pitch.Accidental = AccFlat;
    else if (sign == QLatin1Char('.')) pitch.Accidental = AccNatural;
    if (pitch.Accidental != AccNone) rest = rest.mid(1);
  }
  if (rest.isEmpty()) return std::nullopt;

  QStringView letterText = rest;
  int octaveMark = 0;
  // With exactly two characters, the second is the octave mark. A single character means octave
  // mark 0; the letter itself is not checked.
  if (rest.size() == 2) {
    letterText = rest.left(1);
    const auto digit = Digits(rest.mid(1, 1));
    if (!digit) return std::nullopt;
    octaveMark = *digit;
  }
  const QString lower = letterText.toString().toLower();
  // A lower-case letter takes the mark as its octave ("c1" 1, "c" 0). A capital counts downward:
  // "C" is -1 and "C1" is -2.
  pitch.Octave = (lower == letterText) ? octaveMark : -octaveMark - 1;
  pitch.Letter = static_cast<char>(lower.front().toLatin1());
  return pitch;
}

QString PitchToText(const TPitch& pitch) {
  QString text;
  switch (pitch.Accidental) {
    case AccSharp: text = QStringLiteral("+"); break;
    case AccFlat: text = QStringLiteral("-"); break;
    case AccNatural: text = QStringLiteral("."); break;
    default: break;
  }
  const QChar letter = QLatin1Char(pitch.Letter);
  // This reverses ParsePitch's capital rule: octave -2 gives |-1| = 1, so "C1"; octave -1 gives 0,
  // written as the bare capital.
  const int number = pitch.Octave < 0 ? std::abs(pitch.Octave + 1) : pitch.Octave;
  text += pitch.Octave < 0 ? letter.toUpper() : letter;
  if (number != 0) text += QString::number(number);
  return text;
}

int StaffStepOf(const TPitch& pitch) { return LetterIndex(QChar::fromLatin1(pitch.Letter)) + 7 * pitch.Octave - 9; }

int ParseToken(QStringView token, TNoteInfo& info) {
  // The record is cleared first, so every early return leaves the zero record.
  info = TNoteInfo{};
  QString pitchText, durationText;
  if (SplitToken(token, pitchText, durationText)) return ParseNoComma;
  // The duration is validated here, so the Digits result dereferenced below is always present.
  if (!DurationTo32nds(durationText)) return ParseMalformed;

  TNoteInfo parsed;
  parsed.Dotted = durationText.endsWith(QLatin1Char('.'));
  parsed.Denominator = *Digits(parsed.Dotted ? QStringView(durationText).chopped(1) : QStringView(durationText));
  if (pitchText != RestPitch) {
    const auto pitch = ParsePitch(pitchText);
    if (!pitch) return ParseMalformed;
    parsed.IsNote = true;
    parsed.Accidental = pitch->Accidental;
    parsed.StaffStep = StaffStepOf(*pitch);
  }
  // The record is assigned only now, so a malformed pitch after a good duration still leaves the
  // zero record.
  info = parsed;
  return ParseOk;
}

int LetterIndex(QChar letter) {
  switch (letter.toLower().unicode()) {
    case 'c': return 1;
    case 'd': return 2;
    case 'e': return 3;
    case 'f': return 4;
    case 'g': return 5;
    case 'a': return 6;
    default: return 7;
  }
}

int LetterIndex(QStringView letterText) { return letterText.isEmpty() ? 7 : LetterIndex(letterText.front()); }

QChar IndexLetter(int index) {
  static constexpr char letters[] = "cdefgab";
  return (index >= 1 && index <= 7) ? QLatin1Char(letters[index - 1]) : QLatin1Char('b');
}

std::optional<int> DiatonicStep(QStringView pitchText) {
  const auto pitch = ParsePitch(pitchText);
  if (!pitch) return std::nullopt;
  // The sign is ignored, so "+f2" and "f2" give the same step, 4 + 14 = 18.
  return LetterIndex(QChar::fromLatin1(pitch->Letter)) + 7 * pitch->Octave;
}

std::optional<int> DurationTo32nds(QStringView durationText) {
  const bool dotted = durationText.endsWith(QLatin1Char('.'));
  const QStringView digits = dotted ? durationText.chopped(1) : durationText;
  // "04" or "008." are no durations: the value is written without leading zeros.
  if (digits.startsWith(QLatin1Char('0'))) return std::nullopt;
  const auto n = Digits(digits);
  if (!n) return std::nullopt;
  switch (*n) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32: break;
    default: return std::nullopt;
  }
  // A dotted thirty-second has no length in 32nds the program can use.
  if (dotted && *n == 32) return std::nullopt;
  // A dot adds half the length: "8." is 4 + 2 = 6 and "1." is 32 + 16 = 48. For 32 the added half,
  // 16 / 32, would be 0.
  return dotted ? 32 / *n + 16 / *n : 32 / *n;
}

int PitchToMidi(const TPitch& pitch, int tune) {
  const int letter = LetterIndex(QChar::fromLatin1(pitch.Letter));
  // For example, c1 is 48 + 12 + 0 = 60, and f1 is 48 + 12 + 5 = 65.
  int midi = 48 + 12 * pitch.Octave + LetterSemitone[letter];
  // A written sharp or flat replaces the key's alteration, and a natural skips it. Only an
  // unsigned pitch takes the key's alteration: f1 in G (tune 1) becomes 65 + 1 = 66.
  if (pitch.Accidental == AccSharp) midi += 1;
  else if (pitch.Accidental == AccFlat) midi -= 1;
  else if (tune != 0 && pitch.Accidental != AccNatural && tune >= MinTune && tune <= MaxTune)
    midi += KeyAlteration[tune][letter];
  return midi;
}

std::optional<int> PitchTextToMidi(QStringView pitchText, int tune) {
  const auto pitch = ParsePitch(pitchText);
  if (!pitch) return std::nullopt;
  return PitchToMidi(*pitch, tune);
}

std::optional<TNumberedNote> ToNumberedNote(QStringView pitchText, int tune) {
  if (pitchText == RestPitch) return TNumberedNote{};
  const auto pitch = ParsePitch(pitchText);
  if (!pitch) return std::nullopt;
  return ToNumberedNote(*pitch, tune);
}

std::optional<TNumberedNote> ToNumberedNote(const TPitch& pitch, int tune) {
  if (tune < MinTune || tune > MaxTune) return std::nullopt;
  // d is the semitone distance from the key's tonic, both measured in the same key. In C, b1 (71)
  // minus c2 (72) gives -1.
  const int d = PitchToMidi(pitch, tune) - *PitchTextToMidi(KeyTonic[tune], tune);
  static constexpr int Degree[12] = {1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
  static constexpr int Raised[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
  TNumberedNote note;
  // Floor division keeps r within 0..11 for pitches below the tonic: d = -1 gives OctaveShift -1
  // and r = 11, which is degree 7, not raised.
  note.OctaveShift = static_cast<int>(std::floor(d / 12.0));
  const int r = d - 12 * note.OctaveShift;
  // Each semitone outside the major scale is written as the degree below it, raised: r = 6 gives
  // degree 4, raised.
  note.Degree = Degree[r];
  note.Raised = Raised[r];
  return note;
}

void EnharmonicSpellings(QStringView pitchText, int soundTune, int spellTune, QStringList& list) {
  list.clear();
  const auto target = PitchTextToMidi(pitchText, soundTune);
  if (!target || spellTune < MinTune || spellTune > MaxTune) return;
  // Output order: unsigned spellings first, then naturals, sharps and flats. Within each kind the
  // pitches run from octave -1 up to 4 and from c to b.
  for (int kind : {AccNone, AccNatural, AccSharp, AccFlat}) {
    for (int octave = -1; octave <= 4; ++octave) {
      for (int letter = 1; letter <= 7; ++letter) {
        const int alteration = KeyAlteration[spellTune][letter];
        // A sign the key already applies is skipped as redundant: a natural on a letter the key
        // leaves natural, a sharp on a letter it sharpens, a flat on a letter it flattens.
        if ((kind == AccNatural && alteration == 0) || (kind == AccSharp && alteration == 1) ||
            (kind == AccFlat && alteration == -1))
          continue;
        const TPitch candidate{kind, octave, static_cast<char>(IndexLetter(letter).toLatin1())};
        // For F sharp sounding in G (target 66), "f1,4" and "-g1,4" match, while ".f1" gives 65
        // and is left out.
        if (PitchToMidi(candidate, spellTune) == *target) list.append(PitchToText(candidate) + QStringLiteral(",4"));
      }
    }
  }
}

QString PitchAtStep(int step) {
  // Shifting by 2 puts e1 at the remainder 2, which is letter 3 (e), in quotient 0, so octave 1.
  const int s = step + 2;
  int quotient = s / 7;
  int remainder = s % 7;
  // C++ truncates toward zero, so a negative remainder is moved up into 0..6. Step -3 gives s =
  // -1, remainder 6 and quotient -1: "b", octave 0.
  if (remainder < 0) {
    remainder += 7;
    quotient -= 1;
  }
  const TPitch pitch{AccNone, quotient + 1, static_cast<char>(IndexLetter(remainder + 1).toLatin1())};
  return PitchToText(pitch);
}

QString ValueAfterKey(QStringView line, QStringView key) {
  const QStringView trimmed = TrimControl(line);
  if (trimmed.size() <= key.size()) return QString();
  // For example, the line "  Tempo  96 " with a five-character key gives "96".
  return TrimControl(trimmed.mid(key.size())).toString();
}

}  // namespace qh
