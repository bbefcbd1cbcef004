#include "render/Canvas.h"

#include <QFontMetrics>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace qh {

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
  cache.push_back(
      {image.cacheKey(), size,
       image.convertToFormat(QImage::Format_RGB32).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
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
  FBaseExact = FRasterDevice && FPainter->deviceTransform().type() <= QTransform::TxTranslate;
  if (const QPaintDevice* device = FPainter->device()) FDeviceRatio = device->devicePixelRatioF();
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  FPainter->setRenderHint(QPainter::TextAntialiasing, false);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  SetFont(QStringLiteral("MS Sans Serif"), 8, false, ClBlack);
  ApplyPen();
  ApplyBrush();
}

void TCanvas::SetPen(int bgr, int width) {
  width = std::max(width, 1);
  if (bgr == FPenColor && width == FPenWidth) return;
  FPenColor = bgr;
  FPenWidth = width;
  ApplyPen();
}

void TCanvas::SetPenColor(int bgr) { SetPen(bgr, FPenWidth); }

void TCanvas::SetPenWidth(int width) { SetPen(FPenColor, width); }

void TCanvas::ApplyPen() {
  // On raster devices a thin pen is cosmetic: a non-cosmetic one-pixel pen under a turning
  // transform leaves partly covered pixels of a blended colour, which a redraw in another
  // colour would not cover exactly.
  // On a device of several pixels a pixel a thin pen keeps its width of one canvas pixel.
  const bool cosmetic = FPenWidth <= 1 && FRasterDevice && FDeviceRatio == 1;
  QPen pen(BgrToQColor(FPenColor), cosmetic ? 0 : FPenWidth);
  // Thin lines are drawn to their last pixel inclusive (see Line), wide ones as flat bands.
  pen.setCapStyle(FPenWidth <= 1 ? Qt::SquareCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  FPainter->setPen(pen);
}

void TCanvas::SetBrush(int bgr, TBrushStyle style) {
  if (bgr == FBrushColor && style == FBrushStyle) return;
  FBrushColor = bgr;
  FBrushStyle = style;
  ApplyBrush();
}

void TCanvas::SetBrushColor(int bgr) { SetBrush(bgr, FBrushStyle); }

void TCanvas::SetBrushStyle(TBrushStyle style) { SetBrush(FBrushColor, style); }

void TCanvas::ApplyBrush() {
  if (FBrushStyle == TBrushStyle::Solid) FPainter->setBrush(BgrToQColor(FBrushColor));
  else FPainter->setBrush(Qt::NoBrush);
}

// The fonts in use, made once: creating a font and measuring it again for every digit
// of the notation band would cost more than drawing it.
const TCanvas::TFontEntry& TCanvas::FindFont(const QString& name, int points, bool bold) {
  thread_local std::vector<std::unique_ptr<TFontEntry>> fonts;
  for (const auto& f : fonts)
    if (f->Name == name && f->Points == points && f->Font.bold() == bold) return *f;
  QFont font;
  font.setFamilies({name, FallbackFontFamily});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * LayoutDpi / PointsPerInch))));
  font.setBold(bold);
  font.setStyleStrategy(QFont::NoAntialias);
  fonts.push_back(std::make_unique<TFontEntry>(TFontEntry{name, points, font, QFontMetrics(font)}));
  return *fonts.back();
}

void TCanvas::SetFont(const QString& name, int points, bool bold, int bgr) {
  FFontColor = bgr;
  const TFontEntry& entry = FindFont(name, points, bold);
  if (&entry == FFontEntry) return;
  FFontEntry = &entry;
  FPainter->setFont(entry.Font);
}

void TCanvas::SetFontBold(bool bold) { SetFont(FFontEntry->Name, FFontEntry->Points, bold, FFontColor); }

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
    if (FDeviceRatio == 1) {
      FPainter->drawLine(x1, y1, ex, ey);
    } else {
      // A one-pixel band: through the pixels' centres it covers the same canvas pixels.
      FPainter->drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(ex + 0.5, ey + 0.5));
    }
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
  return QRectF(left + half, top + half, right - left + extra - FPenWidth, bottom - top + extra - FPenWidth);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (FHasWorldTransform && FBaseExact && FBaseTransform.type() <= QTransform::TxTranslate && !PixelExact()) {
    TurnedEllipse(left, top, right, bottom);
    return;
  }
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

