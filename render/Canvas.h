// TCanvas: the drawing surface every paint box of the program draws on.
//
// A thin layer over QPainter that keeps the classic raster rules the layout numbers
// of the score, the explorer staff and the harmonica diagram were worked out with:
// - integer pixels, y downwards, no antialiasing, so that painting a shape again in
//   another colour covers exactly the same pixels;
// - a line from A to B paints A and stops one pixel short of B, for every pen width;
// - ellipses and rectangles are given by their bounding box (left, top, right, bottom),
//   right and bottom excluded (included while a world transform is active);
// - text is placed by the top-left corner of its cell; with a solid brush the cell is
//   first filled with the brush colour;
// - colours are 0x00BBGGRR values (red in the low byte), as the data files store them.
// On an image of several device pixels a pixel (QImage::setDevicePixelRatio) the same
// coordinates are drawn scaled, each canvas pixel a block of device pixels that the shapes
// cover with the finer detail of the device: thin lines then stay one canvas pixel wide.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QTransform>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace qh {

// Colours as the program stores them: 0x00BBGGRR.
inline constexpr int ClBlack = 0x000000;
inline constexpr int ClWhite = 0xFFFFFF;

QColor BgrToQColor(int bgr);
int QColorToBgr(const QColor& color);

enum class TBrushStyle { Solid, Clear };

// A small picture painted once and then copied wherever it is needed: its pixels are
// either fully opaque or fully transparent, so copying it paints exactly what drawing
// its shapes there would paint.
struct TSprite {
  QImage Image;   // premultiplied ARGB, cropped to what was painted; null when nothing was
  QPoint Offset;  // of the image's top-left corner from the anchor it was drawn around
  // The opaque pixels as runs along the rows, copied straight into an image target.
  struct TRun {
    int Y, X, Length;
  };
  std::vector<TRun> Runs;
  bool Binary = true;  // every pixel fully opaque or fully transparent
};

class TCanvas;

// Paints `draw` around `anchor` into a transparent picture of `area` and crops it.
TSprite MakeSprite(QSize area, QPoint anchor, const std::function<void(TCanvas&)>& draw);

// Sprites by a key that tells everything their drawing depends on. Bounded: when full it
// starts afresh.
class TSpriteCache {
 public:
  const TSprite& Get(quint64 key, const std::function<TSprite()>& make);

 private:
  static constexpr std::size_t MaxSprites = 4096;
  std::unordered_map<quint64, TSprite> FSprites;
};

class TCanvas {
 public:
  // Paints on a device (an image, a PDF writer) through a painter of its own.
  explicit TCanvas(QPaintDevice& device);
  // Paints through a painter someone else owns (whose current transform, for example a
  // page scale, stays the base of every transform set here).
  explicit TCanvas(QPainter& painter);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Pen: colour and width (0 and 1 both draw one pixel wide lines).
  void SetPen(int bgr, int width);
  void SetPenColor(int bgr);
  void SetPenWidth(int width);
  int PenColor() const { return FPenColor; }
  int PenWidth() const { return FPenWidth; }

  // Brush used to fill ellipses, polygons, rectangles and text cells.
  void SetBrush(int bgr, TBrushStyle style = TBrushStyle::Solid);
  void SetBrushColor(int bgr);
  void SetBrushStyle(TBrushStyle style);
  int BrushColor() const { return FBrushColor; }
  TBrushStyle BrushStyle() const { return FBrushStyle; }

  // Font by name and size in points (at 96 pixels per inch, as the layout assumes), and
  // its colour. An unknown name falls back to the system's sans-serif font.
  void SetFont(const QString& name, int points, bool bold, int bgr);
  void SetFontBold(bool bold);
  void SetFontColor(int bgr);
  int FontColor() const { return FFontColor; }

