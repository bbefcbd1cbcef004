#include <gtest/gtest.h>

#include <QImage>

#include <functional>

#include "MainFormFixture.h"
#include "ui/DialogPictures.h"
#include "ui/ExplorerView.h"
#include "ui/HarmonicaView.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"

using namespace qh;

namespace {

bool White(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }

// True when every 2 x 2 block of the image is one colour: a picture of half the size
// blown up, which is what a screen of two device pixels a pixel shows blocky.
bool BlownUpFromHalf(const QImage& image) {
  for (int y = 0; y + 1 < image.height(); y += 2)
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p) return false;
    }
  return true;
}

// The share of the drawn (not white) pixels of `one` whose 2 x 2 block in `two` is all white:
// near 0 when `two` draws the same layout at twice the resolution.
double MissingShare(const QImage& one, const QImage& two) {
  int drawn = 0, missing = 0;
  for (int y = 0; y < one.height(); ++y)
    for (int x = 0; x < one.width(); ++x) {
      if (White(one.pixel(x, y))) continue;
      ++drawn;
      bool any = false;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) any = any || !White(two.pixel(2 * x + dx, 2 * y + dy));
      if (!any) ++missing;
    }
  return drawn > 0 ? static_cast<double>(missing) / drawn : 1.0;
}

}  // namespace

TEST(HiDpi, ThePaintBoxesDrawTheirLayoutWithEveryDevicePixelOfTheScreen) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  TPaintBox* const boxes[] = {window.pbMusic, window.pbMusic2, window.pbHarmonica};
  for (TPaintBox* box : boxes) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->SetPixelRatio(1);
    const QImage one = box->Image();
    ASSERT_EQ(one.size(), box->size());
    box->SetPixelRatio(2);
    const QImage two = box->Image();
    EXPECT_EQ(two.size(), box->size() * 2);
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(box->size()));
    EXPECT_FALSE(BlownUpFromHalf(two)) << "drawn at the fine resolution, not blown up";
    // The layout's coordinates stay: what the ordinary screen shows is there, at twice the scale.
    EXPECT_LT(MissingShare(one, two), 0.03);
    // A ratio between: every pixel of the box has device pixels, and drawing again uses
    // the same image instead of making a new one each time.
    box->SetPixelRatio(1.25);
    EXPECT_GE(box->Image().width(), box->width() * 1.25);
    EXPECT_GE(box->Image().height(), box->height() * 1.25);
    const uchar* const pixels = box->Image().constBits();
    box->Repaint();
    EXPECT_EQ(box->Image().constBits(), pixels);
    // Back to the ordinary screen: the very same picture as before.
    box->SetPixelRatio(1);
    EXPECT_EQ(box->Image(), one);
  }
}

TEST(HiDpi, DialogPicturesAreMadeForTheScreensResolution) {
  struct TCase {
    const char* Name;
    std::function<QImage(qreal)> Make;
  };
  const TCase cases[] = {
      {"about", [](qreal r) { return AboutPicture(r); }},
      {"key signature", [](qreal r) { return KeySignaturePicture(-3, r); }},
      {"eighth note", [](qreal r) { return NoteValuePicture(u"8", r); }},
      {"thirty-second note", [](qreal r) { return NoteValuePicture(u"32", r); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage one = c.Make(1), two = c.Make(2);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // The same size in the dialog (to a pixel of rounding), twice the pixels.
    EXPECT_NEAR(two.deviceIndependentSize().width(), one.width(), 1.0);
    EXPECT_NEAR(two.deviceIndependentSize().height(), one.height(), 1.0);
    EXPECT_NEAR(two.width(), 2 * one.width(), 2);
    EXPECT_FALSE(BlownUpFromHalf(two));
  }
}
