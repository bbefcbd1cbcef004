/*
 * Blanks control characters (the tab is one) and line or paragraph separators, elides the result,
 * and doubles ampersands only afterwards, so the elision measures one ampersand where the menu
 * draws one.
 */
#include "ui/MenuText.h"

namespace qh {

QString MenuEntryText(const QString& name, const QFontMetrics& metrics) {
  QString text = name;
  for (QChar& c : text) {
    const QChar::Category category = c.category();
    if (category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
      c = QLatin1Char(' ');
  }
  text = metrics.elidedText(text, Qt::ElideMiddle, MaxMenuEntryWidth);
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace qh
