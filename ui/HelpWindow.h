// The user guide shown in the program's own window, for a desktop that cannot open it in a
// browser (no URL launcher, no browser installed): the guide's HTML with its pictures, its
// links inside the guide followed in place, links to other places handed to the desktop.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace qh {

class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  // A top-level window owned by `owner` (closed with it) that shows the guide at `guide`.
  THelpWindow(const QUrl& guide, QWidget* owner);

  QTextBrowser* Browser() const { return FBrowser; }

  // The guide window owned by `owner`, made when it has none yet, brought to the front.
  static THelpWindow* ShowFor(const QUrl& guide, QWidget* owner);

 private:
  QTextBrowser* FBrowser = nullptr;
};

}  // namespace qh
