// The harmonica diagram drawn on an image: background, grid lines, captions, the
// cells in their three states, and the marking of a note's cells.
#include "harmonica/Harmonica.h"
#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "render/Canvas.h"
#include "render/HarmonicaDiagram.h"
#include "score/PubUtil.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace qh;

namespace {

const char* const Chromatic16 = "半音阶-16孔-C调";
const char* const Chromatic14 = "半音阶-14孔-C调";
const char* const Chromatic12 = "半音阶-12孔-C调";
const char* const Blues = "布鲁斯-10孔-C调";
const char* const Tremolo = "复音-24孔-C调";
const char* const AllHarmonicas[] = {Chromatic16, Chromatic14, Chromatic12, Blues, Tremolo};

// The panel at design size.
constexpr int PanelWidth = 645;
constexpr int PanelHeight = 233;

std::unique_ptr<THarmonica> Load(const char* name, const QString& view = {}) {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  const std::optional<int> n = FindHarmonica(lines, QString::fromUtf8(name));
  return n ? CreateHarmonica(lines, *n, 0, view) : nullptr;
}

const QRgb GridGrey = qRgb(225, 225, 225);
const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Orange = qRgb(255, 128, 0);

// Draws on the image through a canvas that is finished when this returns.
void Paint(QImage& image, const std::function<void(TCanvas&)>& draw) {
  TCanvas canvas(image);
  draw(canvas);
}

// Where the diagram lies in the panel at design size.
THarmonicaLayout Design(const THarmonica& harmonica) { return ArrangeHarmonica(harmonica, PanelWidth, PanelHeight); }

// The panel with the frame and every cell in the normal state, as the paint handler draws it.
QImage PaintedDiagram(THarmonica& harmonica) {
  QImage image = WhiteImage(PanelWidth, PanelHeight);
  Paint(image, [&](TCanvas& canvas) {
    DrawFrame(canvas, harmonica, Design(harmonica));
    DrawCells(canvas, harmonica, Design(harmonica));
  });
  return image;
}

// True when the two images differ at most inside the box.
bool SameOutside(const QImage& a, const QImage& b, const QRect& box) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!box.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

}  // namespace

TEST(HarmonicaDiagram, FrameClearsTheSurfaceAndDrawsTheGridLines) {
  for (const char* name : AllHarmonicas) {
    const auto harmonica = Load(name);
    ASSERT_NE(harmonica, nullptr);
    QImage image(PanelWidth, PanelHeight, QImage::Format_RGB32);
    image.fill(Qt::blue);
    Paint(image, [&](TCanvas& canvas) { DrawFrame(canvas, *harmonica, Design(*harmonica)); });

    EXPECT_EQ(CountColor(image, qRgb(0, 0, 255)), 0) << name;
    const QRect grid(Design(*harmonica).Left, Design(*harmonica).Top, Design(*harmonica).GridWidth(),
                     Design(*harmonica).GridHeight());
    EXPECT_EQ(ColorBounds(image, GridGrey), grid) << name;
    // Every grid line, both pixels wide, next to the first row and column of cells;
    // nothing inside the cells yet.
    const QRect first = Design(*harmonica).CellRect(0, 0);
    const int g = harmonica->LineWidth();
    for (int i = 0; i <= harmonica->LastRow() + 1; ++i)
      for (int k = 0; k < g; ++k) {
        const QPoint p(first.left(), Design(*harmonica).Top + i * (g + harmonica->CellHeight()) + k);
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, GridGrey & 0xFFFFFF) << name << " row line " << i;
      }
    for (int j = 0; j <= harmonica->HoleCount(); ++j)
      for (int k = 0; k < g; ++k) {
        const QPoint p(Design(*harmonica).Left + j * (g + harmonica->CellWidth()) + k, first.top());
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, GridGrey & 0xFFFFFF) << name << " hole line " << j;
      }
    EXPECT_EQ(CountColor(image, White, first), first.width() * first.height()) << name;
  }
}

