/*
 * Checks ParseScoreNote, which turns one token into a TScoreNote. That note holds the token, its
 * pitch and duration texts, the rest flag, the pitch, denominator, dot and length in 32nds.
 * ParseScoreNote must accept exactly the tokens for which ParseToken reports ParseOk.
 * ParseScoreNotes then places a list of notes into measures of a given length in 32nds. The notes
 * TNotesGenerator keeps must agree with both.
 */
#include <gtest/gtest.h>

#include "score/NotesGenerator.h"
#include "score/ScoreNote.h"

using namespace qh;

namespace {

TEST(ScoreNote, ParsesNotesAndRests) {
  // One token with every field ParseScoreNote is expected to fill; the pitch is only compared for
  // notes, not rests.
  struct TCase {
    const char* Token;
    const char* PitchText;
    const char* DurationText;
    bool IsRest;
    TPitch Pitch;
    int Denominator;
    bool Dotted;
    int Length32;
  };
  // Length32 follows the duration text: "8." is 4 × 1.5 = 6 and "1" is 32.
  const TCase cases[] = {
      {"g2,8.", "g2", "8.", false, {AccNone, 2, 'g'}, 8, true, 6},
      {"+f2,4", "+f2", "4", false, {AccSharp, 2, 'f'}, 4, false, 8},
      {"-b1,16.", "-b1", "16.", false, {AccFlat, 1, 'b'}, 16, true, 3},
      {".e1,32", ".e1", "32", false, {AccNatural, 1, 'e'}, 32, false, 1},
      {"C,1", "C", "1", false, {AccNone, -1, 'c'}, 1, false, 32},
      {"c,2.", "c", "2.", false, {AccNone, 0, 'c'}, 2, true, 24},
      {"0,2", "0", "2", true, {}, 2, false, 16},
      {"0,8.", "0", "8.", true, {}, 8, true, 6},
  };
  for (const TCase& c : cases) {
    const std::optional<TScoreNote> note = ParseScoreNote(QString::fromLatin1(c.Token));
    ASSERT_TRUE(note) << c.Token;
    EXPECT_EQ(note->Token, QLatin1String(c.Token));
    EXPECT_EQ(note->PitchText, QLatin1String(c.PitchText)) << c.Token;
    EXPECT_EQ(note->DurationText, QLatin1String(c.DurationText)) << c.Token;
    EXPECT_EQ(note->IsRest, c.IsRest) << c.Token;
    if (!c.IsRest) {
      EXPECT_EQ(note->Pitch, c.Pitch) << c.Token;
    }
    EXPECT_EQ(note->Denominator, c.Denominator) << c.Token;
    EXPECT_EQ(note->Dotted, c.Dotted) << c.Token;
    EXPECT_EQ(note->Length32, c.Length32) << c.Token;
    // A single parse leaves the place fields at 0; only ParseScoreNotes fills them.
    EXPECT_EQ(note->Measure, 0) << c.Token;
    EXPECT_EQ(note->Position, 0) << c.Token;
    EXPECT_EQ(note->Count, 0) << c.Token;
  }
  // A rest's PitchText is RestPitch.
  EXPECT_EQ(ParseScoreNote(u"0,4")->PitchText, RestPitch);
}

TEST(ScoreNote, MalformedTokensGiveNothingExactlyWhereParseTokenFails) {
  // The list mixes tokens on both sides of ParseToken, so each must give a value exactly when
  // ParseToken returns ParseOk.
  const char* tokens[] = {"",     "g2",  ",4", "g2,", "g2,3", "g2,04", "g2,32.", "g2,4..",
                          "gx,4", "+,4", "0,", "0,5", "g2,8", "0,4",   "C1,16",  "-b1,2."};
  for (const char* text : tokens) {
    const QString token = QString::fromLatin1(text);
    TNoteInfo info;
    const bool parses = ParseToken(token, info) == ParseOk;
    EXPECT_EQ(ParseScoreNote(token).has_value(), parses) << text;
  }
  EXPECT_FALSE(ParseScoreNote(u"g2,3"));
  EXPECT_FALSE(ParseScoreNote(u"gx,4"));
  EXPECT_FALSE(ParseScoreNote(u"g2"));
}

TEST(ScoreNote, PlacesNotesInTheMeasuresTheyFillExactly) {
  // 2/4: 16 32nds a measure; the third run overshoots, so it and everything after stay unplaced.
  const QStringList tokens = {"c1,4", "d1,8", "0,8", "e1,2", "f1,4.", "g1,4", "a1,4"};
  // With 16 32nds to a measure, c1,4 (8), d1,8 (4) and the rest 0,8 (4) fill measure 1 at
  // positions 1 to 3, count 3. Then e1,2 (16) fills measure 2 alone. After that, f1,4. (12) and
  // g1,4 (8) come to 20, past 16, which is where placement stops.
  const auto notes = ParseScoreNotes(tokens, 16);
  ASSERT_TRUE(notes);
  ASSERT_EQ(notes->size(), 7u);
  const int expected[][3] = {{1, 1, 3}, {1, 2, 3}, {1, 3, 3}, {2, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (std::size_t k = 0; k < notes->size(); ++k) {
    EXPECT_EQ((*notes)[k].Measure, expected[k][0]) << k;
    EXPECT_EQ((*notes)[k].Position, expected[k][1]) << k;
    EXPECT_EQ((*notes)[k].Count, expected[k][2]) << k;
  }
  // An unfinished last measure stays unplaced too.
  const auto open = ParseScoreNotes({"c1,2", "d1,4"}, 16);
  ASSERT_TRUE(open);
  EXPECT_EQ((*open)[0].Measure, 1);
  EXPECT_EQ((*open)[1].Measure, 0);
  // A measure length of 0 places nothing.
  EXPECT_EQ((*ParseScoreNotes({"c1,2"}, 0))[0].Measure, 0);
  // One bad token fails the whole list rather than being skipped.
  EXPECT_FALSE(ParseScoreNotes({"c1,2", "c1,3"}, 16));
}

TEST(ScoreNote, GeneratorKeepsEveryTokenParsedWithItsPlace) {
  // Every token the generator returns must parse and carry a measure of at least 1, so its output
  // fills whole measures. Each note's place must match the generator's own MeasureOf,
  // PositionInMeasure and NotesInMeasure.
  const TNotesGenerator g(3, 4, 12, "C", "b2", 7, {"2.", "4", "8", "8.", "16"}, 2, 2, 2, -3, 77u);
  ASSERT_TRUE(g.GetError().isEmpty());
  const QStringList& tokens = g.GetNotes();
  const std::vector<TScoreNote>& notes = g.GetScoreNotes();
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(tokens.size()));
  for (int i = 0; i < tokens.size(); ++i) {
    const TScoreNote& note = notes[static_cast<std::size_t>(i)];
    const auto parsed = ParseScoreNote(tokens[i]);
    ASSERT_TRUE(parsed) << tokens[i].toStdString();
    EXPECT_EQ(note.Token, tokens[i]);
    EXPECT_EQ(note.PitchText, parsed->PitchText);
    EXPECT_EQ(note.IsRest, parsed->IsRest);
    EXPECT_EQ(note.Length32, parsed->Length32);
    EXPECT_GE(note.Measure, 1);
    EXPECT_EQ(note.Measure, g.MeasureOf(i));
    EXPECT_EQ(note.Position, g.PositionInMeasure(i));
    EXPECT_EQ(note.Count, g.NotesInMeasure(i));
  }
  // The last note closes measure 12: its position equals that measure's note count.
  EXPECT_EQ(notes.back().Measure, 12);
  EXPECT_EQ(notes.back().Position, notes.back().Count);
}

}  // namespace
