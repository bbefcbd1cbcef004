// The canvas keeps the classic raster rules the drawing code relies on.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>

#include "render/Canvas.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// The pixel value with alpha masked off, as the checks compare it against `pixel() & 0xFFFFFF`.
constexpr QRgb Black = 0x000000;
// Passed through BgrToQColor it gives red 0xF0, green 0x80, blue 0x20; only the black redraw must
// remove it.
constexpr int Highlight = 0x2080F0;  // 0x00BBGGRR

// The canvas lives in its own block, so it is destroyed before the image is returned and read.
// Every test that checks pixels reads them only after that.
QImage Painted(const std::function<void(TCanvas&)>& draw, int width = 60, int height = 60) {
  QImage image = WhiteImage(width, height);
  {
    TCanvas canvas(image);
    draw(canvas);
  }
  return image;
}

// Both corners are inclusive: Box(5, 5, 14, 5) is 10 pixels wide and 1 high.
QRect Box(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

struct TLineCase {
  const char* Name;
  int Width;
  QPoint From, To;
  QRect Expected;  // inclusive pixel bounds
};

// Each TLineCase names its instance through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
class CanvasLine : public ::testing::TestWithParam<TLineCase> {};

// The start pixel is painted and the end pixel is not. From (5, 5) to (15, 5) paints x 5 to 14,
// and the reverse paints 15 down to 6. A width of 2 adds the row above (4 to 5), and a width of 3
// adds a row on each side (4 to 6).
TEST_P(CanvasLine, PaintsTheStartAndStopsShortOfTheEnd) {
  const TLineCase& c = GetParam();
  const QImage image = Painted([&](TCanvas& canvas) {
    canvas.SetPen(ClBlack, c.Width);
    canvas.Line(c.From.x(), c.From.y(), c.To.x(), c.To.y());
  });
  const auto bounds = ColorBounds(image, Black);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->left(), c.Expected.left());
  EXPECT_EQ(bounds->right(), c.Expected.right());
  EXPECT_EQ(bounds->top(), c.Expected.top());
  EXPECT_EQ(bounds->bottom(), c.Expected.bottom());
}

