// The program's user guide: an HTML page in the interface language (help/index.html in
// Simplified Chinese, help/en/index.html in English) installed with the program and opened in
// the user's browser through the desktop, so that help works without a network; where the
// desktop cannot open it, in the program's own window (THelpWindow).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace qh {

// Where the guide of the interface language is looked for, first match wins: beside the executable,
// in the data folder of an installation (<prefix>/share/quibra-harmonica), and in the
// system's and the user's data folders; last, for a build run from its build folder, the
// source tree's help/.
QStringList HelpGuideCandidates();
// The guide's file URL; empty when no installed guide is found.
QUrl HelpGuideUrl();
// How a URL is handed to the desktop; false when nothing opened it.
using TUrlOpener = std::function<bool(const QUrl&)>;

// Opens the guide through the desktop (its default browser, by `open`, which is
// QDesktopServices::openUrl when empty); when the desktop opens nothing (no launcher, no
// browser), shows it in the program's own window owned by `owner`. When the guide is
// missing, a "提示" box owned by `owner` says where it was looked for.
void OpenHelpGuide(QWidget* owner, const TUrlOpener& open = {});

}  // namespace qh
