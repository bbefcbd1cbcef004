// Geometry of the note and symbol glyphs, pinned by the bounding boxes of their colours.
#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <vector>

#include "render/Glyphs.h"
#include "tests/render/RenderTestUtil.h"

using namespace qh;

namespace {

constexpr int X = 100;  // anchor x of every glyph under test
constexpr int B = 150;  // bottom staff line
constexpr int W = 220, H = 300;

QImage Symbol(const QString& token, int colour = Red, bool ledger = true, bool accidental = true) {
  return Painted(W, H, [&](TCanvas& c) { DrawNoteSymbol(c, colour, token, X, B, ledger, accidental); });
}

int HeadY(int step) { return StaffStepY(B, step); }

// Rows of the given colour in one column, grouped into runs; the first row of each run.
std::vector<int> RunStarts(const QImage& image, int x, int fromY, int toY, QRgb colour) {
  std::vector<int> starts;
  bool inRun = false;
  for (int y = fromY; y <= toY; ++y) {
    const bool on = (image.pixel(x, y) & 0xFFFFFF) == colour;
    if (on && !inRun) starts.push_back(y);
    inRun = on;
  }
  return starts;
}

// ---------------------------------------------------------------- ledger lines and stems

struct TStaffCase {
  const char* Token;
  std::vector<int> LedgerYs;  // relative to the bottom line
  bool StemUp;
};

class NoteOnStaff : public ::testing::TestWithParam<TStaffCase> {};

TEST_P(NoteOnStaff, LedgerLinesAreBlackAndTheStemPointsAwayFromTheMiddleLine) {
  const TStaffCase& c = GetParam();
  const QImage image = Symbol(QString::fromLatin1(c.Token));
  TNoteInfo info;
  ASSERT_EQ(ParseToken(QString::fromLatin1(c.Token), info), ParseOk);
  const int y = HeadY(info.StaffStep);

  // Only ledger lines are black: each from x - 14 to x + 13, one pixel high.
  std::vector<int> blackRows;
  for (int row = 0; row < H; ++row)
    if (CountColor(image, BlackPixel, QRect(0, row, W, 1)) > 0) blackRows.push_back(row - B);
  EXPECT_EQ(blackRows, c.LedgerYs);
  if (!c.LedgerYs.empty()) {
    const auto black = ColorBounds(image, BlackPixel);
    ASSERT_TRUE(black.has_value());
    EXPECT_EQ(black->left(), X - 14);
    EXPECT_EQ(black->right(), X + 13);
  }

  // The stem: 40 pixels from 2 beyond the head's centre, right of the head going up or
  // left of it going down.
  const int stemX = c.StemUp ? X + 7 : X - 7;
  const auto stem = ColorBounds(image, RedPixel, QRect(stemX, 0, 1, H));
  ASSERT_TRUE(stem.has_value());
  if (c.StemUp) {
    EXPECT_EQ(stem->top(), y - 41);
  } else {
    EXPECT_EQ(stem->bottom(), y + 41);
  }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, NoteOnStaff,
                         ::testing::Values(TStaffCase{"c1,4", {12}, true},           // middle C: one ledger line below
                                           TStaffCase{"a,4", {12, 24}, true},        // two below
                                           TStaffCase{"d1,4", {}, true},             // the space under the staff
                                           TStaffCase{"a1,4", {}, true},             // just below the middle line
                                           TStaffCase{"b1,4", {}, false},            // the middle line
                                           TStaffCase{"g2,4", {}, false},            // the space over the staff
                                           TStaffCase{"a2,4", {-60}, false},         // one ledger line above
                                           TStaffCase{"c3,4", {-72, -60}, false}));  // two above

TEST(Glyphs, HighlightedNoteKeepsBlackLedgerLines) {
  const QImage image = Symbol(QStringLiteral("+a,8."));
  EXPECT_EQ(ColorBounds(image, BlackPixel), QRect(QPoint(X - 14, B + 12), QPoint(X + 13, B + 24)));
  EXPECT_GT(CountColor(image, RedPixel), 100);
  EXPECT_EQ(CountColor(Symbol(QStringLiteral("+a,8."), Red, false), BlackPixel), 0);
}

// ---------------------------------------------------------------- flags

struct TFlagCase {
  const char* Token;
  int StemEnd;                  // y where stem and first flag end, relative to the head's centre
  std::vector<int> TipSpacing;  // distances between the tips of successive flags
};

class Flags : public ::testing::TestWithParam<TFlagCase> {};

TEST_P(Flags, ThirtySecondsHaveALongerStemAndCloserFlags) {
  const TFlagCase& c = GetParam();
  TNoteInfo info;
  ASSERT_EQ(ParseToken(QString::fromLatin1(c.Token), info), ParseOk);
  const int y = HeadY(info.StaffStep);
  const QImage image = Symbol(QString::fromLatin1(c.Token));
  const bool up = info.StaffStep < 5;

  const auto stem = ColorBounds(image, RedPixel, QRect(up ? X + 7 : X - 7, 0, 1, H));
  ASSERT_TRUE(stem.has_value());
  EXPECT_EQ(up ? stem->top() - y : stem->bottom() - y, c.StemEnd);

  // Near its tip each flag is a thin wedge: one run of pixels per flag in the column just
  // left of the tips, away from the curved tail.
  const std::vector<int> starts =
      up ? RunStarts(image, X + 16, y - 50, y - 15, RedPixel) : RunStarts(image, X + 2, y + 10, y + 50, RedPixel);
  std::vector<int> spacing;
  for (std::size_t k = 1; k < starts.size(); ++k) spacing.push_back(std::abs(starts[k] - starts[k - 1]));
  EXPECT_EQ(spacing, c.TipSpacing);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, Flags,
                         ::testing::Values(TFlagCase{"e1,8", -42, {}}, TFlagCase{"e1,16", -42, {8}},
                                           TFlagCase{"e1,32", -48, {6, 6}}, TFlagCase{"e2,16", 42, {8}},
                                           TFlagCase{"e2,32", 48, {6, 6}}));

TEST(Glyphs, FlagCurvesReturnTheirFreeEnd) {
  QImage image = WhiteImage(40, 40);
  TCanvas canvas(image);
  EXPECT_EQ(DrawFlagCurveUp(canvas, 20, 10, Red), QPoint(23, 18));
  EXPECT_EQ(DrawFlagCurveDown(canvas, 20, 30, Red), QPoint(23, 22));
}

// ---------------------------------------------------------------- heads, dots, accidentals

TEST(Glyphs, QuartersAreFilledAndHalvesHollow) {
  struct TCase {
    const char* Token;
    bool Filled;
  };
  for (const TCase& c : {TCase{"b1,4", true}, TCase{"b1,8", true}, TCase{"b1,2", false}, TCase{"b1,1", false}}) {
    SCOPED_TRACE(c.Token);
    const QImage image = Symbol(QString::fromLatin1(c.Token));
    const int y = HeadY(5);
    EXPECT_EQ((image.pixel(X, y) & 0xFFFFFF) == RedPixel, c.Filled);
    // The head reaches about 7 pixels either side of its centre.
    const auto head = ColorBounds(image, RedPixel, QRect(X - 12, y - 1, 25, 3));
    ASSERT_TRUE(head.has_value());
    EXPECT_NEAR(head->left(), X - 7, 1);
    EXPECT_NEAR(head->right(), X + 7, 1);
  }
  // A whole note has no stem.
  EXPECT_FALSE(ColorBounds(Symbol(QStringLiteral("b1,1")), RedPixel, QRect(0, 0, W, HeadY(5) - 8)).has_value());
}

TEST(Glyphs, DotOnALineIsRaisedIntoTheSpaceAbove) {
  struct TCase {
    const char* Token;
    int DotTop;  // relative to the head's centre
  };
  for (const TCase& c :
       {TCase{"e1,4.", -8}, TCase{"c1,4.", -8}, TCase{"f1,4.", -2}, TCase{"d1,2.", -2}, TCase{"a2,16.", -8}}) {
    SCOPED_TRACE(c.Token);
    TNoteInfo info;
    ASSERT_EQ(ParseToken(QString::fromLatin1(c.Token), info), ParseOk);
    const int y = HeadY(info.StaffStep);
    const QImage image = Symbol(QString::fromLatin1(c.Token), Red, false);
    const auto dot = ColorBounds(image, RedPixel, QRect(X + 12, y - 12, 6, 24));
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(*dot, QRect(X + 13, y + c.DotTop, 4, 4));
  }
}

TEST(Glyphs, AccidentalStandsLeftOfTheHeadWhenAsked) {
  struct TCase {
    const char* Token;
    QRect Box;  // relative to (x - 15, head y)
  };
  const TCase cases[] = {
      {"+f1,4", QRect(QPoint(-5, -17), QPoint(4, 18))},
      {"-f1,4", QRect(QPoint(-3, -23), QPoint(4, 6))},
      {".f1,4", QRect(QPoint(-3, -14), QPoint(3, 15))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Token);
    const int ax = X - 15, y = HeadY(2);
    const QRect area(ax - 8, y - 30, 15, 60);
    EXPECT_EQ(ColorBounds(Symbol(QString::fromLatin1(c.Token)), RedPixel, area), c.Box.translated(ax, y));
    EXPECT_FALSE(ColorBounds(Symbol(QString::fromLatin1(c.Token), Red, true, false), RedPixel, area).has_value());
  }
  EXPECT_FALSE(ColorBounds(Symbol(QStringLiteral("f1,4")), RedPixel, QRect(X - 23, 0, 15, H)).has_value());
}

// ---------------------------------------------------------------- rests

TEST(Glyphs, RestsStandOnTheStaffByTheirShapes) {
  struct TCase {
    const char* Token;
    std::optional<QRect> Box;  // relative to (x, B)
  };
  const TCase cases[] = {
      {"0,1", std::nullopt},
      {"0,2", QRect(QPoint(-7, -30), QPoint(7, -24))},
      {"0,4", QRect(QPoint(-4, -42), QPoint(10, -6))},
      {"0,8", QRect(QPoint(-6, -34), QPoint(7, -12))},
      {"0,16", QRect(QPoint(-8, -34), QPoint(9, 0))},
      {"0,32", QRect(QPoint(-10, -46), QPoint(11, 0))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Token);
    const auto box = ColorBounds(Symbol(QString::fromLatin1(c.Token)), RedPixel);
    ASSERT_EQ(box.has_value(), c.Box.has_value());
    if (!box) continue;
    const QRect expected = c.Box->translated(X, B);
    // Polygon corners and curves may land a pixel either way.
    EXPECT_NEAR(box->left(), expected.left(), 1);
    EXPECT_NEAR(box->right(), expected.right(), 1);
    EXPECT_NEAR(box->top(), expected.top(), 1);
    EXPECT_NEAR(box->bottom(), expected.bottom(), 1);
  }
}

TEST(Glyphs, RestDotStandsRightOfTheRest) {
  // A dotted thirty-second is no token the program reads (it has no length in 32nds).
  EXPECT_EQ(CountColor(Symbol(QStringLiteral("0,32.")), RedPixel), 0);
  for (const auto& [token, dotY] : {std::pair{"0,4.", B - 30}, std::pair{"0,8.", B - 30}, std::pair{"0,16.", B - 30}}) {
    SCOPED_TRACE(token);
    const auto dot = ColorBounds(Symbol(QString::fromLatin1(token)), RedPixel, QRect(X + 12, 0, 8, H));
    EXPECT_EQ(dot, QRect(X + 13, dotY - 2, 4, 4));
  }
}

// ---------------------------------------------------------------- redrawing

TEST(Glyphs, DrawingASymbolAgainInBlackLeavesNoHighlight) {
  const char* tokens[] = {"c1,4", "+a,8.", "-b1,2", ".f2,16", "a2,32", "g,32",  "c3,1", "e1,2.",
                          "0,2",  "0,4",   "0,8.",  "0,16",   "0,32",  "+c4,8", "-C,16"};
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    QImage image = WhiteImage(W, H);
    {
      TCanvas canvas(image);
      DrawNoteSymbol(canvas, ClBlack, QString::fromLatin1(token), X, B, true, true);
      DrawNoteSymbol(canvas, Red, QString::fromLatin1(token), X, B, true, true);
    }
    ASSERT_GT(CountColor(image, RedPixel), 0);
    {
      TCanvas canvas(image);
      DrawNoteSymbol(canvas, ClBlack, QString::fromLatin1(token), X, B, true, true);
    }
    EXPECT_EQ(CountColor(image, RedPixel), 0);
  }
}

