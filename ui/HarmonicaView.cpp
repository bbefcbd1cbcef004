/*
 * A paint box for the harmonica diagram. ArrangeHarmonica produces the cell layout, which is
 * recomputed whenever the harmonica or the widget size changes. Mouse moves map to a cell through
 * HoleAt and are reported as PointedCell; clicks report the cell's pitch. The setters collect the
 * sounding note, heard note and shades in FState, and Update rebuilds the pointed cells from the
 * pointed note and the hover before repainting. With no harmonica, the box is painted plain white.
 */
#include "ui/HarmonicaView.h"

#include <QCoreApplication>

#include <cmath>

#include "ui/Hint.h"

namespace qh {

namespace {

QString HarmonicaHint() {
  return QCoreApplication::translate("qh::THarmonicaView", "|鼠标在口琴孔位上移动，左侧的五线谱中将显示孔位对应的音符");
}

}  // namespace

THarmonicaView::THarmonicaView(QWidget* parent) : TPaintBox(parent) {
  setObjectName(QStringLiteral("pbHarmonica"));
  SetHint(*this, HarmonicaHint());
  OnPaint = [this](TCanvas& canvas) { PaintDiagram(canvas); };
  connect(this, &TPaintBox::MouseMove, this, &THarmonicaView::Hover);
  connect(this, &TPaintBox::MouseLeave, this, [this] {
    if (!FHover) return;
    FHover.reset();
    emit PointedCell(std::nullopt);
    Update();
  });
  connect(this, &TPaintBox::Click, this, [this](int x, int y) {
    // Clicks are ignored when there is no harmonica or the click hits no cell.
    if (!FHarmonica) return;
    if (const auto cell = HoleAt(*FHarmonica, FLayout, x, y))
      emit CellClicked(FHarmonica->CellPitch(cell->Row, cell->Hole));
  });
}

void THarmonicaView::SetHarmonica(const THarmonica* harmonica) {
  FHarmonica = harmonica;
  FHover.reset();
  FPointedNote.clear();
  // A new harmonica also drops the sounding note, heard note and shades of the previous one.
  FState = {};
  // A harmonica of more holes than the panel holds makes the view wider than its scroll
  // box: every hole stays reachable by scrolling, at its usual size.
  setMinimumWidth(harmonica ? HarmonicaDiagramMinWidth(*harmonica) : 0);
  // The layout uses the current size; if the minimum width just set makes the widget grow,
  // resizeEvent lays it out again.
  FLayout = harmonica ? ArrangeHarmonica(*harmonica, width(), height()) : THarmonicaLayout{};
  Update();
}

void THarmonicaView::resizeEvent(QResizeEvent* event) {
  // The layout is recomputed before the base handler runs.
  if (FHarmonica) FLayout = ArrangeHarmonica(*FHarmonica, width(), height());
  TPaintBox::resizeEvent(event);
}

void THarmonicaView::SetPointedNote(const QString& pitch, int tune) {
  // An empty pitch or no harmonica clears the pointed cells.
  FPointedNote = FHarmonica && !pitch.isEmpty() ? FHarmonica->NoteCells(pitch, tune) : std::vector<THarmonicaCell>{};
  Update();
}

void THarmonicaView::SetSounding(const QString& pitch, int tune, std::optional<THarmonicaCell> chosen) {
  FState.SoundingPitch = pitch;
  FState.Tune = tune;
  // A chosen cell is kept only while a pitch is sounding.
  FState.Chosen = pitch.isEmpty() ? std::nullopt : chosen;
  Update();
}

void THarmonicaView::SetHeard(std::optional<int> midi, double cents) {
  if (midi) FState.Heard = THarmonicaDiagramState::THeard{*midi, cents};
  else FState.Heard.reset();
  Update();
}

void THarmonicaView::SetShades(std::vector<THarmonicaCellShade> shades) {
  FState.Shades = std::move(shades);
  Update();
}

void THarmonicaView::ClearHover() {
  FHover.reset();
  // Like SetHarmonica, this drops the hover without emitting PointedCell.
  FPointedNote.clear();
  Update();
}

void THarmonicaView::Hover(int x, int y) {
  const std::optional<THarmonicaCell> cell = FHarmonica ? HoleAt(*FHarmonica, FLayout, x, y) : std::nullopt;
  // Staying over the same cell, or staying off every cell, emits nothing.
  if (cell == FHover) return;
  FHover = cell;
  emit PointedCell(cell);
  Update();
}

void THarmonicaView::Update() {
  // Pointed is rebuilt on every call, so a previous hover cell never lingers; the hover cell is
  // appended after the note's cells.
  FState.Pointed = FPointedNote;
  if (FHover) FState.Pointed.push_back(*FHover);
  Repaint();
}

void THarmonicaView::PaintDiagram(TCanvas& canvas) const {
  // Without a harmonica there is no layout to draw, so the box is only cleared to white.
  if (!FHarmonica) {
    canvas.SetPen(ClWhite, 1);
    canvas.SetBrush(ClWhite, TBrushStyle::Solid);
    canvas.FillRect(0, 0, width(), height());
    return;
  }
  PaintHarmonicaDiagram(canvas, *FHarmonica, FLayout, FState);
}

}  // namespace qh
