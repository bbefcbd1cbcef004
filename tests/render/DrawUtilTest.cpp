// The score page: rows, measures, note spacing, page furniture, numbered notation,
// highlights and the explorer staff.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <optional>
#include <set>

#include "render/DrawUtil.h"
#include "tests/render/RenderTestUtil.h"

using namespace qh;

namespace {

constexpr int FourFour = 32;  // measure length of 4/4 in 32nds

int StaffTop(const TPageLayout& layout, int line) {
  return line * layout.LineHeight() + layout.RowsAboveStaff * StaffRowPixels;
}
int StaffBottom(const TPageLayout& layout, int line) { return StaffTop(layout, line) + 48; }

// Tokens as notes of one measure; a text that is no token stays a note without length.
std::vector<TScoreNote> NotesOf(const QStringList& tokens) {
  std::vector<TScoreNote> notes;
  for (const QString& token : tokens) {
    TScoreNote none;
    none.Token = token;
    notes.push_back(ParseScoreNote(token).value_or(none));
  }
  return notes;
}

// ---------------------------------------------------------------- rows and line height

TEST_F(TLayoutTest, StaffRowsFollowTheLessonRange) {
  struct TCase {
    const char* Pitch1;
    const char* Pitch2;
    int Above, Below, Height, HeightWithBand;
  };
  const TCase cases[] = {
      {"b2", "c2", 9, 7, 240, 300},
      {"b4", "c", 11, 7, 264, 324},
      {"e4", "B", 9, 10, 276, 336},
      {"b4", "C", 11, 10, 300, 360},
      {"c", "b4", 11, 7, 264, 324},
      {"f4", "f4", 11, 7, 264, 324},
      {"B", "B", 9, 10, 276, 336},
      {"C2", "e4", 9, 10, 276, 336},
      {"e4", "c", 9, 7, 240, 300},
      // A bound that is no pitch asks for no extra rows; the other bound still counts.
      {"", "c#", 9, 7, 240, 300},
      {"f4", "c#", 11, 7, 264, 324},
      {"c#", "C", 9, 10, 276, 336},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Pitch1 << " " << c.Pitch2);
    ComputeStaffRows(Layout, QString::fromLatin1(c.Pitch1), QString::fromLatin1(c.Pitch2));
    EXPECT_EQ(Layout.RowsAboveStaff, c.Above);
    EXPECT_EQ(Layout.RowsBelowStaff, c.Below);
    ShowNotation(false);
    EXPECT_EQ(Layout.LineHeight(), c.Height);
    ShowNotation(true);
    EXPECT_EQ(Layout.LineHeight(), c.HeightWithBand);
  }
}

// ---------------------------------------------------------------- measures and notes

TEST_F(TLayoutTest, MeasuresOfA1008PixelPageWithThreePerLine) {
  EXPECT_EQ(Layout.MeasureWidth(), 257);
  const int b0 = 9 * 12 + 48, b1 = 240 + b0;
  struct TCase {
    int Measure;
    TMeasureBounds Expected;
  };
  for (const TCase& c :
       {TCase{1, {185, 442, b0}}, TCase{2, {442, 699, b0}}, TCase{3, {699, 956, b0}}, TCase{4, {185, 442, b1}},
        TCase{6, {699, 956, b1}}, TCase{7, {185, 442, b0}}, TCase{0, {185, 442, b0}}}) {
    SCOPED_TRACE(c.Measure);
    const TMeasureBounds m = GetMeasureBounds(Layout, c.Measure);
    EXPECT_EQ(m.XStart, c.Expected.XStart);
    EXPECT_EQ(m.XEnd, c.Expected.XEnd);
    EXPECT_EQ(m.BottomLineY, c.Expected.BottomLineY);
  }
}

