// The program's user guide: an HTML page in the interface language (help/index.html in
// Simplified Chinese, help/en/index.html in English) installed with the program and
// opened in the user's browser through the desktop, so that help works without a network.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace qh {

// Where the guide of the interface language is looked for, first match wins: beside the executable,
// in the data folder of an installation (<prefix>/share/quibra-harmonica), and in the
// system's and the user's data folders; last, for a build run from its build folder, the
// source tree's help/.
QStringList HelpGuideCandidates();
// The guide's file URL; empty when no installed guide is found.
QUrl HelpGuideUrl();
// Opens the guide through the desktop (its default browser). When the guide is missing, a
// "提示" box owned by `owner` says where it was looked for.
void OpenHelpGuide(QWidget* owner);

}  // namespace qh
