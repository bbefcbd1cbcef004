#include "ui/HelpWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qh {

namespace {

// The window's size when the screen has room for it: wide enough for the guide's pictures
// of the window (1024 pixels) with the page's margins and a scroll bar.
constexpr int PreferredWidth = 1130;
constexpr int PreferredHeight = 700;

}  // namespace

THelpWindow::THelpWindow(const QUrl& guide, QWidget* owner, TOpener open)
    : QWidget(owner, Qt::Window), FOpen(std::move(open)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QCoreApplication::translate("THelpWindow", "Quibra Harmonica 用户指南"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  FBrowser = new QTextBrowser(this);
  FBrowser->setObjectName(QStringLiteral("HelpBrowser"));
  // Links inside the guide (its sections, its pictures) stay here; anything else goes to the
  // desktop, which may still manage a mail program or a web address.
  FBrowser->setOpenLinks(false);
  connect(FBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    if (link.isLocalFile() || link.isRelative()) FBrowser->setSource(FBrowser->source().resolved(link));
    else QDesktopServices::openUrl(link);
  });
  column->addWidget(FBrowser);
  FBrowser->setSource(guide);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 0, 6, 6);
  FNotice = new QLabel(this);
  FNotice->setObjectName(QStringLiteral("HelpNotice"));
  FNotice->setWordWrap(true);
  FNotice->hide();
  bar->addWidget(FNotice, 1);
  bar->addStretch();
  btnBrowser = new QPushButton(QCoreApplication::translate("THelpWindow", "在浏览器中打开"), this);
  btnBrowser->setObjectName(QStringLiteral("btnBrowser"));
  btnBrowser->setAutoDefault(false);
  connect(btnBrowser, &QPushButton::clicked, this, &THelpWindow::btnBrowserClick);
  bar->addWidget(btnBrowser);
  column->addLayout(bar);
  auto* close = new QShortcut(QKeySequence::Close, this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  QSize size(PreferredWidth, PreferredHeight);
  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
}

void THelpWindow::btnBrowserClick() {
  const QUrl page = FBrowser->source();
  // What the browser makes of it is not looked at, as with any link the desktop opens.
  const bool opened = FOpen ? FOpen(page) : QDesktopServices::openUrl(page);
  FNotice->setText(
      opened ? QString()
             : QCoreApplication::translate("THelpWindow", "没有找到能打开网页的程序，指南仍在本窗口中显示。"));
  FNotice->setVisible(!opened);
}

THelpWindow* THelpWindow::ShowFor(const QUrl& guide, QWidget* owner, TOpener open) {
  THelpWindow* window = owner ? owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!window) window = new THelpWindow(guide, owner, std::move(open));
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace qh