TEST_F(TLayoutTest, NotesAreSpacedByTheSquareRootOfTheirLength) {
  struct TCase {
    const char* Name;
    int PageWidth, SectH;
    QStringList Measure;
    std::vector<int> Xs;
  };
  const TCase cases[] = {
      {"half quarter quarter", 1008, 3, {"c1,2", "d1,4", "e1,4"}, {221, 308, 369}},
      {"one whole", 1008, 3, {"c1,1"}, {221}},
      // 209 / 2 = 104.5 rounds to the even 104; 3 / 2 = 1.5 rounds to the even 2.
      {"halves to even down", 1008, 3, {"c1,2", "0,2"}, {221, 325}},
      {"halves to even up", 235 + 51, 1, {"c1,2", "0,2"}, {221, 223}},
      {"dotted", 1008, 3, {"c1,4.", "d1,8", "e1,2"}, {221, 297, 342}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Layout.PageWidth = c.PageWidth;
    Layout.sectH = c.SectH;
    const TMeasureBounds m = GetMeasureBounds(Layout, 1);
    std::vector<int> xs;
    for (int i = 0; i < c.Measure.size(); ++i)
      xs.push_back(GetNoteX(NotesOf(c.Measure), i, i + 1, static_cast<int>(c.Measure.size()), m.XStart, m.XEnd));
    EXPECT_EQ(xs, c.Xs);
  }
}

TEST_F(TLayoutTest, EveryDurationWeighsTheSquareRootOfItsLength) {
  // One measure of every duration text (and texts that are none, which weigh nothing).
  const QStringList measure = {"c1,1",   "c1,2",  "c1,2.",  "c1,4", "c1,4.", "c1,8", "c1,8.", "c1,16",
                               "c1,16.", "c1,32", "c1,32.", "c1,3", "c1",    "0,04", "c1,4"};
  std::vector<double> weights;
  for (const QString& token : measure) {
    QString pitch, duration;
    const bool noComma = SplitToken(token, pitch, duration);
    const auto length = noComma ? std::nullopt : DurationTo32nds(duration);
    weights.push_back(length ? std::sqrt(static_cast<double>(*length)) : 0.0);
  }
  double total = 0;
  for (const double w : weights) total += w;
  double before = 0;
  for (int i = 0; i < measure.size(); ++i) {
    SCOPED_TRACE(measure[i].toStdString());
    const int expected = 185 + 36 + static_cast<int>(std::nearbyint(209 * before / total));
    EXPECT_EQ(GetNoteX(NotesOf(measure), i, i + 1, static_cast<int>(measure.size()), 185, 442), expected);
    before += weights[static_cast<std::size_t>(i)];
  }
}

TEST_F(TLayoutTest, SecondMeasureSymbolsSitByTheirOwnMeasure) {
  const std::vector<TScoreNote> score = TestScore({"e1,1", "e1,2", "e1,4", "e1,4"}, FourFour);
  const QImage image = Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) {
    for (int i = 0; i < static_cast<int>(score.size()); ++i) RedrawScoreNote(c, Layout, score, i, Red);
  });
  // Heads of the second measure (from x 442) at 478, 565 and 626, on the first line.
  const int y = StaffStepY(StaffBottom(Layout, 0), 1);
  for (const int x : {478, 565, 626}) {
    SCOPED_TRACE(x);
    const auto head = ColorBounds(image, RedPixel, QRect(x - 9, y - 1, 19, 3));
    ASSERT_TRUE(head.has_value());
    EXPECT_NEAR((head->left() + head->right() + 1) / 2, x, 1);
  }
}

// ---------------------------------------------------------------- page furniture

std::set<int> BlackColumns(const QImage& image, int y, int fromX) {
  std::set<int> columns;
  for (int x = fromX; x < image.width(); ++x)
    if ((image.pixel(x, y) & 0xFFFFFF) == BlackPixel) columns.insert(x);
  return columns;
}

TEST_F(TLayoutTest, BarLinesStandFromTheRightEndOfTheStaff) {
  for (const bool notation : {false, true}) {
    SCOPED_TRACE(notation);
    ShowNotation(notation);
    const QImage image =
        Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) { DrawStaffPage(c, Layout); });
    const std::set<int> bars = {443, 444, 700, 701, 957, 958};
    for (int line = 0; line < 2; ++line) {
      // Between two staff lines only the bar lines are black (2 pixels wide, none at 185).
      EXPECT_EQ(BlackColumns(image, StaffTop(Layout, line) + 6, 150), bars);
      // Below the staff they continue only through the notation band.
      const int bandRow = StaffBottom(Layout, line) + (notation ? Layout.RowsBelowStaff * 12 : 0) + 30;
      EXPECT_EQ(BlackColumns(image, bandRow, 150), notation ? bars : std::set<int>{});
      // Staff lines run from 50 to 957; the last bar line covers 958 down to the bottom line.
      for (int j = 0; j < 5; ++j) {
        const auto row = ColorBounds(image, BlackPixel, QRect(0, StaffTop(Layout, line) + 12 * j, Layout.PageWidth, 1));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->left(), 50);
        EXPECT_EQ(row->right(), j < 4 ? 958 : 957);
        EXPECT_EQ(CountColor(image, BlackPixel, QRect(50, StaffTop(Layout, line) + 12 * j, 908, 1)), 908);
      }
    }
  }
}

