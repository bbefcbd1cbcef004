// Program entry: the application object, the composition root with the main window, and
// the message loop.
//
// --version and --help answer on the terminal without a display; a wrong argument gets one
// line of usage and exit status 2 (app/CommandLine).
// Hidden options for scripts and benchmarks (the program itself takes no arguments):
//   --screenshot FILE   once the first score is painted, save a picture of the window to
//                       FILE, print its path and quit;
//   --first-paint       once the first score is painted, print the milliseconds since the
//                       process started and the resident memory, and quit.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/ProgramFolder.h"
#include "app/QuitSignals.h"
#include "app/Translations.h"
#include "ui/PaintBox.h"

namespace {

// Milliseconds since the process was started by the system (Linux), else since main().
double MillisSinceProcessStart(std::chrono::steady_clock::time_point mainEntry) {
#ifdef Q_OS_LINUX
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
#endif
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mainEntry).count();
}

long ResidentKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Only X11 and Wayland sessions can lack a display; elsewhere the desktop is always there.
bool HasDisplay() {
#ifdef Q_OS_LINUX
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const auto mainEntry = std::chrono::steady_clock::now();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const qh::TCommandLine commandLine = qh::ParseCommandLine(arguments);
  switch (commandLine.Action) {
    case qh::TCommandLine::TAction::Version: std::printf("%s\n", qPrintable(qh::VersionText())); return 0;
    case qh::TCommandLine::TAction::Help: std::fputs(qPrintable(qh::HelpText()), stdout); return 0;
    case qh::TCommandLine::TAction::Error:
      std::fprintf(stderr, "%s\n", qPrintable(qh::UsageLine(commandLine.Error)));
      return 2;
    case qh::TCommandLine::TAction::Run: break;
  }
  if (!HasDisplay()) {
    std::fputs("Quibra Harmonica needs a graphical display, and none is available (DISPLAY is not set).\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  qh::SetApplicationIdentity();

  const QString screenshot = commandLine.Screenshot;
  const bool reportFirstPaint = commandLine.FirstPaint;

  const QString programFolder = qh::FindProgramFolder();
  // The interface language is fixed for the run: chosen before the first text is made.
  const qh::TTranslations translations(
      qh::InterfaceLocale(qh::StoredInterfaceLanguage(programFolder), QLocale::system()));
  std::optional<qh::TProgram> running(std::in_place, programFolder);
  qh::TProgram& program = *running;
  qh::TfrmMain& window = program.MainWindow();
  // Where the data is kept, when it is not where the learner left it.
  window.AddStartupNotice(
      qh::ProgramFolderNotice(qh::GetProgramFolderFacts(QCoreApplication::applicationDirPath(), programFolder)));
  // Logout, Ctrl+C and a closed terminal end the program as the exit button does.
  qh::TQuitSignals quitSignals;
  // Where the desktop has a session manager, it asks for the options before the logout.
  program.ListenForEndRequests(quitSignals);
  if (!screenshot.isEmpty() || reportFirstPaint) {
    QObject::connect(window.pbMusic, &qh::TPaintBox::Painted, &window, [&, done = false]() mutable {
      if (done || !window.Score()) return;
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
  const int status = app.exec();
  running.reset();
  if (qh::TProgram::LeftThreadsBehind()) {
    // A thread is still waiting for a sound server that stopped answering: end without the
    // static destructors it might reach when it wakes up.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
