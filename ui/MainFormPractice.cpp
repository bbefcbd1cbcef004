// The main window's side of the practice controller: the transport buttons and keys, the
// buttons the controller sets, and the highlight of the sounding token.
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

#include "render/DrawUtil.h"
#include "render/HarmonicaDiagram.h"
#include "render/TablatureBand.h"
#include "ui/ListeningView.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"

namespace qh {

void TfrmMain::ApplyPracticeSettings() {
  if (!FPractice) return;
  const TGlobalOption& option = FState.GlobalOption;
  FPractice->SetSettings({option.trainMode, option.auto2Pause, option.metronomeEnable, option.beatMillis});
  if (Generator)
    FPracticeHost->SetScore(&Generator->GetScoreNotes(), option.tune, option.beatMillis);
}

void TfrmMain::btnPlayClick() {
  if (FPractice) FPractice->btnPlayClick();
}
void TfrmMain::btnPauseClick() {
  if (FPractice) FPractice->btnPauseClick();
}
void TfrmMain::btnStopClick() {
  if (FPractice) FPractice->btnStopClick();
}
void TfrmMain::btnFirstClick() {
  if (FPractice) FPractice->btnFirstClick();
}
void TfrmMain::btnNextClick() {
  if (FPractice) FPractice->btnNextClick();
}
void TfrmMain::btnCurrentClick() {
  if (FPractice) FPractice->btnCurrentClick();
}

bool TfrmMain::FormKeyDown(int key) {
  // Space and Enter act on release; pressed, they must not also click a focused button.
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TfrmMain::FormKeyUp(int key) {
  switch (key) {
    case Qt::Key_Space:
      if (FPractice) FPractice->SpaceKey();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FPractice) FPractice->EnterKey();
      return true;
    case Qt::Key_F1:
      btnHelpClick();
      return true;
    default:
      return false;
  }
}

void TfrmMain::SetTransport(const TTransportButtons& buttons) {
  btnPlay->setEnabled(buttons.btnPlay);
  btnPause->setEnabled(buttons.btnPause);
  btnStop->setEnabled(buttons.btnStop);
  btnFirst->setEnabled(buttons.btnFirst);
  btnCurrent->setEnabled(buttons.btnCurrent);
  btnNext->setEnabled(buttons.btnNext);
  if (FPractice) {
    TransportCommand = FPractice->TransportCommand();
    CurrentNote = FPractice->CurrentNote();
  }
  if (FListening) FListening->TransportChanged();
}

void TfrmMain::ShowPracticeToken(int token, bool sounding) {
  if (!Generator || token < 0 || token >= static_cast<int>(Generator->GetScoreNotes().size())) return;
  const TScoreNote& note = Generator->GetScoreNotes()[static_cast<std::size_t>(token)];
  if (FPractice) CurrentNote = FPractice->CurrentNote();
  if (sounding) {
    // The token's line in view (and the next line too when the view is tall enough); the
    // scroll box repaints from the page's image, so nothing runs inside the controller.
    const int bottom = GetMeasureBounds(FLayout, note.Measure).BottomLineY + FLayout.RowsBelowStaff * StaffRowPixels +
                       FLayout.NotationBandHeight + FLayout.TablatureBandHeight + StaffRowPixels;
    const int visible = sbMusic->viewport()->height();
    int position = bottom - visible;
    if (visible >= 2 * FLayout.LineHeight()) position += FLayout.LineHeight();
    QScrollBar* bar = sbMusic->verticalScrollBar();
    bar->setValue(std::clamp(position, 0, std::max(0, pbMusic->height() - visible)));
  }
  const int colour = sounding ? FLayout.playingNoteColor : ClBlack;
  pbMusic->Draw([&](TCanvas& canvas) {
    RedrawScoreNote(canvas, FLayout, Generator->GetScoreNotes(), token, colour);
    if (!FTablature.empty()) DrawTablatureSymbol(canvas, FLayout, Generator->GetScoreNotes(), FTablature, token, colour);
  });
  if (FListening) FListening->TokenShown(token, sounding);
  if (note.IsRest) return;
  FSoundingPitch = sounding ? note.PitchText : QString();
  MarkHarmonicaNote(note.PitchText, sounding ? CellSounding : CellNormal);
  // The heard note stays lit where the demonstrated one ends.
  if (!sounding && FHeardMidi) {
    if (const THarmonica* harmonica = FState.CurrentHarmonica.get())
      pbHarmonica->Draw([&](TCanvas& canvas) { MarkHeardNote(canvas, *harmonica, *FHeardMidi, FHeardCents); });
  }
  // The cell the tablature chose stands out among the note's cells.
  const THarmonica* harmonica = FState.CurrentHarmonica.get();
  if (sounding && harmonica && token < static_cast<int>(FTablature.size()) && FTablature[token].Cell)
    pbHarmonica->Draw([&](TCanvas& canvas) { DrawChosenCell(canvas, *harmonica, *FTablature[token].Cell); });
}

}  // namespace qh
