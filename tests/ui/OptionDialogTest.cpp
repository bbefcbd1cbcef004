// The options dialog alone, and the options command of the main window.
#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DialogTestUtil.h"
#include "MainFormFixture.h"
#include "render/DrawUtil.h"
#include "render/PageLayout.h"
#include "settings/ExtraOptions.h"
#include "tests/common/TestUtil.h"
#include "ui/DialogPictures.h"
#include "ui/OptionDialog.h"
#include "ui/PaintBox.h"
#include "ui/VoiceLoader.h"

using namespace qh;

namespace {

// A pixel counts as ink when its grey level is below 128, the middle of the 0 to 255 range, so
// smoothing that leaves light grey pixels is ignored.
bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Rows that are staff lines: dark over most of the drawing's width.
std::vector<bool> StaffRows(const QImage& image) {
  // One flag per pixel row, true where the row is a staff line.
  std::vector<bool> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    int dark = 0;
    for (int x = 0; x < image.width(); ++x) dark += Dark(image, x, y);
    // A row is a staff line only if more than two thirds of its pixels are dark. At width 152 that
    // means more than 101 dark pixels, which the clef and accidentals never fill.
    rows[static_cast<std::size_t>(y)] = dark > image.width() * 2 / 3;
  }
  return rows;
}

// The accidentals right of the clef: runs of columns with ink off the staff lines, each
// with the topmost row of its ink.
struct TAccidental {
  int Left, Right, Top;
};
// Finds runs of adjacent columns that have ink outside the staff rows. A blank column between two
// symbols splits them into two entries.
std::vector<TAccidental> Accidentals(const QImage& image) {
  const std::vector<bool> staff = StaffRows(image);
  std::vector<TAccidental> found;
  bool inside = false;
  // Scanning starts at column 40, past the clef region that the test counts separately in columns
  // 0 to 39.
  for (int x = 40; x < image.width(); ++x) {
    int top = -1;
    // The loop stops at the first off-staff dark pixel, so `top` is the topmost ink in this
    // column, or -1 if the column has none.
    for (int y = 0; y < image.height() && top < 0; ++y)
      if (!staff[static_cast<std::size_t>(y)] && Dark(image, x, y)) top = y;
    // A run opens only when a column has ink and the one before it had none. Its Left and Right
    // both start at this column.
    if (top >= 0 && !inside) found.push_back({x, x, top});
    if (top >= 0) {
      found.back().Right = x;
      // A run's Top is the highest ink over all its columns, so a sharp or flat is ranked by its
      // highest point.
      found.back().Top = std::min(found.back().Top, top);
    }
    inside = top >= 0;
  }
  return found;
}

}  // namespace