TEST_F(TLayoutTest, ClefFillsItsBoxAndKeyLabelsNeedTheBand) {
  Layout.tune = 2;
  for (const bool notation : {false, true}) {
    SCOPED_TRACE(notation);
    ShowNotation(notation);
    const QImage image =
        Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) { DrawStaffPage(c, Layout); });
    for (int line = 0; line < 2; ++line) {
      // The clef: the only black above and below the staff left of the key signature.
      const int s = StaffTop(Layout, line), b = StaffBottom(Layout, line);
      const auto above = ColorBounds(image, BlackPixel, QRect(0, s - 20, 90, 20));
      ASSERT_TRUE(above.has_value());
      EXPECT_GE(above->left(), 55);
      EXPECT_LE(above->top(), s - 13);
      EXPECT_GE(above->top(), s - 15);
      const auto below = ColorBounds(image, BlackPixel, QRect(0, b + 1, 90, 20));
      ASSERT_TRUE(below.has_value());
      EXPECT_GE(below->bottom(), b + 12);
      EXPECT_LE(below->bottom(), b + 14);
      EXPECT_LE(below->right(), 84);
      // The key label "1=D" stands in the band from x 55, its cell ending 19 above the line's end.
      const int lineEnd = (line + 1) * Layout.LineHeight();
      const auto label = ColorBounds(image, BlackPixel, QRect(0, b + 1, 180, lineEnd - b - 1));
      if (!notation) {
        EXPECT_EQ(label, below);
        continue;
      }
      const auto text = ColorBounds(image, BlackPixel, QRect(0, lineEnd - 45, 180, 45));
      ASSERT_TRUE(text.has_value());
      EXPECT_GE(text->left(), 55);
      EXPECT_LE(text->left(), 58);
      EXPECT_LT(text->bottom(), lineEnd - 19);
      EXPECT_GT(text->width(), 25);
    }
  }
}

TEST_F(TLayoutTest, HigherRangeMovesEveryStaffDown) {
  const auto topLine = [&] {
    const QImage image =
        Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) { DrawStaffPage(c, Layout); });
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
      if (CountColor(image, BlackPixel, QRect(100, y, 800, 1)) == 800) rows.push_back(y);
    return rows;
  };
  const std::vector<int> usual = topLine();
  ASSERT_EQ(usual.size(), 10u);
  ComputeStaffRows(Layout, u"b4", u"C");
  const std::vector<int> extended = topLine();
  ASSERT_EQ(extended.size(), 10u);
  EXPECT_EQ(extended[0], usual[0] + 24);
  EXPECT_EQ(extended[5], usual[5] + 24 + 24 + 36);
}

// ---------------------------------------------------------------- accidentals in a measure

TEST_F(TLayoutTest, AccidentalIsShownWhereItsPitchTextFirstOccursInTheMeasure) {
  const std::vector<TScoreNote> score =
      TestScore({"+f1,4", "+f1,4", "f1,4", ".f1,4", "+f1,4", "g1,2", "g1,4"}, FourFour);
  const QImage image = Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) {
    for (int i = 0; i < static_cast<int>(score.size()); ++i) RedrawScoreNote(c, Layout, score, i, Red);
  });
  const std::vector<bool> shown = {true, false, false, true, true};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TMeasureBounds m = GetMeasureBounds(Layout, score[static_cast<std::size_t>(i)].Measure);
    const int x = GetNoteX(score, i, score[static_cast<std::size_t>(i)].Position,
                           score[static_cast<std::size_t>(i)].Count, m.XStart, m.XEnd);
    const int y = StaffStepY(m.BottomLineY, 2);
    EXPECT_EQ(ColorBounds(image, RedPixel, QRect(x - 21, y - 20, 12, 40)).has_value(), shown[i]);
  }
}

// ---------------------------------------------------------------- flags and accidentals

