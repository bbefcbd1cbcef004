/*
 * Maps tool bar picture indices to SVG resource paths and renders those SVGs. ToolPicturePath
 * indexes a fixed name table, RenderPicture draws a resource onto a transparent square, and
 * PictureIcon calls it at two sizes.
 */
#include "ui/ToolPictures.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>

namespace qh {

namespace {

// The order must match the index constants; more names than ToolPictureCount fails to compile.
const std::array<const char*, ToolPictureCount> ToolPictureNames{"lesson",  "generate", "mode1", "mode2", "mode3",
                                                                 "play",    "pause",    "stop",  "first", "next",
                                                                 "current", "options",  "exit",  "help",  "progress"};

}  // namespace

QString ToolPicturePath(int index) {
  // at() throws std::out_of_range for an index outside 0 to 14.
  return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(ToolPictureNames.at(static_cast<std::size_t>(index))));
}

QString ProgramIconPath() { return QStringLiteral(":/icons/quibra.svg"); }

QImage RenderPicture(const QString& path, int size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialized, so the fill keeps unpainted parts transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return image;
}

QIcon PictureIcon(const QString& path) {
  QIcon icon;
  for (const int size : {32, 64}) {
    const QImage image = RenderPicture(path, size);
    // A size that fails to render is skipped, so a bad path gives an empty icon.
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace qh
