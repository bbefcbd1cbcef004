// The modern engraving: signatures and spacing along the line, beams and stems by the beat,
// stems and beams clear of accidentals and ledger lines (pixel checks), the highlight, the
// numbered notation spelled by letter, and measures found under a click in both styles.
#include <gtest/gtest.h>

#include <QSet>

#include "render/ModernPage.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"
#include "tests/render/RenderTestUtil.h"

namespace {

class TModernPageTest : public TLayoutTest {
 protected:
  void SetUp() override {
    TLayoutTest::SetUp();
    Layout.ScoreStyle = ScoreStyleModern;
    Layout.BeatsInSect = 4;
    Layout.OneBeatLength = 4;
  }

  QImage Page(std::span<const TScoreNote> notes) {
    return Painted(Layout.PageWidth, Layout.sectV * Layout.LineHeight(),
                   [&](TCanvas& c) { PaintScorePage(c, Layout, notes); });
  }

  int Bottom(int line = 0) const { return line * Layout.LineHeight() + Layout.RowsAboveStaff * 12 + 48; }
};

// Six measures of 4/4 for two lines.
QStringList TwoLines(const QStringList& firstMeasure) {
  QStringList tokens = firstMeasure;
  for (int m = 1; m < 6; ++m) tokens << "c2,1";
  return tokens;
}

TEST_F(TModernPageTest, MeasuresShareTheLineByTheirContents) {
  const auto notes = TestScore(TwoLines({"c2,8", "d2,8", "e2,8", "f2,8", "g2,8", "a2,8", "b2,4"}), 32);
  const TModernGeometry g = ModernGeometry(Layout, notes);
  // The crowded first measure is wider than the whole notes after it; the line still ends
  // at the staff's end.
  EXPECT_GT(g.MeasureEnd[0] - g.MeasureStart[0], 1.5 * (g.MeasureEnd[1] - g.MeasureStart[1]));
  EXPECT_EQ(g.MeasureEnd[2], Layout.PageWidth - 50);
  EXPECT_EQ(g.MeasureStart[1], g.MeasureEnd[0]);
  // No wide gap after the signatures: the first measure begins well before the traditional 185.
  EXPECT_LT(g.MeasureStart[0], 150);
  EXPECT_LT(g.MeasureStart[3], g.MeasureStart[0]);  // no time signature on the second line
  // Longer notes get more room than shorter ones.
  EXPECT_GT(g.NoteX[7] - g.NoteX[6], g.NoteX[6] - g.NoteX[5]);
  // The bar lines stand at the measures' ends (pen width 2, through the staff).
  const QImage image = Page(notes);
  EXPECT_EQ(image.pixel(g.MeasureEnd[0], Bottom() - 20) & 0xFFFFFF, BlackPixel);
  EXPECT_EQ(image.pixel(g.MeasureEnd[0], Bottom() - 20 - 12 + 6) & 0xFFFFFF, BlackPixel);
  // The traditional page keeps its geometry.
  Layout.ScoreStyle = ScoreStyleTraditional;
  EXPECT_EQ(ScoreMeasureBounds(Layout, notes, 2).XStart, 185 + 257);
  EXPECT_EQ(ScoreNoteX(Layout, notes, 0), 221);
}

TEST_F(TModernPageTest, TheFirstLineShowsTheTimeSignature) {
  const auto notes = TestScore(TwoLines({"c2,1"}), 32);
  const QImage image = Page(notes);
  // Between the key signature and the first measure: ink on the first line, none on the second.
  // The clef ends at 85; the second line's first measure begins where the first line's
  // time signature stands.
  EXPECT_LT(ModernLineStart(Layout, 1), ModernLineStart(Layout, 0) - 20);
  const auto inkBetween = [&](int line) {
    int ink = 0;
    const int x0 = 90, x1 = ModernLineStart(Layout, line) - (line == 0 ? 4 : 2);
    for (int x = x0; x < x1; ++x)
      for (int y = Bottom(line) - 46; y < Bottom(line) - 2; ++y)
        if ((y - (Bottom(line) - 48)) % 12 != 0 && (image.pixel(x, y) & 0xFFFFFF) == BlackPixel) ++ink;
    return ink;
  };
  EXPECT_GT(inkBetween(0), 40);
  EXPECT_EQ(inkBetween(1), 0);
}

TEST_F(TModernPageTest, StemsOfAGroupFollowItsFarthestNoteAndTheBeamIsLimited) {
  struct TCase {
    const char* Name;
    QStringList Measure;
    bool Up;
    bool Flat;
  };
  const TCase cases[] = {
      {"low notes: stems up", {"e1,8", "g1,8", "c2,2."}, true, false},
      {"high notes: stems down", {"g2,8", "e2,8", "c2,2."}, false, false},
      {"a2 lies farther above than e1 below", {"e1,8", "a2,8", "c2,2."}, false, false},
      {"c1 lies farther below than d2 above", {"c1,8", "d2,8", "c2,2."}, true, false},
      {"repeated pitches: flat", {"g1,16", "g1,16", "g1,16", "g1,16", "c2,2."}, true, true},
      {"same first and last pitch: flat", {"g1,8", "b1,16", "g1,16", "c2,2."}, true, true},
      {"a wide leap slopes one staff space", {"c1,8", "c3,8", "c2,2."}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto notes = TestScore(TwoLines(c.Measure), 32);
    const TModernGeometry g = ModernGeometry(Layout, notes);
    ASSERT_FALSE(g.Groups.empty());
    const TModernGroup& group = g.Groups[0];
    EXPECT_EQ(group.Up, c.Up);
    const int rise = group.EdgeY(group.X1) - group.EdgeY(group.X0);
    if (c.Flat) EXPECT_EQ(rise, 0);
    else EXPECT_NE(rise, 0);
    EXPECT_LE(std::abs(rise), 12);
    for (int j = group.Notes.First; j <= group.Notes.Last; ++j) {
      const TModernStem& stem = g.Stems[static_cast<std::size_t>(j)];
      EXPECT_EQ(stem.Up, c.Up);
      EXPECT_EQ(stem.Flags, 0);
      // Every stem at least 42 long, ending on the beam.
      EXPECT_GE(std::abs(stem.ToY - stem.FromY), 40);
      EXPECT_EQ(stem.ToY, group.EdgeY(stem.X));
    }
  }
}

TEST_F(TModernPageTest, ARestBreaksTheBeamAndALoneEighthHasAFlag) {
  const auto notes = TestScore(TwoLines({"g1,8", "0,8", "a1,8", "b1,8", "c2,2"}), 32);
  const TModernGeometry g = ModernGeometry(Layout, notes);
  ASSERT_EQ(g.Groups.size(), 1u);
  EXPECT_EQ(g.Groups[0].Notes, (TBeamGroup{2, 3}));
  EXPECT_EQ(g.Stems[0].Flags, 1);
  EXPECT_EQ(g.Beams[0].Group, -1);
}

TEST_F(TModernPageTest, StemsOfLedgerLineNotesReachTheMiddleLine) {
  const auto notes = TestScore(TwoLines({"a,4", "e3,4", "a,8", "b,8", "d3,8", "e3,8"}), 32);
  const TModernGeometry g = ModernGeometry(Layout, notes);
  const int middle = Bottom() - 24;
  EXPECT_EQ(g.Stems[0].ToY, middle);
  EXPECT_EQ(g.Stems[1].ToY, middle);
  EXPECT_LE(g.Stems[2].ToY, middle);
  EXPECT_GE(g.Stems[4].ToY, middle);
  // The painted stem of the low a reaches the middle line's neighbour row.
  const QImage image = Page(notes);
  EXPECT_EQ(image.pixel(g.Stems[0].X, middle + 1) & 0xFFFFFF, BlackPixel);
  EXPECT_EQ(image.pixel(g.Stems[1].X, middle) & 0xFFFFFF, BlackPixel);
}

// Every note painted again in a colour of its own, in both orders: inside the box of a note's
// accidental and along its ledger lines no other note's colour may show.
TEST_F(TModernPageTest, StemsAndBeamsClearAccidentalsAndLedgerLines) {
  const std::pair<int, int> times[] = {{2, 4}, {3, 4}, {4, 4}, {6, 8}, {3, 8}, {2, 2}};
  int checked = 0;
  for (const auto& [beats, unit] : times) {
    TLessonInfo lesson = TemporaryLesson();
    lesson.BeatsInSect = beats;
    lesson.OneBeatLength = unit;
    lesson.Pitch1 = QStringLiteral("g");
    lesson.Pitch2 = QStringLiteral("d3");
    lesson.LengthTypes = LengthSixteenth | LengthEighth | LengthQuarter | LengthDottedEighth;
    lesson.RandomAscend = 3;
    lesson.RandomDescend = 3;
    lesson.RandomPause = 1;
    const TLessonInfo sound = *CheckLesson(lesson).Lesson;
    Layout.BeatsInSect = beats;
    Layout.OneBeatLength = unit;
    Layout.RowsAboveStaff = 11;
    Layout.RowsBelowStaff = 10;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << beats << "/" << unit << " seed " << seed);
      const TNotesGenerator generator(sound, 6, 0, seed);
      const auto& notes = generator.GetScoreNotes();
      const TModernGeometry g = ModernGeometry(Layout, notes);
      const auto colourOf = [](int i) { return 0x010000 * (1 + i % 200) + 0x000100 * (1 + i / 200) + 0x40; };
      for (const bool reverse : {false, true}) {
        const QImage image = Painted(Layout.PageWidth, Layout.sectV * Layout.LineHeight(), [&](TCanvas& c) {
          PaintScorePage(c, Layout, notes);
          for (int k = 0; k < static_cast<int>(notes.size()); ++k) {
            const int i = reverse ? static_cast<int>(notes.size()) - 1 - k : k;
            DrawScoreNote(c, Layout, colourOf(i), notes, i);
          }
        });
        const auto foreign = [&](int i, int x0, int y0, int x1, int y1) {
          const QRgb own = BgrToQColor(colourOf(i)).rgb() & 0xFFFFFF;
          for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
              const QRgb p = image.pixel(x, y) & 0xFFFFFF;
              if (p != 0xFFFFFF && p != BlackPixel && p != own) return true;
            }
          return false;
        };
        for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
          const TScoreNote& note = notes[static_cast<std::size_t>(i)];
          if (note.IsRest) continue;
          const int b = Bottom((note.Measure - 1) / Layout.sectH);
          const int step = StaffStepOf(note.Pitch);
          const int x = g.NoteX[static_cast<std::size_t>(i)], y = StaffStepY(b, step);
          bool shown = note.Pitch.Accidental != AccNone;
          for (int j = i - note.Position + 1; j < i; ++j)
            if (notes[static_cast<std::size_t>(j)].PitchText == note.PitchText) shown = false;
          if (shown) {
            EXPECT_FALSE(foreign(i, x - 20, y - 24, x - 10, y + 18))
                << "accidental of note " << i << " " << note.Token.toStdString() << " at " << x << "," << y;
            ++checked;
          }
          for (int s = 11; s <= step; s += 2)
            EXPECT_FALSE(foreign(i, x - 14, StaffStepY(b, s), x + 14, StaffStepY(b, s))) << i;
          for (int s = -1; s >= step; s -= 2)
            EXPECT_FALSE(foreign(i, x - 14, StaffStepY(b, s), x + 14, StaffStepY(b, s))) << i;
        }
      }
    }
  }
  EXPECT_GT(checked, 50);
}

