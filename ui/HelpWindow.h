// The user guide shown in the program's own window, so that help shows something on every
// desktop (one without a URL launcher or without a browser too): the guide's HTML with its
// pictures, its links inside the guide followed in place, links to other places handed to the
// desktop, and a button that opens the page shown in the user's browser.
#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace qh {

class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  // How a page is handed to the desktop; false when nothing opened it.
  using TOpener = std::function<bool(const QUrl&)>;

  // A top-level window owned by `owner` (closed with it) that shows the guide at `guide`;
  // its browser button hands the page to `open` (QDesktopServices::openUrl when empty).
  THelpWindow(const QUrl& guide, QWidget* owner, TOpener open = {});

  QTextBrowser* Browser() const { return FBrowser; }
  QPushButton* BrowserButton() const { return btnBrowser; }
  // Says when the desktop opened nothing; hidden until then.
  QLabel* Notice() const { return FNotice; }

  // The guide window owned by `owner`, made when it has none yet, brought to the front.
  static THelpWindow* ShowFor(const QUrl& guide, QWidget* owner, TOpener open = {});

 private:
  // Hands the page shown to the desktop's browser.
  void btnBrowserClick();

  TOpener FOpen;
  QTextBrowser* FBrowser = nullptr;
  QPushButton* btnBrowser = nullptr;
  QLabel* FNotice = nullptr;
};

}  // namespace qh
