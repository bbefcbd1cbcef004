// Fuzz target: the note-token parser and the pitch arithmetic in every key.
//
// The input is text (read as UTF-8, and as Latin-1 when it is not ASCII); the whole text
// and each of its lines (at most MaxTokens) are taken as tokens. Properties:
// - SplitToken splits at the first comma and the parts join back to the token;
// - DurationTo32nds knows exactly "1" "2" "4" "8" "16" "32" and "1." to "16." with their
//   lengths; ParseToken succeeds exactly for a comma, such a duration and a rest or a
//   pitch ParsePitch reads, and gives the zero record otherwise;
// - every pitch of the grammar is written back as it was read; every parsed pitch,
//   with a letter a..z, written as text and read again, is the same pitch;
// - in all fifteen keys, the MIDI number follows the pitch's letter, octave, sign and the
//   key signature; DiatonicStep, PitchAtStep, ToNumberedNote agree with it; every
//   enharmonic spelling sounds the same note and uses no sign the key already implies.
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "score/PubUtil.h"

namespace qh {
namespace {

constexpr int MaxTokens = 8;

// The semitone of the letters above c, indexed 1..7 as c d e f g a b.
constexpr std::array<int, 8> Semitone = {0, 0, 2, 4, 5, 7, 9, 11};

const std::map<QString, int>& Durations() {
  static const std::map<QString, int> table = {{"1", 32},  {"2", 16},  {"4", 8},   {"8", 4},  {"16", 2}, {"32", 1},
                                               {"1.", 48}, {"2.", 24}, {"4.", 12}, {"8.", 6}, {"16.", 3}};
  return table;
}

QString Describe(const TPitch& p) {
  return QStringLiteral("{acc %1, octave %2, letter %3}")
      .arg(QString::number(p.Accidental), QString::number(p.Octave),
           QString::number(static_cast<unsigned char>(p.Letter)));
}

int ExpectedMidi(const TPitch& p, int tune) {
  const int letter = LetterIndex(QChar::fromLatin1(p.Letter));
  int midi = 48 + 12 * p.Octave + Semitone[static_cast<std::size_t>(letter)];
  switch (p.Accidental) {
    case AccSharp: return midi + 1;
    case AccFlat: return midi - 1;
    case AccNatural: return midi;
    default: return midi + KeyAlteration[tune][static_cast<std::size_t>(letter)];
  }
}

void CheckDuration(const QString& duration, const QString& seen) {
  const std::optional<int> length = DurationTo32nds(duration);
  const auto known = Durations().find(duration);
  if (known == Durations().end()) QH_REQUIRE(!length, seen + " duration gives " + QString::number(*length));
  else QH_REQUIRE(length == known->second, seen);
}

void CheckPitchInKeys(const QString& text, const TPitch& pitch, int extraTune, const QString& seen) {
  const int letter = LetterIndex(QChar::fromLatin1(pitch.Letter));
  QH_REQUIRE(DiatonicStep(text) == letter + 7 * pitch.Octave, seen);

  // PitchAtStep counts from e1 (step 10 of DiatonicStep) and writes the natural letter.
  const QString atStep = PitchAtStep(letter + 7 * pitch.Octave - 10);
  const std::optional<TPitch> natural = ParsePitch(atStep);
  QH_REQUIRE(natural && *natural == (TPitch{AccNone, pitch.Octave, static_cast<char>(IndexLetter(letter).toLatin1())}),
             seen + " at its step: " + atStep);

  for (int tune = MinTune; tune <= MaxTune; ++tune) {
    const auto inKey = [&] { return seen + " in key " + QString::number(tune); };
    const int midi = ExpectedMidi(pitch, tune);
    QH_REQUIRE(PitchToMidi(pitch, tune) == midi && PitchTextToMidi(text, tune) == midi,
               inKey() + QStringLiteral(": expected %1").arg(midi));

    const std::optional<TNumberedNote> numbered = ToNumberedNote(text, tune);
    QH_REQUIRE(numbered.has_value(), inKey());
    // "0" read as a pitch is a letter like any other, but in numbered notation it is the rest.
    if (text == QLatin1String("0")) {
      QH_REQUIRE(*numbered == TNumberedNote{}, inKey());
      continue;
    }
    const int tonic = *PitchTextToMidi(KeyTonic[tune], tune);
    QH_REQUIRE(numbered->Degree >= 1 && numbered->Degree <= 7 && (numbered->Raised == 0 || numbered->Raised == 1) &&
                   !(numbered->Raised == 1 && (numbered->Degree == 3 || numbered->Degree == 7)),
               inKey());
    static constexpr std::array<int, 8> MajorScale = {0, 0, 2, 4, 5, 7, 9, 11};
    QH_REQUIRE(tonic + 12 * numbered->OctaveShift + MajorScale[static_cast<std::size_t>(numbered->Degree)] +
                       numbered->Raised ==
                   midi,
               inKey() + QStringLiteral(": numbered %1 %2 %3")
                             .arg(QString::number(numbered->OctaveShift), QString::number(numbered->Degree),
                                  QString::number(numbered->Raised)));

    // Spelled in its own key, and in C also in one more key.
    std::vector<int> spellTunes{tune};
    if (tune == 0 && extraTune != 0) spellTunes.push_back(extraTune);
    for (int spellTune : spellTunes) {
      QStringList spellings;
      EnharmonicSpellings(text, tune, spellTune, spellings);
      const auto spelled = [&] {
        return inKey() + " spelled in key " + QString::number(spellTune) + ": " + spellings.join(u' ');
      };
      QStringList distinct = spellings;
      distinct.removeDuplicates();
      QH_REQUIRE(distinct == spellings, spelled());
      if (midi >= 36 && midi <= 107) QH_REQUIRE(!spellings.isEmpty(), spelled());
      for (const QString& token : spellings) {
        QString p, d;
        QH_REQUIRE(!SplitToken(token, p, d) && d == QLatin1String("4"), spelled());
        const std::optional<TPitch> s = ParsePitch(p);
        QH_REQUIRE(s && s->Octave >= -1 && s->Octave <= 4 && PitchToMidi(*s, spellTune) == midi, spelled());
        const int alteration =
            KeyAlteration[spellTune][static_cast<std::size_t>(LetterIndex(QChar::fromLatin1(s->Letter)))];
        QH_REQUIRE(!(s->Accidental == AccNatural && alteration == 0) &&
                       !(s->Accidental == AccSharp && alteration == 1) &&
                       !(s->Accidental == AccFlat && alteration == -1),
                   spelled());
      }
    }
  }
}

void CheckPitch(const QString& text, int extraTune) {
  const QString seen = "pitch [" + text + "]";
  const std::optional<TPitch> pitch = ParsePitch(text);
  const QStringView rest = text.startsWith(u'+') || text.startsWith(u'-') || text.startsWith(u'.')
                               ? QStringView(text).mid(1)
                               : QStringView(text);
  const bool readable = !rest.isEmpty() && (rest.size() != 2 || (rest[1] >= u'0' && rest[1] <= u'9'));
  QH_REQUIRE(pitch.has_value() == readable, seen);
  QH_REQUIRE(DiatonicStep(text).has_value() == readable, seen);
  for (int tune : {MinTune, 0, MaxTune}) QH_REQUIRE(PitchTextToMidi(text, tune).has_value() == readable, seen);
  if (!pitch) return;

  static const QRegularExpression grammar(QRegularExpression::anchoredPattern(u"[+.-]?[a-gA-G][1-9]?"));
  const QString written = PitchToText(*pitch);
  if (grammar.match(text).hasMatch()) QH_REQUIRE(written == text, seen + " written as " + written);
  const std::optional<TPitch> again = ParsePitch(written);
  QH_REQUIRE(again.has_value(), seen + " written as " + written);
  if (pitch->Letter >= 'a' && pitch->Letter <= 'z')
    QH_REQUIRE(*again == *pitch, seen + " " + Describe(*pitch) + " written as " + written + " " + Describe(*again));

  CheckPitchInKeys(text, *pitch, extraTune, seen);
}

void CheckToken(const QString& token, int extraTune) {
  const QString seen = "token [" + token + "]";
  QString pitch, duration;
  const bool noComma = SplitToken(token, pitch, duration);
  QH_REQUIRE(noComma == !token.contains(u','), seen);
  if (noComma) QH_REQUIRE(pitch.isEmpty() && duration.isEmpty(), seen);
  else QH_REQUIRE(!pitch.contains(u',') && pitch + u',' + duration == token, seen);

  TNoteInfo info;
  info.IsNote = true;
  info.StaffStep = 99;
  const int result = ParseToken(token, info);
  if (noComma) {
    QH_REQUIRE(result == ParseNoComma && info == TNoteInfo{}, seen);
    CheckPitch(token, extraTune);
    return;
  }
  CheckDuration(duration, seen);
  const std::optional<int> length = DurationTo32nds(duration);
  const bool isRest = pitch == QLatin1String("0");
  const std::optional<TPitch> parsed = isRest ? std::nullopt : ParsePitch(pitch);
  if (!length || (!isRest && !parsed)) {
    QH_REQUIRE(result == ParseMalformed && info == TNoteInfo{}, seen);
  } else {
    QH_REQUIRE(result == ParseOk, seen);
    QH_REQUIRE(info.Dotted == duration.endsWith(u'.'), seen);
    QH_REQUIRE(32 / info.Denominator + (info.Dotted ? 16 / info.Denominator : 0) == *length, seen);
    QH_REQUIRE(info.IsNote == !isRest, seen);
    if (isRest) {
      QH_REQUIRE(info.StaffStep == 0 && info.Accidental == 0, seen);
    } else {
      QH_REQUIRE(info.Accidental == parsed->Accidental, seen);
      QH_REQUIRE(info.StaffStep == LetterIndex(QChar::fromLatin1(parsed->Letter)) + 7 * parsed->Octave - 9, seen);
    }
  }
  if (!isRest) CheckPitch(pitch, extraTune);
  else QH_REQUIRE(ToNumberedNote(pitch, 3) == TNumberedNote{}, seen);
}

}  // namespace
}  // namespace qh

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qh;
  const QByteArray bytes = fuzz::Bytes(data, size);
  const int extraTune = static_cast<int>(size % 15) + MinTune;
  QStringList texts{QString::fromUtf8(bytes)};
  if (std::ranges::any_of(bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    texts << QString::fromLatin1(bytes);
  for (const QString& text : texts) {
    CheckToken(text, extraTune);
    const QStringList lines = text.split(u'\n');
    if (lines.size() > 1)
      for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), MaxTokens); ++i) CheckToken(lines[i], extraTune);
  }
  return 0;
}
