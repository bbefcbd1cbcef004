// What the user sees when the program cannot save: a "提示" box naming the file and the
// reason, the file left as it was; and what the start-up does about leftovers and huge files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cerrno>

#include "settings/LessonLibrary.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/MenuText.h"

using namespace qh;

namespace {

// Runs `act`; any message box it opens is recorded and closed.
QStringList BoxesDuring(const std::function<void()>& act) {
  QStringList texts;
  QTimer watcher;
  watcher.setInterval(1);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
      texts << box->windowTitle() + QLatin1Char('|') + box->text();
      box->accept();
    }
  });
  watcher.start();
  act();
  watcher.stop();
  return texts;
}

}  // namespace

// A mode chosen on a full disk: one box that names option.dat and the full disk, the file
// as it was; a second mode change on the still full disk does not ask again.
TEST(SaveFailureWindow, AModeChangeOnAFullDiskIsToldOnceAndTheFileKept) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  const QByteArray before = program.ReadBytes(QStringLiteral("storage/option.dat"));
  ASSERT_FALSE(before.isEmpty());
  TWriteFaultForTests fault(7, ENOSPC);
  const QStringList first = BoxesDuring([&] { window.btnModeAuto2Click(); });
  ASSERT_EQ(first.size(), 1);
  EXPECT_TRUE(first[0].startsWith(QStringLiteral("提示|")));
  EXPECT_TRUE(first[0].contains(QDir::toNativeSeparators(program.Path(QStringLiteral("storage/option.dat")))))
      << first[0].toStdString();
  EXPECT_TRUE(first[0].contains(QStringLiteral("磁盘已满"))) << first[0].toStdString();
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")), before);
  EXPECT_TRUE(BoxesDuring([&] { window.btnModeAuto1Click(); }).isEmpty());
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/option.dat")), before);
}

// The start-up removes what an interrupted save left, refuses a lesson file larger than
// its bound with a notice, and leaves that file untouched.
TEST(SaveFailureWindow, TheStartRemovesLeftoversAndRefusesAHugeLessonFile) {
  TMainFormFixture program;
  program.WriteBytes(QStringLiteral("storage/option.dat.Ab12Cd"), "sectH:1\r\n");
  program.WriteBytes(QStringLiteral("storage/lesson.dat.x9Y8z7"), "");
  program.WriteBytes(QStringLiteral("module/harmonica.txt.Q1w2E3"), "");
  QStringList lessons;
  for (int i = 0; EncodeTextLines(lessons).size() <= MaxLessonFileBytes; ++i)
    for (int k = 0; k < 500; ++k) {
      TLessonInfo lesson = TemporaryLesson();
      lesson.LessonName = QStringLiteral("课程%1-%2").arg(i).arg(k);
      lessons << QString();
      AppendLesson(lesson, lessons);
    }
  const QByteArray huge = EncodeTextLines(lessons);
  ASSERT_GT(huge.size(), MaxLessonFileBytes);
  program.WriteBytes(QStringLiteral("storage/lesson.dat"), huge);
  TfrmMain& window = program.Start();
  for (const char* stray : {"storage/option.dat.Ab12Cd", "storage/lesson.dat.x9Y8z7", "module/harmonica.txt.Q1w2E3"})
    EXPECT_FALSE(QFileInfo::exists(program.Path(QString::fromLatin1(stray)))) << stray;
  EXPECT_TRUE(window.StartupNotice().contains(QStringLiteral("超过程序读取的上限")))
      << window.StartupNotice().toStdString();
  EXPECT_TRUE(window.pmLesson->actions().isEmpty());
  ASSERT_NE(window.Score(), nullptr) << "the temporary lesson still gives a score";
  program.Quit();
  EXPECT_EQ(program.ReadBytes(QStringLiteral("storage/lesson.dat")), huge);
}

// A lesson name shows as one menu line whatever it holds, at a bounded width.
TEST(SaveFailureWindow, LessonNamesShowAsOneBoundedMenuLine) {
  const QFontMetrics metrics(QApplication::font());
  const struct {
    QString Name;
    QString Shown;  // empty: only the bounds are checked
  } cases[] = {
      {QStringLiteral("R&B"), QStringLiteral("R&&B")},
      {QStringLiteral("一\t二"), QStringLiteral("一 二")},
      {QStringLiteral("一") + QChar(0x2028) + QStringLiteral("二") + QChar(0x2029) + QStringLiteral("三"),
       QStringLiteral("一 二 三")},
      {QString(16000, QLatin1Char('x')), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.left(20).toStdString());
    const QString shown = MenuEntryText(c.Name, metrics);
    if (!c.Shown.isEmpty()) {
      EXPECT_EQ(shown, c.Shown);
    }
    EXPECT_LE(metrics.horizontalAdvance(shown), MaxMenuEntryWidth);
    for (const QChar ch : shown) EXPECT_NE(ch.category(), QChar::Other_Control);
  }
}