TEST(Glyphs, CopiedSymbolsPaintExactlyWhatDrawingThemPaints) {
  // Symbols are drawn once and copied from then on; anywhere on the page, even cut by its
  // edges and over other drawing, the copy must equal the drawing.
  const char* tokens[] = {"c1,4", "+a,8.", "-b1,2", ".f2,16", "a2,32",  "g,32",  "c3,1",   "e1,2.",  "0,2",   "0,4",
                          "0,8.", "0,16",  "0,32",  "+c4,8",  "-C2,16", "d1,32", "b4,16.", "+b1,32", ".a1,32"};
  const QPoint places[] = {{100, 150}, {357, 211}, {3, 40}, {216, 298}, {118, 5}};
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    const auto paint = [&](bool sprites) {
      QImage image = WhiteImage(W, H).convertToFormat(format);
      TCanvas canvas(image);
      canvas.SetSpritesEnabled(sprites);
      canvas.SetPen(0x00FF00, 3);
      canvas.Line(0, 150, W, 150);
      for (const char* token : tokens)
        for (const QPoint& p : places)
          for (const int colour : {ClBlack, Red, ClBlack})
            DrawNoteSymbol(canvas, colour, QString::fromLatin1(token), p.x(), p.y(), true, true);
      return image;
    };
    EXPECT_EQ(paint(true), paint(false));
  }
}