TEST(HarmonicaDiagram, CaptionsStandRightOfTheirRows) {
  for (const char* name : AllHarmonicas) {
    const auto harmonica = Load(name);
    ASSERT_NE(harmonica, nullptr);
    const QImage image = PaintedDiagram(*harmonica);
    const int gridRight = Design(*harmonica).Left + Design(*harmonica).GridWidth();
    for (int row = 0; row <= harmonica->LastRow(); ++row) {
      const QRect cell = Design(*harmonica).CellRect(row, 0);
      const QRect band(QPoint(gridRight, cell.top()), QPoint(PanelWidth - 1, cell.bottom()));
      const std::optional<QRect> ink = ColorBounds(image, Black, band);
      if (row == harmonica->NumberRow()) {
        EXPECT_FALSE(ink) << name << " number row";
        continue;
      }
      ASSERT_TRUE(ink) << name << " row " << row;
      EXPECT_GE(ink->left(), Design(*harmonica).CaptionLeft()) << name << " row " << row;
      EXPECT_LE(ink->left(), Design(*harmonica).CaptionLeft() + 3) << name << " row " << row;
    }
  }
}

TEST(HarmonicaDiagram, CellsShowTheirRowsColours) {
  // The normal fill of every row of each kind, top to bottom, as red, green, blue.
  const struct {
    const char* Name;
    std::vector<QRgb> Fills;
  } cases[] = {
      {Chromatic16, {qRgb(255, 223, 191), qRgb(255, 233, 210), Black, qRgb(255, 255, 191), qRgb(255, 255, 121)}},
      {"半音阶-12孔-C调", {qRgb(255, 223, 191), qRgb(255, 233, 210), Black, qRgb(255, 255, 191), qRgb(255, 255, 121)}},
      {Blues,
       {qRgb(255, 216, 176), qRgb(255, 223, 191), qRgb(255, 233, 210), qRgb(255, 238, 221), Black, qRgb(255, 255, 210),
        qRgb(255, 255, 191), qRgb(255, 255, 164), qRgb(255, 255, 121), qRgb(255, 255, 74)}},
      {"复音-24孔-C调", {qRgb(255, 233, 210), Black, qRgb(255, 255, 191)}},
  };
  for (const auto& c : cases) {
    const auto harmonica = Load(c.Name);
    ASSERT_NE(harmonica, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(harmonica->LastRow() + 1), c.Fills.size()) << c.Name;
    const QImage image = PaintedDiagram(*harmonica);
    for (int row = 0; row <= harmonica->LastRow(); ++row) {
      const QRgb fill = c.Fills[static_cast<std::size_t>(row)];
      const QRgb ink = fill == Black ? White : Black;  // the number row is white on black
      for (int hole = 0; hole < harmonica->HoleCount(); ++hole) {
        const QRect cell = Design(*harmonica).CellRect(row, hole);
        EXPECT_EQ(image.pixel(cell.topLeft()) & 0xFFFFFF, fill & 0xFFFFFF) << c.Name << " " << row << "," << hole;
        EXPECT_EQ(image.pixel(cell.bottomRight()) & 0xFFFFFF, fill & 0xFFFFFF) << c.Name << " " << row << "," << hole;
        // Every cell but an empty one carries its label; the cell holds only fill and ink.
        const int text = CountColor(image, ink, cell);
        EXPECT_EQ(text + CountColor(image, fill, cell), cell.width() * cell.height())
            << c.Name << " " << row << "," << hole;
        if (harmonica->Label(row, hole) == QStringLiteral("0"))
          EXPECT_EQ(text, 0) << c.Name << " " << row << "," << hole;
        else EXPECT_GT(text, 0) << c.Name << " " << row << "," << hole;
      }
    }
  }
}

TEST(HarmonicaDiagram, DrawCellPaintsTheStateColours) {
  const auto harmonica = Load(Chromatic16);
  ASSERT_NE(harmonica, nullptr);
  const QImage painted = PaintedDiagram(*harmonica);
  const struct {
    int Row, Hole, State;
    QRgb Fill, Text;
  } cases[] = {
      {0, 0, CellNormal, qRgb(255, 223, 191), Black},
      {0, 0, CellPointed, qRgb(255, 0, 0), White},
      {0, 0, CellSounding, Orange, White},
      {4, 15, CellSounding, Orange, White},
      {3, 7, CellNormal, qRgb(255, 255, 191), Black},
      {2, 0, CellPointed, Black, White},  // the number row ignores the state
      {2, 5, CellSounding, Black, White},
  };
  for (const auto& c : cases) {
    QImage image = painted;
    Paint(image, [&](TCanvas& canvas) { DrawCell(canvas, *harmonica, Design(*harmonica), c.Row, c.Hole, c.State); });
    const QRect cell = Design(*harmonica).CellRect(c.Row, c.Hole);
    const int fill = CountColor(image, c.Fill, cell);
    const int text = CountColor(image, c.Text, cell);
    EXPECT_GT(text, 0) << c.Row << "," << c.Hole << " state " << c.State;
    EXPECT_EQ(fill + text, cell.width() * cell.height()) << c.Row << "," << c.Hole << " state " << c.State;
    // Nothing outside the cell changed.
    EXPECT_TRUE(SameOutside(image, painted, cell)) << c.Row << "," << c.Hole << " state " << c.State;
  }
}

