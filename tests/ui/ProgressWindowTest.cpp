// The progress window in the real main window: opened from its tool button, read on a
// worker thread ("读取中..." meanwhile), the harmonica's cells coloured from a results file,
// a hint per cell, the period choice, the table sorted by a click on its header, and the
// diagram following a change of harmonica; and the weak-spot command of the generate
// button's menu.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "harmonica/Tablature.h"
#include "listening/ListeningResults.h"
#include "settings/LessonLibrary.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/HarmonicaView.h"
#include "ui/OptionDialog.h"
#include "ui/PaintBox.h"
#include "ui/ProgressForm.h"
#include "ui/ProgressPicture.h"
#include "ui/ProgressTableModel.h"

using namespace qh;

namespace {

const QString Blues = QStringLiteral("布鲁斯-10孔-C调");
const QString Chromatic12 = QStringLiteral("半音阶-12孔-C调");

TResultNote Note(const char* pitch, const char* hole, const char* mark, int cents = 0) {
  const QString written = QString::fromLatin1(pitch);
  const bool missed = QLatin1String(mark) == QLatin1String("missed");
  return {
      written, QString::fromLatin1(hole), QString::fromLatin1(mark), missed ? QString() : written, missed ? 0 : cents,
      0};
}

// A learner's results of the last days (dated from today, as the window reads them) on a
// ten-hole harmonica in C: c2 on hole 4 always missed, e2 on hole 5 always right but flat,
// d2 on -4 right half the time; g2 on hole 6 only two months ago.
void WriteResults(const TMainFormFixture& program) {
  const QDate today = QDate::currentDate();
  QStringList lines;
  const auto add = [&](int daysAgo, std::vector<TResultNote> notes) {
    TResultMeasure m;
    m.When = QDateTime(today.addDays(-daysAgo), QTime(12, 0));
    m.Lesson = QStringLiteral("临时课程");
    m.Notes = std::move(notes);
    lines << ResultLines(m);
  };
  add(2, {Note("c2", "4", "missed"), Note("e2", "5", "right", -20), Note("d2", "-4", "right")});
  add(1, {Note("c2", "4", "missed"), Note("e2", "5", "right", -24), Note("d2", "-4", "wrong", 80)});
  add(0, {Note("c2", "4", "missed"), Note("e2", "5", "right", -16)});
  add(60, {Note("g2", "6", "right")});
  QDir().mkpath(program.Path(QStringLiteral("storage")));
  ASSERT_TRUE(WriteTextLines(ListeningResultsPath(program.Path(QString())), lines));
}

THarmonicaCell CellOf(const THarmonica& harmonica, int midi, const char* symbol) {
  for (const THarmonicaCell& cell : harmonica.MidiCells(midi))
    if (TabSymbol(harmonica, cell) == QLatin1String(symbol)) return cell;
  ADD_FAILURE() << "no cell " << symbol;
  return {};
}

QRgb ToQRgb(int bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TfrmProgress& OpenProgress(TfrmMain& window) {
  window.btnProgress->click();
  TfrmProgress* progress = window.Progress();
  EXPECT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([progress] { return !progress->Loading(); }, 5000));
  return *progress;
}

QStringList Column(const QTableView& table, int column) {
  QStringList texts;
  for (int row = 0; row < table.model()->rowCount(); ++row)
    texts << table.model()->index(row, column).data().toString();
  return texts;
}

void ClickHeader(QTableView& table, int column) {
  QHeaderView* header = table.horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

TEST(ProgressWindow, TheToolButtonOpensTheTitledWindowReadingOffTheWindowThread) {
  TMainFormFixture program;
  WriteResults(program);
  program.WriteOptions({{QStringLiteral("harmonica"), Blues}});
  TfrmMain& window = program.Start();
  EXPECT_EQ(window.btnProgress->toolTip(), QStringLiteral("练习进度"));
  EXPECT_FALSE(window.btnProgress->icon().isNull());
  EXPECT_GT(window.btnOption->x(), window.btnProgress->x());
  window.btnProgress->click();
  TfrmProgress* progress = window.Progress();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->windowTitle(), QStringLiteral("练习进度"));
  EXPECT_TRUE(progress->Loading());
  EXPECT_EQ(progress->lblState->text(), QStringLiteral("读取中..."));
  ASSERT_TRUE(QTest::qWaitFor([progress] { return !progress->Loading(); }, 5000));
  EXPECT_EQ(progress->Model().Total()[TProgressPeriod::AllTime].Graded, 9);
  EXPECT_TRUE(progress->lblState->text().contains(QStringLiteral("9"))) << progress->lblState->text().toStdString();
  // Opened again, the same window reads the file anew.
  progress->close();
  window.btnProgress->click();
  EXPECT_EQ(window.Progress(), progress);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([progress] { return !progress->Loading(); }, 5000));
}

