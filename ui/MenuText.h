// The text of a menu entry made from a name the user chose (a lesson, a harmonica view).
#pragma once

#include <QFontMetrics>
#include <QString>

namespace qh {

// The widest a menu entry's text is drawn, in pixels; a longer name is elided in the middle.
inline constexpr int MaxMenuEntryWidth = 480;

// The name as one line of a menu: "&" shown as itself (not a shortcut mark), a tab (which
// would split the entry into text and shortcut) and line or paragraph separators and other
// control characters shown as blanks, and elided in the middle to MaxMenuEntryWidth with
// Qt's text elision, measured with `metrics`.
QString MenuEntryText(const QString& name, const QFontMetrics& metrics);

}  // namespace qh
