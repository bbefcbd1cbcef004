/*
 * Start-up helpers for the data files: one clears leftovers of interrupted saves from the storage
 * and module folders, the other builds the translated notice for a harmonica file over the read
 * limit.
 */
#include "ui/StartupFiles.h"

#include <QCoreApplication>

#include <QDir>

#include "harmonica/HarmonicaHelper.h"
#include "settings/TextFile.h"

namespace qh {

QStringList RemoveInterruptedSaves(const QString& programFolder) {
  const QDir folder(programFolder);
  // The result joins the paths removed from both folders, storage first.
  return RemoveStrayTemporaryFiles(folder.filePath(QStringLiteral("storage")),
                                   {QStringLiteral("option.dat"), QStringLiteral("optionex.dat"),
                                    QStringLiteral("lesson.dat"), QStringLiteral("results.dat")}) +
         RemoveStrayTemporaryFiles(folder.filePath(QStringLiteral("module")), {QStringLiteral("harmonica.txt")});
}

QString HarmonicaFileTooLargeText(const QString& programFolder, qint64 size) {
  return QCoreApplication::translate(
             "qh::StartupFiles",
             "口琴定义文件 %1 有 %2 KB，超过程序读取的上限 %3 KB，没有读取，也不会被改动；本次没有可用的口琴。")
      .arg(QDir::toNativeSeparators(HarmonicaFilePath(programFolder)), QString::number((size + 1023) / 1024),
           QString::number(MaxHarmonicaFileBytes / 1024));
}

}  // namespace qh