TEST(OptionDialog, KeyPicturesShowTheirSharpsOrFlatsOnAStaffWithTheClef) {
  struct TCase {
    int Tune;
    std::size_t Count;
  };
  // A negative Tune draws that many flats and a positive one that many sharps. The expected
  // accidental count is the absolute value, and Tune 0 draws the clef alone.
  for (const TCase c : {TCase{0, 0}, TCase{-2, 2}, TCase{-7, 7}, TCase{7, 7}, TCase{1, 1}}) {
    SCOPED_TRACE(c.Tune);
    EXPECT_EQ(KeySignaturePicture(c.Tune).size(), QSize(76, 52));
    const QImage drawing = KeySignatureDrawing(c.Tune);
    EXPECT_EQ(drawing.size(), QSize(152, 104));
    // The drawing is made at twice the picture's size and smooth-scaled by half, so the picture
    // must equal that scaled image pixel for pixel.
    EXPECT_EQ(KeySignaturePicture(c.Tune), drawing.scaled(76, 52, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const std::vector<bool> staff = StaffRows(drawing);
    // Exactly five rows pass the staff threshold, one per staff line, so each line is one pixel
    // row thick at drawing size.
    EXPECT_EQ(std::count(staff.begin(), staff.end(), true), 5);
    // The clef: ink left of the key signature, above and below the staff.
    int clefInk = 0;
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < drawing.height(); ++y) clefInk += Dark(drawing, x, y) && !staff[static_cast<std::size_t>(y)];
    // More than 200 off-staff ink pixels in the first 40 columns show that a clef is drawn there,
    // reaching above and below the staff.
    EXPECT_GT(clefInk, 200);
    EXPECT_EQ(Accidentals(drawing).size(), c.Count);
  }
  // The first sharp (f) stands on the top line, the first flat (b) on the middle one; flats
  // go b e a d g c f (the second higher than the first), sharps f c g d a e b (lower).
  const auto sharps = Accidentals(KeySignatureDrawing(7));
  const auto flats = Accidentals(KeySignatureDrawing(-7));
  // Seven accidentals must be found for each sign, or the indexed checks below would read past the
  // vectors.
  ASSERT_EQ(sharps.size(), 7u);
  ASSERT_EQ(flats.size(), 7u);
  // Smaller Top means higher on the image. The first sharp must stand at least seven pixels above
  // the first flat.
  EXPECT_LT(sharps[0].Top + 6, flats[0].Top);
  EXPECT_LT(flats[1].Top, flats[0].Top);
  EXPECT_GT(sharps[1].Top, sharps[0].Top);
  // The second flat of a two-flat key sits at the same height as in the seven-flat key, so each
  // accidental's position does not depend on the key's size.
  EXPECT_EQ(Accidentals(KeySignatureDrawing(-2))[1].Top, flats[1].Top);
}

TEST(OptionDialog, ControlsItemsAndGeometry) {
  TDlgOption dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选项设置"));
  // Each extra list adds a 27-pixel row, so the base height of 299 grows by four rows.
  EXPECT_EQ(dialog.size(), QSize(434, 299 + 4 * 27))
      << "one row more each for the tablature, score-style, language and count-in lists";
  EXPECT_EQ(dialog.cmbLines->count(), 10);
  EXPECT_EQ(dialog.cmbSects->count(), 3);
  EXPECT_EQ(dialog.cmbBeatSpeed->count(), 12);
  EXPECT_EQ(dialog.cmbBeatSpeed->itemText(0), QStringLiteral("庄板 (1/4 = 40)"));
  EXPECT_EQ(dialog.cmbBeatSpeed->itemText(5), QStringLiteral("小行板 (1/4 = 69)"));
  EXPECT_EQ(dialog.cmbBeatSpeed->itemText(11), QStringLiteral("最急板 (1/4 = 208)"));
  EXPECT_EQ(dialog.cmbMetronome->itemText(1), QStringLiteral("不启用"));
  EXPECT_EQ(dialog.cmbTimbre->itemText(2), QStringLiteral("小提琴"));
  // A new dialog selects nothing in its lists until values are set into it.
  EXPECT_EQ(dialog.cmbLines->currentIndex(), -1);
  EXPECT_EQ(dialog.cmbBeatSpeed->currentIndex(), -1);
  // The tune scroll bar sits just right of the key pictures checked below, which span x 304 to 379
  // at the same top and height.
  EXPECT_EQ(dialog.sbTune->geometry(), QRect(382, 168, 17, 52));
  EXPECT_EQ(dialog.pnlColor->geometry(), QRect(304, 72, 95, 33));
  EXPECT_EQ(dialog.btnCancel->geometry(), QRect(344, 256 + 4 * 27, 75, 25));
  EXPECT_EQ(dialog.cmbScoreStyle->count(), 2);
  EXPECT_EQ(dialog.cmbScoreStyle->itemText(0), QStringLiteral("传统"));
  EXPECT_EQ(dialog.cmbScoreStyle->itemText(1), QStringLiteral("现代"));
  // The extra lists stack 27 pixels apart from y 227: score style at one row, language at two,
  // count-in at three.
  EXPECT_EQ(dialog.cmbScoreStyle->geometry(), QRect(109, 227 + 27, 150, 20)) << "under the harmonica list";
  EXPECT_LT(dialog.cmbScoreStyle->geometry().bottom(), dialog.btnOk->geometry().top());
  // The interface language: each language under its own name, an unknown value as automatic.
  ASSERT_EQ(dialog.cmbLanguage->count(), 3);
  EXPECT_EQ(dialog.cmbLanguage->itemText(0), QStringLiteral("自动"));
  EXPECT_EQ(dialog.cmbLanguage->itemText(1), QStringLiteral("中文"));
  EXPECT_EQ(dialog.cmbLanguage->itemText(2), QStringLiteral("English"));
  EXPECT_EQ(dialog.cmbLanguage->geometry(), QRect(109, 227 + 2 * 27, 150, 20));
  // Values 0 to 2 select their own item. Out-of-range values such as 3 and -1 fall back to item 0,
  // the automatic choice.
  for (const auto& [value, shown] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
    dialog.SetLanguage(value);
    EXPECT_EQ(dialog.GetLanguage(), shown) << value;
  }
  EXPECT_EQ(dialog.cmbCountIn->geometry(), QRect(109, 227 + 3 * 27, 150, 20));
  EXPECT_EQ(dialog.cmbCountIn->itemText(0), QStringLiteral("启用"));
  EXPECT_EQ(dialog.cmbCountIn->itemText(1), QStringLiteral("不启用"));
  EXPECT_EQ(dialog.sbTune->minimum(), -7);
  EXPECT_EQ(dialog.sbTune->maximum(), 7);
  // All fifteen key pictures share one rectangle, one for each tune from -7 to 7. Visibility
  // decides which one shows.
  for (int n = 1; n <= 15; ++n) {
    const auto* image = dialog.findChild<QLabel*>(QStringLiteral("Image%1").arg(n));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(304, 168, 76, 52));
  }
}

