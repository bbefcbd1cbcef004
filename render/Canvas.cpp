#include "render/Canvas.h"

#include <QFontMetrics>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

// Screen resolution the point sizes of the layout were chosen for.
constexpr double LayoutDpi = 96.0;
constexpr double PointsPerInch = 72.0;
// Qt measures arc angles in sixteenths of a degree.
constexpr double ArcAngleUnit = 16.0;
// Font that stands in when the requested family is not installed.
const QString FallbackFontFamily = QStringLiteral("DejaVu Sans");

int Sign(int v) { return (v > 0) - (v < 0); }

// Direction of a ray from the centre of an ellipse with semi-axes a and b to a point, as
// the ellipse's parametric angle in degrees counter-clockwise on screen (Qt places arc
// ends at (a cos t, -b sin t) from the centre).
double ParametricAngle(double dx, double dy, double a, double b) {
  if (a <= 0 || b <= 0) return 0;
  return std::atan2(-dy / b, dx / a) * 180.0 / std::numbers::pi;
}

// A smoothly down-scaled copy of an image, kept for the few sizes in use (the clef is
// drawn at the same size on every score line and every paint).
const QImage& ScaledCopy(const QImage& image, QSize size) {
  struct TEntry {
    qint64 Key;
    QSize Size;
    QImage Scaled;
  };
  constexpr std::size_t MaxEntries = 4;
  thread_local std::vector<TEntry> cache;
  for (const TEntry& e : cache)
    if (e.Key == image.cacheKey() && e.Size == size) return e.Scaled;
  if (cache.size() >= MaxEntries) cache.erase(cache.begin());
  cache.push_back({image.cacheKey(), size,
                   image.convertToFormat(QImage::Format_RGB32)
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
  return cache.back().Scaled;
}

}  // namespace

// The pixels of the ellipse inscribed in the box [left, right) x [top, bottom): row by row,
// the pixels whose centres lie inside it. The middle row spans the whole width and every
// row keeps at least its middle pixel, so the shape touches all four sides of its box.
std::vector<TCanvas::TSpan> TCanvas::EllipseSpans(int left, int top, int right, int bottom) {
  std::vector<TSpan> spans;
  if (right <= left || bottom <= top) return spans;
  const double a = (right - left) / 2.0, b = (bottom - top) / 2.0;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  spans.reserve(static_cast<std::size_t>(bottom - top));
  for (int y = top; y < bottom; ++y) {
    const double dy = y + 0.5 - cy;
    double half = a;
    if (std::abs(dy) > 0.5) half = std::max(0.5, a * std::sqrt(std::max(0.0, 1.0 - (dy / b) * (dy / b))));
    spans.push_back({y, static_cast<int>(std::ceil(cx - half - 0.5)), static_cast<int>(std::floor(cx + half - 0.5))});
  }
  return spans;
}

QColor BgrToQColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int QColorToBgr(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

TCanvas::TCanvas(QPaintDevice& device) : FOwnPainter(std::make_unique<QPainter>(&device)) {
  FPainter = FOwnPainter.get();
  Init();
}

TCanvas::TCanvas(QPainter& painter) : FPainter(&painter) { Init(); }

TCanvas::~TCanvas() {
  if (FOwnPainter) {
    FOwnPainter->end();
  } else {
    FPainter->setTransform(FBaseTransform);
  }
}

void TCanvas::Init() {
  FBaseTransform = FPainter->transform();
  const QPaintEngine* engine = FPainter->paintEngine();
  FRasterDevice = engine && engine->type() == QPaintEngine::Raster;
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  FPainter->setRenderHint(QPainter::TextAntialiasing, false);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  SetFont(QStringLiteral("MS Sans Serif"), 8, false, ClBlack);
  ApplyPen();
  ApplyBrush();
}

void TCanvas::SetPen(int bgr, int width) {
  FPenColor = bgr;
  FPenWidth = std::max(width, 1);
  ApplyPen();
}

void TCanvas::SetPenColor(int bgr) { SetPen(bgr, FPenWidth); }

void TCanvas::SetPenWidth(int width) { SetPen(FPenColor, width); }

void TCanvas::ApplyPen() {
  // On raster devices a thin pen is cosmetic: a non-cosmetic one-pixel pen under a turning
  // transform leaves partly covered pixels of a blended colour, which a redraw in another
  // colour would not cover exactly.
  const bool cosmetic = FPenWidth <= 1 && FRasterDevice;
  QPen pen(BgrToQColor(FPenColor), cosmetic ? 0 : FPenWidth);
  // Thin lines are drawn to their last pixel inclusive (see Line), wide ones as flat bands.
  pen.setCapStyle(FPenWidth <= 1 ? Qt::SquareCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  FPainter->setPen(pen);
}

void TCanvas::SetBrush(int bgr, TBrushStyle style) {
  FBrushColor = bgr;
  FBrushStyle = style;
  ApplyBrush();
}

void TCanvas::SetBrushColor(int bgr) { SetBrush(bgr, FBrushStyle); }

void TCanvas::SetBrushStyle(TBrushStyle style) { SetBrush(FBrushColor, style); }

void TCanvas::ApplyBrush() {
  if (FBrushStyle == TBrushStyle::Solid)
    FPainter->setBrush(BgrToQColor(FBrushColor));
  else
    FPainter->setBrush(Qt::NoBrush);
}

void TCanvas::SetFont(const QString& name, int points, bool bold, int bgr) {
  QFont font;
  font.setFamilies({name, FallbackFontFamily});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * LayoutDpi / PointsPerInch))));
  font.setBold(bold);
  font.setStyleStrategy(QFont::NoAntialias);
  FFont = font;
  FFontColor = bgr;
  FPainter->setFont(FFont);
}

