// The pictures of the tool bar and the window icon, drawn from the program's own SVG files
// (resources/icons) so that they look the same on every desktop and offscreen.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace qh {

// The tool bar's pictures in the order of its image list, indices 0 to 14: lesson, generate,
// practice modes one, two and three, play, pause, stop, first, next and current measure,
// options, exit, help, and the learner's progress.
inline constexpr int ToolPictureCount = 15;
inline constexpr int ProgressToolPicture = 14;
// The resource path of picture `index`.
QString ToolPicturePath(int index);
// The resource path of the window icon.
QString ProgramIconPath();

// An SVG picture rendered at size x size pixels (transparent where it paints nothing); a
// null image when the resource is missing or not a picture.
QImage RenderPicture(const QString& path, int size);
// An icon of the picture at 32 x 32 (and at 64 x 64 for high-density screens).
QIcon PictureIcon(const QString& path);

}  // namespace qh
