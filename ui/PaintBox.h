// TPaintBox: a paint box of the window (score page, explorer staff, harmonica diagram).
//
// It owns a backing image, "the canvas of the paint box": drawing operations paint into
// that image at any time (a highlight now, its removal later) and the widget's paint event
// only copies the image to the screen. When the box is resized, or when Repaint is called,
// the whole image is drawn afresh by OnPaint, the paint event of the classic paint box.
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
  // What the box shows (for tests and screenshots).
  const QImage& Image() const { return FImage; }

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
  QImage FImage;
  bool FPressed = false;
};

}  // namespace qh
