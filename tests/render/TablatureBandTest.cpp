// The tablature band: the page geometry it adds, the place of a symbol and of the cross,
// highlights that leave no trace, and the chosen cell on the harmonica diagram.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "harmonica/Tablature.h"
#include "render/HarmonicaDiagram.h"
#include "render/TablatureBand.h"
#include "tests/render/RenderTestUtil.h"

using namespace qh;

namespace {

constexpr int FourFour = 32;
constexpr QRgb NavyPixel = 0x000080;
constexpr QRgb OrangePixel = 0xFF8000;

std::unique_ptr<THarmonica> DefaultHarmonica(const char* name) {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  const std::optional<int> n = FindHarmonica(lines, QString::fromUtf8(name));
  return n ? CreateHarmonica(lines, *n, 0, {}) : nullptr;
}

class TTablatureBandTest : public TLayoutTest {
 protected:
  void SetUp() override {
    TLayoutTest::SetUp();
    Blues = DefaultHarmonica("布鲁斯-10孔-C调");
    ASSERT_NE(Blues, nullptr);
  }
  void ShowTablature(bool on) { Layout.TablatureBandHeight = on ? TablatureBandPixels : 0; }

  QImage Page(const std::vector<TScoreNote>& notes, const TTablature& tab) {
    return Painted(Layout.PageWidth, Layout.sectV * Layout.LineHeight(), [&](TCanvas& canvas) {
      PaintScorePage(canvas, Layout, notes);
      PaintTablature(canvas, Layout, notes, tab, {});
    });
  }

  std::unique_ptr<THarmonica> Blues;
};

}  // namespace

TEST_F(TTablatureBandTest, BandAddsItsHeightToEveryLine) {
  struct TCase {
    bool Notation, Tab;
    int LineHeight, BandTop;
  };
  for (const TCase& c : {TCase{false, false, 240, 240}, TCase{false, true, 280, 240}, TCase{true, false, 300, 300},
                         TCase{true, true, 340, 300}}) {
    SCOPED_TRACE(testing::Message() << "notation " << c.Notation << " tab " << c.Tab);
    ShowNotation(c.Notation);
    ShowTablature(c.Tab);
    EXPECT_EQ(Layout.LineHeight(), c.LineHeight);
    EXPECT_EQ(Layout.NotationBandEnd(), c.BandTop);
    EXPECT_EQ(TablatureBandTop(Layout, 0), c.BandTop);
    EXPECT_EQ(TablatureBandTop(Layout, 1), c.LineHeight + c.BandTop);
    // The second line's staff moves down by the band's height.
    EXPECT_EQ(GetMeasureBounds(Layout, 4).BottomLineY, c.LineHeight + 9 * 12 + 48);
  }
}

// The bar lines run through the band; the key label stays in the notation band, where it
// stood without the tablature.
TEST_F(TTablatureBandTest, BarLinesCrossTheBandAndKeyLabelStays) {
  ShowNotation(true);
  const auto labelBox = [&] {
    const QImage page = Page({}, {});
    return ColorBounds(page, BlackPixel, QRect(50, 228, 120, 72));
  };
  const auto without = labelBox();
  ShowTablature(true);
  const auto with = labelBox();
  ASSERT_TRUE(without && with);
  EXPECT_EQ(*with, *without);

  for (const bool notation : {true, false}) {
    SCOPED_TRACE(notation);
    ShowNotation(notation);
    const QImage page = Page({}, {});
    const int top = TablatureBandTop(Layout, 1), bottom = 2 * Layout.LineHeight();
    // The last bar line (x 958, two pixels wide) through the whole band of line 1.
    const auto bar = ColorBounds(page, BlackPixel, QRect(940, top, 40, bottom - top));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->top(), top);
    EXPECT_EQ(bar->bottom(), bottom - 1);
  }
}