TEST(HarmonicaDiagram, AnEmptyCellIsOnlyColoured) {
  const auto blues = Load(Blues);
  ASSERT_NE(blues, nullptr);
  QImage image = PaintedDiagram(*blues);
  Paint(image, [&](TCanvas& canvas) { DrawCell(canvas, *blues, Design(*blues), 0, 6, CellPointed); });
  const QRect cell = Design(*blues).CellRect(0, 6);
  EXPECT_EQ(CountColor(image, qRgb(255, 0, 0), cell), cell.width() * cell.height());
}

TEST(HarmonicaDiagram, ViewLabelsAreDrawnInTheCells) {
  const auto plain = Load(Blues);
  const auto viewed = Load(Blues, QStringLiteral("第2把位"));
  ASSERT_TRUE(plain && viewed);
  const QImage plainImage = PaintedDiagram(*plain);
  const QImage viewedImage = PaintedDiagram(*viewed);
  const QRect relabelled = Design(*plain).CellRect(3, 0);  // "c1" becomes "4"
  const QRect numbered = Design(*plain).CellRect(4, 0);    // the hole number stays
  EXPECT_NE(plainImage.copy(relabelled), viewedImage.copy(relabelled));
  EXPECT_EQ(plainImage.copy(numbered), viewedImage.copy(numbered));
}

TEST(HarmonicaDiagram, MarkNotePaintsTheNotesCellsAndRestoresThem) {
  const struct {
    const char* Harmonica;
    const char* Pitch;
    int Tune;
    std::vector<THarmonicaCell> Cells;
  } cases[] = {
      {Chromatic16, "c1", 0, {{1, 3}, {1, 4}, {4, 3}}},
      {Chromatic16, "c1", 2, {{0, 3}, {0, 4}}},
      {Blues, "+d1", 0, {{0, 0}}},
      {Blues, "0", 0, {}},
      {Blues, "c", 0, {}},
  };
  for (const auto& c : cases) {
    const auto harmonica = Load(c.Harmonica);
    ASSERT_NE(harmonica, nullptr);
    const QImage painted = PaintedDiagram(*harmonica);
    QImage image = painted;
    Paint(image, [&](TCanvas& canvas) {
      MarkNote(canvas, *harmonica, Design(*harmonica), QString::fromLatin1(c.Pitch), c.Tune, CellSounding);
    });
    int inCells = 0;
    for (const THarmonicaCell& cell : c.Cells) {
      const int orange = CountColor(image, Orange, Design(*harmonica).CellRect(cell.Row, cell.Hole));
      EXPECT_GT(orange, 0) << c.Pitch << " " << cell.Row << "," << cell.Hole;
      inCells += orange;
    }
    EXPECT_EQ(CountColor(image, Orange), inCells) << c.Harmonica << " " << c.Pitch << " tune " << c.Tune;

    Paint(image, [&](TCanvas& canvas) {
      MarkNote(canvas, *harmonica, Design(*harmonica), QString::fromLatin1(c.Pitch), c.Tune, CellNormal);
    });
    EXPECT_EQ(image, painted) << c.Harmonica << " " << c.Pitch << " tune " << c.Tune;
  }
}

