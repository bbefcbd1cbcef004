// Small pieces shared by the program's dialogs: their font, fixed client area, labels,
// frames, lines and buttons placed by pixel as the dialogs were designed.
#pragma once

#include <QFont>
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace qh {

// "宋体" of the given pixel height, with the Chinese fonts of this system standing in.
QFont DialogFont(int pixels = 12);
// Gives the dialog a fixed client area and its font, and centres it on the screen when shown.
void SetFixedDialog(QDialog& dialog, const QString& caption, int width, int height, const QFont& font);
// A text label with its top-left corner at (left, top), as wide as its text.
QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top);
// A sunken frame (a bevel box) at the given place.
QFrame* AddFrame(QWidget* parent, int left, int top, int width, int height);
// A raised line: horizontal when height is 0 or less, vertical when width is.
QFrame* AddLine(QWidget* parent, int left, int top, int width, int height);
// A 75 x 25 push button.
QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int left, int top);

}  // namespace qh
