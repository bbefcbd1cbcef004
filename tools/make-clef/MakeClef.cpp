// Renders the treble clef picture of the score (resources/TrebleClef.png) once, from the
// G clef glyph (U+1D11E) of FreeSerif (Debian package fonts-freefont-ttf, GNU GPL v3 or
// later with the font exception). The picture is committed; this program only remakes it:
//   quibra-make-clef [FONT.ttf] OUTPUT.png
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <cstdio>

namespace qh {

namespace {

constexpr int ClefWidth = 125;
constexpr int ClefHeight = 349;
constexpr int Margin = 1;  // white pixels kept round the glyph
constexpr char32_t GClef = 0x1D11E;
const char* DefaultFont = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";

}  // namespace

}  // namespace qh

using namespace qh;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: quibra-make-clef [FONT.ttf] OUTPUT.png\n");
    return 2;
  }
  const QString fontPath = QString::fromLocal8Bit(argc == 3 ? argv[1] : DefaultFont);
  const QString output = QString::fromLocal8Bit(argv[argc - 1]);

  const QRawFont font(fontPath, 1000);
  if (!font.isValid() || !font.supportsCharacter(GClef)) {
    std::fprintf(stderr, "quibra-make-clef: %s has no G clef glyph\n", qPrintable(fontPath));
    return 2;
  }
  const QString text = QString::fromUcs4(&GClef, 1);
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  QPainterPath path = font.pathForGlyph(glyphs.value(0));
  const QRectF bounds = path.boundingRect();

  // Stretch the outline to the picture, almost to its edges.
  QTransform fit;
  fit.translate(Margin, Margin);
  fit.scale((ClefWidth - 2 * Margin) / bounds.width(), (ClefHeight - 2 * Margin) / bounds.height());
  fit.translate(-bounds.left(), -bounds.top());
  path = fit.map(path);

  QImage image(ClefWidth, ClefHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::black);
  }
  const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  if (!mono.save(output, "PNG")) {
    std::fprintf(stderr, "quibra-make-clef: cannot write %s\n", qPrintable(output));
    return 2;
  }
  return 0;
}