namespace {

// The x of every note of the score as the traditional page places it, and as the plain
// spacing by length (GetNoteX) would.
std::vector<int> PageXs(const TPageLayout& layout, const std::vector<TScoreNote>& score) {
  std::vector<int> xs;
  for (int i = 0; i < static_cast<int>(score.size()); ++i) xs.push_back(ScoreNoteX(layout, score, i));
  return xs;
}
std::vector<int> PlainXs(const TPageLayout& layout, const std::vector<TScoreNote>& score) {
  std::vector<int> xs;
  for (int i = 0; i < static_cast<int>(score.size()); ++i) {
    const TScoreNote& note = score[static_cast<std::size_t>(i)];
    const TMeasureBounds m = GetMeasureBounds(layout, note.Measure);
    xs.push_back(GetNoteX(score, i, note.Position, note.Count, m.XStart, m.XEnd));
  }
  return xs;
}

}  // namespace

TEST_F(TLayoutTest, WithoutFlagsMeetingAnAccidentalEveryNoteKeepsItsPlace) {
  const QStringList scores[] = {
      {"c1,2", "d1,4", "e1,4"},
      {"e1,4", "+f1,4", "g1,2"},                    // no flags
      {"e1,8", "f1,8", "g1,4", "a1,2"},             // flags, no accidental
      {"+f1,8", "e1,8", "+f1,8", "g1,4", "a1,4."},  // the accidental is held from the first note
      {"c2,16", "+f2,16", "a1,8", "g1,4", "f1,2"},  // down flags far below the accidental
      {"0,8", "+f1,8", "g1,4", "a1,2"},             // a rest has no flags
      {"e1,4", "-e1,8", "e1,8", "e1,2"},            // the accidental after a quarter
  };
  for (const QStringList& tokens : scores) {
    SCOPED_TRACE(tokens.join(QLatin1Char(' ')).toStdString());
    const std::vector<TScoreNote> score = TestScore(tokens + tokens, FourFour);
    EXPECT_EQ(PageXs(Layout, score), PlainXs(Layout, score));
  }
}

TEST_F(TLayoutTest, FlagsThatWouldTouchTheNextAccidentalAreSpacedApartAtFullLength) {
  struct TCase {
    const char* Name;
    QStringList Tokens;
    std::vector<int> Flagged;  // the notes whose flags meet the next note's accidental
    bool Crowded;              // the room before the bar line is not enough: other notes come closer
  };
  const TCase cases[] = {
      {"up stem", {"e1,8", "+f1,8", "g1,4", "a1,2"}, {0}, false},
      {"down stem", {"c2,16", "-b1,16", "a1,8", "g1,4", "f1,2"}, {0}, false},
      {"second measure", {"c1,1", "g1,4", "g1,8", "-a1,8", "g1,2"}, {2}, false},
      {"two in a measure", {"e1,8", "+f1,8", "g1,8", "-a1,8", "g1,2"}, {0, 2}, false},
      {"eight eighths", {"e1,8", "e1,8", "e1,8", "e1,8", "-e1,8", "e1,8", "e1,8", "e1,8"}, {3}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TScoreNote> score = TestScore(c.Tokens, FourFour);
    const std::vector<int> xs = PageXs(Layout, score), plain = PlainXs(Layout, score);
    // The plain spacing would let them touch; what comes before stays where it was.
    ASSERT_NE(xs, plain);
    const std::size_t first = static_cast<std::size_t>(c.Flagged.front());
    for (std::size_t i = 0; i <= first; ++i) {
      const bool keeps = !c.Crowded || score[i].Measure != score[first].Measure;
      if (keeps) {
        EXPECT_EQ(xs[i], plain[i]) << "note " << i;
      }
    }
    EXPECT_EQ(xs.front(), plain.front());
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      if (score[i].Measure == score[i + 1].Measure) {
        EXPECT_GE(xs[i + 1] - xs[i], 20) << "heads apart, note " << i;
      }
    }
    for (std::size_t i = 0; i < xs.size(); ++i)
      EXPECT_LE(xs[i] + 24, GetMeasureBounds(Layout, score[i].Measure).XEnd) << "note " << i;

    // Drawn one by one: the flags (right of the head) and the accidental (left of the next
    // head) keep apart, and the flags keep their full length.
    const auto drawn = [&](std::size_t i) {
      return Painted(Layout.PageWidth, Layout.LineHeight(),
                     [&](TCanvas& canvas) { RedrawScoreNote(canvas, Layout, score, static_cast<int>(i), Red); });
    };
    for (const int flagged : c.Flagged) {
      SCOPED_TRACE(flagged);
      const std::size_t k = static_cast<std::size_t>(flagged);
      const int b = GetMeasureBounds(Layout, score[k].Measure).BottomLineY;
      const bool up = StaffStepOf(score[k].Pitch) < 5;
      const int y = StaffStepY(b, StaffStepOf(score[k].Pitch));
      // The flags' rows: clear of the head.
      const QRect flagRows = up ? QRect(xs[k] - 8, y - 60, 40, 52) : QRect(xs[k] - 8, y + 8, 40, 52);
      const std::optional<QRect> flags = ColorBounds(drawn(k), RedPixel, flagRows);
      const std::optional<QRect> accidental =
          ColorBounds(drawn(k + 1), RedPixel, QRect(xs[k + 1] - 30, b - 110, 20, 200));
      ASSERT_TRUE(flags && accidental);
      const bool rowsMeet = flags->top() <= accidental->bottom() + 1 && accidental->top() <= flags->bottom() + 1;
      EXPECT_TRUE(rowsMeet) << "a case where they would meet";
      EXPECT_LT(flags->right() + 1, accidental->left())
          << "flags end " << flags->right() << ", accidental starts " << accidental->left();
      EXPECT_GE(flags->right(), xs[k] + (up ? 7 : -7) + FlagReach - 2) << "full flags";
    }
  }
}

