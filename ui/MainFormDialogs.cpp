// The main window's dialog commands: the lesson dialog (the lesson button and the lesson
// menu's entries), the options dialog, the about box and the user guide.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include "harmonica/HarmonicaHelper.h"
#include "score/MusicXmlExport.h"
#include "session/PracticeSession.h"
#include "settings/TextFile.h"
#include "ui/AboutDialog.h"
#include "ui/HelpGuide.h"
#include "ui/LessonInfoDialog.h"
#include "ui/MainForm.h"
#include "ui/OptionDialog.h"
#include "ui/VoiceLoader.h"

namespace qh {

namespace {

const QString ProgramCaption = QStringLiteral("Quibra Harmonica");

// How long the options command waits for a new voice before it goes on: a voice whose
// samples are in memory is selected at once and stays in order before the new score; one
// that loads for seconds goes on loading while the window carries on.
constexpr std::chrono::milliseconds VoicePatience{50};

// What the lesson dialog needs of the window while it is open.
TLessonDialogHost LessonDialogHost(TfrmMain& window, TLessonLibrary& library) {
  TLessonDialogHost host;
  host.Library = &library;
  host.RebuildLessonMenu = [&window] { window.RebuildLessonMenu(); };
  host.LoadTemporaryLesson = [&window]() -> std::optional<TLessonInfo> {
    if (window.LoadTemporaryLesson()) return std::nullopt;
    return window.GetCurrentLesson();
  };
  host.LessonDeleted = [&window] {
    window.setWindowTitle(ProgramCaption);
    window.btnGenerate->setEnabled(true);
    window.btnGenerateClick();
  };
  return host;
}

}  // namespace

// ---------------------------------------------------------------- the lesson dialog

void TfrmMain::btnLessonClick() {
  TdlgLessonInfo dialog(LessonDialogHost(*this, FState.LessonList), this);
  // The temporary lesson becomes current at once, whatever button closes the dialog.
  LoadTemporaryLesson();
  LessonToDialog(CurrentLesson, dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  setWindowTitle(ProgramCaption);
  CurrentLesson = LessonFromDialog(dialog);
  dialog.ReplaceLesson(TemporaryLessonName);
  btnGenerate->setEnabled(true);
  btnGenerateClick();
}

void TfrmMain::miLessonClick(const QString& entryCaption) {
  // The entry may be gone before the dialog closes (a deletion rebuilds the menu).
  const QString name = entryCaption;
  const std::optional<TReadLesson> read = FState.LessonList.ReadLesson(name);
  if (!read) {
    QMessageBox::information(this, tr("提示"), LibraryResultText(TLibraryResult::NotFound, name));
    RebuildLessonMenu();
    return;
  }
  TdlgLessonInfo dialog(LessonDialogHost(*this, FState.LessonList), this);
  LessonToDialog(read->Lesson, dialog);
  dialog.btnDelete->show();
  if (dialog.exec() != QDialog::Accepted) return;
  CurrentLesson = LessonFromDialog(dialog);
  if (!dialog.btnDelete->isHidden()) {
    dialog.ReplaceLesson(name);
    setWindowTitle(ProgramCaption + QStringLiteral(" - ") + name);
  } else {
    dialog.ReplaceLesson(TemporaryLessonName);
    setWindowTitle(ProgramCaption);
  }
  btnGenerate->setEnabled(true);
  btnGenerateClick();
}

// ---------------------------------------------------------------- the options dialog

void TfrmMain::btnOptionClick() {
  TGlobalOption& option = FState.GlobalOption;
  TDlgOption dialog(this);
  dialog.cmbLines->setCurrentIndex(dialog.cmbLines->findText(QString::number(option.sectV)));
  dialog.cmbSects->setCurrentIndex(dialog.cmbSects->findText(QString::number(option.sectH)));
  dialog.SetBeatSpeed(option.beatSpeed);
  dialog.cmbMetronome->setCurrentIndex(option.metronomeEnable ? 0 : 1);
  dialog.SetNotation(option.showNotation);
  dialog.SetTablature(FState.ExtraOptions.showTablature);
  dialog.SetScoreStyle(FState.ExtraOptions.scoreStyle);
  dialog.SetCountIn(FState.ExtraOptions.countIn);
  dialog.SetTimbre(option.timbre);
  dialog.SetLanguage(FState.ExtraOptions.interfaceLanguage);
  dialog.FillHarmonicas(GetHarmonicaNames(ReadHarmonicaLines(FState.ProgramFolder)));
  dialog.SelectHarmonica(option.harmonica);
  dialog.SetColor(option.playingNoteColor);
  dialog.SetTune(option.tune);
  dialog.SetVolume(FState.ExtraOptions.volume);
  if (dialog.exec() != QDialog::Accepted) return;

  // A list left without a selection (a hand-edited option file) keeps its option.
  if (dialog.cmbLines->currentIndex() >= 0) option.sectV = dialog.cmbLines->currentText().toInt();
  if (dialog.cmbSects->currentIndex() >= 0) option.sectH = dialog.cmbSects->currentText().toInt();
  if (const int bpm = dialog.GetBeatSpeed(); bpm > 0) option.beatSpeed = bpm;
  option.beatMillis = BeatMillisFor(option.beatSpeed);
  ShowTempo();
  option.metronomeEnable = dialog.cmbMetronome->currentIndex() == 0;
  option.showNotation = dialog.GetNotation();
  const int showTablature = dialog.GetTablature();
  option.timbre = dialog.GetTimbre();
  auto* voices = findChild<TVoiceLoader*>(QString(), Qt::FindDirectChildrenOnly);
  if (!voices) voices = new TVoiceLoader(this);
  voices->Change(FState.MidiOut, ScoreChannel, static_cast<std::uint8_t>(option.timbre), VoicePatience);
  if (const QString harmonica = dialog.GetHarmonica(); harmonica != option.harmonica) {
    option.harmonicaView.clear();
    option.harmonica = harmonica;
    ApplyHarmonica();
  }
  option.playingNoteColor = dialog.GetColor();
  option.tune = dialog.GetTune();
  FState.ExtraOptions.showTablature = showTablature;
  FState.ExtraOptions.scoreStyle = dialog.GetScoreStyle();
  FState.ExtraOptions.interfaceLanguage = dialog.GetLanguage();
  FState.ExtraOptions.countIn = dialog.GetCountIn();
  FState.ExtraOptions.volume = dialog.GetVolume();
  ApplyVolume();
  btnGenerateClick();
  // The new options are in effect either way; a file that could not be written is named.
  ShowSaveFailure(this, SaveExtraOptions(FState.ExtraOptions, FState.ProgramFolder));
  SaveOptions(true);
}

// ---------------------------------------------------------------- the export command

namespace {

const QString PlainSuffix = QStringLiteral(".musicxml");
const QString CompressedSuffix = QStringLiteral(".mxl");

// A file name made of the lesson's name: the characters no file system takes become "_".
QString ExportFileStem(const QString& lesson) {
  QString stem = lesson.trimmed();
  for (QChar& c : stem)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
  return stem.isEmpty() ? QStringLiteral("score") : stem;
}

}  // namespace

void TfrmMain::miExportScoreClick() {
  if (!FScore) return;
  QString path;
  if (AskExportFileName) {
    path = AskExportFileName();
  } else {
    const QString plainFilter = tr("MusicXML 乐谱 (*.musicxml)");
    const QString compressedFilter = tr("压缩的 MusicXML 乐谱 (*.mxl)");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString filter = plainFilter;
    path = QFileDialog::getSaveFileName(this, tr("导出乐谱"),
                                        QDir(folder).filePath(ExportFileStem(FScore->Lesson) + PlainSuffix),
                                        plainFilter + QStringLiteral(";;") + compressedFilter, &filter);
    // A name typed without a suffix takes the chosen type's.
    if (!path.isEmpty() && !path.endsWith(PlainSuffix, Qt::CaseInsensitive) &&
        !path.endsWith(CompressedSuffix, Qt::CaseInsensitive))
      path += filter == compressedFilter ? CompressedSuffix : PlainSuffix;
  }
  if (!path.isEmpty()) ExportScore(path);
}

bool TfrmMain::ExportScore(const QString& path) {
  if (!FScore) return false;
  TMusicXmlScore score = MusicXmlScoreOf(*FScore, PageLayout().sectH);
  if (ShowsTablature())
    for (const TTabEntry& entry : FTablature) score.TabSymbols << entry.Symbol;
  QString error;
  const QByteArray bytes = MusicXmlFileBytes(score, path, &error);
  // The program's one checked writer: the whole file or none, with the reason of a failure.
  const TFileResult written =
      bytes.isEmpty() ? TFileResult{path, TFileFault::Other, error} : WriteFileBytes(path, bytes);
  if (!written) {
    QMessageBox::information(
        this, tr("提示"),
        tr("乐谱无法导出到文件 %1：%2。").arg(QDir::toNativeSeparators(written.Path), FileFaultReason(written)));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- help and about

void TfrmMain::btnHelpClick() { miHelpClick(); }

void TfrmMain::miHelpClick() { OpenHelpGuide(this); }

void TfrmMain::miAboutClick() {
  TDlgAbout dialog(&FSession.Player(), this);
  dialog.exec();
}

}  // namespace qh