TEST(OptionDialog, ValuesMoveBetweenOptionsAndControls) {
  TDlgOption dialog;
  // The tempo parsed from each item's text must match BeatSpeeds at the same index, so the list
  // and the table stay in one order.
  for (int i = 0; i < dialog.cmbBeatSpeed->count(); ++i)
    EXPECT_EQ(TDlgOption::TempoOfItem(dialog.cmbBeatSpeed->itemText(i)), BeatSpeeds[i]);
  // Text with no tempo in it parses to 0.
  EXPECT_EQ(TDlgOption::TempoOfItem(QStringLiteral("x")), 0);

  // 99 is not in the tempo list, so the unselected list stays unselected.
  dialog.SetBeatSpeed(99);
  EXPECT_EQ(dialog.cmbBeatSpeed->currentIndex(), -1) << "no item of that tempo: nothing selected";
  dialog.SetBeatSpeed(152);
  EXPECT_EQ(dialog.GetBeatSpeed(), 152);
  dialog.SetBeatSpeed(99);
  EXPECT_EQ(dialog.GetBeatSpeed(), 152) << "an unknown tempo leaves the selection";

  // Programs 99 and -1 have no item of their own, and both are shown as the harmonica item,
  // program 22, as the next check expects.
  const std::pair<int, const char*> timbres[] = {{25, "吉他"},   {22, "口琴"}, {0, "钢琴"},
                                                 {40, "小提琴"}, {99, "口琴"}, {-1, "口琴"}};
  for (const auto& [program, item] : timbres) {
    dialog.SetTimbre(program);
    EXPECT_EQ(dialog.cmbTimbre->currentText(), QString::fromUtf8(item)) << program;
    EXPECT_EQ(dialog.GetTimbre(), program == 99 || program == -1 ? 22 : program);
  }

  dialog.SetNotation(1);
  EXPECT_EQ(dialog.cmbNotation->currentText(), QStringLiteral("显示"));
  EXPECT_EQ(dialog.GetNotation(), 1);
  dialog.SetNotation(7);
  // A notation value other than 1 reads back as 0.
  EXPECT_EQ(dialog.GetNotation(), 0);

  const std::pair<int, const char*> styles[] = {{1, "现代"}, {0, "传统"}, {2, "传统"}, {-1, "传统"}};
  for (const auto& [style, item] : styles) {
    dialog.SetScoreStyle(style);
    EXPECT_EQ(dialog.cmbScoreStyle->currentText(), QString::fromUtf8(item)) << style;
    // Only style 1 is modern; 0, 2 and -1 all read back as traditional.
    EXPECT_EQ(dialog.GetScoreStyle(), style == 1 ? 1 : 0) << style;
  }

  // The list gets a leading "不显示" item before the names, and the duplicate "甲" is passed on as
  // given.
  dialog.FillHarmonicas({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("甲")});
  EXPECT_EQ(dialog.cmbHarmonica->itemText(0), QStringLiteral("不显示"));
  dialog.SelectHarmonica(QStringLiteral("甲"));
  // Index 1 is the first "甲", so a duplicate name selects its first occurrence.
  EXPECT_EQ(dialog.cmbHarmonica->currentIndex(), 1);
  EXPECT_EQ(dialog.GetHarmonica(), QStringLiteral("甲"));
  dialog.SelectHarmonica(QStringLiteral("丙"));
  // An unknown name makes the dialog report no harmonica, the same as the "不显示" choice.
  EXPECT_EQ(dialog.GetHarmonica(), QString());
  dialog.SelectHarmonica(QStringLiteral("不显示"));
  EXPECT_EQ(dialog.cmbHarmonica->currentIndex(), 0) << "the first item is never searched";
}

