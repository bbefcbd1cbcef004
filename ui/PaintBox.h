// TPaintBox: a paint box of the window (score page, explorer staff, harmonica diagram).
//
// It owns a backing image, "the canvas of the paint box": drawing operations paint into
// that image at any time (a highlight now, its removal later) and the widget's paint event
// only copies the image to the screen. When the box is resized, or when Repaint is called,
// the whole image is drawn afresh by OnPaint, the paint event of the classic paint box.
//
// The image has the screen's device pixels (twice the box's size in each direction on a
// screen of two device pixels a pixel) and the drawing keeps the box's own coordinates:
// the canvas scales them, so every picture is drawn sharp at the screen's resolution.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

#include "render/Canvas.h"

namespace qh {

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  // Draws the whole image: set by the window for each box.
  std::function<void(TCanvas&)> OnPaint;

  // Runs a drawing on the backing image now; the screen follows with the next paint.
  void Draw(const std::function<void(TCanvas&)>& draw);
  // Draws the whole image through OnPaint now.
  void Repaint();
  // What the box shows (for tests and screenshots), in device pixels.
  const QImage& Image() const { return FImage; }
  // The device pixels per box pixel the image is drawn for: the screen's, unless set.
  qreal PixelRatio() const;
  // Draws for a fixed ratio whatever the screen (for tests and exported pictures); 0
  // follows the screen again.
  void SetPixelRatio(qreal ratio);

 signals:
  // The mouse moved over the box (box coordinates).
  void MouseMove(int x, int y);
  // The left button was pressed and released over the box.
  void Click(int x, int y);
  // The mouse left the box.
  void MouseLeave();
  // The box has been painted on the screen.
  void Painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Makes the image the box's size at the current ratio (white) when it is not.
  bool FitImage();

  QImage FImage;
  QSize FImageSize;  // the box's size the image was made for
  qreal FFixedRatio = 0;
  bool FPressed = false;
};

}  // namespace qh
