// Hints of the window's controls: one text per control, split at its first "|" into the
// tool tip (before) and the status-bar text (after).
#pragma once

#include <QString>
#include <QStringView>

class QWidget;

namespace qh {

// The tool-tip part: the text before the first "|", the whole hint when it has none; empty
// for a hint that starts with "|".
QString GetShortHint(QStringView hint);
// The status-bar part: the text after the first "|", the whole hint when it has none.
QString GetLongHint(QStringView hint);
// What the status bar shows for a hint: one blank, then its status-bar part.
QString StatusBarText(QStringView hint);

// Gives a control its hint: the tool tip is the short part; the whole hint travels as the
// control's status tip, which the main window turns into the status-bar text.
void SetHint(QWidget& control, const QString& hint);

}  // namespace qh
