// The harmonica tablature band in the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "render/PageLayout.h"
#include "settings/ExtraOptions.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/PaintBox.h"

using namespace qh;

namespace {

TEST(TablatureWindow, TheBandGrowsEveryScoreLineAndGoesWithTheHarmonica) {
  for (const bool shown : {false, true}) {
    TMainFormFixture program;
    TExtraOptions extra;
    extra.showTablature = shown ? 1 : 0;
    QDir().mkpath(program.Path(QStringLiteral("storage")));
    ASSERT_TRUE(SaveExtraOptions(extra, program.Path(QString())));
    TfrmMain& window = program.Start();
    ASSERT_NE(window.State().CurrentHarmonica, nullptr);
    // The temporary lesson's range on the default two lines: 240 a line without the band.
    EXPECT_EQ(window.ScrollRange(), shown ? 2 * (240 + TablatureBandPixels) : 480) << shown;
    EXPECT_EQ(window.PageLayout().TablatureBandHeight, shown ? TablatureBandPixels : 0);
  }
}

}  // namespace