TEST_F(TModernPageTest, AHighlightIsRemovedWithoutATrace) {
  ShowNotation(true);
  const auto notes =
      TestScore(TwoLines({"+f1,16", "g1,16", "a1,16", "b1,16", "c2,8.", "d2,16", "0,8", "e2,8", "f2,8.", "e2,16"}), 32);
  const QImage page = Page(notes);
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
    SCOPED_TRACE(i);
    QImage image = page;
    {
      TCanvas canvas(image);
      RedrawScoreNote(canvas, Layout, notes, i, Red);
    }
    EXPECT_NE(image, page);
    {
      TCanvas canvas(image);
      RedrawScoreNote(canvas, Layout, notes, i, ClBlack);
    }
    EXPECT_EQ(image, page);
  }
}

TEST(ModernNumbered, DigitsAreSpelledByTheWrittenLetter) {
  struct TCase {
    const char* Token;
    int Tune;
    TSpelledNumber Expected;
  };
  const TCase cases[] = {
      {".f2,4", 1, {-1, 7, -1}},                            // f natural in G: a flattened 7, not a raised 6
      {"f2,4", 1, {-1, 7, 0}},   {"+f2,4", 1, {-1, 7, 0}},  // the sharp the key already has
      {"+c2,4", 0, {0, 1, 1}},   {"-b1,4", 0, {-1, 7, -1}}, {"c1,4", 0, {-1, 1, 0}},
      {"c3,4", 0, {1, 1, 0}},    {"+b1,4", -1, {-1, 4, 2}},  // b sharp in F, where the scale has b flat
      {"0,2", 3, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Token);
    const auto note = ParseScoreNote(QString::fromLatin1(c.Token));
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(SpelledNumberedNote(*note, c.Tune), c.Expected);
  }
}