// "-1" under a whole note d1 (x 221, the first note of measure 4 on line 1), centred on the
// note's x and in the middle of the band; in red when highlighted, then black again.
TEST_F(TTablatureBandTest, SymbolStandsCentredUnderItsNote) {
  ShowTablature(true);
  const auto notes = TestScore({"c1,1", "e1,1", "g1,1", "d1,1"}, FourFour);
  const TTablature tab = ScoreTablature(*Blues, notes, 0);
  ASSERT_EQ(tab[3].Symbol, QStringLiteral("-1"));

  QImage page = Page(notes, tab);
  const int top = TablatureBandTop(Layout, 1);
  const QRect band(0, top, Layout.PageWidth, TablatureBandPixels);
  const auto box = ColorBounds(page, BlackPixel, QRect(190, top, 100, TablatureBandPixels));
  ASSERT_TRUE(box);
  EXPECT_LE(std::abs((box->left() + box->right()) / 2 - 221), 1);
  EXPECT_LE(std::abs((box->top() + box->bottom()) / 2 - (top + TablatureBandPixels / 2)), 3);
  EXPECT_GE(box->width(), 8);  // a minus and a digit
  EXPECT_LE(box->height(), 16);

  {
    TCanvas canvas(page);
    DrawTablatureSymbol(canvas, Layout, notes, tab, 3, Red);
  }
  const auto red = ColorBounds(page, RedPixel, band);
  ASSERT_TRUE(red);
  EXPECT_EQ(*red, *box);
  {
    TCanvas canvas(page);
    DrawTablatureSymbol(canvas, Layout, notes, tab, 3, ClBlack);
  }
  EXPECT_EQ(CountColor(page, RedPixel), 0);
  EXPECT_EQ(ColorBounds(page, BlackPixel, QRect(190, top, 100, TablatureBandPixels)), box);
}

// The harmonica's name at the left of the band is cut short before it reaches the line's
// first symbol, on every line and in both styles (the modern page's measures begin right
// after the key signature, nearer the label than the traditional page's).
TEST_F(TTablatureBandTest, TheLabelEndsBeforeTheFirstSymbolOfEveryLine) {
  ShowTablature(true);
  Layout.sectV = 4;
  Layout.BeatsInSect = 4;
  Layout.OneBeatLength = 4;
  QStringList tokens;
  const char* firsts[] = {"#c1,8", "d1,8", "a2,8", "e1,8"};
  for (int measure = 0; measure < 12; ++measure)
    tokens << QString::fromLatin1(firsts[measure % 4]) << "c1,8"
           << "e1,4"
           << "g1,4"
           << "c2,4";
  const auto notes = TestScore(tokens, FourFour);
  const QString label = QStringLiteral("布鲁斯-10孔-C调 一支名字很长的口琴");
  for (const int style : {ScoreStyleTraditional, ScoreStyleModern}) {
    for (const int tune : {0, 3, 7, -7}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " tune " << tune);
      Layout.ScoreStyle = style;
      Layout.tune = tune;
      const TTablature tab = ScoreTablature(*Blues, notes, tune);
      const auto band = [&](const QString& name) {
        return Painted(Layout.PageWidth, Layout.sectV * Layout.LineHeight(),
                       [&](TCanvas& canvas) { PaintTablature(canvas, Layout, notes, tab, name); });
      };
      const QImage symbols = band({});
      const QImage both = band(label);
      for (int line = 0; line < Layout.sectV; ++line) {
        const int top = TablatureBandTop(Layout, line);
        int labelRight = -1, symbolLeft = Layout.PageWidth;
        for (int y = top; y < top + TablatureBandPixels; ++y)
          for (int x = 0; x < Layout.PageWidth; ++x) {
            if (both.pixel(x, y) != symbols.pixel(x, y)) labelRight = std::max(labelRight, x);
            if ((symbols.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) symbolLeft = std::min(symbolLeft, x);
          }
        ASSERT_LT(symbolLeft, Layout.PageWidth) << "line " << line;
        EXPECT_GT(labelRight, 55 + 20) << "line " << line << ": the label keeps some of its text";
        EXPECT_LT(labelRight + 2, symbolLeft) << "line " << line << ": label and first symbol keep apart";
      }
    }
  }
}