TEST(OptionDialog, TheScrollBarShowsTheKeyPictureOfMinusItsPosition) {
  TDlgOption dialog;
  dialog.show();
  // Returns the object names of the key pictures visible in the dialog. Exactly one is expected
  // each time.
  const auto shown = [&dialog] {
    QStringList names;
    for (QLabel* image : dialog.Image)
      if (image->isVisibleTo(&dialog)) names << image->objectName();
    return names;
  };
  // Tune 0 shows Image8, and picture n shows tune n - 8: -2 gives Image6, 7 gives Image15.
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Image8")});
  dialog.SetTune(-2);
  // The scroll bar's position is the negated tune, so the top of the bar is seven sharps.
  EXPECT_EQ(dialog.sbTune->value(), 2);
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Image6")});
  EXPECT_EQ(dialog.GetTune(), -2);
  // The thumb to the top with the keyboard: seven sharps.
  dialog.sbTune->setFocus();
  // Up lowers the position one step at a time. Nine steps reach the minimum of -7 from position 2,
  // and the extra presses only confirm it stops there.
  for (int i = 0; i < 12; ++i) QTest::keyClick(dialog.sbTune, Qt::Key_Up);
  EXPECT_EQ(dialog.GetTune(), 7);
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Image15")});
  QTest::keyClick(dialog.sbTune, Qt::Key_Down);
  // One step down moves the position to -6, which is tune 6 and Image14.
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Image14")});
}