// A half rest is "0 0" in the modern band: a second zero where the traditional band draws a dash.
TEST_F(TModernPageTest, AHalfRestIsWrittenWithTwoZeros) {
  ShowNotation(true);
  const auto notes = TestScore(TwoLines({"0,2", "c2,2"}), 32);
  const QImage modern = Page(notes);
  const int x = ScoreNoteX(Layout, notes, 0);
  const int bandBottom = Bottom() + Layout.RowsBelowStaff * 12 + Layout.NotationBandHeight;
  // Rows of the digits: the second zero has ink above and below the dash's row.
  int inkRows = 0;
  for (int y = bandBottom - 45; y < bandBottom - 22; ++y) {
    bool ink = false;
    for (int dx = 12; dx < 26; ++dx) ink = ink || (modern.pixel(x + dx, y) & 0xFFFFFF) == BlackPixel;
    inkRows += ink ? 1 : 0;
  }
  EXPECT_GT(inkRows, 6);
}

TEST_F(TModernPageTest, AClickFindsItsMeasureInBothStyles) {
  const auto notes = TestScore(TwoLines({"c2,8", "d2,8", "e2,8", "f2,8", "g2,8", "a2,8", "b2,4"}), 32);
  for (const int style : {ScoreStyleTraditional, ScoreStyleModern}) {
    SCOPED_TRACE(style);
    Layout.ScoreStyle = style;
    for (int m = 1; m <= 6; ++m) {
      const TMeasureBounds bounds = ScoreMeasureBounds(Layout, notes, m);
      EXPECT_EQ(MeasureAtPoint(Layout, notes, bounds.XStart, bounds.BottomLineY - 20), m);
      EXPECT_EQ(MeasureAtPoint(Layout, notes, bounds.XEnd - 1, bounds.BottomLineY + 30), m);
      EXPECT_EQ(bounds.BottomLineY, GetMeasureBounds(Layout, m).BottomLineY);  // rows are the same
    }
    EXPECT_EQ(MeasureAtPoint(Layout, notes, 60, Bottom() - 20), std::nullopt);
    EXPECT_EQ(MeasureAtPoint(Layout, notes, 500, 2 * Layout.LineHeight() + 5), std::nullopt);
    EXPECT_EQ(MeasureAtPoint(Layout, notes, 500, -1), std::nullopt);
  }
}

}  // namespace

