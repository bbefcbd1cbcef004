// The real main window, offscreen, in a temporary program folder, playing into a recording
// MIDI output.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "MainFormFixture.h"
#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "render/Canvas.h"
#include "render/DrawUtil.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"
#include "ui/ExplorerView.h"
#include "ui/HarmonicaView.h"
#include "ui/PaintBox.h"
#include "ui/ScoreView.h"

using namespace qh;

namespace {

// The temporary lesson as the program writes it on a first start; each field is preceded by CRLF,
// so the block begins with a line break and has no trailing one.
const QString TemporaryLessonBlock = QStringLiteral(
    "\r\nLessonName:临时设定的课程\r\nBeatsInSect:4\r\nOneBeatLength:4\r\nPitch1:b2\r\nPitch2:c2\r\n"
    "PitchSpace:9999\r\nRandomPause:0\r\nRandomAscend:0\r\nRandomDescend:0\r\nLengthTypes:6\r\n");

// A named lesson of 3 beats per measure between g1 and c1, encoded in GB18030 like the program's
// data files; the differing beat count tells it apart from the temporary lesson.
QByteArray LessonBlock(const QString& name) {
  return Gb18030(
      QStringLiteral("\r\nLessonName:%1\r\nBeatsInSect:3\r\nOneBeatLength:4\r\nPitch1:g1\r\nPitch2:c1\r\n"
                     "PitchSpace:9999\r\nRandomPause:0\r\nRandomAscend:0\r\nRandomDescend:0\r\nLengthTypes:6\r\n")
          .arg(name));
}

// Option colours are stored as 0x00BBGGRR integers; this turns one into a QRgb comparable with
// image pixels, e.g. playingNoteColor 15572116.
QRgb Rgb(int bgr) { return BgrToQColor(bgr).rgb(); }

constexpr int PointedRed = 0x0000FF;  // the pointed cell's fill, 0x00BBGGRR

// The y of the explorer staff's bottom line; hovers and clicks aim at it, so the note picked
// depends only on the column x.
int ExplorerBottomLine(const TfrmMain& window) { return ExplorerBottomLineY(window.PageLayout()); }

// The status bar's text after the pointer has entered a control.
QString StatusAfterEntering(TfrmMain& window, QWidget& control) {
  // Local and global positions are both at (1, 1) of the control; sending it directly runs the
  // hint handling without a real pointer.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(control.mapToGlobal(QPoint(1, 1))));
  QApplication::sendEvent(&control, &enter);
  return window.StatusPanel->text();
}

// A note-on with velocity 0 counts as a note-off under the MIDI standard, so only a nonzero
// velocity marks a sounding note.
bool IsNoteOn(const TRecordedMidiMessage& message, int channel) {
  return message.Status() == 0x90 + channel && message.Data2() > 0;
}

}  // namespace

// A fresh temporary folder has no data files, so everything checked here comes from the program's
// defaults.
TEST(MainForm, FirstStartWritesTheThreeDataFilesAndShowsAScoreOfSectHBySectVMeasures) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();

  // The default placement centres a 1024x800 window on the primary screen; for a 1920x1080 screen
  // formLeft is 448 and formTop 140.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const QString options = QStringLiteral(
                              "sectH:3\r\nsectV:2\r\nbeatSpeed:88\r\ntrainMode:0\r\nmetronomeEnable:1\r\ntune:0\r\n"
                              "playingNoteColor:15572116\r\ntimbre:22\r\nharmonica:半音阶-16孔-C调\r\nwindowState:0\r\n"
                              "formWidth:1024\r\nformHeight:800\r\nformLeft:%1\r\nformTop:%2\r\nshowNotation:0\r\n"
                              "auto2Pause:1\r\nchromaticStartc1:0\r\nharmonicaView:\r\n")
                              .arg((screen.width() - 1024) / 2)
                              .arg((screen.height() - 800) / 2);
  // Files are compared byte for byte, so the key order, the CRLF endings and the GB18030 encoding
  // are all fixed by this check.
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")), Gb18030(options));
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/lesson.dat")), Gb18030(TemporaryLessonBlock));
  QStringList harmonicas;
  WriteDefaultHarmonicas(harmonicas);
  EXPECT_EQ(program.ReadBytes(QStringLiteral("module/harmonica.txt")), EncodeTextLines(harmonicas));

  ASSERT_NE(window.Score(), nullptr);
  const std::vector<TScoreNote>& notes = window.Score()->Notes;
  ASSERT_FALSE(notes.empty());
  // sectH 3 measures per line times sectV 2 lines gives 6 measures, so the last note lies in
  // measure 6.
  EXPECT_EQ(window.Score()->Notes.back().Measure, 6);
  EXPECT_EQ(notes.back().Measure, 6);
  EXPECT_EQ(window.GetCurrentLesson().LessonName, QStringLiteral("临时设定的课程"));
  EXPECT_FALSE(window.GetCurrentLesson().NotSet);
  // Two score lines of 240 pixels each.
  EXPECT_EQ(window.ScrollRange(), 2 * 240);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica"));
  EXPECT_TRUE(window.StartupNotice().isEmpty());
  EXPECT_TRUE(window.pnlBottom->isVisible());
  // The voices of the channel plan: metronome woodblock, explorer harmonica, score timbre.
  std::vector<std::uint32_t> programs;
  // Only program-change messages (status 0xC0 to 0xCF) are kept; the low byte of the packed value
  // is the status and the next byte the program, so 0x16C2 is program 0x16 (22, the timbre option)
  // on channel 2.
  for (const TRecordedMidiMessage& message : program.Midi()->Messages())
    if ((message.Status() & 0xF0) == 0xC0) programs.push_back(message.Message & 0xFFFF);
  EXPECT_EQ(programs, (std::vector<std::uint32_t>{0x73C1, 0x16C2, 0x16C0}));
}