// ---------------------------------------------------------------- numbered notation

struct TDigitGeometry {
  int HalfWidth, Top, Middle;
};

TDigitGeometry DigitGeometry(const TNumberedNote& n, int bandBottom) {
  QImage probe = WhiteImage(10, 10);
  TCanvas canvas(probe);
  canvas.SetFont(QStringLiteral("MS Sans Serif"), 12, true, ClBlack);
  const QString s = QString::number(n.Degree);
  const int h = canvas.TextHeight(s);
  const int top = bandBottom - 22 - h;
  return {canvas.TextWidth(s) / 2, top, top + (h - 4) / 2};
}

TEST_F(TLayoutTest, NumberedNotationMarksDurationsWithUnderlinesDotsAndDashes) {
  struct TCase {
    const char* Duration;
    int Underlines;
    bool Dot;
    int Dashes;
  };
  const TCase cases[] = {
      {"1", 0, false, 0}, {"2", 0, false, 1}, {"2.", 0, false, 2}, {"4", 0, false, 0},  {"4.", 0, true, 0},
      {"8", 1, false, 0}, {"8.", 1, true, 0}, {"16", 2, false, 0}, {"16.", 2, true, 0}, {"32", 3, false, 0},
  };
  constexpr int X0 = 100, Y = 120;
  const TNumberedNote five{0, 5, 0};
  const TDigitGeometry g = DigitGeometry(five, Y);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Duration);
    const QImage image = Painted(200, 160, [&](TCanvas& canvas) {
      DrawNumberedNote(canvas, Red, five, QString::fromLatin1(c.Duration), X0, Y);
    });
    int underlines = 0;
    for (const int row : {Y - 23, Y - 20, Y - 17})
      if (CountColor(image, RedPixel, QRect(X0 - 5, row, 10, 1)) == 10) ++underlines;
    EXPECT_EQ(underlines, c.Underlines);
    // Nothing else lies below the digit.
    EXPECT_EQ(ColorBounds(image, RedPixel, QRect(0, Y - 23, 200, 40)).has_value(), c.Underlines > 0);
    const QRect dot(X0 + g.HalfWidth + 3, g.Middle - 1, 5, 4);
    EXPECT_EQ(CountColor(image, RedPixel, dot) > 0, c.Dot);
    const int dashes = (CountColor(image, RedPixel, QRect(X0 + g.HalfWidth + 8, g.Middle, 10, 1)) == 10) +
                       (CountColor(image, RedPixel, QRect(X0 + g.HalfWidth + 30, g.Middle, 10, 1)) == 10);
    EXPECT_EQ(dashes, c.Dashes);
  }
}