TEST(Glyphs, TokenThatDoesNotParseDrawsNothing) {
  for (const char* token : {"c1", "", "c1,x", "c1,3", "cx,4", "0,32."}) {
    SCOPED_TRACE(token);
    EXPECT_EQ(CountColor(Symbol(QString::fromLatin1(token)), 0xFFFFFF), W * H);
  }
}

// ---------------------------------------------------------------- key signatures

TEST(Glyphs, KeySignatureOfSevenSharpsSpansX97To169) {
  const QImage image = Painted(W, H, [](TCanvas& c) { DrawKeySignature(c, 7, 97, B, 12); });
  const auto box = ColorBounds(image, BlackPixel);
  ASSERT_TRUE(box.has_value());
  // Each sharp reaches 5 pixels either side of its anchor (its right end exclusive).
  EXPECT_EQ(box->left(), 97 - 5);
  EXPECT_EQ(box->right(), 169 + 4);
  // Its two strokes stand 3 either side of the anchor; the third sharp (G) is the highest.
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    const int ax = 97 + 12 * k;
    EXPECT_GT(CountColor(image, BlackPixel, QRect(ax - 3, 0, 1, H)), 25);
    EXPECT_GT(CountColor(image, BlackPixel, QRect(ax + 3, 0, 1, H)), 25);
  }
  EXPECT_EQ(box->top(), B - 54 - 17);
  // More than seven are seven.
  EXPECT_EQ(Painted(W, H, [](TCanvas& c) { DrawKeySharps(c, 9, 97, B, 12); }), image);
}