TEST(OptionDialog, ClickingTheColourPanelOpensThePickerPresetToItsColour) {
  TDlgOption dialog;
  dialog.show();
  // The colour integer packs red in the low byte and blue in the high byte, as the value checked
  // below shows. 15572116 is 237 * 65536 + 156 * 256 + 148, which the picker must show as red 148,
  // green 156, blue 237.
  dialog.SetColor(15572116);
  QColor preset;
  // The handler is registered before the click that opens the picker. It records the preset
  // colour, then picks a new one and accepts.
  OnModal<QColorDialog>([&preset](QColorDialog* picker) {
    preset = picker->currentColor();
    picker->setCurrentColor(QColor(10, 20, 30));
    picker->accept();
  });
  QTest::mouseClick(dialog.pnlColor, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(preset, QColor(148, 156, 237));
  // An accepted pick of red 10, green 20, blue 30 packs to 30 * 65536 + 20 * 256 + 10.
  EXPECT_EQ(dialog.GetColor(), 30 * 65536 + 20 * 256 + 10);
  OnModal<QColorDialog>([](QColorDialog* picker) {
    picker->setCurrentColor(QColor(200, 0, 0));
    picker->reject();
  });
  QTest::mouseClick(dialog.pnlColor, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(dialog.GetColor(), 30 * 65536 + 20 * 256 + 10) << "a cancelled picker changes nothing";
}

// ---------------------------------------------------------------- the options command

TEST(OptionCommand, ConfirmedOptionsAreAppliedInOrderWithANewScoreAndSaved) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const int sectV = window.Options().sectV;
  // The new line count below is 5, so the old value must differ for the sectV check in the paint
  // hook to mark the new layout.
  ASSERT_NE(sectV, 5);
  // The score page is repainted when the new score is made: by then the voice must be set.
  bool programChangeBeforeScore = false;
  int scoresMade = 0;
  // The original paint handler is kept and called from the wrapper, so the page still paints while
  // the test watches it.
  const auto paint = window.pbMusic->OnPaint;
  window.pbMusic->OnPaint = [&](TCanvas& canvas) {
    // Only the first paint after the layout changes to five lines is checked. It must already have
    // seen a program change, 0xC0 with program 0 (piano), in the recorded MIDI messages.
    if (window.PageLayout().sectV == 5 && scoresMade++ == 0)
      for (const TRecordedMidiMessage& message : program.Midi()->Messages())
        programChangeBeforeScore |= message.Status() == 0xC0 && message.Data1() == 0;
    paint(canvas);
  };
  // Clearing the recorded messages makes the first message after the command the one sent for the
  // new timbre.
  program.Midi()->Clear();
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbLines->currentText(), QStringLiteral("2"));
    EXPECT_EQ(dialog->cmbBeatSpeed->currentText(), QStringLiteral("中板 (1/4 = 88)"));
    EXPECT_EQ(dialog->cmbTimbre->currentText(), QStringLiteral("口琴"));
    EXPECT_EQ(dialog->GetHarmonica(), QStringLiteral("半音阶-16孔-C调"));
    PickItem(dialog->cmbLines, QStringLiteral("5"));
    PickItem(dialog->cmbSects, QStringLiteral("1"));
    PickItem(dialog->cmbBeatSpeed, QStringLiteral("最急板 (1/4 = 208)"));
    PickItem(dialog->cmbMetronome, QStringLiteral("不启用"));
    PickItem(dialog->cmbNotation, QStringLiteral("显示"));
    PickItem(dialog->cmbTimbre, QStringLiteral("钢琴"));
    dialog->sbTune->setFocus();
    // Two steps down from position 0 set the scroll bar to 2, which is tune -2.
    QTest::keyClick(dialog->sbTune, Qt::Key_Down);
    QTest::keyClick(dialog->sbTune, Qt::Key_Down);
    QTest::mouseClick(dialog->btnOk, Qt::LeftButton, {}, QPoint(4, 4));
  });
  window.btnOptionClick();

  EXPECT_TRUE(programChangeBeforeScore);
  const auto messages = program.Midi()->Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().Status(), 0xC0);
  EXPECT_EQ(messages.front().Data1(), 0);
  const TGlobalOption& option = window.Options();
  EXPECT_EQ(option.sectV, 5);
  EXPECT_EQ(option.sectH, 1);
  EXPECT_EQ(option.beatSpeed, 208);
  // 288 ms is 60000 divided by 208 beats per minute, truncated.
  EXPECT_EQ(option.beatMillis, 288);
  EXPECT_FALSE(option.metronomeEnable);
  EXPECT_EQ(option.showNotation, 1);
  EXPECT_EQ(option.timbre, 0);
  EXPECT_EQ(option.tune, -2);
  EXPECT_EQ(window.PageLayout().tune, -2);
  EXPECT_EQ(window.Score()->Notes.size() > 0, true);
  const QByteArray file = program.ReadBytes(QStringLiteral("storage/option.dat"));
  // Each setting is stored as a "key:value" line ending in CR LF. Checking the whole line keeps
  // one key from matching the tail of another.
  for (const char* line : {"sectH:1\r\n", "sectV:5\r\n", "beatSpeed:208\r\n", "metronomeEnable:0\r\n", "tune:-2\r\n",
                           "timbre:0\r\n", "showNotation:1\r\n"})
    EXPECT_TRUE(file.contains(line)) << line;
}