TEST_F(TLayoutTest, NumberedNotationShowsOctaveDotsAndSharps) {
  constexpr int X0 = 100, Y = 120;
  struct TCase {
    TNumberedNote Note;
    const char* Duration;
    std::vector<int> DotTops;  // rows of the octave dots (x - 2 .. x + 1)
  };
  const TDigitGeometry g = DigitGeometry({0, 1, 0}, Y);
  const TCase cases[] = {
      {{0, 1, 0}, "4", {}},
      {{-1, 1, 0}, "4", {Y - 22}},
      {{-2, 1, 0}, "4", {Y - 22, Y - 18}},
      {{-1, 1, 0}, "16", {Y - 16}},  // pushed below the two underlines
      {{1, 1, 0}, "4", {g.Top - 4}},
      {{2, 1, 1}, "8", {g.Top - 8, g.Top - 4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Note.OctaveShift << " " << c.Duration);
    const QImage image = Painted(200, 160, [&](TCanvas& canvas) {
      DrawNumberedNote(canvas, Red, c.Note, QString::fromLatin1(c.Duration), X0, Y);
    });
    std::vector<int> tops;
    for (int y = 0; y < 160; ++y) {
      const bool dotRow = CountColor(image, RedPixel, QRect(X0 - 2, y, 4, 1)) == 4 &&
                          CountColor(image, RedPixel, QRect(X0 - 6, y, 3, 1)) == 0;
      const bool outsideDigit = y < g.Top || y >= Y - 22;
      if (dotRow && outsideDigit && (tops.empty() || y > tops.back() + 1)) tops.push_back(y);
    }
    EXPECT_EQ(tops, c.DotTops);
    const bool sharp =
        ColorBounds(image, RedPixel, QRect(X0 - g.HalfWidth - 12, g.Top - 3, g.HalfWidth + 2, 20)).has_value();
    EXPECT_EQ(sharp, c.Note.Raised == 1);
  }
}

TEST_F(TLayoutTest, CopiedDigitsPaintExactlyWhatDrawingThemPaints) {
  const auto paint = [](bool sprites) {
    QImage image = WhiteImage(300, 200);
    TCanvas canvas(image);
    canvas.SetSpritesEnabled(sprites);
    int x = 10;
    for (const char* d : {"1", "2", "2.", "4", "4.", "8", "8.", "16", "16.", "32", "64"})
      for (const TNumberedNote n : {TNumberedNote{0, 5, 0}, TNumberedNote{-2, 7, 1}, TNumberedNote{3, 1, 0}}) {
        DrawNumberedNote(canvas, Red, n, QString::fromLatin1(d), x % 290, 60 + (x / 290) * 60);
        x += 9;
      }
    return image;
  };
  EXPECT_EQ(paint(true), paint(false));
}

TEST_F(TLayoutTest, RestShowsZeroInTheBand) {
  ShowNotation(true);
  const std::vector<TScoreNote> score = TestScore({"0,8", "c1,8", "c1,4", "c1,2"}, FourFour);
  const QImage image = Painted(Layout.PageWidth, 2 * Layout.LineHeight(),
                               [&](TCanvas& c) { RedrawScoreNote(c, Layout, score, 0, Red); });
  const int bandBottom = StaffBottom(Layout, 0) + Layout.RowsBelowStaff * 12 + Layout.NotationBandHeight;
  const auto digit = ColorBounds(image, RedPixel,
                                 QRect(180, StaffBottom(Layout, 0) + 40, 80, bandBottom - StaffBottom(Layout, 0) - 40));
  ASSERT_TRUE(digit.has_value());
  // An eighth rest's zero is underlined once.
  EXPECT_EQ(CountColor(image, RedPixel, QRect(221 - 5, bandBottom - 23, 10, 1)), 10);
  const QImage zero = Painted(200, 160, [](TCanvas& c) { DrawNumberedNote(c, Red, TNumberedNote{}, u"8", 100, 120); });
  const QImage one = Painted(200, 160, [](TCanvas& c) {
    DrawNumberedNote(c, Red, TNumberedNote{0, 1, 0}, u"8", 100, 120);
  });
  EXPECT_NE(zero, one);
  EXPECT_EQ(CountColor(image, RedPixel, QRect(0, bandBottom - 60, Layout.PageWidth, 60)), CountColor(zero, RedPixel));
}

// ---------------------------------------------------------------- highlights

TEST_F(TLayoutTest, HighlightDrawnAndRestoredLeavesNoHighlightColour) {
  // On an ordinary screen and on one of two device pixels a pixel.
  for (const int ratio : {1, 2})
    for (const int tune : {0, 3, -4}) {
      SCOPED_TRACE(tune);
      SCOPED_TRACE(ratio);
      Layout.tune = tune;
      ShowNotation(true);
      ComputeStaffRows(Layout, u"C", u"b4");
      const std::vector<TScoreNote> score =
          TestScore({"c1,4",  "+d1,8", "e1,16.", "f1,32",  "g1,2",                                  // measure 1
                     "b4,16", "C,16",  "-b,8",   ".a2,8.", "0,4",  "e2,32", "e2,32", "f,8", "f,8",  // 2
                     "0,2",   "0,4.",  "0,16",   "0,32",   "0,32",                                  // 3
                     "c3,1",                                                                        // 4
                     "-e1,4", "+e1,4", "e1,4",   "-e1,4",                                           // 5
                     "d2,2.", "0,4"},                                                               // 6
                    FourFour);
      const auto white = [&] {
        QImage page = WhiteImage(ratio * Layout.PageWidth, ratio * 2 * Layout.LineHeight());
        page.setDevicePixelRatio(ratio);
        return page;
      };
      QImage image = white();
      {
        TCanvas canvas(image);
        PaintScorePage(canvas, Layout, score);
        for (int i = 0; i < static_cast<int>(score.size()); ++i) RedrawScoreNote(canvas, Layout, score, i, Red);
      }
      EXPECT_GT(CountColor(image, RedPixel), 2000 * ratio * ratio);
      {
        TCanvas canvas(image);
        for (int i = 0; i < static_cast<int>(score.size()); ++i) RedrawScoreNote(canvas, Layout, score, i, ClBlack);
      }
      EXPECT_EQ(CountColor(image, RedPixel), 0);
      // The restored page is the page painted afresh.
      QImage fresh = white();
      {
        TCanvas canvas(fresh);
        PaintScorePage(canvas, Layout, score);
      }
      EXPECT_EQ(image, fresh);
    }
}

TEST_F(TLayoutTest, PageWithoutScoreHasOnlyTheStaves) {
  EXPECT_EQ(Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) { PaintScorePage(c, Layout, {}); }),
            Painted(Layout.PageWidth, 2 * Layout.LineHeight(), [&](TCanvas& c) { DrawStaffPage(c, Layout); }));
}

