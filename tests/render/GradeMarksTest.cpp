// The listening marks on the score page: the labels' strip lies above every symbol of its
// measure (high notes, up stems, flags, accidentals, ledger lines), a mark and its label are
// painted in the mark's colour, and clearing the strip and drawing the notes black again
// leaves the page exactly as it was.
#include <gtest/gtest.h>

#include "render/GradeMarks.h"
#include "tests/render/RenderTestUtil.h"

using namespace qh;

namespace {

constexpr int FourFour = 32;
constexpr int Green = 0x00A000;  // 0x00BBGGRR
constexpr QRgb GreenPixel = 0x00A000;

class TGradeMarksTest : public TLayoutTest {};

}  // namespace

TEST_F(TGradeMarksTest, LabelsStandAboveTheMeasureAndLeaveNoTrace) {
  const QStringList tokens = {
      "c1,4",  "e1,8",  "f1,8",  "+g1,4", "a1,4",  // low notes with up stems and flags
      "a2,4",  "c3,2",  "-e2,4",                   // high notes on ledger lines
      "d1,16", "g1,16", "b1,8",  "0,4",   "e2,2",  // sixteenths, a rest
      "g2,1",                                      // a whole note high up
      "c1,2",  "0,2",                              // a rest filling half the measure
      "a1,4",  "b1,4",  "c2,4",  "d2,4",
  };
  const std::vector<TScoreNote> notes = TestScore(tokens, FourFour);
  ASSERT_FALSE(notes.empty());
  const int height = Layout.sectV * Layout.LineHeight();
  const QImage page = Painted(Layout.PageWidth, height, [&](TCanvas& c) { PaintScorePage(c, Layout, notes); });

  for (int measure = 1; measure <= notes.back().Measure; ++measure) {
    SCOPED_TRACE(measure);
    const QRect strip = GradeLabelStrip(Layout, notes, measure);
    const TMeasureBounds bounds = GetMeasureBounds(Layout, measure);
    EXPECT_LT(strip.bottom(), bounds.BottomLineY - 4 * StaffRowPixels);  // above the top staff line
    EXPECT_GE(strip.top(), bounds.BottomLineY - (4 + Layout.RowsAboveStaff) * StaffRowPixels);  // inside its line
    // Nothing of the page lies in the strip.
    EXPECT_EQ(CountColor(page, qRgb(255, 255, 255), strip), strip.width() * strip.height());

    QImage image = page;
    {
      TCanvas canvas(image);
      for (int i = 0; i < static_cast<int>(notes.size()); ++i)
        if (notes[static_cast<std::size_t>(i)].Measure == measure && !notes[static_cast<std::size_t>(i)].IsRest)
          DrawGradeMark(canvas, Layout, notes, i, Green, QStringLiteral("#f2"));
    }
    EXPECT_GT(CountColor(image, GreenPixel, strip), 0);                              // the labels
    EXPECT_GT(CountColor(image, GreenPixel), CountColor(image, GreenPixel, strip));  // and the notes
    {
      TCanvas canvas(image);
      ClearGradeLabels(canvas, Layout, notes, measure);
      for (int i = 0; i < static_cast<int>(notes.size()); ++i)
        if (notes[static_cast<std::size_t>(i)].Measure == measure) RedrawScoreNote(canvas, Layout, notes, i, ClBlack);
    }
    EXPECT_EQ(image, page);
  }
}
