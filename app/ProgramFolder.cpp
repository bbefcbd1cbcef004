#include "app/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace qh {

bool IsWritableFolder(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quibra-write-probe-XXXXXX")));
  return probe.open();
}

QString InstalledDataFolder(const QString& executableFolder) {
  const QString data = QDir::cleanPath(executableFolder + QStringLiteral("/../share/quibra-harmonica"));
  return QFileInfo(data).isDir() ? data : QString();
}

QString ChooseProgramFolder(const QString& executableFolder, const QString& userDataFolder) {
  if (InstalledDataFolder(executableFolder).isEmpty() && IsWritableFolder(executableFolder))
    return QDir::cleanPath(executableFolder);
  QDir().mkpath(userDataFolder);
  return QDir::cleanPath(userDataFolder);
}

QString FindProgramFolder() {
  return ChooseProgramFolder(QCoreApplication::applicationDirPath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

}  // namespace qh