// The cells of the learner's harmonica in the colours of their shares, the others plain; a
// hint on hover; two months ago counts for all time only.
TEST(ProgressWindow, CellsAreColouredByTheirShareRightInThePeriod) {
  TMainFormFixture program;
  WriteResults(program);
  program.WriteOptions({{QStringLiteral("harmonica"), Blues}});
  TfrmMain& window = program.Start();
  const THarmonica* harmonica = window.State().CurrentHarmonica.get();
  ASSERT_NE(harmonica, nullptr);
  TfrmProgress& progress = OpenProgress(window);
  EXPECT_EQ(progress.Period(), TProgressPeriod::Last30Days);
  THarmonicaView& view = *progress.pbHarmonica;
  const QImage& image = view.Image();
  const auto cornerOf = [&](THarmonicaCell cell) {
    return image.pixel(view.Layout().CellRect(cell.Row, cell.Hole).topLeft());
  };
  const THarmonicaCell c2 = CellOf(*harmonica, 72, "4"), e2 = CellOf(*harmonica, 76, "5"),
                       d2 = CellOf(*harmonica, 74, "-4"), g2 = CellOf(*harmonica, 79, "6"),
                       f2 = CellOf(*harmonica, 77, "-5");
  EXPECT_EQ(cornerOf(c2), ToQRgb(ShareRightColor(0))) << "always missed: red";
  EXPECT_EQ(cornerOf(e2), ToQRgb(ShareRightColor(1))) << "always right: green";
  EXPECT_EQ(cornerOf(d2), ToQRgb(ShareRightColor(0.5))) << "half right: yellow";
  EXPECT_EQ(cornerOf(f2), ToQRgb(harmonica->CellColor(f2.Row, CellNormal))) << "never graded: plain";
  EXPECT_EQ(cornerOf(g2), ToQRgb(harmonica->CellColor(g2.Row, CellNormal))) << "not in the last 30 days";
  // e2 is played flat: its needle points left of the middle.
  const QRect e1Rect = view.Layout().CellRect(e2.Row, e2.Hole);
  EXPECT_EQ(image.pixel(e1Rect.left() + e1Rect.width() / 2 - 4, e1Rect.bottom()), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(e1Rect.left() + e1Rect.width() / 2 + 4, e1Rect.bottom()), ToQRgb(ShareRightColor(1)));

  MoveMouse(view, e1Rect.center());
  EXPECT_TRUE(view.toolTip().contains(QStringLiteral("评分 3 次"))) << view.toolTip().toStdString();
  MoveMouse(view, view.Layout().CellRect(f2.Row, f2.Hole).center());
  EXPECT_EQ(view.toolTip(), QString()) << "no hint for a cell never graded";

  PickItem(progress.cbPeriod, QStringLiteral("全部"));
  EXPECT_EQ(progress.Period(), TProgressPeriod::AllTime);
  EXPECT_EQ(cornerOf(g2), ToQRgb(ShareRightColor(1)));
  EXPECT_EQ(progress.tvNotes->model()->rowCount(), 4);
  PickItem(progress.cbPeriod, QStringLiteral("最近 7 天"));
  EXPECT_EQ(progress.tvNotes->model()->rowCount(), 3);
}

