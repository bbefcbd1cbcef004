/*
 * Helpers that the dialogs use to build their forms by absolute pixel position. Each widget helper
 * creates its widget with `parent` as its Qt parent, sets its text, style and geometry, and
 * returns it for the caller to keep. DialogFont and SetFixedDialog give a dialog its Chinese font,
 * a fixed size, a restricted title bar and a centred position.
 */
#include "ui/DialogParts.h"

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace qh {

namespace {
// Every AddButton button gets this fixed size, whatever the length of its caption.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
}  // namespace

QFont DialogFont(int pixels) {
  QFont font;
  // Qt picks the first of these families that is installed.
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixels);
  return font;
}

void SetFixedDialog(QDialog& dialog, const QString& caption, int width, int height, const QFont& font) {
  dialog.setWindowTitle(caption);
  dialog.setFont(font);
  dialog.setFixedSize(width, height);
  // CustomizeWindowHint makes the listed title and close hints replace the default decorations,
  // while the help, maximise and minimise buttons are masked out.
  dialog.setWindowFlags(
      (dialog.windowFlags() | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
       Qt::WindowCloseButtonHint) &
      ~(Qt::WindowContextHelpButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  // Centres the dialog in the primary screen's available area. For example, an area of 1920 x 1040
  // at the origin and a 479 x 326 dialog give (720, 357). Without a primary screen, the dialog
  // keeps its position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
  }
}

QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->adjustSize();
  label->move(left, top);
  return label;
}

QFrame* AddFrame(QWidget* parent, int left, int top, int width, int height) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setGeometry(left, top, width, height);
  // Lowering puts the box behind its earlier siblings, so labels placed inside it stay visible.
  frame->lower();
  return frame;
}

QFrame* AddLine(QWidget* parent, int left, int top, int width, int height) {
  auto* line = new QFrame(parent);
  // When height is 0 or less, the line is horizontal and 2 pixels thick, using width. Otherwise it
  // is vertical, 2 pixels wide, and width is ignored.
  const bool horizontal = height <= 0;
  line->setFrameStyle((horizontal ? QFrame::HLine : QFrame::VLine) | QFrame::Raised);
  line->setGeometry(left, top, horizontal ? width : 2, horizontal ? 2 : height);
  return line;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int left, int top) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(left, top, ButtonWidth, ButtonHeight);
  // With autoDefault off, a button does not become the default when it takes focus; callers set
  // the default themselves.
  button->setAutoDefault(false);
  return button;
}

}  // namespace qh
