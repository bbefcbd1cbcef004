#include "ui/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "render/Canvas.h"

namespace qh {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::Draw(const std::function<void(TCanvas&)>& draw) {
  if (FImage.isNull()) return;
  {
    TCanvas canvas(FImage);
    draw(canvas);
  }
  update();
}

void TPaintBox::Repaint() {
  if (FImage.size() != size()) {
    FImage = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    FImage.fill(Qt::white);
  }
  if (OnPaint) Draw(OnPaint);
  else update();
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area, FImage, area);
  emit Painted();
}

void TPaintBox::resizeEvent(QResizeEvent*) { Repaint(); }

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit MouseMove(p.x(), p.y());
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FPressed = true;
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FPressed) return;
  FPressed = false;
  const QPoint p = event->position().toPoint();
  if (rect().contains(p)) emit Click(p.x(), p.y());
}

void TPaintBox::leaveEvent(QEvent*) {
  FPressed = false;
  emit MouseLeave();
}

}  // namespace qh
