/*
 * Checks the pitch and note-token helpers against worked cases. A pitch text is an optional sign
 * (+ sharp 1, - flat -1, . natural -100) followed by a letter. Octave 0 and up use a lowercase
 * letter, with a single digit after it from octave 1 on. Octaves below 0 use a capital: a bare
 * capital is -1 and a capital with digit n is -(n+1). Tokens join a pitch text, or 0 for a rest,
 * and a duration with a comma. The later tests build on that grammar for 32nds, diatonic steps,
 * MIDI under a key signature, numbered notes, enharmonic spellings, staff steps, the settings-line
 * reader and spacing weights.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "score/PubUtil.h"

using namespace qh;

namespace {

// One expected parse: the input text and the accidental, octave and lowercase letter ParsePitch
// should report for it.
struct PitchCase {
  const char* text;
  int accidental;
  int octave;
  char letter;
};

TEST(PubUtil, ParsePitchReadsSignLetterAndOctave) {
  // Capitals count octaves downward: "C" is -1, "E1" is -2 and "C2" is -3, so a digit n after a
  // capital means octave -(n+1). The letter always comes back lowercase.
  const PitchCase cases[] = {
      {"c", 0, 0, 'c'},
      {"c1", 0, 1, 'c'},
      {"+f2", 1, 2, 'f'},
      {"-b1", -1, 1, 'b'},
      {".b1", -100, 1, 'b'},
      {"C", 0, -1, 'c'},
      {"E1", 0, -2, 'e'},
      {"C2", 0, -3, 'c'},
      {"b4", 0, 4, 'b'},
      {"-A", -1, -1, 'a'},
      // Only single-digit octave marks exist: a longer rest is read as a letter text.
      {"c12", 0, 0, 'c'},
      {"Cx1", 0, -1, 'c'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto pitch = ParsePitch(QString::fromLatin1(c.text));
    // ASSERT rather than EXPECT, so a missing value ends this case before the dereferences below.
    ASSERT_TRUE(pitch.has_value());
    EXPECT_EQ(pitch->Accidental, c.accidental);
    EXPECT_EQ(pitch->Octave, c.octave);
    EXPECT_EQ(pitch->Letter, c.letter);
  }
}

TEST(PubUtil, ParsePitchRefusesMalformedOctaveMarks) {
  // These all give no value instead of a partial pitch: empty text, a sign with no letter, a
  // non-digit after a lowercase letter, a sign after a capital and a lone sign.
  for (const char* text : {"", "+", "c?", "C-", "cx", "-"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParsePitch(QString::fromLatin1(text)).has_value());
  }
}

TEST(PubUtil, PitchToTextGivesBackEveryPitchOfTheGrammar) {
  // Every sign, letter and octave from -3 to 4 is built the way the grammar writes it, 4 × 7 × 8 =
  // 224 texts. Each must parse to its octave and print back unchanged.
  for (const char* sign : {"", "+", "-", "."})
    for (const char* letter : {"c", "d", "e", "f", "g", "a", "b"})
      for (int octave = -3; octave <= 4; ++octave) {
        QString text = QString::fromLatin1(sign);
        // Below octave 0 the letter is a capital. Octave -1 adds nothing, -2 appends -(-2)-1 = 1
        // and -3 appends 2, mirroring how ParsePitch reads "E1" and "C2".
        if (octave < 0) {
          text += QString::fromLatin1(letter).toUpper();
          if (octave < -1) text += QString::number(-octave - 1);
        } else {
          text += QString::fromLatin1(letter);
          // Octave 0 is the bare lowercase letter; digits only appear from octave 1 upward.
          if (octave > 0) text += QString::number(octave);
        }
        const auto pitch = ParsePitch(text);
        ASSERT_TRUE(pitch.has_value()) << text.toStdString();
        EXPECT_EQ(pitch->Octave, octave) << text.toStdString();
        EXPECT_EQ(PitchToText(*pitch), text);
      }
  EXPECT_EQ(PitchToText(TPitch{0, 0, 'c'}), "c");   // never a digit 0
  EXPECT_EQ(PitchToText(TPitch{0, -1, 'g'}), "G");  // the bare capital
}

// SplitToken returns true when the text has no comma and clears both outputs, which the "x" and
// "y" preloads prove. Otherwise it returns false and splits at the first comma only, so "a,4,x"
// leaves "4,x" as the duration.
TEST(PubUtil, SplitTokenAtFirstComma) {
  QString pitch = "x", duration = "y";
  EXPECT_TRUE(SplitToken(u"c1", pitch, duration));
  EXPECT_TRUE(pitch.isEmpty());
  EXPECT_TRUE(duration.isEmpty());
  EXPECT_FALSE(SplitToken(u"b2,8.", pitch, duration));
  EXPECT_EQ(pitch, "b2");
  EXPECT_EQ(duration, "8.");
  EXPECT_FALSE(SplitToken(u"a,4,x", pitch, duration));
  EXPECT_EQ(pitch, "a");
  EXPECT_EQ(duration, "4,x");
}

// The five values are: whether it is a note, its diatonic step counted with d1 at 0 (e1 is 1, b1
// is 5, c1 is -1), the accidental, the denominator and the dot. "C2,4" lies four octaves below c1,
// so its step is -1 - 4 × 7 = -29. A rest like "0,8." keeps only its duration.
TEST(PubUtil, ParseTokenFillsTheNoteRecord) {
  struct Case {
    const char* token;
    TNoteInfo info;
  };
  const Case cases[] = {
      {"e1,4", {true, 1, 0, 4, false}},     {"b1,2.", {true, 5, 0, 2, true}},    {"c1,8", {true, -1, 0, 8, false}},
      {"d1,16.", {true, 0, 0, 16, true}},   {"+f2,32", {true, 9, 1, 32, false}}, {"-a2,1", {true, 11, -1, 1, false}},
      {".b1,4", {true, 5, -100, 4, false}}, {"0,8.", {false, 0, 0, 8, true}},    {"C2,4", {true, -29, 0, 4, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    TNoteInfo info;
    ASSERT_EQ(ParseToken(QString::fromLatin1(c.token), info), ParseOk);
    EXPECT_EQ(info, c.info);
  }
}

// A token without a comma, the empty one included, reports ParseNoComma. Once a comma is present,
// any of these gives ParseMalformed: a bad or empty pitch, an unknown or signed denominator, two
// dots, or a blank before the duration.
TEST(PubUtil, ParseTokenReportsNoCommaAndMalformedParts) {
  struct Case {
    const char* token;
    int result;
  };
  const Case cases[] = {
      {"c1", ParseNoComma},      {"", ParseNoComma},         {"c1,", ParseMalformed},  {"c1,3", ParseMalformed},
      {"c1,x", ParseMalformed},  {"c1,4..", ParseMalformed}, {"c?,4", ParseMalformed}, {",4", ParseMalformed},
      {"c1,-4", ParseMalformed}, {"c1, 4", ParseMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // The record is preloaded with non-default values, so the check below proves every failure
    // resets it to TNoteInfo{} rather than leaving it half filled.
    TNoteInfo info{true, 3, 1, 4, true};
    EXPECT_EQ(ParseToken(QString::fromLatin1(c.token), info), c.result);
    EXPECT_EQ(info, TNoteInfo{});
  }
}

// The length is 32 divided by the denominator, times 1.5 when dotted: "4." is 8 × 1.5 = 12. "32."
// is refused because 1.5 is no whole number of 32nds. Leading zeros, "64", blanks and trailing
// characters are refused too.
TEST(PubUtil, DurationTo32nds) {
  const std::pair<const char*, int> cases[] = {{"1", 32}, {"2", 16},  {"4", 8},   {"8", 4},  {"16", 2},
                                               {"32", 1}, {"2.", 24}, {"4.", 12}, {"8.", 6}, {"16.", 3}};
  for (const auto& [text, length] : cases) EXPECT_EQ(DurationTo32nds(QString::fromLatin1(text)), length) << text;
  for (const char* bad : {"", ".", "3", "64", "x", "4 ", "08x", "32.", "04", "008.", "01", "016", "0", "0."})
    EXPECT_FALSE(DurationTo32nds(QString::fromLatin1(bad)).has_value()) << bad;
}

// LetterIndex maps c..b to 1..7 regardless of case, and IndexLetter maps back. Outside those
// ranges both fall to b, index 7.
TEST(PubUtil, LetterIndexAndBack) {
  const QString letters = "cdefgab";
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(LetterIndex(letters[i - 1]), i);
    EXPECT_EQ(LetterIndex(letters[i - 1].toUpper()), i);
    EXPECT_EQ(IndexLetter(i), letters[i - 1]);
  }
  EXPECT_EQ(LetterIndex(QChar('x')), 7);
  EXPECT_EQ(IndexLetter(0), QChar('b'));
  EXPECT_EQ(IndexLetter(8), QChar('b'));
}

TEST(PubUtil, DiatonicStepIgnoresTheSign) {
  // Steps count from c in octave 0 as 1, seven per octave. So e1 is 1 + 7 + 2 = 10, b4 is 1 + 28 +
  // 6 = 35, and C, one octave down, is 1 - 7 = -6. A sign changes nothing.
  const std::pair<const char*, int> cases[] = {{"c", 1}, {"e1", 10}, {"b4", 35}, {"C", -6}, {"+c", 1}, {"-e1", 10}};
  for (const auto& [text, step] : cases) EXPECT_EQ(DiatonicStep(QString::fromLatin1(text)), step) << text;
}

// The tune is the key signature, positive for sharps and negative for flats, with c1 at 60. A
// plain letter takes the key's alteration, so f1 in tune 1 gives 66. An explicit sign replaces it:
// +f1 stays 66 even in tune -7, and .f1 stays 65 in tune 7. Further cases: "c" in tune 7 is 48 + 1
// = 49, "b" in tune -1 is 59 - 1 = 58, and "C2", three octaves below c, is 12.
TEST(PubUtil, PitchToMidiInKeys) {
  struct Case {
    const char* text;
    int tune;
    int midi;
  };
  const Case cases[] = {
      {"c1", 0, 60},   {"c1", 1, 60},  {"c1", -5, 60}, {"f1", 0, 65},  {"f1", 1, 66}, {"+f1", 0, 66},
      {"+f1", -7, 66}, {".f1", 1, 65}, {".f1", 7, 65}, {"f1", -7, 64}, {"C2", 0, 12}, {"b4", 0, 107},
      {"c1", 2, 61},   {"b", -1, 58},  {"-b", -1, 58}, {"e1", -2, 63}, {"c", 7, 49},  {"g2", 0, 79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " tune " + std::to_string(c.tune));
    EXPECT_EQ(PitchTextToMidi(QString::fromLatin1(c.text), c.tune), c.midi);
  }
  EXPECT_FALSE(PitchTextToMidi(u"c?", 0).has_value());
}

// Rows are indexed by tune from MinTune to MaxTune, and column 0 is never set. Tune 1 sharpens f
// (column 4), tune 2 adds c, and tune -2 flattens b (7) and e (3).
TEST(PubUtil, KeyAlterationIsTheStandardKeySignature) {
  // Letters c d e f g a b at indices 1..7.
  EXPECT_EQ(KeyAlteration[0], (std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyAlteration[1], (std::array<int, 8>{0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(KeyAlteration[2], (std::array<int, 8>{0, 1, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(KeyAlteration[-2], (std::array<int, 8>{0, 0, 0, -1, 0, 0, 0, -1}));
  EXPECT_EQ(KeyAlteration[7], (std::array<int, 8>{0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(KeyAlteration[-7], (std::array<int, 8>{0, -1, -1, -1, -1, -1, -1, -1}));
  // Every tonic is the do of its key: the major scale from it has exactly the key's alterations.
  for (int tune = MinTune; tune <= MaxTune; ++tune) {
    // KeyTonic holds each key's do as pitch text. Read in its own key, it must be degree 1,
    // unaltered, in octave offset 0, and sound between MIDI 70 and 81.
    const int tonic = *PitchTextToMidi(KeyTonic[tune], tune);
    EXPECT_EQ(ToNumberedNote(KeyTonic[tune], tune), (TNumberedNote{0, 1, 0})) << tune;
    EXPECT_GE(tonic, 70) << tune;
    EXPECT_LE(tonic, 81) << tune;
  }
  // Labels write "1=" and then the tonic, with b or # before the capital for altered tonics.
  EXPECT_EQ(KeyLabels[-7], QStringView(u"1=bC"));
  EXPECT_EQ(KeyLabels[0], QStringView(u"1=C"));
  EXPECT_EQ(KeyLabels[6], QStringView(u"1=#F"));
  EXPECT_EQ(KeyTonic[-1], QStringView(u"f2"));
  EXPECT_EQ(KeyTonic[5], QStringView(u"b1"));
}

// A numbered note is {octave offset, degree, alteration}. In C, c2 to b2 are offset 0, so c1 is
// -1, c4 is 2 and C is -3. Altered notes come out as a raised lower degree: "-e2" in C is degree 2
// raised, {0, 2, 1}. In tune 1, f2 is the seventh degree one octave down, {-1, 7, 0}. A rest gives
// {0, 0, 0} in any key.
TEST(PubUtil, ToNumberedNote) {
  struct Case {
    const char* text;
    int tune;
    TNumberedNote note;
  };
  const Case cases[] = {
      {"c2", 0, {0, 1, 0}},  {"+c2", 0, {0, 1, 1}}, {"b1", 0, {-1, 7, 0}}, {"c1", 0, {-1, 1, 0}},
      {"g2", 0, {0, 5, 0}},  {"f2", 1, {-1, 7, 0}}, {"0", 0, {0, 0, 0}},   {"0", -7, {0, 0, 0}},
      {"-e2", 0, {0, 2, 1}}, {"c4", 0, {2, 1, 0}},  {"C", 0, {-3, 1, 0}},  {"-g2", -6, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " tune " + std::to_string(c.tune));
    EXPECT_EQ(ToNumberedNote(QString::fromLatin1(c.text), c.tune), c.note);
  }
  EXPECT_FALSE(ToNumberedNote(u"c?", 0).has_value());
}

// Each result is a pitch text with ",4" appended. The first is the pitch as written for the
// spelling key, and the next is its enharmonic alternative. The list is replaced, so "stale" must
// vanish.
TEST(PubUtil, EnharmonicSpellingsInDisplayOrder) {
  struct Case {
    const char* text;
    int soundTune;
    int spellTune;
    QStringList expected;
  };
  const Case cases[] = {
      {"c1", 0, 0, {"c1,4", "+b,4"}},
      {"+c1", 0, 0, {"+c1,4", "-d1,4"}},
      // f1 in G major sounds f sharp; spelled in G: the plain f1, then g flat.
      {"f1", 1, 1, {"f1,4", "-g1,4"}},
      // f1 sounding in C, spelled in G: the natural sign appears, never a sharp on f.
      {"f1", 0, 1, {".f1,4", "+e1,4"}},
      // Spelled in F (b flat): b is only written with its natural sign.
      {"b", 0, -1, {".b,4", "-c1,4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QStringList list{"stale"};
    EnharmonicSpellings(QString::fromLatin1(c.text), c.soundTune, c.spellTune, list);
    EXPECT_EQ(list, c.expected);
  }
  // Contra and subcontra octaves are not searched.
  QStringList list;
  // "C1" is octave -2, so nothing is offered.
  EnharmonicSpellings(u"C1", 0, 0, list);
  EXPECT_TRUE(list.isEmpty());
}

TEST(PubUtil, PitchAtStep) {
  // Step 0 is e1 and each step moves one letter. Eight up passes b1 and reaches f2; -9 goes seven
  // down to e and two more to c; 12 is e2 plus five, c3.
  const std::pair<int, const char*> cases[] = {{0, "e1"}, {8, "f2"},  {-2, "c1"}, {-9, "c"}, {4, "b1"},
                                               {-3, "b"}, {-10, "B"}, {-16, "C"}, {12, "c3"}};
  for (const auto& [step, text] : cases) EXPECT_EQ(PitchAtStep(step), QString::fromLatin1(text)) << step;
}

// The value is what follows the key's length in the trimmed line, trimmed again. So "formLeft:448"
// with the ten-character "formWidth:" yields "48". A line shorter than the key gives an empty
// value, and a colon inside the value stays.
TEST(PubUtil, ValueAfterKey) {
  struct Case {
    QString line;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"  sectH: 3 ", "sectH:", "3"},
      {"sectH:3\r", "sectH:", "3"},
      {"metronomeEnable: 1", "metronomeEnable:", "1"},
      {"harmonicaView:", "harmonicaView:", ""},
      {"abc", "sectH:", ""},
      {"formLeft:448", "formWidth:", "48"},  // the key's own text is not compared
      {QString::fromUtf8("\tname:临时: 课程 \t"), "name:", "临时: 课程"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueAfterKey(c.line, QString::fromLatin1(c.key)), QString::fromUtf8(c.value));
}

// Only the lengths DurationTo32nds can return (1, 2, 3, 4, 6, 8, 12, 16, 24, 32) carry a weight,
// the square root of the length. Every other index from 0 to 32 holds 0.
TEST(PubUtil, SpacingWeightsAreSquareRootsOfTheUsedLengths) {
  for (int length = 0; length <= 32; ++length) {
    const bool used = length == 1 || length == 2 || length == 3 || length == 4 || length == 6 || length == 8 ||
                      length == 12 || length == 16 || length == 24 || length == 32;
    EXPECT_EQ(SpacingWeight[length], used ? std::sqrt(static_cast<double>(length)) : 0.0) << length;
  }
}

}  // namespace
