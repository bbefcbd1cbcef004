// The harmonica diagram: the grid of a harmonica's cells with their labels, the row
// captions right of it, and the cells of notes marked in their states. The model
// (THarmonica) tells what every cell plays, shows and which colours it has; the layout
// (THarmonicaLayout) tells where every cell lies on a surface of a given size. A view keeps
// one layout and uses it both to paint and to find the cell under the mouse.
#pragma once

#include <QRect>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "harmonica/Harmonica.h"
#include "render/Canvas.h"

namespace qh {

// The frame inside the chosen cell of the sounding note.
inline constexpr int ChosenCellFrameColor = 0x800000;  // navy
inline constexpr int ChosenCellFrameWidth = 2;

// Where the diagram's grid lies on a surface.
struct THarmonicaLayout {
  int Width = 0;  // the surface
  int Height = 0;
  int Left = 0;  // the grid's first pixel
  int Top = 0;
  int CellWidth = 0;
  int CellHeight = 0;
  int LineWidth = 0;
  int HoleCount = 0;
  int Rows = 0;  // diagram rows, the number row included

  int GridWidth() const { return HoleCount * CellWidth + (HoleCount + 1) * LineWidth; }
  int GridHeight() const { return Rows * CellHeight + (Rows + 1) * LineWidth; }
  // The inside of a cell; right() and bottom() are its last pixels.
  QRect CellRect(int row, int hole) const;
  // Where the row captions start: a little right of the grid's last column.
  int CaptionLeft() const;
  friend bool operator==(const THarmonicaLayout&, const THarmonicaLayout&) = default;
};

// The grid centred in a surface of that size, then moved 10 pixels left to make room for
// the captions.
THarmonicaLayout ArrangeHarmonica(const THarmonica& harmonica, int width, int height);
// The narrowest surface on which ArrangeHarmonica shows every hole and the row captions. A
// view narrower than this scrolls the diagram sideways (a harmonica of many holes).
int HarmonicaDiagramMinWidth(const THarmonica& harmonica);
// The cell under a point, when it is a cell with a note (not a grid line, not the number
// row, not an empty "0" cell).
std::optional<THarmonicaCell> HoleAt(const THarmonica& harmonica, const THarmonicaLayout& layout, int x, int y);

// The whole picture's background (white over the layout's surface), the grid lines and the
// row captions.
void DrawFrame(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout);
// Every cell in the normal state.
void DrawCells(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout);
// One cell in a state (CellNormal, CellPointed, CellSounding, CellHeard): its fill and its
// label. Nothing for a cell outside the grid.
void DrawCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int row, int hole,
              int state);
// A row's caption right of the grid, centred on the row.
void DrawRowCaption(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int row);
// Draws every cell that plays the note of a pitch text in the key `tune`, in the state;
// nothing for a rest or a note no cell plays.
void MarkNote(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, QStringView pitch, int tune,
              int state);
// The note the listening mode hears: every cell that plays the MIDI note `midi` in the
// CellHeard state, each with a needle along its bottom edge showing how far the sound is
// from that note, from -50 cents at the cell's left edge to +50 at its right (a bend
// being practised moves it). Answers whether any cell plays the note.
bool MarkHeardNote(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int midi,
                   double cents);
// The chosen cell of the sounding note (the tablature's), in the sounding state with a
// frame inside it, so that it stands out among the other cells of the note.
void DrawChosenCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, THarmonicaCell cell);

// A cell in a colour of its own instead of one of its states (the progress view shades each
// cell by how well it is played), with its label, and optionally a cents needle as the heard
// note has. Nothing for a cell outside the grid or of the number row.
struct THarmonicaCellShade {
  THarmonicaCell Cell;
  int Color = ClWhite;          // the fill, 0x00BBGGRR
  std::optional<double> Cents;  // a needle from the cell's middle, -50 at its left edge, +50 at its right
  friend bool operator==(const THarmonicaCellShade&, const THarmonicaCellShade&) = default;
};
void DrawShadedCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout,
                    const THarmonicaCellShade& shade);

// What the diagram shows besides its cells, as state: the view paints all of it anew.
struct THarmonicaDiagramState {
  std::vector<THarmonicaCell> Pointed;   // under the mouse, or the note pointed at on the staff
  QString SoundingPitch;                 // the demonstrated note sounding now ("" for none)
  int Tune = 0;                          // the key SoundingPitch is read in
  std::optional<THarmonicaCell> Chosen;  // the tablature's cell of the sounding note
  struct THeard {
    int Midi = 0;
    double Cents = 0;
  };
  std::optional<THeard> Heard;              // the note the listening mode hears
  std::vector<THarmonicaCellShade> Shades;  // cells in colours of their own, under every state above
};

// The diagram as the state says: frame, cells, the shaded cells, then the pointed, sounding
// (with the chosen cell) and heard cells, each drawn over the ones before.
void PaintHarmonicaDiagram(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout,
                           const THarmonicaDiagramState& state);

}  // namespace qh
