/*
 * Test helpers, mostly independent of one another. TTempProgramFolder wraps a QTemporaryDir,
 * creates storage/ and module/ inside it, and reads or writes files by paths relative to it.
 * ColorBounds and CountColor scan an image, or a clipped part of one, for pixels of one RGB
 * colour. The rest encode text as GB18030, find fixtures, run the Qt event loop until a condition
 * holds, and run a child process with a time limit while keeping its output.
 */
#include "tests/common/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>

// FDir already exists when the body runs; storage/ and module/ are made inside it.
TTempProgramFolder::TTempProgramFolder() {
  QDir dir(FDir.path());
  dir.mkpath(QStringLiteral("storage"));
  dir.mkpath(QStringLiteral("module"));
}

QByteArray TTempProgramFolder::ReadBytes(const QString& relative) const {
  QFile file(File(relative));
  // A missing or unreadable file reads as an empty array, the same as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void TTempProgramFolder::WriteBytes(const QString& relative, const QByteArray& bytes) const {
  const QString path = File(relative);
  // Parent folders are made first, so a nested path such as "module/harmonica.txt" can be written
  // even after module/ was removed; if opening fails, nothing is written and nothing is reported.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// A null QRect, the default argument, means the whole image; any other area is clipped to the
// image, so only the overlap is scanned.
static QRect Area(const QImage& image, const QRect& area) {
  return area.isNull() ? image.rect() : area.intersected(image.rect());
}

std::optional<QRect> ColorBounds(const QImage& image, QRgb color, const QRect& area) {
  const QRect r = Area(image, area);
  // These are sentinels: left stays INT_MAX only when no pixel matched, which is the "not found"
  // case checked below.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (left == INT_MAX) return std::nullopt;
  // The two-corner QRect constructor is inclusive: a single match at (3,5) gives a 1x1 rectangle.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

int CountColor(const QImage& image, QRgb color, const QRect& area) {
  const QRect r = Area(image, area);
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++count;
  return count;
}

QImage WhiteImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QByteArray Gb18030(const QString& text) {
  QStringEncoder encoder("GB18030");
  return encoder.encode(text);
}

QString FixturePath(const QString& name) { return QDir(QStringLiteral(QH_FIXTURES_DIR)).filePath(name); }

// done() is checked before each round, and each round processes events for up to 5 ms. The timeout
// is only checked between rounds, so the wait can run a little past timeoutMs.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TProcessRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  // On timeout the process is killed. A crash or a kill gives Status -1; a normal exit gives its
  // own exit code.
  const bool finished = process.waitForFinished(timeoutMs);
  if (!finished) process.kill();
  // Output is read after the process ends, so it holds whatever the child wrote before finishing
  // or being killed.
  return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}
