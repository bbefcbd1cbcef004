// Program entry: finds the program folder and prepares its data.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>

#include "harmonica/HarmonicaHelper.h"
#include "score/PubUtil.h"
#include "settings/Option.h"

namespace {

// The executable's folder when it is writable (the portable layout), else the per-user
// application data folder.
QString FindProgramFolder() {
  const QString exeFolder = QCoreApplication::applicationDirPath();
  const QFileInfo info(exeFolder);
  if (info.isDir() && info.isWritable()) return QDir::cleanPath(exeFolder);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(data);
  return QDir::cleanPath(data);
}

}  // namespace

int main(int argc, char** argv) {
  const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") &&
                        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  if (headless) {
    std::fputs("Quibra Harmonica needs a graphical display, and none is available (DISPLAY is not set).\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuibraHarmonica"));

  FillSpacingWeights();
  ProgramFolder = FindProgramFolder();
  QDir(ProgramFolder).mkpath(QStringLiteral("storage"));
  EnsureHarmonicaFile(ProgramFolder);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
  LoadOptions(GlobalOption, ProgramFolder, screenSize, GetHarmonicaNames(ReadHarmonicaLines(ProgramFolder)));

  std::printf("Quibra Harmonica: the main window is not part of this build yet; options are in %s\n",
              qPrintable(QDir::toNativeSeparators(OptionFilePath(ProgramFolder))));
  return 0;
}