// The heard note: its cells in blue with a needle along the bottom edge that leans to the
// side the sound is off by, as far as the cents say (50 cents reach the edge).
TEST(HarmonicaDiagram, HeardNoteLightsItsCellsWithACentsNeedle) {
  const QRgb Heard = qRgb(0, 130, 200);
  const auto harmonica = Load(Chromatic16);
  ASSERT_NE(harmonica, nullptr);
  const QImage painted = PaintedDiagram(*harmonica);
  const std::vector<THarmonicaCell> c1Cells = {{1, 3}, {1, 4}, {4, 3}};
  const struct {
    double Cents;
    int Left, Right;  // the needle's extent from the cell's centre, in half-widths x 100
  } cases[] = {{0, 0, 0}, {25, 0, 50}, {-50, -100, 0}, {80, 0, 100}, {-12, -24, 0}};
  for (const auto& c : cases) {
    QImage image = painted;
    bool lit = false;
    Paint(image, [&](TCanvas& canvas) { lit = MarkHeardNote(canvas, *harmonica, Design(*harmonica), 60, c.Cents); });
    EXPECT_TRUE(lit);
    int inCells = 0;
    for (const THarmonicaCell& cell : c1Cells) {
      const QRect rect = Design(*harmonica).CellRect(cell.Row, cell.Hole);
      inCells += CountColor(image, Heard, rect);
      const int centre = rect.left() + rect.width() / 2;
      const int half = rect.width() / 2 - 1;
      int left = centre, right = centre;
      for (int x = rect.left(); x <= rect.right(); ++x) {
        if (image.pixel(x, rect.bottom()) != White) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
      SCOPED_TRACE(c.Cents);
      EXPECT_NEAR(left - centre, c.Left * half / 100.0, 1.0);
      EXPECT_NEAR(right - centre, c.Right * half / 100.0, 1.0);
      EXPECT_EQ(image.pixel(centre, rect.bottom() - 3), Black);  // the centre mark
    }
    EXPECT_GT(inCells, 0);
    EXPECT_EQ(CountColor(image, Heard), inCells) << c.Cents;  // no other cell
  }
  QImage image = painted;
  Paint(image, [&](TCanvas& canvas) { EXPECT_FALSE(MarkHeardNote(canvas, *harmonica, Design(*harmonica), 20, 0)); });
  EXPECT_EQ(image, painted);
}

// Shaded cells (the progress view's colours): each takes its own colour and keeps its
// label, a needle shows its cents when it has them, every other cell stays as it was, a
// shade of the number row is ignored, and the states of the practice are drawn over it.
TEST(HarmonicaDiagram, ShadedCellsTakeTheirOwnColourUnderThePracticeStates) {
  const auto harmonica = Load(Chromatic16);
  ASSERT_NE(harmonica, nullptr);
  const THarmonicaLayout layout = Design(*harmonica);
  THarmonicaDiagramState plain;
  QImage unshaded = WhiteImage(PanelWidth, PanelHeight);
  Paint(unshaded, [&](TCanvas& canvas) { PaintHarmonicaDiagram(canvas, *harmonica, layout, plain); });

  const QRgb Red = qRgb(240, 110, 100), Green = qRgb(110, 200, 110);
  const THarmonicaCell flat{1, 3}, clean{4, 5};
  THarmonicaDiagramState state;
  state.Shades = {{flat, HarmonicaColor(240, 110, 100), -25.0},
                  {clean, HarmonicaColor(110, 200, 110), std::nullopt},
                  {{harmonica->NumberRow(), 2}, HarmonicaColor(240, 110, 100), std::nullopt}};
  QImage image = WhiteImage(PanelWidth, PanelHeight);
  Paint(image, [&](TCanvas& canvas) { PaintHarmonicaDiagram(canvas, *harmonica, layout, state); });

  const QRect flatRect = layout.CellRect(flat.Row, flat.Hole), cleanRect = layout.CellRect(clean.Row, clean.Hole);
  EXPECT_EQ(image.pixel(flatRect.topLeft()), Red);
  EXPECT_EQ(image.pixel(cleanRect.topLeft()), Green);
  EXPECT_EQ(CountColor(image, Red), CountColor(image, Red, flatRect)) << "the number row is never shaded";
  EXPECT_GT(CountColor(image, Black, cleanRect), 0) << "the label stays";
  // The needle of -25 cents: white from half-way to the left edge up to the middle.
  const int centre = flatRect.left() + flatRect.width() / 2;
  const int half = flatRect.width() / 2 - 1;
  EXPECT_EQ(image.pixel(centre - half / 2, flatRect.bottom()), White);
  EXPECT_EQ(image.pixel(centre + 2, flatRect.bottom()), Red);
  EXPECT_EQ(image.pixel(cleanRect.center().x(), cleanRect.bottom()), Green) << "no cents, no needle";
  // Outside the two cells nothing changed.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!flatRect.contains(x, y) && !cleanRect.contains(x, y)) {
        ASSERT_EQ(image.pixel(x, y), unshaded.pixel(x, y)) << x << "," << y;
      }

  // A pointed cell shows its pointed state over its shade, as it does without one.
  state.Pointed = plain.Pointed = {clean};
  QImage pointed = WhiteImage(PanelWidth, PanelHeight), pointedPlain = pointed;
  Paint(pointed, [&](TCanvas& canvas) { PaintHarmonicaDiagram(canvas, *harmonica, layout, state); });
  Paint(pointedPlain, [&](TCanvas& canvas) { PaintHarmonicaDiagram(canvas, *harmonica, layout, plain); });
  EXPECT_EQ(pointed.copy(cleanRect), pointedPlain.copy(cleanRect));
}

