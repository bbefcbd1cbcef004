/*
 * Checks FitWindowGeometry, which takes a stored placement, the frame's margins, the available
 * screen areas and a minimum client size and returns where to show the window. The returned
 * top-left is the outer frame's corner while the size is the client area's, as the second test's
 * frame construction relies on. One test walks fixed cases with worked results; the other checks
 * that the framed window lies on the screen for common screen sizes.
 */
#include <gtest/gtest.h>

#include <QDebug>

#include "ui/WindowPlacement.h"

using namespace qh;

namespace {

// The main window's smallest client area on a small screen.
const QSize Minimum(1024, 400);
// A frame with a title bar, as a window manager draws it.
const QMargins Titled(1, 24, 1, 1);

// Rectangles are compared as their QDebug text so a failed expectation prints both readably.
QString Text(const QRect& rect) {
  QString text;
  QDebug(&text) << rect;
  return text;
}

}  // namespace

TEST(WindowPlacement, FitsTheStoredPlacementIntoTheScreenThatShowsIt) {
  struct TCase {
    const char* What;
    QRect Placement;
    QMargins Frame;
    QList<QRect> Screens;
    QRect Fitted;
  };
  // Worked numbers: on 1366 by 740 with a titled frame the height is 740 - 24 - 1 = 715; on 1024
  // by 570 the width is 1024 - 2 = 1022 and the height 570 - 25 = 545; moved left, x is 1366 -
  // 1024 = 342; centred, x is (1366 - 1024) / 2 = 171 and y is (740 - 700) / 2 = 20. Below the
  // minimum, the minimum wins over fitting.
  const TCase cases[] = {
      {"the default on 1366 x 768 with a bottom panel: the top comes down to the screen, the height shrinks",
       QRect(171, -16, 1024, 800),
       Titled,
       {QRect(0, 0, 1366, 740)},
       QRect(171, 0, 1024, 715)},
      {"1024 x 600 with a panel: the width and the height of what the frame leaves",
       QRect(0, -100, 1024, 800),
       Titled,
       {QRect(0, 0, 1024, 570)},
       QRect(0, 0, 1022, 545)},
      {"a top panel: the title bar goes below it",
       QRect(171, -16, 1024, 800),
       QMargins(),
       {QRect(0, 28, 1366, 740)},
       QRect(171, 28, 1024, 740)},
      {"a placement that fits stays as it is",
       QRect(100, 50, 1024, 800),
       Titled,
       {QRect(0, 0, 1920, 1050)},
       QRect(100, 50, 1024, 800)},
      {"a placement that fits exactly stays as it is",
       QRect(0, 0, 1022, 545),
       Titled,
       {QRect(0, 0, 1024, 570)},
       QRect(0, 0, 1022, 545)},
      {"the right edge off the screen: moved left only as far as needed",
       QRect(1000, 100, 1024, 600),
       QMargins(),
       {QRect(0, 0, 1366, 768)},
       QRect(342, 100, 1024, 600)},
      {"on a monitor that is gone: centred on the primary screen",
       QRect(2000, 100, 1024, 700),
       QMargins(),
       {QRect(0, 0, 1366, 740)},
       QRect(171, 20, 1024, 700)},
      {"the second screen shows most of it: fitted there",
       QRect(2200, 300, 1024, 800),
       QMargins(),
       {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1366, 768)},
       QRect(2200, 0, 1024, 768)},
      {"a screen left of the primary one",
       QRect(-1300, -40, 1024, 800),
       QMargins(),
       {QRect(0, 0, 1920, 1050), QRect(-1366, 0, 1366, 768)},
       QRect(-1300, 0, 1024, 768)},
      {"a screen narrower than the minimum: the minimum width from its left edge",
       QRect(0, 0, 1024, 800),
       QMargins(),
       {QRect(0, 0, 800, 600)},
       QRect(0, 0, 1024, 600)},
      {"a screen lower than the minimum height: the minimum from its top edge",
       QRect(50, 50, 1024, 800),
       QMargins(),
       {QRect(0, 0, 1280, 360)},
       QRect(50, 0, 1024, 400)},
      {"no screens: left alone", QRect(-5, -5, 1024, 800), QMargins(), {}, QRect(-5, -5, 1024, 800)},
  };
  // Each case carries its description into the failure message, so a mismatch names the situation.
  for (const TCase& c : cases)
    EXPECT_EQ(Text(FitWindowGeometry(c.Placement, c.Frame, c.Screens, Minimum)), Text(c.Fitted)) << c.What;
}

TEST(WindowPlacement, TheFittedFrameLiesOnTheScreenForEveryScreenSizeFromTheSmallestUp) {
  const QSize sizes[] = {{1024, 600}, {1280, 720}, {1280, 800}, {1366, 768}, {1440, 900}, {1920, 1080}};
  const QRect stored[] = {QRect(171, -16, 1024, 800), QRect(0, -100, 1024, 800), QRect(900, 500, 1100, 900),
                          QRect(-3000, 4000, 1024, 800)};
  for (const QSize& size : sizes) {
    // Each screen loses 30 pixels at the bottom, as a panel would take.
    const QRect available(QPoint(0, 0), size - QSize(0, 30));
    for (const QRect& placement : stored) {
      const QRect fitted = FitWindowGeometry(placement, Titled, {available}, Minimum);
      // The outer size adds the margins to the client size, but the frame keeps the fitted
      // top-left, since that corner is already the frame's.
      const QRect outer = fitted.marginsAdded(Titled);
      const QRect frame(fitted.topLeft(), outer.size());
      EXPECT_TRUE(available.contains(frame))
          << qPrintable(Text(frame)) << " on " << size.width() << "x" << size.height();
      // On the narrowest screen the client can be at most 1024 - 1 - 1 = 1022 wide, so the minimum
      // is checked less the side margins.
      EXPECT_GE(fitted.width(), Minimum.width() - Titled.left() - Titled.right());
    }
  }
}