TEST(MainForm, ASecondStartReadsTheChangedOptionsBack) {
  struct TCase {
    std::vector<std::pair<QString, QString>> Options;
    int Measures;
    int ScrollRange;
  };
  // sectH times sectV gives the measure count: 1x10 = 10, 3x2 = 6, 2x2 = 4. The range is lines
  // times line height: 240 per line, or 300 with notation shown (2 lines give 600).
  const TCase cases[] = {
      {{{QStringLiteral("sectH"), QStringLiteral("1")}, {QStringLiteral("sectV"), QStringLiteral("10")}}, 10, 10 * 240},
      {{{QStringLiteral("showNotation"), QStringLiteral("1")}}, 6, 600},
      {{{QStringLiteral("showNotation"), QStringLiteral("0")}, {QStringLiteral("sectH"), QStringLiteral("2")}}, 4, 480},
  };
  for (const TCase& c : cases) {
    TMainFormFixture program;
    program.WriteOptions(c.Options);
    TfrmMain& window = program.Start();
    ASSERT_NE(window.Score(), nullptr);
    EXPECT_EQ(window.Score()->Notes.back().Measure, c.Measures);
    EXPECT_EQ(window.Score()->Notes.back().Measure, c.Measures);
    EXPECT_EQ(window.ScrollRange(), c.ScrollRange);
    // The paint box is at least as tall as the scrolled range, and a new start opens at the top.
    EXPECT_GE(window.pbMusic->height(), c.ScrollRange);
    EXPECT_EQ(window.sbMusic->verticalScrollBar()->value(), 0);
    // Every line of the page has its staff: the bottom staff line of line i is black.
    const int lineHeight = window.PageLayout().LineHeight();
    // For the third case 480 / 240 gives 2 lines; the pixel checked in line i lies at i *
    // lineHeight + 156, x 60.
    const int lines = c.ScrollRange / lineHeight;
    for (int i = 0; i < lines; ++i)
      EXPECT_EQ(window.pbMusic->Image().pixel(60, i * lineHeight + 9 * 12 + 48), qRgb(0, 0, 0)) << "line " << i;
  }
}

// Each case gives one data file content that fails to parse; the program must keep the bad bytes
// under ".damaged", rewrite the file and name both files in the start-up notice.
TEST(MainForm, ADamagedDataFileIsRepairedWithACopyOfItsBytesAndTheUserIsToldOnce) {
  struct TCase {
    const char* File;
    QByteArray Damaged;
  };
  // A damaged library without the temporary lesson: adding it rewrites the file.
  QByteArray lessons = LessonBlock(QStringLiteral("甲课"));
  // A non-numeric beat count makes the lesson block unreadable.
  lessons.replace("BeatsInSect:3", "BeatsInSect:x");
  const TCase cases[] = {
      {"storage/option.dat", QByteArray("sectH:3\r\nsectV:two\r\nbeatSpeed:88\r\n")},
      {"storage/lesson.dat", lessons},
  };
  for (const TCase& c : cases) {
    TMainFormFixture program;
    const QString file = QString::fromLatin1(c.File);
    program.WriteBytes(file, c.Damaged);
    TfrmMain& window = program.Start();
    const QString copy = file + QStringLiteral(".damaged");
    EXPECT_EQ(program.ReadBytes(copy), c.Damaged) << c.File;
    // The original file no longer holds the damaged bytes: it was rewritten with valid content.
    EXPECT_NE(program.ReadBytes(file), c.Damaged) << c.File;
    EXPECT_TRUE(window.StartupNotice().contains(QFileInfo(file).fileName())) << c.File;
    EXPECT_TRUE(window.StartupNotice().contains(QFileInfo(copy).fileName())) << c.File;
    ASSERT_NE(window.Score(), nullptr);

    // The information box is shown once events run after start, as a child of the window.
    QApplication::processEvents();
    const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1) << c.File;
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Information);
    EXPECT_TRUE(boxes[0]->text().contains(QFileInfo(copy).fileName()));
    EXPECT_TRUE(boxes[0]->isVisible());
    boxes[0]->accept();
    QApplication::processEvents();
    // Hiding and showing the window again must not raise the notice a second time.
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.findChildren<QMessageBox*>().isEmpty()) << "told twice: " << c.File;
  }
}

// Chopping 40 bytes cuts off the end of the named lesson block, so the file ends mid-record.
TEST(MainForm, ALessonFileCutShortIsToldOnceAndCopiedAtOnce) {
  TMainFormFixture program;
  QByteArray cut = Gb18030(TemporaryLessonBlock) + LessonBlock(QStringLiteral("练习一"));
  cut.chop(40);  // the end of the file lost
  program.WriteBytes(QStringLiteral("storage/lesson.dat"), cut);
  TfrmMain& window = program.Start();
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/lesson.dat.damaged")), cut);
  EXPECT_TRUE(window.StartupNotice().contains(QStringLiteral("lesson.dat.damaged")))
      << qPrintable(window.StartupNotice());
  program.Quit();

  TMainFormFixture again;
  // A new folder receiving the repaired file must start without any notice or message box, showing
  // the repair produced a readable file.
  again.WriteBytes(QStringLiteral("storage/lesson.dat"), program.ReadBytes(QStringLiteral("storage/lesson.dat")));
  TfrmMain& second = again.Start();
  EXPECT_TRUE(second.StartupNotice().isEmpty()) << qPrintable(second.StartupNotice());
  EXPECT_TRUE(second.findChildren<QMessageBox*>().isEmpty());
}

// A notice added after the window is already visible still opens its box, and it is put at the
// front of StartupNotice.
TEST(MainForm, ANoticeFromTheStartComesFirstAndIsShownEvenAfterTheWindowIs) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  QApplication::processEvents();
  window.AddStartupNotice(QStringLiteral("数据现在保存在 /tmp/x"));
  QApplication::processEvents();
  const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0]->text(), QStringLiteral("数据现在保存在 /tmp/x"));
  EXPECT_TRUE(window.StartupNotice().startsWith(QStringLiteral("数据现在保存在 /tmp/x")));
}