TEST(Glyphs, KeySignatureOfOneFlatSitsOnTheMiddleLine) {
  const QImage image = Painted(W, H, [](TCanvas& c) { DrawKeySignature(c, -1, 97, B, 12); });
  const int middle = B - 24;
  // The flat's stem runs from 6 below its anchor to 23 above, 3 left of it.
  const auto box = ColorBounds(image, BlackPixel);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->left(), 97 - 3);
  EXPECT_EQ(box->bottom(), middle + 6);
  EXPECT_EQ(box->top(), middle - 23);
  EXPECT_EQ(CountColor(image, BlackPixel, QRect(94, 0, 1, H)), 30);
  EXPECT_LE(box->right(), 97 + 5);
  // The count of DrawKeyFlats is taken by its size; no key draws nothing.
  EXPECT_EQ(Painted(W, H, [](TCanvas& c) { DrawKeyFlats(c, -2, 97, B, 12); }),
            Painted(W, H, [](TCanvas& c) { DrawKeySignature(c, -2, 97, B, 12); }));
  EXPECT_EQ(CountColor(Painted(W, H, [](TCanvas& c) { DrawKeySignature(c, 0, 97, B, 12); }), BlackPixel), 0);
}

// ---------------------------------------------------------------- primitives

TEST(Glyphs, FillBlockFillsBothCorners) {
  struct TCase {
    const char* Name;
    QRect Box;  // x1, y1, x2, y2 as left, top, right, bottom
    std::optional<QRect> Painted;
  };
  const TCase cases[] = {
      {"wide", QRect(QPoint(10, 10), QPoint(20, 12)), QRect(QPoint(10, 10), QPoint(20, 12))},
      {"tall", QRect(QPoint(10, 10), QPoint(12, 20)), QRect(QPoint(10, 10), QPoint(12, 20))},
      {"one pixel", QRect(QPoint(5, 5), QPoint(5, 5)), QRect(QPoint(5, 5), QPoint(5, 5))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage image = Painted(40, 40, [&](TCanvas& canvas) {
      FillBlock(canvas, Red, c.Box.left(), c.Box.top(), c.Box.right(), c.Box.bottom());
    });
    EXPECT_EQ(ColorBounds(image, RedPixel), c.Painted);
    EXPECT_EQ(CountColor(image, RedPixel), c.Box.width() * c.Box.height());
  }
  // Turned the wrong way round along its short side: nothing.
  EXPECT_EQ(CountColor(Painted(40, 40, [](TCanvas& c) { FillBlock(c, Red, 10, 12, 20, 10); }), RedPixel), 0);
  EXPECT_EQ(CountColor(Painted(40, 40, [](TCanvas& c) { FillBlock(c, Red, 12, 10, 10, 20); }), RedPixel), 0);
}

TEST(Glyphs, QuarterArcTurnsCounterClockwiseAboutTheRightCorner) {
  struct TCase {
    QPoint From, To;
    QPoint Centre;
  };
  // From (50, 50) to each diagonal neighbour, radius 12.
  const TCase cases[] = {
      {{50, 50}, {38, 38}, {38, 50}},  // up-left: centre level with the start
      {{50, 50}, {62, 62}, {62, 50}},  // down-right
      {{50, 50}, {38, 62}, {50, 62}},  // down-left: centre level with the end
      {{50, 50}, {62, 38}, {50, 38}},  // up-right
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.To.x() << "," << c.To.y());
    const QImage image = Painted(
        100, 100, [&](TCanvas& canvas) { DrawQuarterArc(canvas, c.From.x(), c.From.y(), c.To.x(), c.To.y(), 1, Red); });
    // The arc bulges away from its centre: its middle is near the corner opposite it.
    const QPoint opposite = c.From + c.To - c.Centre;
    const QPoint middle = c.Centre + (opposite - c.Centre) * 0.7071;
    EXPECT_GT(CountColor(image, RedPixel, QRect(middle - QPoint(1, 1), QSize(3, 3))), 0);
    EXPECT_EQ(CountColor(image, RedPixel, QRect(c.Centre - QPoint(3, 3), QSize(7, 7))), 0);
    const auto box = ColorBounds(image, RedPixel);
    ASSERT_TRUE(box.has_value());
    EXPECT_LE(box->width(), 14);
    EXPECT_LE(box->height(), 14);
  }
  EXPECT_EQ(CountColor(Painted(100, 100, [](TCanvas& c) { DrawQuarterArc(c, 50, 50, 50, 70, 1, Red); }), RedPixel), 0);
}

TEST(Glyphs, HalfArcIsTheCounterClockwiseHalf) {
  // Top to bottom counter-clockwise: the left half.
  const auto left =
      ColorBounds(Painted(100, 100, [](TCanvas& c) { DrawHalfArc(c, 50, 30, 50, 70, 10, 1, Red); }), RedPixel);
  ASSERT_TRUE(left.has_value());
  EXPECT_LE(left->right(), 51);
  EXPECT_NEAR(left->left(), 40, 1);
  // Right to left: the upper half.
  const auto upper =
      ColorBounds(Painted(100, 100, [](TCanvas& c) { DrawHalfArc(c, 70, 50, 30, 50, 10, 1, Red); }), RedPixel);
  ASSERT_TRUE(upper.has_value());
  EXPECT_LE(upper->bottom(), 51);
  EXPECT_NEAR(upper->top(), 40, 1);
  // Points that share neither x nor y: nothing.
  EXPECT_EQ(CountColor(Painted(100, 100, [](TCanvas& c) { DrawHalfArc(c, 30, 30, 70, 70, 10, 1, Red); }), RedPixel), 0);
}

}  // namespace
