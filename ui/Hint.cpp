/*
 * Splits a control's hint at its first "|", the left part becoming the tool tip and the right part
 * the status-bar text.
 */
#include "ui/Hint.h"

#include <QWidget>

namespace qh {

QString GetShortHint(QStringView hint) {
  const qsizetype bar = hint.indexOf(u'|');
  return (bar < 0 ? hint : hint.left(bar)).toString();
}

QString GetLongHint(QStringView hint) {
  const qsizetype bar = hint.indexOf(u'|');
  return (bar < 0 ? hint : hint.mid(bar + 1)).toString();
}

QString StatusBarText(QStringView hint) { return QStringLiteral(" ") + GetLongHint(hint); }

void SetHint(QWidget& control, const QString& hint) {
  control.setToolTip(GetShortHint(hint));
  control.setStatusTip(hint);
}

}  // namespace qh