// A folder at option.dat's path makes reading fail and copying aside impossible; the program must
// then never write its options over that path.
TEST(MainForm, AnOptionFileThatCouldNotBeReadIsNeverWrittenOverAtShutdown) {
  TMainFormFixture program;
  // A folder where option.dat belongs cannot be read as a file, nor copied aside.
  QDir().mkpath(program.Path(QStringLiteral("storage/option.dat")));
  TfrmMain& window = program.Start();
  ASSERT_NE(window.Score(), nullptr);
  EXPECT_FALSE(window.StartupNotice().isEmpty());
  // By the time the program quits, the user's file is back as an ordinary file.
  QDir(program.Path(QStringLiteral("storage/option.dat"))).removeRecursively();
  const QByteArray users = QByteArray("sectH:1\r\nsectV:1\r\n");
  program.WriteBytes(QStringLiteral("storage/option.dat"), users);
  // pic1HoleClick is used only because it saves the options; the user's bytes written meanwhile
  // must survive it and the shutdown.
  window.pic1HoleClick();  // a command that saves the options
  program.Quit();
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")), users);
}

TEST(MainForm, OpensInsideTheScreenAndKeepsTheStoredPlacementUntilTheUserMovesTheWindow) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // A stored height 200 pixels taller than the screen's available area forces the window to be
  // fitted at start.
  const int tooHigh = available.height() + 200;
  const std::vector<std::pair<QString, QString>> stored = {{QStringLiteral("formLeft"), QStringLiteral("0")},
                                                           {QStringLiteral("formTop"), QStringLiteral("0")},
                                                           {QStringLiteral("formHeight"), QString::number(tooHigh)}};
  {
    TMainFormFixture program;
    program.WriteOptions(stored);
    TfrmMain& window = program.Start();
    // Three passes let the window fit itself again once the frame size is known.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // fitted again once the frame is known
    EXPECT_LE(window.frameGeometry().bottom(), available.bottom());
    EXPECT_GE(window.frameGeometry().top(), available.top());
    EXPECT_TRUE(window.StatusBar->isVisible());
    program.Quit();
    const QString options = QString::fromUtf8(program.ReadBytes(QStringLiteral("storage/option.dat")));
    // Fitting on screen must not change the stored values: untouched placement is written back as
    // it was read.
    EXPECT_TRUE(options.contains(QStringLiteral("formHeight:%1\r\n").arg(tooHigh))) << qPrintable(options);
    EXPECT_TRUE(options.contains(QStringLiteral("formTop:0\r\n"))) << qPrintable(options);
  }
  {
    TMainFormFixture program;
    program.WriteOptions(stored);
    TfrmMain& window = program.Start();
    // A move by the user replaces the stored placement, so the too-high height is no longer
    // recorded and the new position is.
    window.move(7, 9);  // the user moves it
    QApplication::processEvents();
    program.Quit();
    const QString options = QString::fromUtf8(program.ReadBytes(QStringLiteral("storage/option.dat")));
    EXPECT_FALSE(options.contains(QStringLiteral("formHeight:%1\r\n").arg(tooHigh))) << qPrintable(options);
    EXPECT_TRUE(options.contains(QStringLiteral("formLeft:7\r\nformTop:9\r\n"))) << qPrintable(options);
  }
}

TEST(MainForm, ShutdownRecordsThePlacementInTheOptionFile) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  // The size set after start is what shutdown records, with windowState 0 for a normal window.
  window.resize(1100, 700);
  QApplication::processEvents();
  program.Quit();
  const QString options = QString::fromUtf8(program.ReadBytes(QStringLiteral("storage/option.dat")));
  EXPECT_TRUE(options.contains(QStringLiteral("formWidth:1100\r\n"))) << qPrintable(options);
  EXPECT_TRUE(options.contains(QStringLiteral("formHeight:700\r\n"))) << qPrintable(options);
  EXPECT_TRUE(options.contains(QStringLiteral("windowState:0\r\n")));
}