// The diagram in the panel of 645 x 233 pixels.
TEST(HarmonicaDiagramLayout, DefaultHarmonicasInTheDesignPanel) {
  const struct {
    const char* Name;
    int GridWidth, GridHeight, Left, Top;
    QRect FirstCell;
    int CaptionX;
  } cases[] = {
      {Chromatic16, 434, 137, 95, 48, QRect(QPoint(97, 50), QPoint(121, 74)), 533},
      {Chromatic14, 380, 137, 122, 48, QRect(QPoint(124, 50), QPoint(148, 74)), 506},
      {Chromatic12, 326, 137, 149, 48, QRect(QPoint(151, 50), QPoint(175, 74)), 479},
      {Blues, 322, 182, 151, 25, QRect(QPoint(153, 27), QPoint(182, 42)), 477},
      {Tremolo, 578, 74, 23, 79, QRect(QPoint(25, 81), QPoint(46, 102)), 605},
  };
  for (const auto& c : cases) {
    const auto harmonica = Load(c.Name);
    ASSERT_NE(harmonica, nullptr);
    const THarmonicaLayout layout = ArrangeHarmonica(*harmonica, 645, 233);
    EXPECT_EQ(layout.GridWidth(), c.GridWidth) << c.Name;
    EXPECT_EQ(layout.GridHeight(), c.GridHeight) << c.Name;
    EXPECT_EQ(layout.Left, c.Left) << c.Name;
    EXPECT_EQ(layout.Top, c.Top) << c.Name;
    EXPECT_EQ(layout.CellRect(0, 0), c.FirstCell) << c.Name;
    EXPECT_EQ(layout.CaptionLeft(), c.CaptionX) << c.Name;
  }
}

TEST(HarmonicaDiagramLayout, ASurfaceSmallerThanTheGridTruncatesTowardZero) {
  const auto chromatic = Load(Chromatic16);
  ASSERT_NE(chromatic, nullptr);
  // (431 - 434) / 2 is -1 toward zero, then 10 to the left.
  const THarmonicaLayout layout = ArrangeHarmonica(*chromatic, 431, 0);
  EXPECT_EQ(layout.Left, -11);
  EXPECT_EQ(layout.Top, -68);
}

