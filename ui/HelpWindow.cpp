#include "ui/HelpWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qh {

namespace {

// The window's size when the screen has room for it.
constexpr int PreferredWidth = 900;
constexpr int PreferredHeight = 700;

}  // namespace

THelpWindow::THelpWindow(const QUrl& guide, QWidget* owner) : QWidget(owner, Qt::Window) {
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
  auto* close = new QShortcut(QKeySequence::Close, this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  QSize size(PreferredWidth, PreferredHeight);
  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
}

THelpWindow* THelpWindow::ShowFor(const QUrl& guide, QWidget* owner) {
  THelpWindow* window = owner ? owner->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!window) window = new THelpWindow(guide, owner);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace qh
