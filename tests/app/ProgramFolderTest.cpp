#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include "app/ProgramFolder.h"

using namespace qh;

TEST(ProgramFolder, TheExecutablesFolderWhenItIsWritable) {
  QTemporaryDir exe;
  QTemporaryDir data;
  EXPECT_EQ(ChooseProgramFolder(exe.path() + QStringLiteral("/"), data.filePath(QStringLiteral("user"))),
            QDir::cleanPath(exe.path()));
  EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("user")))) << "the data folder is not made";
  EXPECT_TRUE(QDir(exe.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the probe leaves nothing behind";
}

TEST(ProgramFolder, ThePerUserDataFolderWhenTheExecutablesFolderIsNotWritable) {
  QTemporaryDir data;
  const QString user = data.filePath(QStringLiteral("a/b/QuibraHarmonica"));
  std::vector<QString> unwritable{QStringLiteral("/proc"), data.filePath(QStringLiteral("missing"))};
  QTemporaryDir readOnly;
  // Permission bits stop every user but root; /proc stops root too.
  if (geteuid() != 0) {
    QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ExeOwner);
    unwritable.push_back(readOnly.path());
  }
  for (const QString& exe : unwritable) {
    EXPECT_FALSE(IsWritableFolder(exe)) << qPrintable(exe);
    EXPECT_EQ(ChooseProgramFolder(exe, user), QDir::cleanPath(user)) << qPrintable(exe);
    EXPECT_TRUE(QFileInfo(user).isDir()) << "the data folder is made";
  }
  QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