TEST(OptionCommand, TheVolumeSliderStartsAtTheStoredVolumeAndIsSavedOnOk) {
  TMainFormFixture program;
  program.WriteBytes(QStringLiteral("storage/optionex.dat"), "volume:40\r\n");
  TfrmMain& window = program.Start();
  ASSERT_EQ(window.State().ExtraOptions.volume, 40);
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->GetVolume(), 40);
    dialog->tbVolume->setFocus();
    // PageUp moves the slider one page, which the expected 50 shows is 10 steps.
    QTest::keyClick(dialog->tbVolume, Qt::Key_PageUp);  // one page: 10 more
    QTest::mouseClick(dialog->btnOk, Qt::LeftButton, {}, QPoint(4, 4));
  });
  window.btnOptionClick();
  EXPECT_EQ(window.State().ExtraOptions.volume, 50);
  // The leading CR LF makes the match a whole line, not the end of another key such as one ending
  // in "volume".
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/optionex.dat")).contains("\r\nvolume:50\r\n"));
}

TEST(OptionCommand, TheHarmonicaIsReloadedOnlyWhenAnotherOneIsChosen) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("harmonica"), QStringLiteral("布鲁斯-10孔-C调")},
                        {QStringLiteral("harmonicaView"), QStringLiteral("第5把位")}});
  TfrmMain& window = program.Start();
  ASSERT_NE(window.State().CurrentHarmonica, nullptr);
  // The definitions are read first so they can be written back after the file is deleted below.
  const QByteArray definitions = program.ReadBytes(QStringLiteral("module/harmonica.txt"));
  // The same harmonica confirmed while its definition file is gone: nothing is reloaded,
  // so the harmonica and its view stay.
  OnModal<TDlgOption>([&program](TDlgOption* dialog) {
    EXPECT_EQ(dialog->GetHarmonica(), QStringLiteral("布鲁斯-10孔-C调"));
    // With the definitions gone, any reload of the same harmonica would have nothing to load from.
    // The harmonica and view surviving show that no reload happened.
    QFile::remove(program.Path(QStringLiteral("module/harmonica.txt")));
    dialog->accept();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.Options().harmonica, QStringLiteral("布鲁斯-10孔-C调"));
  EXPECT_EQ(window.Options().harmonicaView, QStringLiteral("第5把位"));
  EXPECT_NE(window.State().CurrentHarmonica, nullptr);
  EXPECT_FALSE(window.pnlBottom->isHidden());

  program.WriteBytes(QStringLiteral("module/harmonica.txt"), definitions);
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    // Choosing "不显示" clears both the harmonica and its view, drops the current harmonica, hides
    // the bottom panel, and stores an empty harmonica line.
    PickItem(dialog->cmbHarmonica, QStringLiteral("不显示"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.Options().harmonica, QString());
  EXPECT_EQ(window.Options().harmonicaView, QString());
  EXPECT_EQ(window.State().CurrentHarmonica, nullptr);
  EXPECT_TRUE(window.pnlBottom->isHidden());
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/option.dat")).contains("harmonica:\r\n"));
}

// "预备拍" shows optionex.dat's countIn (on at first) and its choice reaches the file and
// the practice session.
TEST(OptionCommand, TheCountInIsShownStoredAndApplied) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  EXPECT_EQ(window.State().ExtraOptions.countIn, 1);
  // The practice session reads the same count-in setting, which starts enabled.
  EXPECT_TRUE(program.Session().Settings().countIn);
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbCountIn->currentText(), QStringLiteral("启用"));
    PickItem(dialog->cmbCountIn, QStringLiteral("不启用"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.State().ExtraOptions.countIn, 0);
  EXPECT_FALSE(program.Session().Settings().countIn);
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/optionex.dat")).contains("\r\ncountIn:0\r\n"));
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    // Reopening shows the stored "不启用", and confirming it unchanged keeps countIn at 0.
    EXPECT_EQ(dialog->cmbCountIn->currentText(), QStringLiteral("不启用"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.State().ExtraOptions.countIn, 0);
}

TEST(OptionCommand, CancelAppliesNothing) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const QByteArray before = program.ReadBytes(QStringLiteral("storage/option.dat"));
  const TGlobalOption options = window.Options();
  program.Midi()->Clear();
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    PickItem(dialog->cmbTimbre, QStringLiteral("吉他"));
    PickItem(dialog->cmbLines, QStringLiteral("9"));
    // Escape rejects the dialog, so the changed timbre and line count must leave the options, the
    // file and the MIDI output untouched.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  window.btnOptionClick();
  EXPECT_EQ(window.Options(), options);
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")), before);
  EXPECT_TRUE(program.Midi()->Messages().empty());
}

