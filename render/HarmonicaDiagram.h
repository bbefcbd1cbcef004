// The harmonica diagram: the grid of a harmonica's cells with their labels, the row
// captions right of it, and the cells of a note marked in a state. The model
// (THarmonica) tells where every cell lies and what colours and texts it has; these
// functions only paint it.
#pragma once

#include <QStringView>

#include "harmonica/Harmonica.h"
#include "render/Canvas.h"

namespace qh {

// The whole picture's background (white over width x height), the harmonica arranged
// for that size (THarmonica::Arrange), the grid lines and the row captions.
void DrawFrame(TCanvas& canvas, THarmonica& harmonica, int width, int height);
// Every cell in the normal state.
void DrawCells(TCanvas& canvas, const THarmonica& harmonica);
// One cell in a state (CellNormal, CellPointed, CellSounding): its fill and its label.
// Nothing for a cell outside the grid.
void DrawCell(TCanvas& canvas, const THarmonica& harmonica, int row, int hole, int state);
// A row's caption right of the grid, centred on the row.
void DrawRowCaption(TCanvas& canvas, const THarmonica& harmonica, int row);
// Draws every cell that plays the note of a pitch text in the key `tune`, in the state;
// nothing for a rest or a note no cell plays.
void MarkNote(TCanvas& canvas, const THarmonica& harmonica, QStringView pitch, int tune, int state);
// The note the listening mode hears: every cell that plays the MIDI note `midi` in the
// CellHeard state, each with a needle along its bottom edge showing how far the sound is
// from that note, from -50 cents at the cell's left edge to +50 at its right (a bend
// being practised moves it). Answers whether any cell plays the note.
bool MarkHeardNote(TCanvas& canvas, const THarmonica& harmonica, int midi, double cents);

}  // namespace qh
