#include "ui/HelpGuide.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "ui/HelpWindow.h"

namespace qh {

namespace {
const QString GuideFile = QStringLiteral("help/index.html");
const QString DataFolder = QStringLiteral("quibra-harmonica");
}  // namespace

QStringList HelpGuideCandidates() {
  const QString programDir = QCoreApplication::applicationDirPath();
  QStringList candidates{
      QDir(programDir).filePath(GuideFile),
      QDir(programDir).filePath(QStringLiteral("../share/") + DataFolder + QLatin1Char('/') + GuideFile)};
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    candidates << QDir(data).filePath(DataFolder + QLatin1Char('/') + GuideFile);
#ifdef QH_SOURCE_HELP_DIR
  candidates << QStringLiteral(QH_SOURCE_HELP_DIR "/index.html");
#endif
  for (QString& path : candidates) path = QDir::cleanPath(path);
  candidates.removeDuplicates();
  return candidates;
}

QUrl HelpGuideUrl() {
  for (const QString& path : HelpGuideCandidates())
    if (QFileInfo(path).isFile()) return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  return {};
}

void OpenHelpGuide(QWidget* owner, const TUrlOpener& open) {
  const QUrl url = HelpGuideUrl();
  if (url.isEmpty()) {
    QStringList places;
    for (const QString& path : HelpGuideCandidates()) places << QDir::toNativeSeparators(path);
    QMessageBox::information(
        owner, QStringLiteral("提示"),
        QStringLiteral("找不到用户指南。程序在这些位置查找过：\n") + places.join(QLatin1Char('\n')));
    return;
  }
  // What the browser makes of it is not looked at, as with any link the desktop opens; a
  // desktop that opens nothing leaves the guide to the program's own window.
  const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
  if (!opened) THelpWindow::ShowFor(url, owner);
}

}  // namespace qh