// Every hole and every row caption lies on a surface of the diagram's narrowest width. The
// default harmonicas fit the panel at design size; one of 64 holes does not (the window
// scrolls it).
TEST(HarmonicaDiagramLayout, TheNarrowestSurfaceShowsEveryHoleAndCaption) {
  const TTextFile wideFile = ReadTextLines(FixturePath(QStringLiteral("harmonica-64-holes.txt")));
  ASSERT_FALSE(wideFile.Damaged);
  const std::unique_ptr<THarmonica> wide = CreateHarmonica(wideFile.Lines, 0, 0, {});
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->HoleCount(), 64);
  std::vector<std::pair<QString, std::unique_ptr<THarmonica>>> harmonicas;
  for (const char* name : AllHarmonicas) harmonicas.emplace_back(QString::fromUtf8(name), Load(name));
  for (const auto& [name, harmonica] : harmonicas) {
    ASSERT_NE(harmonica, nullptr);
    EXPECT_LE(HarmonicaDiagramMinWidth(*harmonica), PanelWidth) << name.toStdString();
  }
  EXPECT_GT(HarmonicaDiagramMinWidth(*wide), 64 * wide->CellWidth());
  harmonicas.emplace_back(QStringLiteral("64"), CreateHarmonica(wideFile.Lines, 0, 0, {}));

  // What of the diagram lies outside a surface of that width: true when something does.
  const auto cutOff = [](const THarmonica& harmonica, int width) {
    const THarmonicaLayout layout = ArrangeHarmonica(harmonica, width, PanelHeight);
    if (layout.Left < 0) return true;
    QImage image = WhiteImage(width + 60, PanelHeight);
    Paint(image, [&](TCanvas& canvas) {
      DrawFrame(canvas, harmonica, layout);
      DrawCells(canvas, harmonica, layout);
    });
    for (int y = 0; y < image.height(); ++y)
      for (int x = width; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  };
  for (const auto& [name, harmonica] : harmonicas) {
    const int width = HarmonicaDiagramMinWidth(*harmonica);
    EXPECT_FALSE(cutOff(*harmonica, width)) << name.toStdString();
    const THarmonicaLayout layout = ArrangeHarmonica(*harmonica, width, PanelHeight);
    EXPECT_LT(layout.CellRect(0, harmonica->HoleCount() - 1).right(), width) << name.toStdString();
  }
  EXPECT_TRUE(cutOff(*wide, PanelWidth)) << "64 holes are wider than the panel";
}

TEST(HarmonicaDiagramLayout, HoleAtHitsOnlyCellsWithANote) {
  const auto chromatic = Load(Chromatic16);
  const auto blues = Load(Blues);
  ASSERT_TRUE(chromatic && blues);
  const struct {
    const THarmonica* Harmonica;
    int X, Y;
    std::optional<THarmonicaCell> Hit;
  } cases[] = {
      {chromatic.get(), 97, 50, THarmonicaCell{0, 0}},
      {chromatic.get(), 121, 74, THarmonicaCell{0, 0}},  // the cell's last pixel
      {chromatic.get(), 124, 50, THarmonicaCell{0, 1}},
      {chromatic.get(), 96, 50, std::nullopt},   // the left frame
      {chromatic.get(), 122, 50, std::nullopt},  // the line between holes 1 and 2
      {chromatic.get(), 97, 75, std::nullopt},   // the line between rows 0 and 1
      {chromatic.get(), 95, 48, std::nullopt},   // the grid's corner
      {chromatic.get(), 97, 104, std::nullopt},  // the number row ...
      {chromatic.get(), 300, 116, std::nullopt},
      {chromatic.get(), 526, 128, std::nullopt},           // ... to its last pixel
      {chromatic.get(), 526, 182, THarmonicaCell{4, 15}},  // the last cell's last pixel
      {chromatic.get(), 527, 182, std::nullopt},           // the right frame
      {chromatic.get(), 526, 183, std::nullopt},           // the bottom frame
      {chromatic.get(), 528, 100, std::nullopt},           // outside the grid
      {chromatic.get(), 10, 10, std::nullopt},
      {chromatic.get(), -5, -5, std::nullopt},
      {blues.get(), 153 + 7 * 32, 27, std::nullopt},  // row 0 hole 8: an empty overblow cell
      {blues.get(), 153 + 9 * 32, 27, std::nullopt},
      {blues.get(), 153, 27, THarmonicaCell{0, 0}},
      {blues.get(), 153 + 9 * 32 + 29, 27 + 9 * 18 + 15, THarmonicaCell{9, 9}},
      {blues.get(), 153, 27 + 4 * 18, std::nullopt},  // the number row
  };
  for (const auto& c : cases) {
    const std::optional<THarmonicaCell> hit = HoleAt(*c.Harmonica, Design(*c.Harmonica), c.X, c.Y);
    EXPECT_EQ(hit.has_value(), c.Hit.has_value()) << c.X << "," << c.Y;
    if (hit && c.Hit) {
      EXPECT_EQ(hit->Row, c.Hit->Row) << c.X << "," << c.Y;
      EXPECT_EQ(hit->Hole, c.Hit->Hole) << c.X << "," << c.Y;
    }
  }
}