TEST(MainForm, TheLayoutHasTheDesignSizes) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("formHeight"), QStringLiteral("825")}});
  TfrmMain& window = program.Start();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // The design's height where the screen has room for it, else the room the screen has.
  const int room = QGuiApplication::primaryScreen()->availableGeometry().height() -
                   (window.frameGeometry().height() - window.height());
  EXPECT_EQ(window.size(), QSize(1024, std::min(825, room)));
  EXPECT_EQ(window.minimumSize(), QSize(1024, 600));
  EXPECT_EQ(window.CoolBar1->height(), 44);
  EXPECT_EQ(window.ToolBar1->height(), 40);
  const QList<QToolButton*> buttons{window.btnLesson,    window.btnGenerate, window.btnModeManual, window.btnModeAuto2,
                                    window.btnModeAuto1, window.btnPlay,     window.btnPause,      window.btnStop,
                                    window.btnFirst,     window.btnNext,     window.btnCurrent,    window.btnProgress,
                                    window.btnOption,    window.btnExit,     window.btnHelp};
  int previousRight = -1;
  for (QToolButton* button : buttons) {
    EXPECT_EQ(button->height(), 38);
    // The three drop-down buttons are 14 pixels wider for the arrow part.
    const bool dropDown = button == window.btnLesson || button == window.btnGenerate || button == window.btnHelp;
    EXPECT_EQ(button->width(), dropDown ? 39 + 14 : 39);
    EXPECT_EQ(button->iconSize(), QSize(32, 32));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // Each button starts at or after the previous button's right edge, so the list order is the
    // left-to-right order.
    EXPECT_GE(button->x(), previousRight) << "buttons in the table's order";
    previousRight = button->x() + button->width();
  }
  EXPECT_EQ(window.btnLesson->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(window.btnGenerate->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(window.btnHelp->popupMode(), QToolButton::MenuButtonPopup);
  // An 8-pixel gap between the lesson and generate buttons marks the separator.
  EXPECT_EQ(window.btnGenerate->x() - (window.btnLesson->x() + window.btnLesson->width()), 8) << "separator";
  EXPECT_EQ(window.pnlBottom->height(), 237);
  EXPECT_EQ(window.pnlMusic2->width(), 359);
  EXPECT_EQ(window.pbMusic2->size(), QSize(355, 229));
  EXPECT_EQ(window.pnlHarmonica->height(), 233);
  EXPECT_EQ(window.pbHarmonica->height(), 229);
  EXPECT_EQ(window.pnlHarmonica->width() - window.pbHarmonica->width(), 4);
  EXPECT_EQ(window.StatusBar->height(), 19);
  // The music panel ends exactly where the bottom panel begins, with no gap or overlap.
  EXPECT_EQ(window.pnlMusic->geometry().bottom() + 1, window.pnlBottom->geometry().top());
  EXPECT_FALSE(window.windowIcon().isNull());
  // Hidden parts: the menus' fixed entries.
  ASSERT_EQ(window.pmHelp->actions().size(), 4);
  EXPECT_EQ(window.pmHelp->actions()[0]->text(), QStringLiteral("帮助 F1"));
  EXPECT_TRUE(window.pmHelp->actions()[2]->isSeparator());
  EXPECT_EQ(window.pmHelp->actions()[3]->text(), QStringLiteral("导出乐谱..."));
  EXPECT_EQ(window.pmMusic->actions()[1]->text(), QStringLiteral("停顿时长 - 2小节"));
}

TEST(MainForm, HintsGiveToolTipAndStatusBarTextForToolButtonsAndPaintBoxes) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  EXPECT_EQ(window.btnGenerate->toolTip(), QStringLiteral("生成乐谱"));
  // Status texts begin with a space; the staff paint box has no tooltip but still gives a status
  // text.
  EXPECT_EQ(StatusAfterEntering(window, *window.btnGenerate), QStringLiteral(" 根据当前选择的课程选项，随机生成乐谱"));
  EXPECT_EQ(window.pbMusic2->toolTip(), QString());
  EXPECT_EQ(StatusAfterEntering(window, *window.pbMusic2),
            QStringLiteral(" 鼠标在五线谱上移动，右侧的口琴图中将显示音符对应的孔位"));
  EXPECT_EQ(StatusAfterEntering(window, *window.pbHarmonica),
            QStringLiteral(" 鼠标在口琴孔位上移动，左侧的五线谱中将显示孔位对应的音符"));
  EXPECT_EQ(StatusAfterEntering(window, *window.btnExit), QStringLiteral(" 退出程序"));
}

TEST(MainForm, TheGenerateCommandSetsTheTransportButtonsOfThePracticeMode) {
  struct TCase {
    int TrainMode;
    bool Play, Pause, Stop, First, Current, Next;
    // A pointer to member, so each case names the mode button that must be checked: mode 0 manual,
    // 1 Auto1, 2 Auto2.
    QToolButton* TfrmMain::*ModeButton;
  };
  // In mode 0 only First and Next start anything; in modes 1 and 2 only Play does.
  const TCase cases[] = {
      {0, false, false, false, true, false, true, &TfrmMain::btnModeManual},
      {1, true, false, false, false, false, false, &TfrmMain::btnModeAuto1},
      {2, true, false, false, false, false, false, &TfrmMain::btnModeAuto2},
  };
  for (const TCase& c : cases) {
    TMainFormFixture program;
    program.WriteOptions({{QStringLiteral("trainMode"), QString::number(c.TrainMode)}});
    TfrmMain& window = program.Start();
    EXPECT_TRUE(window.btnGenerate->isEnabled());
    EXPECT_EQ(window.btnPlay->isEnabled(), c.Play) << c.TrainMode;
    EXPECT_EQ(window.btnPause->isEnabled(), c.Pause) << c.TrainMode;
    EXPECT_EQ(window.btnStop->isEnabled(), c.Stop) << c.TrainMode;
    EXPECT_EQ(window.btnFirst->isEnabled(), c.First) << c.TrainMode;
    EXPECT_EQ(window.btnCurrent->isEnabled(), c.Current) << c.TrainMode;
    EXPECT_EQ(window.btnNext->isEnabled(), c.Next) << c.TrainMode;
    EXPECT_TRUE((window.*c.ModeButton)->isChecked()) << c.TrainMode;
    // These buttons stay enabled whatever the mode.
    for (QToolButton* never : {window.btnLesson, window.btnModeManual, window.btnModeAuto1, window.btnModeAuto2,
                               window.btnOption, window.btnExit, window.btnHelp})
      EXPECT_TRUE(never->isEnabled());
  }
}

TEST(MainForm, GeneratingAgainGivesADifferentScoreThatThePageAndTheSessionShare) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  ASSERT_NE(window.Score(), nullptr);
  const std::uint32_t seed = window.Score()->Seed;
  const QStringList first = window.Score()->Tokens;
  const QImage page = window.pbMusic->Image();
  // The default mode is 0, so Next plays the first measure and moves the demonstration on before
  // the new score resets it.
  window.btnNext->click();  // mode one: the first measure plays and the demonstration moves on
  window.btnGenerate->click();
  ASSERT_NE(window.Score(), nullptr);
  EXPECT_NE(window.Score()->Seed, seed);
  EXPECT_NE(window.Score()->Tokens, first);
  // Pointer equality: the session and the window hold the same score object, not two copies.
  EXPECT_EQ(program.Session().Score(), window.Score()) << "one score value, shared";
  EXPECT_EQ(program.Session().Score()->BeatSpeed, window.Options().beatSpeed);
  // After generating, the session stands at the first note again.
  EXPECT_EQ(program.Session().CurrentNote(), 0);
  EXPECT_NE(window.pbMusic->Image(), page) << "the new score is painted";
}