// A note no cell plays gets a red cross centred under it; a rest gets nothing.
TEST_F(TTablatureBandTest, CrossUnderAnUnplayableNoteNothingUnderARest) {
  ShowTablature(true);
  const auto notes = TestScore({"c,2", "0,2", "c1,1", "d1,1"}, FourFour);
  const TTablature tab = ScoreTablature(*Blues, notes, 0);
  ASSERT_TRUE(tab[0].Unplayable);
  const QImage page = Page(notes, tab);
  const int top = TablatureBandTop(Layout, 0);
  const QRect band(0, top, Layout.PageWidth, TablatureBandPixels);

  const auto cross = ColorBounds(page, RedPixel, band);
  ASSERT_TRUE(cross);
  EXPECT_EQ(CountColor(page, RedPixel), CountColor(page, RedPixel, band));  // nowhere else
  const int middle = top + TablatureBandPixels / 2;
  EXPECT_LE(std::abs((cross->left() + cross->right()) / 2 - 221), 1);
  EXPECT_LE(std::abs((cross->top() + cross->bottom()) / 2 - middle), 1);
  EXPECT_GE(cross->width(), 9);
  EXPECT_LE(cross->width(), 11);

  // The rest's x in measure 1 (weights 4 and 4 over 209 pixels): 185 + 36 + 105 = 326.
  EXPECT_FALSE(ColorBounds(page, BlackPixel, QRect(300, top, 50, TablatureBandPixels)).has_value());
}

TEST_F(TTablatureBandTest, NothingIsDrawnWithoutTheBand) {
  const auto notes = TestScore({"c,1", "c1,1", "d1,1"}, FourFour);
  const TTablature tab = ScoreTablature(*Blues, notes, 0);
  const QImage plain = Painted(Layout.PageWidth, Layout.sectV * Layout.LineHeight(),
                               [&](TCanvas& canvas) { PaintScorePage(canvas, Layout, notes); });
  EXPECT_EQ(Page(notes, tab), plain);
}

// The chosen cell stands out among the sounding cells of its note by a navy frame inside
// it; restoring the note's cells removes the frame.
TEST_F(TTablatureBandTest, ChosenCellStandsOutOnTheDiagram) {
  const auto chromatic = DefaultHarmonica("半音阶-16孔-C调");
  ASSERT_NE(chromatic, nullptr);
  QImage diagram = WhiteImage(645, 233);
  const THarmonicaLayout layout = ArrangeHarmonica(*chromatic, 645, 233);
  {
    TCanvas canvas(diagram);
    DrawFrame(canvas, *chromatic, layout);
    DrawCells(canvas, *chromatic, layout);
    MarkNote(canvas, *chromatic, layout, u"c1", 0, CellSounding);
    DrawChosenCell(canvas, *chromatic, layout, {1, 4});  // blow, hole 5
  }
  const QRect chosen = layout.CellRect(1, 4);
  EXPECT_EQ(ColorBounds(diagram, NavyPixel), chosen);
  EXPECT_GT(CountColor(diagram, OrangePixel, layout.CellRect(1, 3)), 0);  // the other c1 cells still sound
  EXPECT_GT(CountColor(diagram, OrangePixel, layout.CellRect(4, 3)), 0);
  EXPECT_GT(CountColor(diagram, OrangePixel, chosen.adjusted(2, 2, -2, -2)), 0);
  {
    TCanvas canvas(diagram);
    MarkNote(canvas, *chromatic, layout, u"c1", 0, CellNormal);
  }
  EXPECT_EQ(CountColor(diagram, NavyPixel), 0);
  EXPECT_EQ(CountColor(diagram, OrangePixel), 0);
}
