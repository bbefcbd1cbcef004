// The main window's live display of the listening mode: the note the microphone hears, on
// the explorer staff and on the harmonica diagram, with how far it is from that note.
#include <QFrame>

#include <cmath>

#include "listening/TakeGrader.h"
#include "render/DrawUtil.h"
#include "render/Glyphs.h"
#include "render/HarmonicaDiagram.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"

namespace qh {

namespace {

constexpr int HeardNoteColor = HarmonicaColor(0, 130, 200);  // the diagram's heard cells
constexpr int CentsTextTop = 2;
constexpr int CentsTextPoints = 9;

QString CentsText(double cents) {
  const long rounded = std::lround(cents);
  return (rounded > 0 ? QStringLiteral("+%1 音分") : QStringLiteral("%1 音分")).arg(rounded);
}

}  // namespace

void TfrmMain::ShowHeardNote(int midi, double cents) {
  HideHeardNote();
  FHeardMidi = midi;
  FHeardCents = cents;
  if (const THarmonica* harmonica = FState.CurrentHarmonica.get())
    pbHarmonica->Draw([&](TCanvas& canvas) { MarkHeardNote(canvas, *harmonica, midi, cents); });
  const QString pitch = MidiPitchText(midi, FState.GlobalOption.tune);
  pbMusic2->Draw([&](TCanvas& canvas) {
    ClearExplorerNotes(canvas, FLayout, pnlMusic2->width(), pnlMusic2->height());
    DrawNoteSymbol(canvas, HeardNoteColor, pitch + QStringLiteral(",4"), ExplorerFirstNoteX(),
                   ExplorerBottomLineY(FLayout), true, true);
    canvas.SetFont(QStringLiteral("SimSun"), CentsTextPoints, false, HeardNoteColor);
    canvas.SetBrush(ClWhite, TBrushStyle::Solid);
    canvas.TextOut(ExplorerFirstNoteX(), CentsTextTop, CentsText(cents));
  });
}

void TfrmMain::HideHeardNote() {
  if (!FHeardMidi) return;
  const int midi = *FHeardMidi;
  FHeardMidi.reset();
  if (const THarmonica* harmonica = FState.CurrentHarmonica.get()) {
    pbHarmonica->Draw([&](TCanvas& canvas) {
      for (const auto [row, hole] : harmonica->MidiCells(midi)) DrawCell(canvas, *harmonica, row, hole, CellNormal);
    });
    if (!FSoundingPitch.isEmpty()) MarkHarmonicaNote(FSoundingPitch, CellSounding);
  }
  pbMusic2->Draw([&](TCanvas& canvas) { ClearExplorerNotes(canvas, FLayout, pnlMusic2->width(), pnlMusic2->height()); });
  // What the mouse points at comes back.
  if (HoverStep != NoHover) ShowExplorerNote(HoverColumn, HoverStep);
  else if (HoverHoleRow != -1) ShowHoleNotes(HoverHoleRow, HoverHoleColumn);
}

}  // namespace qh
