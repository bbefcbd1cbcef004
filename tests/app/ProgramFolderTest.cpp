/*
 * These tests cover how the program's folder is chosen and explained. ChooseProgramFolder returns
 * the cleaned executable folder when it can be written, and otherwise creates and returns the
 * per-user data folder. IsWritableFolder is the probe behind that choice. GetProgramFolderFacts
 * gathers what the folders show, and ProgramFolderNotice turns those facts into a message that is
 * empty when nothing needs saying. Every folder lives under a QTemporaryDir, so the tests touch
 * nothing outside them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include "app/ProgramFolder.h"

using namespace qh;

// The trailing slash on the executable path checks that the result comes back through cleanPath.
// The user folder does not exist beforehand, so its absence afterwards shows it was never created.
TEST(ProgramFolder, TheExecutablesFolderWhenItIsWritable) {
  QTemporaryDir exe;
  QTemporaryDir data;
  EXPECT_EQ(ChooseProgramFolder(exe.path() + QStringLiteral("/"), data.filePath(QStringLiteral("user"))),
            QDir::cleanPath(exe.path()));
  EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("user")))) << "the data folder is not made";
  // Hidden entries are listed too, so any file the writability probe left behind would show up
  // here.
  EXPECT_TRUE(QDir(exe.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the probe leaves nothing behind";
}

TEST(ProgramFolder, ThePerUserDataFolderWhenTheExecutablesFolderIsNotWritable) {
  QTemporaryDir data;
  const QString user = data.filePath(QStringLiteral("a/b/QuibraHarmonica"));
  // /proc refuses writes even to root, and the "missing" folder does not exist, so neither can be
  // written.
  std::vector<QString> unwritable{QStringLiteral("/proc"), data.filePath(QStringLiteral("missing"))};
  QTemporaryDir readOnly;
  // Permission bits stop every user but root; /proc stops root too.
  if (geteuid() != 0) {
    // Removing the owner's write bit only stops non-root users, which is why this case is added
    // only then.
    QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ExeOwner);
    unwritable.push_back(readOnly.path());
  }
  for (const QString& exe : unwritable) {
    EXPECT_FALSE(IsWritableFolder(exe)) << qPrintable(exe);
    // The user folder lies under folders a/b that do not exist yet, so it must be made with its
    // parents. Later rounds find it already made and must still return it.
    EXPECT_EQ(ChooseProgramFolder(exe, user), QDir::cleanPath(user)) << qPrintable(exe);
    EXPECT_TRUE(QFileInfo(user).isDir()) << "the data folder is made";
  }
  // Write permission is given back so QTemporaryDir can delete the folder when it is destroyed.
  QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProgramFolder, TheNoticeSaysWhereTheDataIsKeptWhenItIsNotWhereTheLearnerLeftIt) {
  struct TCase {
    const char* What;
    TProgramFolderFacts Facts;
    QStringList Says;  // empty: no notice
  };
  const QString exe = QStringLiteral("/opt/quibra");
  const QString user = QStringLiteral("/home/a/.local/share/QuibraHarmonica");
  const TCase cases[] = {
      {"the portable folder", {exe, exe, false, true, true}, {}},
      {"an installation", {QStringLiteral("/usr/bin"), user, true, false, true}, {}},
      {"a read-only portable folder without data: nothing is hidden", {exe, user, false, false, true}, {}},
      {"a read-only portable folder with the learner's data",
       {exe, user, false, true, true},
       {exe, user, QStringLiteral("无法写入"), QStringLiteral("没有使用"), QStringLiteral("storage")}},
      {"no writable folder at all",
       {exe, user, false, true, false},
       {exe, user, QStringLiteral("都无法写入"), QStringLiteral("不会保存"), QStringLiteral("没有口琴图")}},
      {"no writable folder, installed",
       {QStringLiteral("/usr/bin"), user, true, false, false},
       {user, QStringLiteral("没有口琴图")}},
  };
  for (const TCase& c : cases) {
    const QString notice = ProgramFolderNotice(c.Facts);
    // Comparing emptiness catches both a notice where none is wanted and a missing one. Each
    // listed part must then occur somewhere in the text.
    EXPECT_EQ(notice.isEmpty(), c.Says.isEmpty()) << c.What << ": " << qPrintable(notice);
    for (const QString& part : c.Says) EXPECT_TRUE(notice.contains(part)) << c.What << ": " << qPrintable(notice);
  }
}

TEST(ProgramFolder, TheFactsComeFromTheFolders) {
  QTemporaryDir exe;
  QTemporaryDir data;
  // Both folders are fresh and writable, and neither has a storage subfolder yet.
  const TProgramFolderFacts empty = GetProgramFolderFacts(exe.path(), data.path());
  EXPECT_FALSE(empty.ExecutableFolderHasData);
  EXPECT_FALSE(empty.Installed);
  EXPECT_TRUE(empty.ProgramFolderWritable);
  // An empty storage folder alone is enough to count as data in the executable folder.
  ASSERT_TRUE(QDir(exe.path()).mkpath(QStringLiteral("storage")));
  EXPECT_TRUE(GetProgramFolderFacts(exe.path(), data.path()).ExecutableFolderHasData);
  // With /proc as the data folder, the facts report an unwritable program folder even though the
  // executable folder is writable.
  EXPECT_FALSE(GetProgramFolderFacts(exe.path(), QStringLiteral("/proc")).ProgramFolderWritable);
}