// ---------------------------------------------------------------- explorer staff

TEST_F(TLayoutTest, ExplorerStaffIsLineZeroWithoutBand) {
  constexpr int Width = 355, Height = 229;
  Layout.tune = 1;
  EXPECT_EQ(ExplorerBottomLineY(Layout), 9 * 12 + 48);
  EXPECT_EQ(ExplorerFirstNoteX(), 199);
  const QImage staff = Painted(Width, Height, [&](TCanvas& c) { DrawExplorerStaff(c, Layout, Width); });
  for (int j = 0; j < 5; ++j) {
    const auto row = ColorBounds(staff, BlackPixel, QRect(0, 9 * 12 + 12 * j, Width, 1));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->left(), 50);
    EXPECT_EQ(row->right(), Width - 47);
  }
  // The key of G: one sharp at 97 on the top line.
  EXPECT_GT(CountColor(staff, BlackPixel, QRect(94, 9 * 12 - 17, 1, 30)), 25);

  // A note shown and wiped: the staff is as before.
  QImage image = staff;
  {
    TCanvas canvas(image);
    DrawNoteSymbol(canvas, Red, u"+c4,4", 229, ExplorerBottomLineY(Layout), true, true);
    DrawNoteSymbol(canvas, Red, u"-A,4", 264, ExplorerBottomLineY(Layout), true, true);
  }
  ASSERT_GT(CountColor(image, RedPixel), 0);
  ASSERT_NE(image, staff);
  {
    TCanvas canvas(image);
    ClearExplorerNotes(canvas, Layout, Width, Height);
  }
  EXPECT_EQ(image, staff);

  // Rows above the staff make it move down with the page.
  ComputeStaffRows(Layout, u"b4", u"c1");
  EXPECT_EQ(ExplorerBottomLineY(Layout), 11 * 12 + 48);
}

}  // namespace

// ---------------------------------------------------------------- looped measures and reading ahead