// An ellipse under a turning world transform, pixel by pixel: a pixel belongs to it when
// its centre, taken back through the transform, lies inside. Worked out from integer
// offsets to the transform's origin, so the same ellipse paints the same pixels wherever
// it is placed (a copied sprite of it then equals drawing it in place).
void TCanvas::TurnedEllipse(int left, int top, int right, int bottom) {
  const QTransform& m = FWorldTransform;
  const double det = m.m11() * m.m22() - m.m12() * m.m21();
  if (det == 0) return;
  const double half = FPenWidth / 2.0;
  const double cu = (left + right) / 2.0, cv = (top + bottom) / 2.0;
  const double outerA = (right - left) / 2.0 + half, outerB = (bottom - top) / 2.0 + half;
  const double innerA = outerA - FPenWidth, innerB = outerB - FPenWidth;
  const auto inside = [](double u, double v, double a, double b) {
    return a > 0 && b > 0 && (u / a) * (u / a) + (v / b) * (v / b) <= 1.0;
  };
  // Pixels are addressed relative to the transform's origin, rounded once.
  const int ox = static_cast<int>(std::lround(m.dx())), oy = static_cast<int>(std::lround(m.dy()));
  const QRectF local(cu - outerA, cv - outerB, 2 * outerA, 2 * outerB);
  const QRectF reach = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), 0, 0).mapRect(local);
  const int x0 = static_cast<int>(std::floor(reach.left())) - 1, x1 = static_cast<int>(std::ceil(reach.right())) + 1;
  const int y0 = static_cast<int>(std::floor(reach.top())) - 1, y1 = static_cast<int>(std::ceil(reach.bottom())) + 1;

  const QTransform saved = FPainter->transform();
  FPainter->setTransform(FBaseTransform);
  for (int y = y0; y <= y1; ++y) {
    int runStart = 0, runColour = -1;
    for (int x = x0; x <= x1 + 1; ++x) {
      int colour = -1;
      if (x <= x1) {
        // The inverse of the transform's linear part.
        const double u = (m.m22() * x - m.m21() * y) / det - cu;
        const double v = (-m.m12() * x + m.m11() * y) / det - cv;
        if (inside(u, v, innerA, innerB)) colour = FBrushStyle == TBrushStyle::Solid ? FBrushColor : -1;
        else if (inside(u, v, outerA, outerB)) colour = FPenColor;
      }
      if (colour == runColour) continue;
      if (runColour >= 0) FillRow(oy + y, ox + runStart, ox + x - 1, runColour);
      runStart = x;
      runColour = colour;
    }
  }
  FPainter->setTransform(saved);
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

void TCanvas::TintRect(int left, int top, int right, int bottom, int bgr) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return;
  const QPainter::CompositionMode mode = FPainter->compositionMode();
  FPainter->setCompositionMode(QPainter::CompositionMode_Multiply);
  FPainter->fillRect(QRectF(left, top, right - left, bottom - top), BgrToQColor(bgr));
  FPainter->setCompositionMode(mode);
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
  const QFontMetrics& metrics = FFontEntry->Metrics;
  if (FBrushStyle == TBrushStyle::Solid)
    FPainter->fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), BgrToQColor(FBrushColor));
  const QPen pen = FPainter->pen();
  FPainter->setPen(BgrToQColor(FFontColor));
  FPainter->drawText(QPoint(x, y + metrics.ascent()), text);
  FPainter->setPen(pen);
}

int TCanvas::TextWidth(const QString& text) const { return FFontEntry->Metrics.horizontalAdvance(text); }

QString TCanvas::ElidedText(const QString& text, int width) const {
  return FFontEntry->Metrics.elidedText(text, Qt::ElideRight, width);
}

