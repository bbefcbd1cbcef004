#include "ui/DialogPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "render/Canvas.h"
#include "render/Glyphs.h"
#include "render/PageLayout.h"

namespace qh {

namespace {

// The bounding box of every pixel that is not white.
QRect DrawnBounds(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Key-signature pictures are drawn at this scale first.
constexpr int KeyScale = 2;
constexpr int KeyStaffTop = 28;   // top staff line, at the drawing scale
constexpr int KeyStaffStep = 12;  // line to line, as on the score page
constexpr int KeyClefLeft = 6;
constexpr int KeyClefRight = 36;
constexpr int KeyClefOverhang = 15;
constexpr int KeyFirstAccidental = 48;
constexpr int KeyAccidentalSpacing = 14;

}  // namespace

QImage NoteValuePicture(QStringView duration, qreal ratio) {
  // e1 sits on the bottom line; its stem goes up. Drawn in a generous box, then cropped.
  constexpr int Width = 48, Height = 64, HeadX = 10, BottomLineY = Height - 8;
  QImage image(QSizeF(QSizeF(Width, Height) * ratio).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    DrawNoteSymbol(canvas, ClBlack, QString(QStringLiteral("e1,") + duration.toString()), HeadX, BottomLineY, false,
                   false);
  }
  const QRect drawn = DrawnBounds(image);
  if (drawn.isNull()) return {};
  // Black ink on a transparent ground, so that the picture sits on the group box's colour.
  QImage ink(drawn.size(), QImage::Format_ARGB32);
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      ink.setPixel(x, y, qRgba(0, 0, 0, 255 - qGray(image.pixel(drawn.left() + x, drawn.top() + y))));
  // The score's stems are long for a check box's row: the picture is 37 high, 43 with the
  // three flags of the thirty-second.
  const int height =
      static_cast<int>(std::lround((duration == u"32" ? NoteValuePictureTallHeight : NoteValuePictureHeight) * ratio));
  QImage picture = ink.scaledToHeight(std::min(height, ink.height()), Qt::SmoothTransformation);
  picture.setDevicePixelRatio(ratio);
  return picture;
}

QImage KeySignatureDrawing(int tune) {
  const int width = KeyPictureWidth * KeyScale, height = KeyPictureHeight * KeyScale;
  const int bottomLineY = KeyStaffTop + 4 * KeyStaffStep;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    canvas.SetPen(ClBlack, 1);
    for (int line = 0; line < 5; ++line) {
      const int y = KeyStaffTop + line * KeyStaffStep;
      canvas.Line(2, y, width - 2, y);
    }
    static const QImage clef = LoadClefGraphic();
    if (!clef.isNull())
      canvas.StretchDraw(KeyClefLeft, KeyStaffTop - KeyClefOverhang, KeyClefRight, bottomLineY + KeyClefOverhang, clef);
    DrawKeySignature(canvas, tune, KeyFirstAccidental, bottomLineY, KeyAccidentalSpacing);
  }
  return image;
}

QImage KeySignaturePicture(int tune, qreal ratio) {
  const QSize size = QSizeF(QSizeF(KeyPictureWidth, KeyPictureHeight) * ratio).toSize();
  const QImage drawing = KeySignatureDrawing(tune);
  QImage picture =
      size == drawing.size() ? drawing : drawing.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  picture.setDevicePixelRatio(ratio);
  return picture;
}

QImage AboutPicture(qreal ratio) {
  const int w = AboutPictureWidth, h = AboutPictureHeight;
  QImage image(QSizeF(QSizeF(w, h) * ratio).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  // An evening sky behind everything.
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(0x1d, 0x2b, 0x53));
  sky.setColorAt(0.55, QColor(0x7e, 0x25, 0x53));
  sky.setColorAt(1.0, QColor(0xff, 0x9e, 0x5e));
  const QRect area(0, 0, w, h);
  painter.fillRect(area, sky);
  QRadialGradient glow(w * 0.7, h * 0.82, w * 0.8);
  glow.setColorAt(0.0, QColor(255, 230, 170, 150));
  glow.setColorAt(1.0, QColor(255, 230, 170, 0));
  painter.fillRect(area, glow);

  // The first notes of the about tune on a staff, drawn by the score's glyph code.
  {
    QImage staff(QSizeF(QSizeF(w, 90) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    staff.setDevicePixelRatio(ratio);
    staff.fill(Qt::transparent);
    {
      TCanvas canvas(staff);
      const int bottom = 66;
      canvas.SetPen(ClWhite, 1);
      for (int line = 0; line < 5; ++line) canvas.Line(8, bottom - 12 * line, w - 8, bottom - 12 * line);
      DrawKeySignature(canvas, -2, 18, bottom, 10);
      const QStringView tokens[] = {u"g2,8", u"b2,8.", u"a2,16", u"d2,4.", u"d2,8"};
      int x = 52;
      for (QStringView token : tokens) {
        DrawNoteSymbol(canvas, ClWhite, token, x, bottom, true, false);
        x += 32;
      }
    }
    // The key signature is drawn black by its code: lighten the whole staff to one colour.
    QPainter tint(&staff);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRect(0, 0, w, 90), QColor(255, 246, 226));
    tint.end();
    painter.drawImage(0, 14, staff);
  }

  // A chromatic harmonica lying across the picture.
  painter.save();
  painter.translate(w / 2.0, h * 0.66);
  painter.rotate(-24);
  painter.scale(0.82, 0.82);
  const QRectF body(-118, -30, 236, 60);
  // The comb, seen between the cover plates.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2a, 0x1c, 0x14));
  painter.drawRoundedRect(body.adjusted(4, 20, -4, -20), 4, 4);
  QLinearGradient chrome(0, body.top(), 0, body.bottom());
  chrome.setColorAt(0.0, QColor(0xf4, 0xf6, 0xf8));
  chrome.setColorAt(0.35, QColor(0x9a, 0xa3, 0xad));
  chrome.setColorAt(0.5, QColor(0xe8, 0xec, 0xf0));
  chrome.setColorAt(1.0, QColor(0x5b, 0x63, 0x6c));
  painter.setBrush(chrome);
  painter.setPen(QPen(QColor(0x3a, 0x40, 0x48), 1.2));
  painter.drawRoundedRect(QRectF(body.left(), body.top(), body.width(), 22), 9, 9);
  painter.drawRoundedRect(QRectF(body.left(), body.bottom() - 22, body.width(), 22), 9, 9);
  // The mouthpiece with its holes.
  QLinearGradient mouth(0, -9, 0, 9);
  mouth.setColorAt(0.0, QColor(0xd7, 0xdc, 0xe1));
  mouth.setColorAt(1.0, QColor(0x7d, 0x86, 0x90));
  painter.setBrush(mouth);
  painter.drawRect(QRectF(body.left() + 6, -9, body.width() - 40, 18));
  painter.setBrush(QColor(0x12, 0x0c, 0x08));
  painter.setPen(Qt::NoPen);
  for (int hole = 0; hole < 12; ++hole)
    painter.drawRoundedRect(QRectF(body.left() + 12 + hole * 15.5, -5.5, 9, 11), 2, 2);
  // The slide button at the right end.
  QLinearGradient button(body.right() - 34, 0, body.right() + 10, 0);
  button.setColorAt(0.0, QColor(0xb0, 0xb8, 0xc0));
  button.setColorAt(1.0, QColor(0xf0, 0xf2, 0xf4));
  painter.setBrush(button);
  painter.setPen(QPen(QColor(0x3a, 0x40, 0x48), 1));
  painter.drawRoundedRect(QRectF(body.right() - 34, -12, 44, 24), 11, 11);
  // Engraving on the upper plate.
  painter.setPen(QColor(0x40, 0x46, 0x4e));
  QFont engraving(QStringLiteral("DejaVu Serif"));
  engraving.setPixelSize(11);
  engraving.setItalic(true);
  painter.setFont(engraving);
  painter.drawText(QRectF(body.left(), body.top() + 3, body.width(), 16), Qt::AlignCenter,
                   QStringLiteral("Quibra Harmonica"));
  painter.restore();

  painter.setPen(QColor(255, 255, 255, 60));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
  return image;
}

}  // namespace qh
