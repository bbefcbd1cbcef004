// The main window's harmonica tablature: the band under each score line, chosen anew for
// every score and every change of the harmonica's numbering or view.
#include "render/TablatureBand.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"

namespace qh {

bool TfrmMain::ShowsTablature() const {
  return FState.ExtraOptions.showTablature == 1 && FState.CurrentHarmonica != nullptr;
}

void TfrmMain::RefreshTablature() {
  FTablature.clear();
  if (!ShowsTablature() || !Generator) return;
  FTablature = ScoreTablature(*FState.CurrentHarmonica, Generator->GetScoreNotes(), FState.GlobalOption.tune);
}

void TfrmMain::HarmonicaChangedForTablature() {
  const int band = ShowsTablature() ? TablatureBandPixels : 0;
  if (band != FLayout.TablatureBandHeight) {
    // The page's geometry changes with the band: a new score, as after any change of options.
    btnGenerateClick();
    return;
  }
  if (band == 0) return;
  RefreshTablature();
  pbMusic->Repaint();
}

}  // namespace qh
