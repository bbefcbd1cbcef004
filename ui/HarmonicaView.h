// The harmonica diagram under the score: which hole and action plays which note. The mouse
// points at a cell (its notes show on the explorer staff, a click plays it); the cells of
// the note the explorer points at, of the demonstrated note (with the tablature's cell) and
// of the note the listening mode hears are lit. What it shows is state it holds; the layout
// it paints with is the one its hit test uses.
#pragma once

#include <optional>

#include "harmonica/Harmonica.h"
#include "render/HarmonicaDiagram.h"
#include "ui/PaintBox.h"

namespace qh {

class THarmonicaView : public TPaintBox {
  Q_OBJECT

 public:
  explicit THarmonicaView(QWidget* parent = nullptr);

  // The harmonica shown (null: none). The view does not own it; set null before it goes.
  void SetHarmonica(const THarmonica* harmonica);
  // The note the explorer staff points at ("" for none), in the key `tune`.
  void SetPointedNote(const QString& pitch, int tune);
  // The demonstrated note sounding now ("" for none) and the tablature's cell for it.
  void SetSounding(const QString& pitch, int tune, std::optional<THarmonicaCell> chosen);
  // The note heard (a MIDI note and its cents), or none.
  void SetHeard(std::optional<int> midi, double cents = 0);
  // Cells in colours of their own (the progress view's shares); empty for none.
  void SetShades(std::vector<THarmonicaCellShade> shades);
  // Forgets the cell under the mouse (a new score).
  void ClearHover();

  const THarmonicaLayout& Layout() const { return FLayout; }
  const THarmonicaDiagramState& State() const { return FState; }

 signals:
  // The mouse points at a cell, or at none.
  void PointedCell(std::optional<qh::THarmonicaCell> cell);
  // A click on a cell: play its note.
  void CellClicked(const QString& pitch);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PaintDiagram(TCanvas& canvas) const;
  void Hover(int x, int y);
  void Update();

  const THarmonica* FHarmonica = nullptr;
  THarmonicaLayout FLayout;
  THarmonicaDiagramState FState;
  std::optional<THarmonicaCell> FHover;
  std::vector<THarmonicaCell> FPointedNote;  // the cells of the explorer's note
};

}  // namespace qh
