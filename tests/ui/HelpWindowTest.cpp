/*
 * Exercises OpenHelpGuide: the guide must open as a THelpWindow child of the owner, showing the
 * guide's URL and pictures without calling the desktop launcher passed in, and a second call must
 * reuse that window. The window's browser button hands the page on show, section included, to the
 * launcher, and a notice label appears or disappears depending on whether the launcher reports
 * success.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QWidget>

#include "ui/HelpGuide.h"
#include "ui/HelpWindow.h"

using namespace qh;

namespace {

// The names of the pictures the document shows.
QStringList ImageNames(const QTextDocument& document) {
  // Walks every fragment of every block and keeps the resource names of image fragments. These
  // names are then loaded back one by one to check that each picture resolves.
  QStringList names;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (const QTextFragment fragment = it.fragment(); fragment.charFormat().isImageFormat())
        names << fragment.charFormat().toImageFormat().name();
  return names;
}

}  // namespace

TEST(HelpGuide, TheGuideIsShownInTheProgramsOwnWindowWithItsPictures) {
  ASSERT_FALSE(HelpGuideUrl().isEmpty()) << "the guide of the source tree";
  QWidget owner;
  owner.show();
  QList<QUrl> asked;
  // The launcher records each URL it is asked to open. No URL should arrive while the guide is
  // simply being shown.
  OpenHelpGuide(&owner, [&](const QUrl& url) {
    asked << url;
    return true;  // a launcher that says yes, whether or not a browser appears
  });
  EXPECT_TRUE(asked.isEmpty()) << "the desktop is not relied on to show it";
  auto* window = owner.findChild<THelpWindow*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  QTextBrowser& browser = *window->Browser();
  EXPECT_EQ(browser.source(), HelpGuideUrl());
  EXPECT_EQ(browser.documentTitle(), QStringLiteral("Quibra Harmonica 用户指南"));

  const QStringList images = ImageNames(*browser.document());
  ASSERT_FALSE(images.isEmpty());
  for (const QString& name : images) {
    // loadResource can return either a decoded QImage or raw bytes, so both forms are turned into
    // an image before the null check.
    const QVariant picture = browser.loadResource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (picture.typeId() == QMetaType::QImage) image = picture.value<QImage>();
    else image.loadFromData(picture.toByteArray());
    EXPECT_FALSE(image.isNull()) << qPrintable(name);
  }

  // A link to a section stays in the window.
  emit browser.anchorClicked(QUrl(QStringLiteral("#files")));
  EXPECT_EQ(browser.source().fileName(), QStringLiteral("index.html"));
  EXPECT_EQ(browser.source().fragment(), QStringLiteral("files"));

  // F1 again brings the same window forward instead of a second one.
  OpenHelpGuide(&owner, [](const QUrl&) { return false; });
  EXPECT_EQ(owner.findChildren<THelpWindow*>().size(), 1);
}

TEST(HelpGuide, TheBrowserButtonHandsThePageShownToTheDesktopAndSaysWhenNothingOpenedIt) {
  QWidget owner;
  owner.show();
  QList<QUrl> asked;
  bool launcher = false;
  // launcher is captured by reference, so flipping it later changes what the same callback
  // answers.
  OpenHelpGuide(&owner, [&](const QUrl& url) {
    asked << url;
    return launcher;
  });
  auto* window = owner.findChild<THelpWindow*>();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->BrowserButton()->text().isEmpty());
  EXPECT_TRUE(window->Notice()->isHidden());

  // No launcher: the window says so and keeps the guide.
  emit window->Browser()->anchorClicked(QUrl(QStringLiteral("#files")));
  window->BrowserButton()->click();
  ASSERT_EQ(asked.size(), 1);
  // The fragment is stripped before comparing with HelpGuideUrl and then checked on its own.
  EXPECT_EQ(asked[0].adjusted(QUrl::RemoveFragment), HelpGuideUrl());
  EXPECT_EQ(asked[0].fragment(), QStringLiteral("files")) << "the section shown";
  EXPECT_TRUE(window->Notice()->isVisible());
  EXPECT_FALSE(window->Notice()->text().isEmpty());
  EXPECT_TRUE(window->isVisible());

  // A launcher that opened it: the notice goes.
  launcher = true;
  window->BrowserButton()->click();
  EXPECT_EQ(asked.size(), 2);
  EXPECT_TRUE(window->Notice()->isHidden());
}
