// The main window's side of the practice session: the transport buttons and keys, the
// buttons the session sets, the sounding token on the page and the diagram, the heard note
// and the tablature.
#include <QLabel>
#include <QToolButton>

#include "render/TablatureBand.h"
#include "session/PracticeSession.h"
#include "ui/ExplorerView.h"
#include "ui/HarmonicaView.h"
#include "ui/MainForm.h"
#include "ui/ScoreView.h"

namespace qh {

void TfrmMain::ApplyPracticeSettings() {
  const TGlobalOption& option = FState.GlobalOption;
  FSession.SetSettings({option.trainMode, option.auto2Pause, FState.ExtraOptions.countIn == 1});
}

void TfrmMain::btnPlayClick() {
  FSession.Play();
  // A silent demonstration says why it is silent.
  if (SoundIndicator) ShowLongHint(SoundIndicator->toolTip());
}
void TfrmMain::btnPauseClick() { FSession.Pause(); }
void TfrmMain::btnStopClick() { FSession.Stop(); }
void TfrmMain::btnFirstClick() { FSession.First(); }
void TfrmMain::btnNextClick() { FSession.Next(); }
void TfrmMain::btnCurrentClick() { FSession.Current(); }

bool TfrmMain::FormKeyDown(int key) {
  // Space and Enter act on release; pressed, they must not also click a focused button.
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TfrmMain::FormKeyUp(int key) {
  switch (key) {
    case Qt::Key_Space: FSession.SpaceKey(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: FSession.EnterKey(); return true;
    case Qt::Key_F1: btnHelpClick(); return true;
    case Qt::Key_Escape: FSession.ClearLoop(); return false;
    default: return false;
  }
}

void TfrmMain::SetTransport(const TTransportButtons& buttons) {
  btnPlay->setEnabled(buttons.btnPlay);
  btnPause->setEnabled(buttons.btnPause);
  btnStop->setEnabled(buttons.btnStop);
  btnFirst->setEnabled(buttons.btnFirst);
  btnCurrent->setEnabled(buttons.btnCurrent);
  btnNext->setEnabled(buttons.btnNext);
}

void TfrmMain::ShowPracticeToken(int token, bool sounding) {
  if (!FScore || !FScore->HasToken(token)) return;
  const TScoreNote& note = FScore->Notes[static_cast<std::size_t>(token)];
  sbMusic->SetSounding(sounding ? std::optional<int>(token) : std::nullopt);
  if (note.IsRest) return;
  // The cell the tablature chose stands out among the note's cells.
  std::optional<THarmonicaCell> chosen;
  if (token < static_cast<int>(FTablature.size())) chosen = FTablature[static_cast<std::size_t>(token)].Cell;
  pbHarmonica->SetSounding(sounding ? note.PitchText : QString(), FScore->Tune, chosen);
}

void TfrmMain::ShowHeardNote(std::optional<int> midi, double cents) {
  pbHarmonica->SetHeard(midi, cents);
  pbMusic2->SetHeard(midi, cents);
}

// ---------------------------------------------------------------- the tablature

bool TfrmMain::ShowsTablature() const {
  return FState.ExtraOptions.showTablature == 1 && FState.CurrentHarmonica != nullptr;
}

TTablature TfrmMain::ScoreTablatureNow() const {
  if (!FScore || !FState.CurrentHarmonica) return {};
  return ScoreTablature(*FState.CurrentHarmonica, FScore->Notes, FScore->Tune);
}

void TfrmMain::HarmonicaChanged() {
  const int band = ShowsTablature() ? TablatureBandPixels : 0;
  if (band != PageLayout().TablatureBandHeight) {
    // The page's geometry changes with the band: a new score, as after any change of options.
    btnGenerateClick();
    return;
  }
  // New symbols and cells for the same score; the demonstration goes on.
  FTablature = ScoreTablatureNow();
  pbHarmonica->SetSounding({}, FState.GlobalOption.tune, std::nullopt);
  sbMusic->SetTablature(band ? FTablature : TTablature{},
                        FState.CurrentHarmonica ? FState.CurrentHarmonica->Name() : QString());
}

}  // namespace qh