void TCanvas::SetFontBold(bool bold) {
  FFont.setBold(bold);
  FPainter->setFont(FFont);
}

void TCanvas::SetFontColor(int bgr) { FFontColor = bgr; }

void TCanvas::Line(int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return;
  if (FPenWidth <= 1) {
    // Thin lines: draw both ends inclusive up to the last pixel before (x2, y2).
    const int n = std::max(std::abs(dx), std::abs(dy));
    int ex, ey;
    if (std::abs(dx) >= std::abs(dy)) {
      ex = x2 - Sign(dx);
      ey = y1 + static_cast<int>(std::lround(static_cast<double>(dy) * (n - 1) / n));
    } else {
      ey = y2 - Sign(dy);
      ex = x1 + static_cast<int>(std::lround(static_cast<double>(dx) * (n - 1) / n));
    }
    FPainter->drawLine(x1, y1, ex, ey);
    return;
  }
  // Wide lines: a flat-capped band over the pixels from (x1, y1) up to (x2, y2). Pixel i
  // spans [i, i + 1), so a line running towards smaller coordinates starts one further on.
  const double sx = dx < 0 ? 1.0 : 0.0, sy = dy < 0 ? 1.0 : 0.0;
  FPainter->drawLine(QPointF(x1 + sx, y1 + sy), QPointF(x2 + sx, y2 + sy));
}

void TCanvas::Polygon(std::span<const QPoint> points) {
  if (points.empty()) return;
  FPainter->drawPolygon(points.data(), static_cast<int>(points.size()));
}

bool TCanvas::PixelExact() const {
  return FRasterDevice && FPainter->deviceTransform().type() <= QTransform::TxTranslate;
}

