// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// A fresh program folder (with storage/ and module/) that is removed after the test.
class TTempProgramFolder {
 public:
  TTempProgramFolder();
  QString Path() const { return FDir.path(); }
  QString File(const QString& relative) const { return FDir.filePath(relative); }
  QByteArray ReadBytes(const QString& relative) const;
  void WriteBytes(const QString& relative, const QByteArray& bytes) const;

 private:
  QTemporaryDir FDir;
};

// The bounding box of every pixel of exactly this colour (alpha ignored), if any.
std::optional<QRect> ColorBounds(const QImage& image, QRgb color, const QRect& area = QRect());
// Number of pixels of exactly this colour (alpha ignored).
int CountColor(const QImage& image, QRgb color, const QRect& area = QRect());
// A white RGB32 image for drawing tests.
QImage WhiteImage(int width, int height);
// The bytes of a text in GB18030 (for fixtures with real code-page-936 bytes).
QByteArray Gb18030(const QString& text);
// Path of a file in tests/fixtures.
QString FixturePath(const QString& name);

// What a program run printed and how it ended (Status -1 when it crashed or hung).
struct TProcessRun {
  int Status = -1;
  QString Out, Err;
};
// Processes the application's events until `done` holds; false after `timeoutMs`.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Runs a program to its end (at most `timeoutMs`), capturing its output.
TProcessRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = 120000);