// The score page as PaintScorePage draws the window's current score in `style`, on the
// window's page geometry.
static QImage PageInStyle(const TfrmMain& window, int style) {
  // A copy of the window's layout gets the page width and the chosen style. The same score is then
  // painted onto a white image of the page's size, to compare with what the window shows.
  TPageLayout layout = window.PageLayout();
  layout.PageWidth = window.pbMusic->Image().width();
  ApplyScoreStyle(layout, style, window.Score()->BeatsInSect, window.Score()->BeatUnit);
  QImage image = WhiteImage(window.pbMusic->Image().width(), window.pbMusic->Image().height());
  TCanvas canvas(image);
  PaintScorePage(canvas, layout, window.Score()->Notes);
  return image;
}

TEST(OptionCommand, TheScoreStyleIsChosenInTheDialogAndThePageFollowsAtOnce) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  ASSERT_EQ(window.PageLayout().ScoreStyle, ScoreStyleTraditional) << "the traditional page is the default";
  const QByteArray optionDat = program.ReadBytes(QStringLiteral("storage/option.dat"));
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbScoreStyle->currentText(), QStringLiteral("传统"));
    PickItem(dialog->cmbScoreStyle, QStringLiteral("现代"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.PageLayout().ScoreStyle, ScoreStyleModern);
  EXPECT_EQ(window.PageLayout().BeatsInSect, window.Score()->BeatsInSect);
  EXPECT_EQ(window.PageLayout().OneBeatLength, window.Score()->BeatUnit);
  const QImage modern = PageInStyle(window, ScoreStyleModern);
  // The window's image is converted to the reference format so that only pixels are compared.
  EXPECT_TRUE(window.pbMusic->Image().convertToFormat(modern.format()) == modern)
      << "the page shows the modern engraving of the new score";
  // The two styles must draw different pages, otherwise the comparison above would prove nothing.
  EXPECT_FALSE(modern == PageInStyle(window, ScoreStyleTraditional));
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/optionex.dat")).contains("\r\nscoreStyle:1\r\n"));
  // The score style goes only to optionex.dat, so option.dat stays the same size.
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")).size(), optionDat.size())
      << "option.dat keeps its 18 lines";
}

TEST(OptionCommand, TheStoredScoreStyleIsShownAtStartAndInTheDialog) {
  TMainFormFixture program;
  TExtraOptions extra;
  extra.scoreStyle = TExtraOptions::ScoreStyleModern;
  // The storage folder is created before the extra options are saved into it under the program's
  // root path.
  QDir().mkpath(program.Path(QStringLiteral("storage")));
  ASSERT_TRUE(SaveExtraOptions(extra, program.Path(QString())));
  TfrmMain& window = program.Start();
  EXPECT_EQ(window.PageLayout().ScoreStyle, ScoreStyleModern);
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbScoreStyle->currentText(), QStringLiteral("现代"));
    PickItem(dialog->cmbScoreStyle, QStringLiteral("传统"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.PageLayout().ScoreStyle, ScoreStyleTraditional);
  const QImage traditional = PageInStyle(window, ScoreStyleTraditional);
  EXPECT_TRUE(window.pbMusic->Image().convertToFormat(traditional.format()) == traditional);
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/optionex.dat")).contains("\r\nscoreStyle:0\r\n"));

  // A cancelled dialog keeps the style.
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    PickItem(dialog->cmbScoreStyle, QStringLiteral("现代"));
    // Rejecting the dialog leaves both the page layout and the stored extra option traditional.
    dialog->reject();
  });
  window.btnOptionClick();
  EXPECT_EQ(window.PageLayout().ScoreStyle, ScoreStyleTraditional);
  EXPECT_EQ(window.State().ExtraOptions.scoreStyle, TExtraOptions::ScoreStyleTraditional);
}