  // Line from (x1, y1) to (x2, y2): paints the first point, stops short of the second.
  void Line(int x1, int y1, int x2, int y2);
  // Filled (brush) and outlined (pen) polygon through the points.
  void Polygon(std::span<const QPoint> points);
  void Polygon(std::initializer_list<QPoint> points) { Polygon(std::span(points.begin(), points.size())); }
  // Ellipse and rectangle inside a bounding box, filled with the brush and outlined with the pen.
  void Ellipse(int left, int top, int right, int bottom);
  void Rectangle(int left, int top, int right, int bottom);
  // Fills a box with the brush colour, no outline.
  void FillRect(int left, int top, int right, int bottom);
  // Multiplies every pixel of the rectangle by `bgr`: white takes the colour, black stays
  // black, so a light colour lays a band behind what is drawn there already.
  void TintRect(int left, int top, int right, int bottom, int bgr);
  // The part of the ellipse inside the box that runs counter-clockwise (on screen) from
  // the ray through (startX, startY) to the ray through (endX, endY); equal rays give the
  // whole ellipse. Drawn with the pen only.
  void Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);

  // Text with the top-left corner of its cell at (x, y).
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text) const;
  // The text shortened at its end with an ellipsis (Qt's text elision) to at most `width`
  // pixels in the current font; the text itself when it fits.
  QString ElidedText(const QString& text, int width) const;
  int TextHeight(const QString& text) const;

  // Draws the image scaled to fill the box.
  void StretchDraw(int left, int top, int right, int bottom, const QImage& image);

  // World transform: a point (u, v) is drawn at (m11 u + m21 v + dx, m12 u + m22 v + dy).
  void SetWorldTransform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy);
  // Back to no transform (the base transform of the painter the canvas was given).
  void ResetTransform();
  bool HasWorldTransform() const { return FHasWorldTransform; }

  // True when sprites can stand in for drawn shapes: a raster device, no scaling or
  // turning, and caching not switched off.
  bool CanUseSprites() const;
  // Draws every shape directly even where a sprite could be copied (for comparisons).
  void SetSpritesEnabled(bool enabled) { FSpritesEnabled = enabled; }
  // Copies a sprite with its anchor at (x, y).
  void DrawSprite(int x, int y, const TSprite& sprite);

 private:
  struct TSpan {
    int Y, Left, Right;  // inclusive pixel columns of one row
  };
  static std::vector<TSpan> EllipseSpans(int left, int top, int right, int bottom);

  void Init();
  void ApplyPen();
  void ApplyBrush();
  // True when shapes can be set pixel by pixel: a raster device without scaling or turning.
  bool PixelExact() const;
  // The rectangle a stroked Qt shape needs so that its outline stays inside the box.
  QRectF StrokeBox(int left, int top, int right, int bottom) const;
  void FillRow(int y, int x1, int x2, int bgr);
  void TurnedEllipse(int left, int top, int right, int bottom);
  // The image painted on when sprites can be copied into its memory directly.
  QImage* DirectTarget() const;

  std::unique_ptr<QPainter> FOwnPainter;
  QPainter* FPainter = nullptr;
  QTransform FBaseTransform;
  QTransform FWorldTransform;
  bool FHasWorldTransform = false;
  bool FRasterDevice = false;
  // A raster device drawn pixel for pixel until a world transform is set.
  bool FBaseExact = false;
  // Device pixels per canvas pixel (2 on a screen of two device pixels a pixel).
  qreal FDeviceRatio = 1;
  bool FSpritesEnabled = true;
  int FPenColor = ClBlack;
  int FPenWidth = 1;
  int FBrushColor = ClWhite;
  TBrushStyle FBrushStyle = TBrushStyle::Solid;
  int FFontColor = ClBlack;
  struct TFontEntry {
    QString Name;
    int Points;
    QFont Font;
    QFontMetrics Metrics;
  };
  static const TFontEntry& FindFont(const QString& name, int points, bool bold);
  const TFontEntry* FFontEntry = nullptr;
};

}  // namespace qh
