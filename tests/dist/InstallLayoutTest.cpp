// The installed program beside the portable one: where each keeps its data, the command line
// answered before any window, and the manual page kept in step with quibra-sheet's flags.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/CommandLine.h"
#include "app/ProgramFolder.h"
#include "tools/sheet/Sheet.h"

using namespace qh;

namespace {

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// Installed into a prefix the user may write (root's /usr, a home prefix), the program still
// keeps its data in the user's data folder; a build tree or an unpacked folder stays portable.
TEST(InstallLayout, InstalledProgramKeepsItsDataInTheUsersFolderEvenWhenItsBinFolderIsWritable) {
  struct TCase {
    const char* Name;
    const char* Executable;  // relative to the temporary root
    const char* DataFolder;  // made beside it, or nullptr
    bool Installed;
  };
  const TCase cases[] = {
      {"installed prefix", "usr/bin", "usr/share/quibra-harmonica", true},
      {"installed, bin given with a trailing separator", "opt/q/bin/", "opt/q/share/quibra-harmonica", true},
      {"build tree", "build/app", nullptr, false},
      {"a share folder of another program", "usr/bin", "usr/share/other-program", false},
      {"a file where the data folder belongs", "usr/bin", nullptr, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir root;
    const QString exe = root.filePath(QLatin1String(c.Executable));
    ASSERT_TRUE(QDir().mkpath(exe));
    if (c.DataFolder) {
      ASSERT_TRUE(QDir().mkpath(root.filePath(QLatin1String(c.DataFolder))));
    }
    if (QLatin1String(c.Name) == QLatin1String("a file where the data folder belongs")) {
      ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/share"))));
      QFile file(root.filePath(QStringLiteral("usr/share/quibra-harmonica")));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString user = root.filePath(QStringLiteral("home/.local/share/QuibraHarmonica"));

    EXPECT_EQ(!InstalledDataFolder(exe).isEmpty(), c.Installed);
    const QString chosen = ChooseProgramFolder(exe, user);
    EXPECT_EQ(chosen, QDir::cleanPath(c.Installed ? user : exe));
    EXPECT_EQ(QFileInfo(user).isDir(), c.Installed) << "the user's folder is made only when it is used";
    if (c.Installed) {
      EXPECT_TRUE(Entries(exe).isEmpty()) << "nothing is written beside the installed executable";
      EXPECT_EQ(InstalledDataFolder(exe), QDir::cleanPath(root.filePath(QLatin1String(c.DataFolder))));
    }
  }
}

TEST(CommandLine, ArgumentsAndWhatTheyAsk) {
  using A = TCommandLine::TAction;
  struct TCase {
    QStringList Arguments;
    A Action;
    QString Screenshot;
    bool FirstPaint;
  };
  const TCase cases[] = {
      {{}, A::Run, {}, false},
      {{"--version"}, A::Version, {}, false},
      {{"-v"}, A::Version, {}, false},
      {{"--help"}, A::Help, {}, false},
      {{"-h", "--version"}, A::Help, {}, false},
      {{"--screenshot", "a.png", "--first-paint"}, A::Run, "a.png", true},
      {{"--screenshot=b.png"}, A::Run, "b.png", false},
      // Qt's own options, which the application object takes out of the list itself.
      {{"-platform", "offscreen", "--style=fusion", "-reverse", "--platformtheme", "gtk3"}, A::Run, {}, false},
      {{"--bogus"}, A::Error, {}, false},
      {{"--version", "--bogus"}, A::Error, {}, false},
      {{"lesson.dat"}, A::Error, {}, false},
      {{"--screenshot"}, A::Error, {}, false},
      {{"--screenshot="}, A::Error, {}, false},
      {{"-style"}, A::Error, {}, false},
      {{"-reverse=1"}, A::Error, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(qPrintable(c.Arguments.join(QLatin1Char(' '))));
    const TCommandLine line = ParseCommandLine(c.Arguments);
    EXPECT_EQ(line.Action, c.Action);
    EXPECT_EQ(line.Screenshot, c.Screenshot);
    EXPECT_EQ(line.FirstPaint, c.FirstPaint);
    EXPECT_EQ(line.Error.isEmpty(), c.Action != A::Error);
    EXPECT_FALSE(line.Error.contains(QLatin1Char('\n')));
  }
  EXPECT_FALSE(UsageLine(QStringLiteral("unknown option --bogus")).contains(QLatin1Char('\n')));
}

// Every flag quibra-sheet takes is described in its manual page, and the page describes no
// flag the tool has not got.
TEST(ManualPage, DescribesExactlyTheFlagsOfQuibraSheet) {
  QFile page(QStringLiteral(QH_DIST_DIR "/quibra-sheet.1"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList described;
  for (const QByteArray& line : page.readAll().split('\n'))
    if (line.startsWith(".B ") || line.startsWith(".BI ")) {
      const QString flag = QString::fromUtf8(line.mid(line.indexOf(' ') + 1))
                               .section(QLatin1Char(' '), 0, 0)
                               .remove(QLatin1Char('"'))
                               .remove(QLatin1Char('\\'));
      if (flag.startsWith(QLatin1String("--"))) described << flag;
    }
  QStringList flags;
  for (const TSheetFlag& flag : SheetFlags()) flags << flag.Name;
  described.sort();
  flags.sort();
  EXPECT_EQ(described.join(QLatin1Char(' ')).toStdString(), flags.join(QLatin1Char(' ')).toStdString());
}