TEST(MainForm, TheLessonMenuListsTheNamedLessonsInFileOrderButNeverTheTemporaryOne) {
  TMainFormFixture program;
  // The temporary lesson sits between the two named ones, so the menu order shows file order with
  // it skipped.
  program.WriteBytes(
      QStringLiteral("storage/lesson.dat"),
      LessonBlock(QStringLiteral("乙课")) + Gb18030(TemporaryLessonBlock) + LessonBlock(QStringLiteral("甲课")));
  TfrmMain& window = program.Start();
  QStringList entries;
  for (const QAction* entry : window.pmLesson->actions()) entries << entry->text();
  EXPECT_EQ(entries, (QStringList{QStringLiteral("乙课"), QStringLiteral("甲课")}));
  EXPECT_EQ(window.GetCurrentLesson().LessonName, QStringLiteral("临时设定的课程"));
  // The current lesson is the temporary one, with its 4 beats rather than the named lessons' 3.
  EXPECT_EQ(window.GetCurrentLesson().BeatsInSect, 4);
}

TEST(MainForm, AMissingTemporaryLessonIsAddedAndCurrent) {
  TMainFormFixture program;
  program.WriteBytes(QStringLiteral("storage/lesson.dat"), LessonBlock(QStringLiteral("甲课")));
  TfrmMain& window = program.Start();
  EXPECT_EQ(window.GetCurrentLesson().LessonName, QStringLiteral("临时设定的课程"));
  // The missing temporary lesson is appended after the existing ones and the file is rewritten at
  // once.
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/lesson.dat")),
            LessonBlock(QStringLiteral("甲课")) + Gb18030(TemporaryLessonBlock));
  EXPECT_EQ(window.pmLesson->actions().size(), 1);
}

TEST(MainForm, HoveringTheExplorerShowsThePlainOrSharpNoteAndLightsItsHoles) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const int bottom = ExplorerBottomLine(window);
  const QRgb highlight = Rgb(window.Options().playingNoteColor);
  struct TCase {
    int X;
    int NoteX;
    bool Sharp;
  };
  // x 205 still falls in the plain note's column (head near x 194) and x 206 in the sharp note's
  // column (head near x 229).
  for (const TCase& c : {TCase{205, 194, false}, TCase{206, 229, true}}) {
    MoveMouse(*window.pbMusic2, QPoint(c.X, bottom));
    const std::optional<QRect> note = ColorBounds(window.pbMusic2->Image(), highlight);
    ASSERT_TRUE(note.has_value()) << c.X;
    EXPECT_TRUE(note->left() <= c.NoteX && c.NoteX <= note->right()) << c.X;
    // The head is about 11 pixels wide; a sharp adds a sign about 15 pixels left of it.
    EXPECT_EQ(note->left() < c.NoteX - 10, c.Sharp) << c.X;
    // The hovered note also lights at least one harmonica cell in the pointed red.
    EXPECT_GT(CountColor(window.pbHarmonica->Image(), Rgb(PointedRed)), 0) << "holes lit, x " << c.X;
  }
  // Leaving the staff clears both the note highlight and every red cell.
  LeaveWidget(*window.pbMusic2);
  EXPECT_FALSE(ColorBounds(window.pbMusic2->Image(), highlight).has_value());
  EXPECT_EQ(CountColor(window.pbHarmonica->Image(), Rgb(PointedRed)), 0);
  // Left of the columns nothing is shown.
  MoveMouse(*window.pbMusic2, QPoint(60, bottom));
  EXPECT_FALSE(ColorBounds(window.pbMusic2->Image(), highlight).has_value());
}

TEST(MainForm, HoveringAHoleShowsEverySpellingOfItsPitchAndLeavingRestoresBoth) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const THarmonica* harmonica = window.State().CurrentHarmonica.get();
  ASSERT_NE(harmonica, nullptr);
  // Row 0, hole 3 of the default 16-hole chromatic sounds "+c1", which has more than one spelling
  // on the staff.
  ASSERT_EQ(harmonica->CellPitch(0, 3), QStringLiteral("+c1"));  // "#c1", blow with the slide in
  const QImage before = window.pbHarmonica->Image();
  MoveMouse(*window.pbHarmonica, window.pbHarmonica->Layout().CellRect(0, 3).center());
  const QRgb highlight = Rgb(window.Options().playingNoteColor);
  const QImage staff = window.pbMusic2->Image();
  // Each 45-pixel window holds one spelling, their heads near x 199 and x 234; nothing is
  // highlighted from x 260 on.
  const std::optional<QRect> first = ColorBounds(staff, highlight, QRect(170, 0, 45, staff.height()));
  const std::optional<QRect> second = ColorBounds(staff, highlight, QRect(215, 0, 45, staff.height()));
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(first->left() <= 199 && 199 <= first->right());
  EXPECT_TRUE(second->left() <= 234 && 234 <= second->right());
  EXPECT_FALSE(ColorBounds(staff, highlight, QRect(260, 0, 100, staff.height())).has_value());
  const std::optional<QRect> red = ColorBounds(window.pbHarmonica->Image(), Rgb(PointedRed));
  ASSERT_TRUE(red.has_value());
  // The red fill covers exactly the pointed cell's rectangle.
  EXPECT_EQ(*red, window.pbHarmonica->Layout().CellRect(0, 3));

  LeaveWidget(*window.pbHarmonica);
  EXPECT_FALSE(ColorBounds(window.pbMusic2->Image(), highlight).has_value());
  // Leaving restores the diagram pixel for pixel.
  EXPECT_EQ(window.pbHarmonica->Image(), before);
}