namespace {

// The traditional page moves nothing, but a flag that would touch the next symbol of its
// measure stops short of it.
TEST_F(TLayoutTest, TraditionalFlagsStopShortOfTheNextNote) {
  // e1 (a sixteenth, up stem at x + 7) 28 pixels before a half note whose head starts 9 left
  // of its centre; then a measure where the sixteenth has room.
  const auto notes = TestScore({"e1,16", "a1,2", "c2,8.", "c2,4", "e1,16", "c2,2.", "c2,8.", "c2,1"}, 32);
  const QImage image = Painted(Layout.PageWidth, Layout.sectV * Layout.LineHeight(),
                               [&](TCanvas& c) { PaintScorePage(c, Layout, notes); });
  const int b = Layout.RowsAboveStaff * 12 + 48;
  const int y = b;  // e1 sits on the bottom line
  const auto inkInColumn = [&](int x, int y0, int y1) {
    for (int row = y0; row <= y1; ++row)
      if ((row - (b - 48)) % 12 != 0 && (image.pixel(x, row) & 0xFFFFFF) == BlackPixel) return true;
    return false;
  };
  const int x0 = ScoreNoteX(Layout, notes, 0), x1 = ScoreNoteX(Layout, notes, 1);
  ASSERT_EQ(x0, 221);
  ASSERT_EQ(x1, 249);
  // Short flags: ink right of the stem, none in the column before the half note's head.
  EXPECT_TRUE(inkInColumn(x0 + 9, y - 42, y - 20));
  EXPECT_FALSE(inkInColumn(x1 - 11, y - 42, y - 12));
  // With room to spare the flags keep their shape, reaching well past the short ones.
  const int x4 = ScoreNoteX(Layout, notes, 4);
  EXPECT_TRUE(inkInColumn(x4 + 18, y - 42, y - 6));
  EXPECT_TRUE(inkInColumn(x4 + 13, y - 42, y - 6));
  // Highlight and restore leave the page as it was.
  QImage again = image;
  {
    TCanvas canvas(again);
    RedrawScoreNote(canvas, Layout, notes, 0, Red);
    RedrawScoreNote(canvas, Layout, notes, 0, ClBlack);
  }
  EXPECT_EQ(again, image);
}

}  // namespace