INSTANTIATE_TEST_SUITE_P(Rules, CanvasLine,
                         ::testing::Values(TLineCase{"thin_right", 1, {5, 5}, {15, 5}, Box(5, 5, 14, 5)},
                                           TLineCase{"thin_left", 1, {15, 5}, {5, 5}, Box(6, 5, 15, 5)},
                                           TLineCase{"thin_down", 1, {5, 5}, {5, 15}, Box(5, 5, 5, 14)},
                                           TLineCase{"thin_up", 1, {5, 15}, {5, 5}, Box(5, 6, 5, 15)},
                                           TLineCase{"thin_diagonal", 1, {5, 5}, {15, 15}, Box(5, 5, 14, 14)},
                                           TLineCase{"thin_steep", 1, {5, 5}, {8, 25}, Box(5, 5, 8, 24)},
                                           TLineCase{"thin_one_pixel", 1, {5, 5}, {6, 5}, Box(5, 5, 5, 5)},
                                           TLineCase{"wide_right", 2, {5, 5}, {15, 5}, Box(5, 4, 14, 5)},
                                           TLineCase{"wide_left", 2, {15, 5}, {5, 5}, Box(6, 4, 15, 5)},
                                           TLineCase{"wide_down", 2, {5, 5}, {5, 15}, Box(4, 5, 5, 14)},
                                           TLineCase{"wide_up", 2, {5, 15}, {5, 5}, Box(4, 6, 5, 15)},
                                           TLineCase{"three_right", 3, {5, 5}, {15, 5}, Box(5, 4, 14, 6)}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Both widths are drawn on one canvas, so no black pixel at all means neither paints the start
// pixel.
TEST(Canvas, ZeroLengthLinePaintsNothing) {
  const QImage image = Painted([](TCanvas& canvas) {
    for (int width : {1, 2}) {
      canvas.SetPen(ClBlack, width);
      canvas.Line(10, 10, 10, 10);
    }
  });
  EXPECT_EQ(CountColor(image, Black), 0);
}

TEST(Canvas, ShapesFillTheirBoundingBoxWithoutRightAndBottomEdge) {
  struct TCase {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
    QRect Expected;
  };
  const TCase cases[] = {
      {"ellipse", [](TCanvas& c) { c.Ellipse(13, 8, 17, 12); }, Box(13, 8, 16, 11)},
      {"large ellipse", [](TCanvas& c) { c.Ellipse(10, 20, 40, 32); }, Box(10, 20, 39, 31)},
      {"rectangle", [](TCanvas& c) { c.Rectangle(2, 3, 10, 7); }, Box(2, 3, 9, 6)},
      {"fill rect", [](TCanvas& c) { c.FillRect(2, 3, 10, 7); }, Box(2, 3, 9, 6)},
      {"polygon",
       [](TCanvas& c) {
         c.Polygon({{5, 5}, {5, 11}, {17, 17}});
       },
       Box(5, 5, 17, 17)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage image = Painted([&](TCanvas& canvas) {
      canvas.SetPen(ClBlack, 1);
      canvas.SetBrush(ClBlack);
      c.Draw(canvas);
    });
    // ColorBounds yields an optional, and here it is compared whole with the expected rectangle.
    EXPECT_EQ(ColorBounds(image, Black), c.Expected);
    // Filled, not just outlined: the centre is painted.
    EXPECT_EQ(image.pixel(c.Expected.center()) & 0xFFFFFF, Black);
  }
}

// The ellipse spans x 10..39 and the rectangle x 42..57, so the joint bounds are 10..57 by 10..39.
// Their inner points (25, 25) and (50, 20) must stay white.
TEST(Canvas, ClearBrushLeavesShapesHollow) {
  const QImage image = Painted([](TCanvas& canvas) {
    canvas.SetPen(ClBlack, 1);
    canvas.SetBrush(ClBlack, TBrushStyle::Clear);
    canvas.Ellipse(10, 10, 40, 40);
    canvas.Rectangle(42, 10, 58, 30);
  });
  EXPECT_EQ(ColorBounds(image, Black), Box(10, 10, 57, 39));
  EXPECT_EQ(image.pixel(25, 25) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(50, 20) & 0xFFFFFF, 0xFFFFFFu);
}

// 15572116 is 237 * 65536 + 156 * 256 + 148, giving red 148, green 156 and blue 237. Each value
// survives the round trip.
TEST(Canvas, ColoursAreBlueGreenRedWithRedInTheLowByte) {
  EXPECT_EQ(BgrToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(BgrToQColor(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(BgrToQColor(15572116), QColor(148, 156, 237));
  for (int bgr : {0, 0xFFFFFF, 15572116, 0x123456}) EXPECT_EQ(QColorToBgr(BgrToQColor(bgr)), bgr);

  const QImage image = Painted([](TCanvas& canvas) {
    canvas.SetPen(0x0000FF, 1);
    canvas.Line(5, 5, 15, 5);
  });
  // A pen of BGR 0x0000FF is pure red, which is 0xFF0000 as a QRgb.
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
}

// The ellipse box 10..50 has its centre at (30, 30). The rays point to (50, 30), the rightmost
// point, and to (30, 10), the top.
TEST(Canvas, ArcRunsCounterClockwiseBetweenTheRays) {
  // From the rightmost point up to the top: only the upper-right quarter is painted.
  const QImage quarter = Painted([](TCanvas& canvas) {
    canvas.SetPen(ClBlack, 1);
    canvas.Arc(10, 10, 50, 50, 50, 30, 30, 10);
  });
  const auto q = ColorBounds(quarter, Black);
  ASSERT_TRUE(q.has_value());
  EXPECT_GE(q->left(), 29);
  EXPECT_LE(q->bottom(), 31);
  EXPECT_GE(q->right(), 48);
  EXPECT_LE(q->top(), 11);

  // From the top round the left to the bottom: the left half.
  const QImage half = Painted([](TCanvas& canvas) {
    canvas.SetPen(ClBlack, 1);
    // Swapping the rays to top then bottom must pass through the left side, so x stays at or below
    // the centre column.
    canvas.Arc(10, 10, 50, 50, 30, 10, 30, 50);
  });
  const auto h = ColorBounds(half, Black);
  ASSERT_TRUE(h.has_value());
  EXPECT_LE(h->left(), 11);
  EXPECT_LE(h->right(), 31);
  EXPECT_LE(h->top(), 11);
  EXPECT_GE(h->bottom(), 48);
}

// The image starts black, so white can only come from the brush filling the text cell. Red can
// only come from the font colour 0x0000FF.
TEST(Canvas, TextCellIsFilledWithTheSolidBrushAndMeasured) {
  QImage image = WhiteImage(80, 60);
  image.fill(Qt::black);
  int width = 0, height = 0;
  {
    TCanvas canvas(image);
    canvas.SetFont(QStringLiteral("MS Sans Serif"), 12, true, 0x0000FF);
    canvas.SetBrush(ClWhite);
    width = canvas.TextWidth(QStringLiteral("5"));
    height = canvas.TextHeight(QStringLiteral("5"));
    EXPECT_GT(canvas.TextWidth(QStringLiteral("55")), width);
    canvas.TextOut(10, 20, QStringLiteral("5"));
  }
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const QRect cell(10, 20, width, height);
  // Outside the cell nothing changed; inside, only white and the font colour.
  EXPECT_EQ(CountColor(image, 0xFFFFFF) + CountColor(image, 0xFF0000), width * height);
  // The union of both colours' bounds is exactly the cell at (10, 20) of the measured width and
  // height.
  EXPECT_EQ(ColorBounds(image, 0xFFFFFF, QRect(0, 0, 80, 60))
                .value_or(QRect())
                .united(ColorBounds(image, 0xFF0000).value_or(QRect())),
            cell);
  EXPECT_GT(CountColor(image, 0xFF0000, cell), 0);
}

// The second font is both larger and bold, and its text differs, yet it still has to come out
// taller.
TEST(Canvas, LargerPointSizeGivesTallerText) {
  QImage image = WhiteImage(10, 10);
  TCanvas canvas(image);
  canvas.SetFont(QStringLiteral("MS Sans Serif"), 9, false, ClBlack);
  const int small = canvas.TextHeight(QStringLiteral("#"));
  canvas.SetFont(QStringLiteral("MS Sans Serif"), 16, true, ClBlack);
  EXPECT_GT(canvas.TextHeight(QStringLiteral("1=C")), small);
}

TEST(Canvas, StretchDrawFillsTheBox) {
  // fill(0) sets every pixel to index 0, which the colour table maps to black.
  QImage picture(10, 10, QImage::Format_Mono);
  picture.fill(0);
  picture.setColor(0, qRgb(0, 0, 0));
  picture.setColor(1, qRgb(255, 255, 255));
  const QImage image = Painted([&](TCanvas& canvas) { canvas.StretchDraw(5, 5, 25, 15, picture); });
  // The box 5,5 to 25,15 excludes its right and bottom edges, which gives 20 by 10 black pixels.
  EXPECT_EQ(ColorBounds(image, Black), Box(5, 5, 24, 14));
  EXPECT_EQ(CountColor(image, Black), 20 * 10);
}

TEST(Canvas, WorldTransformMapsShapesAndResetRemovesIt) {
  const QImage image = Painted([](TCanvas& canvas) {
    canvas.SetPen(ClBlack, 1);
    canvas.SetBrush(ClBlack);
    canvas.SetWorldTransform(1, 0, 0, 1, 30, 30);
    EXPECT_TRUE(canvas.HasWorldTransform());
    canvas.Ellipse(-4, -4, 4, 4);
    canvas.ResetTransform();
    EXPECT_FALSE(canvas.HasWorldTransform());
    canvas.Ellipse(0, 0, 4, 4);
  });
  // Under a transform the box is inclusive and centred on the origin.
  EXPECT_EQ(ColorBounds(image, Black, Box(20, 20, 40, 40)), Box(26, 26, 34, 34));
  EXPECT_EQ(ColorBounds(image, Black, Box(0, 0, 10, 10)), Box(0, 0, 3, 3));

  // A quarter turn maps (u, v) to (-v, u) + offset: a wide flat box becomes tall.
  const QImage turned = Painted([](TCanvas& canvas) {
    canvas.SetPen(ClBlack, 1);
    canvas.SetBrush(ClBlack);
    // The matrix (0, 1, -1, 0) rotates a quarter turn. The 20 by 4 rectangle therefore becomes at
    // most 6 wide and at least 20 tall.
    canvas.SetWorldTransform(0, 1, -1, 0, 30, 30);
    canvas.Rectangle(-10, -2, 10, 2);
  });
  const auto t = ColorBounds(turned, Black);
  ASSERT_TRUE(t.has_value());
  EXPECT_LE(t->width(), 6);
  EXPECT_GE(t->height(), 20);
}

// The matrix 0.866 and 0.5 is a rotation of about 30 degrees. Both a filled and a hollow ellipse
// are drawn turned.
TEST(Canvas, TurnedShapesPaintOnlyWholePixels) {
  const QImage image = Painted([](TCanvas& canvas) {
    canvas.SetWorldTransform(0.866, -0.5, 0.5, 0.866, 20, 20);
    canvas.SetPen(ClBlack, 1);
    canvas.SetBrush(ClBlack);
    canvas.Ellipse(-8, -5, 8, 5);
    canvas.SetWorldTransform(0.866, -0.5, 0.5, 0.866, 40, 40);
    canvas.SetBrushStyle(TBrushStyle::Clear);
    canvas.Ellipse(-8, -5, 8, 5);
    canvas.ResetTransform();
  });
  EXPECT_GT(CountColor(image, Black), 100);
  // Black and white together account for all 60 * 60 pixels, so no blended edge colour appears.
  EXPECT_EQ(CountColor(image, Black) + CountColor(image, 0xFFFFFF), 60 * 60);
}

// Each shape kind is drawn in black, then in the highlight over it, then in black again. This
// includes wide lines, text on a white cell and a turned ellipse.
TEST(Canvas, RepaintingInBlackLeavesNoTraceOfTheHighlight) {
  const auto draw = [](TCanvas& canvas, int colour) {
    canvas.SetPen(colour, 1);
    canvas.SetBrush(colour);
    canvas.Ellipse(5, 5, 14, 11);
    canvas.Polygon({{20, 5}, {30, 15}, {20, 20}});
    canvas.Arc(5, 20, 25, 40, 25, 30, 15, 20);
    canvas.SetPenWidth(2);
    canvas.Line(32, 5, 52, 25);
    canvas.Line(40, 40, 40, 55);
    canvas.SetBrush(ClWhite);
    canvas.SetFont(QStringLiteral("MS Sans Serif"), 12, true, colour);
    canvas.TextOut(5, 42, QStringLiteral("3"));
    canvas.SetWorldTransform(0.866, -0.5, 0.5, 0.866, 30, 40);
    canvas.SetBrush(colour);
    canvas.SetPen(colour, 2);
    canvas.Ellipse(-7, -4, 7, 4);
    canvas.ResetTransform();
  };
  QImage image = WhiteImage(60, 60);
  {
    TCanvas canvas(image);
    draw(canvas, ClBlack);
    draw(canvas, Highlight);
  }
  // Above 50 pixels proves the highlight really showed before the black redraw removes every one
  // of them.
  EXPECT_GT(CountColor(image, BgrToQColor(Highlight).rgb()), 50);
  {
    TCanvas canvas(image);
    draw(canvas, ClBlack);
  }
  EXPECT_EQ(CountColor(image, BgrToQColor(Highlight).rgb()), 0);
}

}  // namespace
