/*
 * Keeps the backing image matched to the box's size and pixel ratio, runs drawings on it, and
 * copies only the exposed area to the screen. A click counts only when the left button is both
 * pressed and released inside the box.
 */
#include "ui/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "render/Canvas.h"

namespace qh {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // The paint event covers every exposed pixel from the image, so Qt need not clear the widget
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::Draw(const std::function<void(TCanvas&)>& draw) {
  // The image is null until the first resize or Repaint, so an earlier drawing is skipped.
  if (FImage.isNull()) return;
  {
    // The canvas goes out of scope, ending its painting, before update asks for a repaint.
    TCanvas canvas(FImage);
    draw(canvas);
  }
  update();
}

qreal TPaintBox::PixelRatio() const { return FFixedRatio > 0 ? FFixedRatio : devicePixelRatioF(); }

void TPaintBox::SetPixelRatio(qreal ratio) {
  FFixedRatio = ratio;
  Repaint();
}

bool TPaintBox::FitImage() {
  const qreal ratio = PixelRatio();
  const QSize logical = size().expandedTo(QSize(1, 1));
  // Returns false when nothing changed, so paintEvent redraws only after a real change.
  if (!FImage.isNull() && FImage.devicePixelRatio() == ratio && FImageSize == logical) return false;
  FImageSize = logical;
  // Rounded up, so that a ratio such as 1.25 leaves no column of the box without pixels.
  FImage = QImage(QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
                        static_cast<int>(std::ceil(logical.height() * ratio))),
                  QImage::Format_RGB32);
  FImage.setDevicePixelRatio(ratio);
  FImage.fill(Qt::white);
  return true;
}

void TPaintBox::Repaint() {
  FitImage();
  if (OnPaint) Draw(OnPaint);
  else update();
}

void TPaintBox::paintEvent(QPaintEvent* event) {
  // Moved to a screen of another resolution: draw afresh for it before showing.
  if (FFixedRatio <= 0 && FitImage() && OnPaint) {
    TCanvas canvas(FImage);
    OnPaint(canvas);
  }
  QPainter painter(this);
  const QRect area = event->rect();
  const qreal ratio = FImage.devicePixelRatio();
  // Converts the exposed area to device pixels. At ratio 2, area (5,5,10,10) takes source
  // (10,10,20,20).
  const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio);
  painter.drawImage(QRectF(area), FImage, source);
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
  // A release without a press inside the box is ignored; leaving the box clears the press.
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