// An output whose program change takes as long as the test wants (a voice loading).
class TSlowVoiceOutput final : public TMidiOutput {
 public:
  QString Description() const override { return QStringLiteral("slow"); }
  void Release() {
    std::lock_guard lock(FLock);
    FReleased = true;
    FWake.notify_all();
  }
  // Atomic because the test thread reads it while DoShortMsg may be running on another thread.
  std::atomic<bool> Entered{false};

 protected:
  void DoShortMsg(std::uint32_t message) override {
    // Only program changes are slowed: the low byte holds the status, and its high nibble 0xC0
    // marks a program change on any channel. Every other message returns at once.
    if ((message & 0xF0) != 0xC0) return;
    Entered = true;
    std::unique_lock lock(FLock);
    // Waits until Release, or at most ten seconds so a failed test cannot hang. The predicate also
    // guards against spurious wakeups.
    FWake.wait_for(lock, std::chrono::seconds(10), [this] { return FReleased; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  // Guarded by FLock, and read only through the wait predicate.
  bool FReleased = false;
};

TEST(VoiceLoader, ASlowVoiceNeverHoldsUpTheCaller) {
  auto output = std::make_shared<TSlowVoiceOutput>();
  TMidiOutHandle handle = output;
  {
    TVoiceLoader loader;
    const auto start = std::chrono::steady_clock::now();
    // With a 20 ms limit the blocked program change cannot finish, so Change reports false. It
    // must still return well within the output's ten-second wait.
    EXPECT_FALSE(loader.Change(handle, 0, 0, std::chrono::milliseconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The loader stays busy until the slow output is released.
    EXPECT_FALSE(loader.Idle());
    output->Release();
    // Polls for up to about two seconds, in 1 ms steps, for the pending change to complete after
    // the release.
    for (int i = 0; i < 2000 && !loader.Idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(loader.Idle());
    EXPECT_TRUE(output->Entered);
  }
  // A quick output: the change has been sent when Change returns.
  auto recording = std::make_shared<TRecordingMidiOutput>();
  TVoiceLoader loader;
  // For an output that answers at once, Change returns true and the message has been sent.
  EXPECT_TRUE(loader.Change(recording, 0, 40, std::chrono::seconds(5)));
  ASSERT_EQ(recording->Messages().size(), 1u);
  // The message holds 0xC0 in the low byte, a channel-0 program change, and program 40 in the next
  // byte.
  EXPECT_EQ(recording->Messages()[0].Message, 0xC0u | (40u << 8));
}

TEST(OptionDialog, TheInterfaceLanguageIsKeptForTheNextStartInTheNewerOptionsFile) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const QByteArray optionDat = program.ReadBytes(QStringLiteral("storage/option.dat"));
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbLanguage->currentText(), QStringLiteral("自动"));
    PickItem(dialog->cmbLanguage, QStringLiteral("English"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  // The chosen language goes to optionex.dat as value 2, while option.dat keeps its size.
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/optionex.dat")).contains("interfaceLanguage:2\r\n"));
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")).size(), optionDat.size());
  // The tooltip stays in Chinese, so the choice takes effect only at the next start.
  EXPECT_EQ(window.btnExit->toolTip(), QStringLiteral("退出")) << "the running window keeps its language";

  // Reopened, the dialog shows the stored choice.
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbLanguage->currentText(), QStringLiteral("English"));
    // Cancelling here only closes the dialog after its shown value has been checked.
    dialog->btnCancel->click();
  });
  window.btnOptionClick();
}
