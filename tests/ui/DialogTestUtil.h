// Driving modal dialogs from a test: an action runs on the next modal window of a type as
// soon as it is shown (the call that opened it is still waiting in its exec()).
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace qh {

// Runs `act` on the first visible modal window of type T; gives up with a failure after
// five seconds (so that a dialog that never opens fails the test instead of hanging it).
template <class T>
void OnModal(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) {
      if (std::chrono::steady_clock::now() < deadline) return;
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
      return;
    }
    timer->stop();
    timer->deleteLater();
    act(window);
  });
  timer->start();
}

// What a message box showed.
struct TShownBox {
  QString Caption, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  bool Shown = false;
};

// Answers the next message box with `button`, recording what it showed into `shown`.
inline void AnswerMessageBox(TShownBox& shown, QMessageBox::StandardButton button) {
  OnModal<QMessageBox>([&shown, button](QMessageBox* box) {
    shown = {box->windowTitle(), box->text(), box->icon(), true};
    if (QAbstractButton* answer = box->button(button)) answer->click();
    else box->reject();
  });
}

// Picks an item of a drop-down list with the mouse in its open list, as a user would.
inline void PickItem(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->showPopup();
  QAbstractItemView* items = list->view();
  const QModelIndex item = items->model()->index(index, list->modelColumn(), items->rootIndex());
  items->scrollTo(item);
  QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualRect(item).center());
  ASSERT_EQ(list->currentText(), text);
}

// Types a text into a widget one character at a time, as key presses carrying that
// character (QTest's key clicks take Latin-1 characters only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                    QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                      QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace qh