TEST(ProgressWindow, TheTableSortsByShareRightWhenItsHeaderIsClicked) {
  TMainFormFixture program;
  WriteResults(program);
  TfrmMain& window = program.Start();
  TfrmProgress& progress = OpenProgress(window);
  QTableView& table = *progress.tvNotes;
  EXPECT_EQ(Column(table, TProgressTableModel::ColPitch), (QStringList{"c2", "d2", "e2"})) << "by pitch at first";
  ClickHeader(table, TProgressTableModel::ColRight);
  const QStringList first = Column(table, TProgressTableModel::ColPitch);
  ClickHeader(table, TProgressTableModel::ColRight);
  const QStringList second = Column(table, TProgressTableModel::ColPitch);
  // One click sorts one way, the next the other.
  const QStringList ascending{"c2", "d2", "e2"}, descending{"e2", "d2", "c2"};
  EXPECT_TRUE((first == ascending && second == descending) || (first == descending && second == ascending))
      << first.join(' ').toStdString() << " / " << second.join(' ').toStdString();
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), TProgressTableModel::ColRight);
  EXPECT_EQ(Column(table, TProgressTableModel::ColRight),
            second == ascending ? (QStringList{"0%", "50%", "100%"}) : (QStringList{"100%", "50%", "0%"}));
}

// Another harmonica chosen in the options: the open progress window draws it, with the
// cells of that harmonica (the blues harmonica's hole symbols are not the chromatic's).
TEST(ProgressWindow, TheDiagramFollowsTheChosenHarmonica) {
  TMainFormFixture program;
  WriteResults(program);
  program.WriteOptions({{QStringLiteral("harmonica"), Blues}});
  TfrmMain& window = program.Start();
  TfrmProgress& progress = OpenProgress(window);
  const THarmonicaLayout before = progress.pbHarmonica->Layout();
  ASSERT_FALSE(progress.pbHarmonica->State().Shades.empty());
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    PickItem(dialog->cmbHarmonica, Chromatic12);
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  const THarmonica* chromatic = window.State().CurrentHarmonica.get();
  ASSERT_NE(chromatic, nullptr);
  ASSERT_EQ(chromatic->Name(), Chromatic12);
  EXPECT_NE(progress.pbHarmonica->Layout(), before);
  EXPECT_EQ(progress.pbHarmonica->Layout(),
            ArrangeHarmonica(*chromatic, progress.pbHarmonica->width(), progress.pbHarmonica->height()));
  EXPECT_EQ(progress.pbHarmonica->State().Shades,
            ProgressShades(progress.Model().Cells(*chromatic), TProgressPeriod::Last30Days));
}

// The weak-spot command makes a new score of the current lesson, shown and handed to the
// session as the generate button's score is; the lesson and its file stay as they were.
TEST(ProgressWindow, TheWeakSpotCommandMakesAScoreAndLeavesTheLesson) {
  TMainFormFixture program;
  WriteResults(program);
  TfrmMain& window = program.Start();
  ASSERT_EQ(window.btnGenerate->popupMode(), QToolButton::MenuButtonPopup);
  ASSERT_EQ(window.btnGenerate->menu(), window.pmGenerate);
  EXPECT_EQ(window.miWeakSpots->text(), QStringLiteral("针对薄弱音练习"));
  const TLessonInfo lesson = window.GetCurrentLesson();
  const QByteArray lessonFile = program.ReadBytes(QStringLiteral("storage/lesson.dat"));
  ASSERT_NE(window.Score(), nullptr);
  const TScorePtr before = window.Score();
  const QImage page = window.pbMusic->Image();
  window.miWeakSpots->trigger();
  ASSERT_NE(window.Score(), nullptr);
  EXPECT_NE(window.Score(), before);
  EXPECT_NE(window.Score()->Seed, before->Seed);
  EXPECT_FALSE(window.Score()->Tokens.isEmpty());
  EXPECT_EQ(window.Score()->Lesson, lesson.LessonName);
  EXPECT_EQ(program.Session().Score(), window.Score()) << "handed to the session like any score";
  EXPECT_NE(window.pbMusic->Image(), page) << "the new score is painted";
  EXPECT_EQ(window.GetCurrentLesson(), lesson);
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/lesson.dat")), lessonFile);
}