TEST(MainForm, AHarmonicaOfManyHolesScrollsSidewaysAndEveryHoleCanBePointedAt) {
  TMainFormFixture program;
  QFile wide(FixturePath(QStringLiteral("harmonica-64-holes.txt")));
  ASSERT_TRUE(wide.open(QIODevice::ReadOnly));
  program.WriteBytes(QStringLiteral("module/harmonica.txt"), wide.readAll());
  // The option chooses the 64-hole harmonica defined by the fixture file by its name.
  program.WriteOptions({{QStringLiteral("harmonica"), QStringLiteral("宽音域-64孔")}});
  TfrmMain& window = program.Start();
  const THarmonica* harmonica = window.State().CurrentHarmonica.get();
  ASSERT_NE(harmonica, nullptr);
  ASSERT_EQ(harmonica->HoleCount(), 64);
  QScrollBar* bar = window.sbHarmonica->horizontalScrollBar();
  EXPECT_GT(bar->maximum(), 0) << "wider than the panel: it scrolls";
  const THarmonicaLayout& layout = window.pbHarmonica->Layout();
  EXPECT_GE(layout.CellRect(0, 0).left(), 0);
  // All 64 cells lie inside the paint box at their normal width, so the box is wider than the
  // panel and the scroll area scrolls it.
  EXPECT_LT(layout.CellRect(0, 63).right(), window.pbHarmonica->width());
  EXPECT_EQ(layout.CellWidth, harmonica->CellWidth()) << "the cells keep their size";

  std::optional<THarmonicaCell> pointed;
  // Records the last cell the view reports, so the test checks the hole the view resolved rather
  // than just pixels.
  QObject::connect(window.pbHarmonica, &THarmonicaView::PointedCell,
                   [&pointed](std::optional<THarmonicaCell> cell) { pointed = cell; });
  for (const int hole : {0, 63}) {
    // Scrolled to the start for hole 0 and to the end for hole 63.
    bar->setValue(hole == 0 ? 0 : bar->maximum());
    QApplication::processEvents();
    std::optional<QPoint> centre;
    // Takes the first row whose cell centre HoleAt accepts as a hole, since not every row need
    // have one at that hole.
    for (int row = 0; row <= harmonica->LastRow() && !centre; ++row) {
      const QPoint at = layout.CellRect(row, hole).center();
      if (HoleAt(*harmonica, layout, at.x(), at.y())) centre = at;
    }
    ASSERT_TRUE(centre.has_value()) << hole;
    // The centre mapped into the viewport must be visible after scrolling, or a real pointer could
    // not reach it.
    const QPoint inViewport = window.pbHarmonica->mapTo(window.sbHarmonica->viewport(), *centre);
    EXPECT_TRUE(window.sbHarmonica->viewport()->rect().contains(inViewport)) << "hole " << hole << " is in view";
    MoveMouse(*window.pbHarmonica, *centre);
    ASSERT_TRUE(pointed.has_value()) << hole;
    EXPECT_EQ(pointed->Hole, hole);
  }
}

TEST(MainForm, ClicksPlayTheirNoteOnTheExplorerChannel) {
  struct TCase {
    int Tune;
    bool Harmonica;
    QPoint At;  // explorer: x of the column, y = bottom line; harmonica: row and hole
    int Key;
  };
  const TCase cases[] = {
      {0, false, QPoint(100, 0), 64},   // E on the bottom line
      {-2, false, QPoint(100, 0), 63},  // E flat by the key signature
      {-2, false, QPoint(280, 0), 64},  // E natural
      {1, false, QPoint(210, 0), 65},   // E sharp
      {-2, true, QPoint(1, 4), 60},     // the blow c1 of the 16-hole chromatic, whatever the key
  };
  // Tune shifts the key signature: -2 flattens the bottom-line E to 63, a natural at x 280
  // restores 64, and tune 1 with the sharp column at x 210 gives 65. A harmonica cell sounds its
  // own pitch whatever the tune.
  for (const TCase& c : cases) {
    TMainFormFixture program;
    program.WriteOptions({{QStringLiteral("tune"), QString::number(c.Tune)}});
    TfrmMain& window = program.Start();
    if (c.Harmonica) {
      ASSERT_NE(window.State().CurrentHarmonica, nullptr);
    }
    // The time is taken before the click, so the interval to the note-off covers the whole
    // sounding time.
    const auto clicked = TMidiClock::now();
    if (c.Harmonica) {
      ClickMouse(*window.pbHarmonica, window.pbHarmonica->Layout().CellRect(c.At.x(), c.At.y()).center());
    } else {
      ClickMouse(*window.pbMusic2, QPoint(c.At.x(), ExplorerBottomLine(window)));
    }
    // The explorer plays on channel 2 at full velocity 127.
    const auto on = program.WaitForMessage([](const TRecordedMidiMessage& m) { return IsNoteOn(m, 2); });
    ASSERT_TRUE(on.has_value()) << c.Tune << " " << c.Harmonica;
    EXPECT_EQ(on->Data1(), c.Key) << c.Tune << " " << c.Harmonica;
    EXPECT_EQ(on->Data2(), 127);
    // A note-off is either status 0x82 or a channel-2 note-on with velocity 0, for the same key.
    const auto off = program.WaitForMessage([&](const TRecordedMidiMessage& m) {
      return (m.Status() == 0x82 || (m.Status() == 0x92 && m.Data2() == 0)) && m.Data1() == c.Key;
    });
    ASSERT_TRUE(off.has_value());
    // A quarter note of the current tempo (88: 681 ms), timed from the click.
    EXPECT_GE(off->Time - clicked, std::chrono::milliseconds(681));
  }
}

// A note still sounding when the program quits must be ended right away, not left to run its full
// quarter note of 681 ms (60000 / 88).
TEST(MainForm, QuittingWhileANoteSoundsEndsItAtOnce) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  ClickMouse(*window.pbMusic2, QPoint(100, ExplorerBottomLine(window)));
  const auto on = program.WaitForMessage([](const TRecordedMidiMessage& m) { return IsNoteOn(m, 2); });
  ASSERT_TRUE(on.has_value());
  program.Quit();
  const std::vector<TRecordedMidiMessage> messages = program.Midi()->Messages();
  // The first note-off of any key on channel 2 in the recording.
  const auto off = std::find_if(messages.begin(), messages.end(), [](const TRecordedMidiMessage& m) {
    return m.Status() == 0x82 || (m.Status() == 0x92 && m.Data2() == 0);
  });
  ASSERT_NE(off, messages.end()) << "the sounding note is ended";
  EXPECT_LT(off->Time - on->Time, std::chrono::milliseconds(681)) << "quitting did not wait for the note";
  // Quit also closes the MIDI output.
  EXPECT_TRUE(program.Midi()->IsClosed());
}

