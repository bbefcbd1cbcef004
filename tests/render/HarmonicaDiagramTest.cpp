// The harmonica diagram drawn on an image: background, grid lines, captions, the
// cells in their three states, and the marking of a note's cells.
#include "harmonica/Harmonica.h"
#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "render/Canvas.h"
#include "render/HarmonicaDiagram.h"
#include "score/PubUtil.h"
#include "tests/common/TestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qh;

namespace {

const char* const Chromatic16 = "半音阶-16孔-C调";
const char* const Blues = "布鲁斯-10孔-C调";
const char* const AllHarmonicas[] = {Chromatic16, "半音阶-14孔-C调", "半音阶-12孔-C调", Blues, "复音-24孔-C调"};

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

// The panel with the frame and every cell in the normal state, as the paint handler draws it.
QImage PaintedDiagram(THarmonica& harmonica) {
  QImage image = WhiteImage(PanelWidth, PanelHeight);
  Paint(image, [&](TCanvas& canvas) {
    DrawFrame(canvas, harmonica, PanelWidth, PanelHeight);
    DrawCells(canvas, harmonica);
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
    Paint(image, [&](TCanvas& canvas) { DrawFrame(canvas, *harmonica, PanelWidth, PanelHeight); });

    EXPECT_EQ(CountColor(image, qRgb(0, 0, 255)), 0) << name;
    const QRect grid(harmonica->Left(), harmonica->Top(), harmonica->GridWidth(), harmonica->GridHeight());
    EXPECT_EQ(ColorBounds(image, GridGrey), grid) << name;
    // Every grid line, both pixels wide, next to the first row and column of cells;
    // nothing inside the cells yet.
    const QRect first = harmonica->CellRect(0, 0);
    const int g = harmonica->LineWidth();
    for (int i = 0; i <= harmonica->LastRow() + 1; ++i)
      for (int k = 0; k < g; ++k) {
        const QPoint p(first.left(), harmonica->Top() + i * (g + harmonica->CellHeight()) + k);
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, GridGrey & 0xFFFFFF) << name << " row line " << i;
      }
    for (int j = 0; j <= harmonica->HoleCount(); ++j)
      for (int k = 0; k < g; ++k) {
        const QPoint p(harmonica->Left() + j * (g + harmonica->CellWidth()) + k, first.top());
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
    const int gridRight = harmonica->Left() + harmonica->GridWidth();
    for (int row = 0; row <= harmonica->LastRow(); ++row) {
      const QRect cell = harmonica->CellRect(row, 0);
      const QRect band(QPoint(gridRight, cell.top()), QPoint(PanelWidth - 1, cell.bottom()));
      const std::optional<QRect> ink = ColorBounds(image, Black, band);
      if (row == harmonica->NumberRow()) {
        EXPECT_FALSE(ink) << name << " number row";
        continue;
      }
      ASSERT_TRUE(ink) << name << " row " << row;
      EXPECT_GE(ink->left(), harmonica->CaptionLeft()) << name << " row " << row;
      EXPECT_LE(ink->left(), harmonica->CaptionLeft() + 3) << name << " row " << row;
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
        const QRect cell = harmonica->CellRect(row, hole);
        EXPECT_EQ(image.pixel(cell.topLeft()) & 0xFFFFFF, fill & 0xFFFFFF) << c.Name << " " << row << "," << hole;
        EXPECT_EQ(image.pixel(cell.bottomRight()) & 0xFFFFFF, fill & 0xFFFFFF) << c.Name << " " << row << "," << hole;
        // Every cell but an empty one carries its label; the cell holds only fill and ink.
        const int text = CountColor(image, ink, cell);
        EXPECT_EQ(text + CountColor(image, fill, cell), cell.width() * cell.height()) << c.Name << " " << row << "," << hole;
        if (harmonica->Label(row, hole) == QStringLiteral("0"))
          EXPECT_EQ(text, 0) << c.Name << " " << row << "," << hole;
        else
          EXPECT_GT(text, 0) << c.Name << " " << row << "," << hole;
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
    Paint(image, [&](TCanvas& canvas) { DrawCell(canvas, *harmonica, c.Row, c.Hole, c.State); });
    const QRect cell = harmonica->CellRect(c.Row, c.Hole);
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
  Paint(image, [&](TCanvas& canvas) { DrawCell(canvas, *blues, 0, 6, CellPointed); });
  const QRect cell = blues->CellRect(0, 6);
  EXPECT_EQ(CountColor(image, qRgb(255, 0, 0), cell), cell.width() * cell.height());
}

TEST(HarmonicaDiagram, ViewLabelsAreDrawnInTheCells) {
  const auto plain = Load(Blues);
  const auto viewed = Load(Blues, QStringLiteral("第2把位"));
  ASSERT_TRUE(plain && viewed);
  const QImage plainImage = PaintedDiagram(*plain);
  const QImage viewedImage = PaintedDiagram(*viewed);
  const QRect relabelled = plain->CellRect(3, 0);  // "c1" becomes "4"
  const QRect numbered = plain->CellRect(4, 0);    // the hole number stays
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
    Paint(image, [&](TCanvas& canvas) { MarkNote(canvas, *harmonica, QString::fromLatin1(c.Pitch), c.Tune, CellSounding); });
    int inCells = 0;
    for (const THarmonicaCell& cell : c.Cells) {
      const int orange = CountColor(image, Orange, harmonica->CellRect(cell.Row, cell.Hole));
      EXPECT_GT(orange, 0) << c.Pitch << " " << cell.Row << "," << cell.Hole;
      inCells += orange;
    }
    EXPECT_EQ(CountColor(image, Orange), inCells) << c.Harmonica << " " << c.Pitch << " tune " << c.Tune;

    Paint(image, [&](TCanvas& canvas) { MarkNote(canvas, *harmonica, QString::fromLatin1(c.Pitch), c.Tune, CellNormal); });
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
    Paint(image, [&](TCanvas& canvas) { lit = MarkHeardNote(canvas, *harmonica, 60, c.Cents); });
    EXPECT_TRUE(lit);
    int inCells = 0;
    for (const THarmonicaCell& cell : c1Cells) {
      const QRect rect = harmonica->CellRect(cell.Row, cell.Hole);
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
  Paint(image, [&](TCanvas& canvas) { EXPECT_FALSE(MarkHeardNote(canvas, *harmonica, 20, 0)); });
  EXPECT_EQ(image, painted);
}