// The band lies behind measures 2 to 4 only (line 1 from measure 2 to the end of measure 3,
// line 2 over measure 4), as high as their lines, and keeps every black pixel black.
TEST_F(TLayoutTest, LoopBandCoversTheChosenMeasuresAndKeepsTheSymbols) {
  constexpr int Band = 0xFFE8D0;        // 0x00BBGGRR
  constexpr QRgb BandPixel = 0xD0E8FF;  // the same as a pixel
  const std::vector<TScoreNote> score = TestScore(
      {"c1,4", "e1,4", "g1,2", "c2,1", "b1,2", "0,2", "d1,1", "f1,4", "a1,4", "c2,4", "e2,4", "g1,1"}, FourFour);
  const int lineHeight = Layout.LineHeight();
  const QImage plain = Painted(Layout.PageWidth, 2 * lineHeight, [&](TCanvas& c) { PaintScorePage(c, Layout, score); });
  const QImage banded = Painted(Layout.PageWidth, 2 * lineHeight, [&](TCanvas& c) {
    PaintScorePage(c, Layout, score);
    DrawMeasureBand(c, Layout, score, 2, 4, Band);
  });
  const TMeasureBounds m2 = GetMeasureBounds(Layout, 2), m3 = GetMeasureBounds(Layout, 3),
                       m4 = GetMeasureBounds(Layout, 4);
  EXPECT_EQ(ColorBounds(banded, BandPixel, QRect(0, 0, Layout.PageWidth, lineHeight)),
            QRect(QPoint(m2.XStart, 0), QPoint(m3.XEnd - 1, lineHeight - 1)));
  EXPECT_EQ(ColorBounds(banded, BandPixel, QRect(0, lineHeight, Layout.PageWidth, lineHeight)),
            QRect(QPoint(m4.XStart, lineHeight), QPoint(m4.XEnd - 1, 2 * lineHeight - 1)));
  EXPECT_EQ(CountColor(banded, BlackPixel), CountColor(plain, BlackPixel));
  EXPECT_EQ(CountColor(banded, 0xFFFFFF, QRect(QPoint(m2.XStart, 0), QPoint(m3.XEnd - 1, lineHeight - 1))), 0);
  // Outside the band the page is untouched: measure 1 and the clef of line 1, measures 5
  // and 6 of line 2.
  for (const QRect& outside : {QRect(QPoint(0, 0), QPoint(m2.XStart - 1, lineHeight - 1)),
                               QRect(QPoint(m4.XEnd, lineHeight), QPoint(Layout.PageWidth - 1, 2 * lineHeight - 1))})
    EXPECT_TRUE(banded.copy(outside) == plain.copy(outside)) << outside.x() << "," << outside.y();
}

// Four lines of 240 pixels; the sounding note is in measure 4 (line 2), whose line block
// ends at 480 (plus a row: 492) and whose staff begins at 348. Reading ahead needs the view
// to hold from a row above that line's highest symbol down to the next line's end plus a row.
TEST_F(TLayoutTest, ReadingAheadShowsTheNextLineWheneverTheViewHoldsBoth) {
  Layout.sectV = 4;
  const int pageHeight = 4 * Layout.LineHeight();
  ASSERT_EQ(Layout.LineHeight(), 240);
  auto score = [](const char* line2Note) {
    QStringList tokens;
    for (int m = 1; m <= 12; ++m) tokens << (m == 4 ? QString::fromLatin1(line2Note) : QStringLiteral("b1,1"));
    return TestScore(tokens, FourFour);
  };
  struct TCase {
    const char* Note;  // the note of measure 4
    int Token;
    int Visible;
    int Position;
  };
  const TCase cases[] = {
      {"b1,1", 3, 300, 192},  // too small: the line's end at the view's bottom (492 - 300)
      {"b1,1", 3, 395, 97},   // one pixel short of both lines
      {"b1,1", 3, 396, 336},  // both: from a row above the staff to the next line's end
      {"b1,1", 3, 480, 252},  // two whole lines: the next line's end at the bottom
      {"a3,1", 3, 396, 96},   // a note high above the staff needs more room
      {"a3,1", 3, 480, 252},  //
      {"b1,1", 9, 400, 560},  // the last line: as far as the page goes
      {"b1,1", 0, 1000, 0},   // a view taller than the page
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Note << " token " << c.Token << " in " << c.Visible);
    const std::vector<TScoreNote> notes = score(c.Note);
    EXPECT_EQ(ReadingScrollPosition(Layout, notes, c.Token, c.Visible, pageHeight), c.Position);
  }
}