TEST(MainForm, TheHarmonicaMenuOffersNumberingOnlyForLongChromaticsAndOneEntryPerView) {
  struct TCase {
    const char* Harmonica;
    bool Numbering;
    int Views;
    bool Split;
  };
  // Only the 16- and 14-hole chromatics offer numbering; the 16-hole one has one view and the
  // split entry, the 10-hole blues 12 views, and an empty name none.
  const TCase cases[] = {
      {"半音阶-16孔-C调", true, 1, true},
      {"半音阶-14孔-C调", true, 0, false},
      {"半音阶-12孔-C调", false, 0, false},
      {"布鲁斯-10孔-C调", false, 12, false},
      {"", false, 0, false},
  };
  for (const TCase& c : cases) {
    TMainFormFixture program;
    program.WriteOptions({{QStringLiteral("harmonica"), QString::fromUtf8(c.Harmonica)}});
    TfrmMain& window = program.Start();
    // With no harmonica name the bottom panel is hidden.
    EXPECT_EQ(window.pnlBottom->isVisible(), *c.Harmonica != 0) << c.Harmonica;
    EXPECT_EQ(window.piFirstHole->isVisible(), c.Numbering) << c.Harmonica;
    EXPECT_EQ(window.pic1Hole->isVisible(), c.Numbering) << c.Harmonica;
    EXPECT_EQ(window.piDefault->isVisible(), c.Views > 0) << c.Harmonica;
    EXPECT_EQ(window.piSplit->isVisible(), c.Split) << c.Harmonica;
    // Four fixed entries plus one per view.
    EXPECT_EQ(window.pmHarmonica->actions().size(), 4 + c.Views) << c.Harmonica;
    // The menu opens on a right click only when it offers something.
    window.pbHarmonica->show();
    // A right-click context menu event at (5, 5); the menu must open only when it offers numbering
    // or views.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window.pbHarmonica->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window.pbHarmonica, &click);
    EXPECT_EQ(window.pmHarmonica->isVisible(), c.Numbering || c.Views > 0) << c.Harmonica;
    window.pmHarmonica->hide();
    if (c.Numbering) {
      EXPECT_TRUE(window.piFirstHole->isChecked());
    }
    if (c.Views > 0) {
      EXPECT_TRUE(window.piDefault->isChecked());
    }
  }
}

TEST(MainForm, AViewEntryRelabelsTheDiagramAndIsSaved) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("harmonica"), QStringLiteral("布鲁斯-10孔-C调")}});
  TfrmMain& window = program.Start();
  const QImage plain = window.pbHarmonica->Image();
  // Collects every cell's label row by row, so any relabelling shows as a changed list.
  const auto labels = [&window] {
    QStringList all;
    const THarmonica& harmonica = *window.State().CurrentHarmonica;
    for (int row = 0; row <= harmonica.LastRow(); ++row)
      for (int hole = 0; hole < harmonica.HoleCount(); ++hole) all << harmonica.Label(row, hole);
    return all;
  };
  // Finds a menu entry by its caption, or null; it is looked up again after triggering rather than
  // reusing a pointer.
  const auto entry = [&window](const QString& caption) -> QAction* {
    for (QAction* item : window.pmHarmonica->actions())
      if (item->text() == caption) return item;
    return nullptr;
  };
  const QStringList pitches = labels();
  ASSERT_NE(entry(QStringLiteral("第5把位")), nullptr);
  entry(QStringLiteral("第5把位"))->trigger();
  QApplication::processEvents();
  EXPECT_EQ(window.Options().harmonicaView, QStringLiteral("第5把位"));
  ASSERT_NE(entry(QStringLiteral("第5把位")), nullptr);
  EXPECT_TRUE(entry(QStringLiteral("第5把位"))->isChecked());
  EXPECT_FALSE(window.piDefault->isChecked());
  EXPECT_NE(labels(), pitches);
  EXPECT_NE(window.pbHarmonica->Image(), plain);
  // The chosen view is saved at once in GB18030.
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/option.dat"))
                  .contains(Gb18030(QStringLiteral("harmonicaView:第5把位\r\n"))));

  // The default entry restores labels and image exactly and saves an empty view.
  window.piDefault->trigger();
  QApplication::processEvents();
  EXPECT_EQ(window.Options().harmonicaView, QString());
  EXPECT_EQ(labels(), pitches);
  EXPECT_EQ(window.pbHarmonica->Image(), plain);
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/option.dat")).contains("harmonicaView:\r\n"));
}

TEST(MainForm, TheNumberingEntriesRenumberTheLongChromaticAndAreSaved) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  // By default the fifth hole (index 4) is numbered 5; numbering from c1 makes it 1.
  const int numberRow = window.State().CurrentHarmonica->NumberRow();
  EXPECT_EQ(window.State().CurrentHarmonica->Label(numberRow, 4), QStringLiteral("5"));
  window.pic1Hole->trigger();
  EXPECT_EQ(window.Options().chromaticStartc1, 1);
  EXPECT_TRUE(window.pic1Hole->isChecked());
  EXPECT_EQ(window.State().CurrentHarmonica->Label(numberRow, 4), QStringLiteral("1"));
  // The choice is saved to option.dat as soon as the entry is triggered.
  EXPECT_TRUE(QString::fromUtf8(program.ReadBytes(QStringLiteral("storage/option.dat")))
                  .contains(QStringLiteral("chromaticStartc1:1\r\n")));
}

TEST(MainForm, ThePauseLengthMenuOpensInPracticeModeTwoOnlyAndShowsTheLength) {
  struct TCase {
    int TrainMode;
    int Pause;
    bool Opens;
  };
  // The menu opens only in mode 2, for either pause length, and there the checked entry follows
  // auto2Pause.
  for (const TCase& c : {TCase{0, 1, false}, TCase{1, 2, false}, TCase{2, 2, true}, TCase{2, 1, true}}) {
    TMainFormFixture program;
    program.WriteOptions({{QStringLiteral("trainMode"), QString::number(c.TrainMode)},
                          {QStringLiteral("auto2Pause"), QString::number(c.Pause)}});
    TfrmMain& window = program.Start();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window.pbMusic->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window.pbMusic, &click);
    EXPECT_EQ(window.pmMusic->isVisible(), c.Opens) << c.TrainMode;
    if (c.Opens) {
      EXPECT_TRUE((c.Pause == 2 ? window.miPause2 : window.miPause1)->isChecked());
    }
    window.pmMusic->hide();
  }
}

