// The harmonica tablature band in the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include "render/PageLayout.h"
#include "settings/ExtraOptions.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/OptionDialog.h"
#include "ui/PaintBox.h"

using namespace qh;

namespace {

// Runs twice, band off then on, each time in a fresh program whose optionex file is written before
// Start so the window reads the choice at start-up; the expected band height is
// TablatureBandPixels when shown and 0 otherwise.
TEST(TablatureWindow, TheBandGrowsEveryScoreLineAndGoesWithTheHarmonica) {
  for (const bool shown : {false, true}) {
    TMainFormFixture program;
    TExtraOptions extra;
    extra.showTablature = shown ? 1 : 0;
    QDir().mkpath(program.Path(QStringLiteral("storage")));
    // SaveExtraOptions writes under the storage folder, so that folder is made first; the
    // assertion stops the run if the file cannot be written.
    ASSERT_TRUE(SaveExtraOptions(extra, program.Path(QString())));
    TfrmMain& window = program.Start();
    ASSERT_NE(window.State().CurrentHarmonica, nullptr);
    // The temporary lesson's range on the default two lines: 240 a line without the band.
    EXPECT_EQ(window.ScrollRange(), shown ? 2 * (240 + TablatureBandPixels) : 480) << shown;
    EXPECT_EQ(window.PageLayout().TablatureBandHeight, shown ? TablatureBandPixels : 0);
  }
}

// OnModal must be set up before btnOptionClick, because its handler runs on the dialog that click
// opens; the handler checks the default choice "不显示", picks "显示" and confirms.
TEST(TablatureWindow, TheOptionsDialogShowsTheBandAndKeepsTheChoiceInItsOwnFile) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const QByteArray optionDat = program.ReadBytes(QStringLiteral("storage/option.dat"));
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbTablature->currentText(), QStringLiteral("不显示"));
    PickItem(dialog->cmbTablature, QStringLiteral("显示"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  // Both checks read back at once after OK: the layout and the scroll range already count the
  // band, so a new score was laid out with it.
  EXPECT_EQ(window.PageLayout().TablatureBandHeight, TablatureBandPixels);
  EXPECT_EQ(window.ScrollRange(), 2 * (240 + TablatureBandPixels)) << "a new score with the band";
  // The choice lands in optionex.dat as its own CRLF-ended line, and option.dat keeps the size it
  // had before the dialog.
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/optionex.dat")).contains("showTablature:1\r\n"));
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")).size(), optionDat.size())
      << "option.dat keeps its 18 lines";
}

}  // namespace