QRectF TCanvas::StrokeBox(int left, int top, int right, int bottom) const {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The outline is centred on the path: keep it inside the box. Under a world transform
  // the box includes its right and bottom edges.
  const double half = FPenWidth / 2.0;
  const int extra = FHasWorldTransform ? 1 : 0;
  return QRectF(left + half, top + half, right - left + extra - FPenWidth,
                bottom - top + extra - FPenWidth);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (PixelExact()) {
    if (FHasWorldTransform) ++right, ++bottom;
    const std::vector<TSpan> outer = EllipseSpans(left, top, right, bottom);
    if (FBrushStyle == TBrushStyle::Solid)
      for (const TSpan& s : outer) FillRow(s.Y, s.Left, s.Right, FBrushColor);
    // The outline is what the ellipse shrunk by the pen width on every side leaves.
    const std::vector<TSpan> inner =
        EllipseSpans(left + FPenWidth, top + FPenWidth, right - FPenWidth, bottom - FPenWidth);
    for (const TSpan& s : outer) {
      const auto hole = std::find_if(inner.begin(), inner.end(), [&](const TSpan& i) { return i.Y == s.Y; });
      if (hole == inner.end() || hole->Left > hole->Right) {
        FillRow(s.Y, s.Left, s.Right, FPenColor);
      } else {
        FillRow(s.Y, s.Left, hole->Left - 1, FPenColor);
        FillRow(s.Y, hole->Right + 1, s.Right, FPenColor);
      }
    }
    return;
  }
  FPainter->drawEllipse(StrokeBox(left, top, right, bottom));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return;
  if (PixelExact()) {
    if (FHasWorldTransform) ++right, ++bottom;
    const int w = FPenWidth;
    for (int y = top; y < bottom; ++y) {
      const bool edgeRow = y < top + w || y >= bottom - w;
      if (edgeRow) {
        FillRow(y, left, right - 1, FPenColor);
        continue;
      }
      FillRow(y, left, std::min(left + w, right) - 1, FPenColor);
      if (FBrushStyle == TBrushStyle::Solid) FillRow(y, left + w, right - w - 1, FBrushColor);
      FillRow(y, std::max(right - w, left), right - 1, FPenColor);
    }
    return;
  }
  FPainter->drawRect(StrokeBox(left, top, right, bottom));
}

void TCanvas::FillRow(int y, int x1, int x2, int bgr) {
  if (x2 < x1) return;
  FPainter->fillRect(QRect(x1, y, x2 - x1 + 1, 1), BgrToQColor(bgr));
}

void TCanvas::FillRect(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return;
  FPainter->fillRect(QRectF(left, top, right - left, bottom - top), BgrToQColor(FBrushColor));
}

void TCanvas::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
  const QRectF box = StrokeBox(left, top, right, bottom);
  if (box.width() <= 0 || box.height() <= 0) return;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double a = std::abs(right - left) / 2.0, b = std::abs(bottom - top) / 2.0;
  const double start = ParametricAngle(startX - cx, startY - cy, a, b);
  const double end = ParametricAngle(endX - cx, endY - cy, a, b);
  double span = std::fmod(end - start, 360.0);
  if (span <= 0) span += 360.0;
  FPainter->drawArc(box, static_cast<int>(std::lround(start * ArcAngleUnit)),
                    static_cast<int>(std::lround(span * ArcAngleUnit)));
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  const QFontMetrics metrics(FFont);
  if (FBrushStyle == TBrushStyle::Solid)
    FPainter->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                       BgrToQColor(FBrushColor));
  const QPen pen = FPainter->pen();
  FPainter->setPen(BgrToQColor(FFontColor));
  FPainter->drawText(QPoint(x, y + metrics.ascent()), text);
  FPainter->setPen(pen);
}

int TCanvas::TextWidth(const QString& text) const { return QFontMetrics(FFont).horizontalAdvance(text); }

int TCanvas::TextHeight(const QString& text) const {
  Q_UNUSED(text);
  return QFontMetrics(FFont).height();
}

void TCanvas::StretchDraw(int left, int top, int right, int bottom, const QImage& image) {
  if (image.isNull() || left == right || top == bottom) return;
  const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                          QSize(std::abs(right - left), std::abs(bottom - top)));
  if (PixelExact())
    FPainter->drawImage(box.topLeft(), ScaledCopy(image, box.size()));
  else
    FPainter->drawImage(QRectF(box), image);
}

void TCanvas::SetWorldTransform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy) {
  FPainter->setTransform(QTransform(m11, m12, m21, m22, dx, dy) * FBaseTransform);
  FHasWorldTransform = true;
}

void TCanvas::ResetTransform() {
  FPainter->setTransform(FBaseTransform);
  FHasWorldTransform = false;
}