TEST(MainForm, PickingAPracticeModeSetsItsButtonsAndSavesIt) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  // Picking a mode updates the window's options and the session's settings alike, sets the
  // transport buttons and saves trainMode.
  window.btnModeAuto2->click();
  EXPECT_TRUE(window.btnModeAuto2->isChecked());
  EXPECT_FALSE(window.btnModeManual->isChecked());
  EXPECT_TRUE(window.Options().trainMode == TTrainMode::Auto2);
  EXPECT_TRUE(program.Session().Settings().trainMode == TTrainMode::Auto2);
  EXPECT_TRUE(window.btnPlay->isEnabled());
  EXPECT_FALSE(window.btnNext->isEnabled());
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/option.dat")).contains("trainMode:2\r\n"));
}

TEST(MainForm, WithoutSoundTheStatusBarKeepsAMarkThatHintsDoNotEraseAndPlaySaysWhy) {
  TMainFormFixture program;
  // Mode 1 makes Play start the demonstration, so Play is enabled below.
  program.WriteOptions({{QStringLiteral("trainMode"), QStringLiteral("1")}});  // Play starts the demonstration
  TfrmMain& window = program.Start();
  // The mark exists only after a missing output has been reported.
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("SoundIndicator")), nullptr) << "no mark while there is sound";

  window.ShowSoundMissing();
  QApplication::processEvents();
  auto* mark = window.findChild<QLabel*>(QStringLiteral("SoundIndicator"));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisible());
  EXPECT_TRUE(mark->toolTip().contains(QStringLiteral("未找到声音输出"))) << qPrintable(mark->toolTip());
  auto* icon = window.findChild<QLabel*>(QStringLiteral("SoundIndicatorIcon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  EXPECT_TRUE(window.StatusPanel->text().contains(QStringLiteral("未找到声音输出")));

  // A hover hint takes the panel, not the mark.
  EXPECT_EQ(StatusAfterEntering(window, *window.btnGenerate), QStringLiteral(" 根据当前选择的课程选项，随机生成乐谱"));
  // A hover hint replaces the panel's text, but the mark keeps its own text and stays visible.
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->text(), QStringLiteral("静音"));

  // Play says why nothing is heard.
  ASSERT_TRUE(window.btnPlay->isEnabled());
  // With no sound, Play puts the reason in the status panel.
  window.btnPlay->click();
  EXPECT_TRUE(window.StatusPanel->text().contains(QStringLiteral("未找到声音输出")))
      << qPrintable(window.StatusPanel->text());

  // A text wider than the window leaves the mark in view and the window's size as it was.
  const QSize size = window.size();
  // 300 copies of one wide character make a text far wider than the window; it must neither grow
  // the window nor push the mark out of the status bar.
  window.ShowLongHint(QString(300, QChar(0x957F)));
  QApplication::processEvents();
  EXPECT_EQ(window.size(), size);
  EXPECT_LE(window.minimumSizeHint().width(), size.width());
  EXPECT_TRUE(mark->isVisible());
  EXPECT_GT(mark->width(), 0);
  // The mark's right edge stays within the status bar.
  EXPECT_LE(mark->mapTo(window.StatusBar, QPoint(mark->width(), 0)).x(), window.StatusBar->width());

  // A second report adds no second mark.
  window.ShowSoundMissing();
  // Reporting again reuses the single mark.
  EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("SoundIndicator")).size(), 1);
}

TEST(MainForm, TheLessonMenuSaysHowToGetALessonInsteadOfOpeningEmpty) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  // A first start saves only the temporary lesson, which the menu never lists.
  ASSERT_TRUE(window.pmLesson->actions().isEmpty()) << "no lesson saved at the first start";
  window.pmLesson->popup(window.btnLesson->mapToGlobal(QPoint(0, window.btnLesson->height())));
  QApplication::processEvents();
  const QList<QAction*> shown = window.pmLesson->actions();
  ASSERT_EQ(shown.size(), 1);
  // Opening the empty menu shows one disabled note mentioning save-as instead of nothing.
  EXPECT_FALSE(shown[0]->isEnabled());
  EXPECT_TRUE(shown[0]->text().contains(QStringLiteral("另存为"))) << qPrintable(shown[0]->text());
  window.pmLesson->close();
  QApplication::processEvents();
  // Two passes let the menu's closing be handled before the check.
  QApplication::processEvents();
  // The note is removed again once the menu closes, so it never counts as a lesson entry.
  EXPECT_TRUE(window.pmLesson->actions().isEmpty()) << "the note is not a lesson";
}

TEST(MainForm, TheDropDownButtonsAreDrawnUpOnceTheirMenuHasGone) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  for (QToolButton* button : {window.btnHelp, window.btnLesson}) {
    // The pointer is put over the window's bottom-left corner, away from the button, so once the
    // menu is gone the button is no longer under it.
    QCursor::setPos(window.mapToGlobal(QPoint(0, window.height() - 1)));  // the pointer leaves with the menu
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(button->mapToGlobal(QPoint(1, 1))));
    QApplication::sendEvent(button, &enter);
    ASSERT_TRUE(button->testAttribute(Qt::WA_UnderMouse));
    // Opening the menu from the arrow part blocks until it closes, so a timer closes the active
    // popup after 50 ms to let the press return.
    QTimer::singleShot(50, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    // The arrow part opens the menu and waits for it.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
    QApplication::processEvents();
    QApplication::processEvents();
    // Once the menu has gone the button must be neither drawn down nor marked under the mouse.
    EXPECT_FALSE(button->isDown()) << qPrintable(button->toolTip());
    EXPECT_FALSE(button->testAttribute(Qt::WA_UnderMouse)) << qPrintable(button->toolTip());
  }
}
