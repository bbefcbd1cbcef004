// Pictures of the program for its user guide: the main window with a score and a harmonica,
// its tool bar, the lesson dialog, Save As, the options dialog and the about box, each
// grabbed from the real widgets in a fresh program folder.
//
//   quibra-dialog-shots <folder>    writes the PNG files into <folder> and lists them
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstdio>

#include "playback/MidiOutput.h"
#include "ui/AboutDialog.h"
#include "ui/LessonInfoDialog.h"
#include "ui/MainForm.h"
#include "ui/OptionDialog.h"
#include "ui/SaveAsDialog.h"

using namespace qh;

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

bool Save(const QPixmap& picture, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  if (!picture.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

QPixmap Grab(QWidget& widget) {
  widget.show();
  Settle();
  return widget.grab();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quibra-dialog-shots <folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) return 1;

  QTemporaryDir programFolder;
  TProgramState state;
  state.ProgramFolder = programFolder.path();
  bool ok = true;
  {
    TfrmMain window(state, [](const QString&) -> TMidiOutHandle { return std::make_shared<TNullMidiOutput>(); });
    window.resize(1024, 800);
    const QPixmap main = Grab(window);
    ok &= Save(main, folder, QStringLiteral("main.png"));
    ok &= Save(window.ToolBar1->grab(), folder, QStringLiteral("toolbar.png"));
    ok &= Save(window.pnlBottom->grab(), folder, QStringLiteral("harmonica.png"));

    TdlgLessonInfo lesson({}, &window);
    TLessonInfo shown = TemporaryLesson();
    shown.LessonName = QStringLiteral("三拍子练习");
    shown.BeatsInSect = 3;
    shown.Pitch1 = QStringLiteral("g2");
    shown.RandomPause = 1;
    shown.LengthTypes = LengthHalf | LengthQuarter | LengthEighth | LengthDottedHalf;
    LessonToDialog(shown, lesson);
    lesson.btnDelete->show();
    ok &= Save(Grab(lesson), folder, QStringLiteral("lesson.png"));

    TDlgSaveAs saveAs(&window);
    saveAs.edtName->setText(QStringLiteral("三拍子练习"));
    ok &= Save(Grab(saveAs), folder, QStringLiteral("saveas.png"));

    TDlgOption options(&window);
    const TGlobalOption& option = window.Options();
    options.cmbLines->setCurrentIndex(options.cmbLines->findText(QString::number(option.sectV)));
    options.cmbSects->setCurrentIndex(options.cmbSects->findText(QString::number(option.sectH)));
    options.SetBeatSpeed(option.beatSpeed);
    options.cmbMetronome->setCurrentIndex(0);
    options.SetNotation(option.showNotation);
    options.SetTimbre(option.timbre);
    options.FillHarmonicas({option.harmonica});
    options.SelectHarmonica(option.harmonica);
    options.SetColor(option.playingNoteColor);
    options.SetTune(-2);
    ok &= Save(Grab(options), folder, QStringLiteral("options.png"));

    TDlgAbout about(nullptr, &window);
    ok &= Save(Grab(about), folder, QStringLiteral("about.png"));
  }
  return ok ? 0 : 1;
}
