#include "ui/HelpGuide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "ui/HelpWindow.h"

namespace qh {

namespace {
// The guide's page in help/ is part of the translation, so that the guide always speaks the
// language of the installed translator: "index.html" (Chinese) untranslated, "en/index.html"
// in English.
QString GuidePage() {
  //: The user guide's page under help/ for this language; not shown.
  return QCoreApplication::translate("qh::HelpGuide", "index.html");
}
const QString DataFolder = QStringLiteral("quibra-harmonica");
}  // namespace

QStringList HelpGuideCandidates() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString GuideFile = QStringLiteral("help/") + GuidePage();
  QStringList candidates{
      QDir(programDir).filePath(GuideFile),
      QDir(programDir).filePath(QStringLiteral("../share/") + DataFolder + QLatin1Char('/') + GuideFile)};
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    candidates << QDir(data).filePath(DataFolder + QLatin1Char('/') + GuideFile);
#ifdef QH_SOURCE_HELP_DIR
  candidates << QStringLiteral(QH_SOURCE_HELP_DIR "/") + GuidePage();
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
    QMessageBox::information(owner, QCoreApplication::translate("qh::HelpGuide", "提示"),
                             QCoreApplication::translate("qh::HelpGuide", "找不到用户指南。程序在这些位置查找过：\n") +
                                 places.join(QLatin1Char('\n')));
    return;
  }
  THelpWindow::ShowFor(url, owner, open);
}

}  // namespace qh
