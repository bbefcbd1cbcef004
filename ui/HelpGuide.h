// The program's user guide: an HTML page in the interface language (help/index.html in
// Simplified Chinese, help/en/index.html in English) installed with the program, so that help
// works without a network. It is shown in the program's own window (THelpWindow), which
// offers to open it in the user's browser: a desktop may say it opened a page when no browser
// is installed, so only the program's own window is sure to show something.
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

// Shows the guide in the program's own window owned by `owner`; its browser button hands the
// page to `open` (QDesktopServices::openUrl when empty). When the guide is missing, a "提示"
// box owned by `owner` says where it was looked for.
void OpenHelpGuide(QWidget* owner, const TUrlOpener& open = {});

}  // namespace qh