int TCanvas::TextHeight(const QString& text) const {
  Q_UNUSED(text);
  return FFontEntry->Metrics.height();
}

void TCanvas::StretchDraw(int left, int top, int right, int bottom, const QImage& image) {
  if (image.isNull() || left == right || top == bottom) return;
  const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                          QSize(std::abs(right - left), std::abs(bottom - top)));
  if (PixelExact()) FPainter->drawImage(box.topLeft(), ScaledCopy(image, box.size()));
  else FPainter->drawImage(QRectF(box), image);
}

void TCanvas::SetWorldTransform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy) {
  FWorldTransform = QTransform(m11, m12, m21, m22, dx, dy);
  FPainter->setTransform(FWorldTransform * FBaseTransform);
  FHasWorldTransform = true;
}

void TCanvas::ResetTransform() {
  FWorldTransform.reset();
  FPainter->setTransform(FBaseTransform);
  FHasWorldTransform = false;
}

bool TCanvas::CanUseSprites() const { return FSpritesEnabled && !FHasWorldTransform && PixelExact(); }

QImage* TCanvas::DirectTarget() const {
  QPaintDevice* device = FPainter->device();
  if (!device || device->devType() != QInternal::Image || FPainter->hasClipping() ||
      FPainter->compositionMode() != QPainter::CompositionMode_SourceOver || FPainter->opacity() != 1.0)
    return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  const bool thirtyTwoBit = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                            format == QImage::Format_ARGB32_Premultiplied;
  return thirtyTwoBit ? image : nullptr;
}

void TCanvas::DrawSprite(int x, int y, const TSprite& sprite) {
  if (sprite.Image.isNull()) return;
  const QPoint at(x + sprite.Offset.x(), y + sprite.Offset.y());
  QImage* target = sprite.Binary ? DirectTarget() : nullptr;
  if (!target) {
    FPainter->drawImage(at, sprite.Image);
    return;
  }
  // Opaque pixels replace what is there and transparent ones leave it, exactly as the
  // painter would blend them; copying the runs saves the painter's per-image work.
  const QPoint origin = FPainter->deviceTransform().map(at);
  const int width = target->width(), height = target->height();
  for (const TSprite::TRun& run : sprite.Runs) {
    const int ty = origin.y() + run.Y;
    if (ty < 0 || ty >= height) continue;
    const int from = std::max(0, origin.x() + run.X), to = std::min(width, origin.x() + run.X + run.Length);
    if (from >= to) continue;
    const auto* source = reinterpret_cast<const QRgb*>(sprite.Image.constScanLine(run.Y)) + (from - origin.x());
    auto* line = reinterpret_cast<QRgb*>(target->scanLine(ty));
    std::copy(source, source + (to - from), line + from);
  }
}

TSprite MakeSprite(QSize area, QPoint anchor, const std::function<void(TCanvas&)>& draw) {
  QImage image(area, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    TCanvas canvas(image);
    draw(canvas);
  }
  int left = area.width(), top = area.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return {};
  const QRect painted(QPoint(left, top), QPoint(right, bottom));
  TSprite sprite{image.copy(painted), painted.topLeft() - anchor, {}, true};
  for (int y = 0; y < sprite.Image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(sprite.Image.constScanLine(y));
    for (int x = 0; x < sprite.Image.width();) {
      const int alpha = qAlpha(line[x]);
      if (alpha != 0 && alpha != 255) sprite.Binary = false;
      if (alpha != 255) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < sprite.Image.width() && qAlpha(line[x]) == 255) ++x;
      sprite.Runs.push_back({y, start, x - start});
    }
  }
  return sprite;
}

const TSprite& TSpriteCache::Get(quint64 key, const std::function<TSprite()>& make) {
  if (const auto found = FSprites.find(key); found != FSprites.end()) return found->second;
  if (FSprites.size() >= MaxSprites) FSprites.clear();
  return FSprites.emplace(key, make()).first->second;
}

}  // namespace qh
