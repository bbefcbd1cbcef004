// Program entry: the application object, the composition root with the main window, and
// the message loop.
//
// Hidden options for scripts and benchmarks (the program itself takes no arguments):
//   --screenshot FILE   once the first score is painted, save a picture of the window to
//                       FILE, print its path and quit;
//   --first-paint       once the first score is painted, print the milliseconds since the
//                       process started and the resident memory, and quit.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include <unistd.h>

#include "app/Program.h"
#include "app/ProgramFolder.h"
#include "ui/PaintBox.h"

namespace {

// Milliseconds since the process was started by the system (Linux), else since main().
double MillisSinceProcessStart(std::chrono::steady_clock::time_point mainEntry) {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile uptime(QStringLiteral("/proc/uptime"));
  if (stat.open(QIODevice::ReadOnly) && uptime.open(QIODevice::ReadOnly)) {
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = sysconf(_SC_CLK_TCK);
    if (fields.size() > 19 && ticks > 0) {
      const double startSeconds = fields[19].toDouble() / ticks;  // field 22 of the line
      const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
      return (upSeconds - startSeconds) * 1000.0;
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mainEntry).count();
}

long ResidentKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  const auto mainEntry = std::chrono::steady_clock::now();
  if (!HasDisplay()) {
    std::fputs("Quibra Harmonica needs a graphical display, and none is available (DISPLAY is not set).\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuibraHarmonica"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quibra Harmonica"));

  QCommandLineParser parser;
  const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QString(), QStringLiteral("file"));
  const QCommandLineOption firstPaintOption(QStringLiteral("first-paint"));
  parser.addOption(screenshotOption);
  parser.addOption(firstPaintOption);
  parser.process(app);
  const QString screenshot = parser.value(screenshotOption);
  const bool reportFirstPaint = parser.isSet(firstPaintOption);

  qh::TProgram program(qh::FindProgramFolder());
  qh::TfrmMain& window = program.MainWindow();
  if (!screenshot.isEmpty() || reportFirstPaint) {
    QObject::connect(window.pbMusic, &qh::TPaintBox::Painted, &window, [&, done = false]() mutable {
      if (done || !window.GetGenerator()) return;
      done = true;
      if (reportFirstPaint) {
        std::printf("first-paint-ms %.1f rss-kb %ld\n", MillisSinceProcessStart(mainEntry), ResidentKilobytes());
        std::fflush(stdout);
      }
      QTimer::singleShot(0, &window, [&] {
        if (!screenshot.isEmpty()) {
          const QString path = QFileInfo(screenshot).absoluteFilePath();
          if (!window.grab().save(path)) {
            std::fprintf(stderr, "Could not save the screenshot to %s\n", qPrintable(QDir::toNativeSeparators(path)));
            QApplication::exit(2);
            return;
          }
          std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        }
        std::fflush(stdout);
        window.close();
      });
    });
  }
  window.show();
  return app.exec();
}
