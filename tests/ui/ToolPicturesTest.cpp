/*
 * Checks that each tool picture and the program icon render at 32 by 32 into a non-null image with
 * a visible shape, that no two render to the same bytes, and that each gives a non-null icon. A
 * path with no picture must render to a null image rather than an empty one.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "ui/ToolPictures.h"

using namespace qh;

namespace {

// How many pixels of the picture are painted at all.
int PaintedPixels(const QImage& image) {
  // Counts pixels with any alpha at all; fully transparent ones are unpainted.
  int painted = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  return painted;
}

}  // namespace

TEST(ToolPictures, EveryPictureAndTheWindowIconIsThereAndDistinct) {
  QSet<QByteArray> seen;
  // The bound is inclusive: indices below ToolPictureCount take the tool pictures, the last one
  // takes the window icon.
  for (int i = 0; i <= ToolPictureCount; ++i) {
    const QString path = i < ToolPictureCount ? ToolPicturePath(i) : ProgramIconPath();
    const QImage image = RenderPicture(path, 32);
    ASSERT_FALSE(image.isNull()) << qPrintable(path);
    EXPECT_EQ(image.size(), QSize(32, 32));
    // Not blank, and not a full square either: a picture with a shape.
    const int painted = PaintedPixels(image);
    // More than 102 painted pixels (a tenth of 1024, in whole numbers) and fewer than all 1024.
    EXPECT_GT(painted, 32 * 32 / 10) << qPrintable(path);
    EXPECT_LT(painted, 32 * 32) << qPrintable(path);
    // The raw pixel bytes serve as a fingerprint, so two paths rendering the same image collide in
    // the set.
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    EXPECT_FALSE(seen.contains(bytes)) << qPrintable(path) << " looks like another picture";
    seen.insert(bytes);
    EXPECT_FALSE(PictureIcon(path).isNull());
  }
}

TEST(ToolPictures, AMissingPictureIsNullNotBlank) {
  EXPECT_TRUE(RenderPicture(QStringLiteral(":/icons/no-such-picture.svg"), 32).isNull());
}
