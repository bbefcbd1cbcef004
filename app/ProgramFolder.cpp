/*
 * Decides where the data lives and what the learner is told about it. ChooseProgramFolder keeps
 * the executable's folder only when it is not an installation and is writable; otherwise it uses
 * the user data folder. GetProgramFolderFacts then examines both folders, and ProgramFolderNotice
 * turns those facts into a message, or into an empty string.
 */
#include "app/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace qh {

bool IsWritableFolder(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  // QTemporaryFile replaces the X's with unique characters and removes the probe on return.
  // Opening really creates the file, so permissions are tested in practice rather than read from
  // flags.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quibra-write-probe-XXXXXX")));
  return probe.open();
}

QString InstalledDataFolder(const QString& executableFolder) {
  // For example, "/usr/bin" gives "/usr/share/quibra-harmonica", with cleanPath resolving the
  // "..".
  const QString data = QDir::cleanPath(executableFolder + QStringLiteral("/../share/quibra-harmonica"));
  return QFileInfo(data).isDir() ? data : QString();
}

QString ChooseProgramFolder(const QString& executableFolder, const QString& userDataFolder) {
  if (InstalledDataFolder(executableFolder).isEmpty() && IsWritableFolder(executableFolder))
    return QDir::cleanPath(executableFolder);
  // The folder is returned even if it could not be created; ProgramFolderWritable in the facts
  // reports that case.
  QDir().mkpath(userDataFolder);
  return QDir::cleanPath(userDataFolder);
}

TProgramFolderFacts GetProgramFolderFacts(const QString& executableFolder, const QString& programFolder) {
  TProgramFolderFacts facts;
  facts.ExecutableFolder = QDir::cleanPath(executableFolder);
  facts.ProgramFolder = QDir::cleanPath(programFolder);
  facts.Installed = !InstalledDataFolder(executableFolder).isEmpty();
  const QDir beside(executableFolder);
  // Either subfolder counts as old data left beside the executable.
  facts.ExecutableFolderHasData = QFileInfo(beside.filePath(QStringLiteral("storage"))).isDir() ||
                                  QFileInfo(beside.filePath(QStringLiteral("module"))).isDir();
  facts.ProgramFolderWritable = IsWritableFolder(programFolder);
  return facts;
}

QString ProgramFolderNotice(const TProgramFolderFacts& facts) {
  const QString executable = QDir::toNativeSeparators(facts.ExecutableFolder);
  const QString program = QDir::toNativeSeparators(facts.ProgramFolder);
  // Checked first, so even an installed program reports a folder it cannot write.
  if (!facts.ProgramFolderWritable) {
    return QCoreApplication::translate("ProgramFolder",
                                       "没有可以写入的文件夹：程序文件夹 %1 和用户数据文件夹 %2 都无法写入。"
                                       "本次的课程、选项和练习结果都不会保存；口琴定义文件无法建立，所以没有口琴图。"
                                       "请让其中一个文件夹可以写入，然后重新启动程序。")
        .arg(executable, program);
  }
  // A notice is given only when the data moved away from a portable folder that holds data. If the
  // chosen folder is the executable's own, the result is empty.
  if (facts.Installed || facts.ProgramFolder == facts.ExecutableFolder || !facts.ExecutableFolderHasData) return {};
  return QCoreApplication::translate("ProgramFolder",
                                     "程序文件夹 %1 无法写入，所以数据现在保存在 %2。"
                                     "程序文件夹里原有的课程和选项本次没有使用；要继续使用它们，"
                                     "请把其中的 storage 和 module 文件夹复制到 %2，或让程序文件夹可以写入。")
      .arg(executable, program);
}

QString FindProgramFolder() {
  return ChooseProgramFolder(QCoreApplication::applicationDirPath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

}  // namespace qh
