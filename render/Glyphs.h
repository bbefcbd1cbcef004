// Musical symbols drawn from canvas primitives: note heads, stems, flags, dots,
// accidentals, rests, ledger lines and key signatures, and the note symbol that puts
// them together for one note token. No music font is used.
//
// Anchors: a note glyph's anchor (x, y) is the centre of its head; a rest glyph's is
// (x, B) with B the y of the staff's bottom line; an accidental's is the centre of the
// line or space it marks. Staff steps are 6 pixels: step 1 is the bottom line.
// Unless a glyph says otherwise it draws with pen width 1 and pen and solid brush in the
// colour it is given, so that polygons and ellipses are filled.
#pragma once

#include <QPoint>
#include <QStringView>

#include "render/Canvas.h"
#include "score/ScoreNote.h"

namespace qh {

// Pixels between neighbouring staff steps (a line and the space next to it).
inline constexpr int StaffStepPixels = 6;
// The y of a staff step's centre on the staff whose bottom line is at bottomLineY.
inline constexpr int StaffStepY(int bottomLineY, int step) { return bottomLineY - (step - 1) * StaffStepPixels; }

// ---------------------------------------------------------------- primitives

// Makes sure no world transform is active.
void ResetTransform(TCanvas& canvas);
// Half of the ellipse with box (x1 - r, y1, x2 + r, y2) when x1 = x2, or (x1, y1 - r, x2, y2 + r)
// when y1 = y2, running counter-clockwise from (x1, y1) to (x2, y2). Other points: nothing.
void DrawHalfArc(TCanvas& canvas, int x1, int y1, int x2, int y2, int r, int penWidth, int colour);
// The quarter of an axis-parallel ellipse running counter-clockwise from (x1, y1) to
// (x2, y2), with semi-axes |x1 - x2| and |y1 - y2|. Nothing when x1 = x2 or y1 = y2.
void DrawQuarterArc(TCanvas& canvas, int x1, int y1, int x2, int y2, int penWidth, int colour);
// The curved edge of a flag on an up stem, from (px + 3, py + 8) up towards (px, py) on a
// circle of radius 13; returns its lower end (px + 3, py + 8).
QPoint DrawFlagCurveUp(TCanvas& canvas, int px, int py, int colour);
// The mirror image for a down stem; returns its upper end (px + 3, py - 8).
QPoint DrawFlagCurveDown(TCanvas& canvas, int px, int py, int colour);
// Fills the box inclusive of both corners, line by line along its longer side (the
// harmonica diagram's cells). Nothing when the box is turned the wrong way round.
void FillBlock(TCanvas& canvas, int colour, int x1, int y1, int x2, int y2);

// ---------------------------------------------------------------- glyphs

void DrawNoteHead(TCanvas& canvas, int x, int y, bool filled, int colour);
void DrawStemUp(TCanvas& canvas, int x, int y, int colour);
void DrawStemDown(TCanvas& canvas, int x, int y, int colour);
// n = 1, 2 or 3 flags on the stem of DrawStemUp / DrawStemDown.
void DrawFlagsUp(TCanvas& canvas, int x, int y, int n, int colour);
void DrawFlagsDown(TCanvas& canvas, int x, int y, int n, int colour);
// Augmentation dot right of a head; raised by one step when the head sits on a line.
void DrawNoteDot(TCanvas& canvas, int x, int y, bool raised, int colour);
void DrawRestDot(TCanvas& canvas, int x, int y, int colour);
void DrawSharp(TCanvas& canvas, int x, int y, int colour);
void DrawFlat(TCanvas& canvas, int x, int y, int colour);
void DrawNatural(TCanvas& canvas, int x, int y, int colour);
void DrawHalfRest(TCanvas& canvas, int x, int bottomLineY, int colour);
void DrawQuarterRest(TCanvas& canvas, int x, int bottomLineY, int colour);
void DrawEighthRest(TCanvas& canvas, int x, int bottomLineY, int colour);
void DrawSixteenthRest(TCanvas& canvas, int x, int bottomLineY, int colour);
void DrawThirtySecondRest(TCanvas& canvas, int x, int bottomLineY, int colour);
// Ledger lines for a note at a staff step outside 0..10; always black.
void DrawLedgerLines(TCanvas& canvas, int x, int bottomLineY, int step);

// ---------------------------------------------------------------- key signatures

// The key signature of `tune` (sharps when positive, flats when negative), always black,
// the first accidental at x0 and the next ones `spacing` further right.
void DrawKeySignature(TCanvas& canvas, int tune, int x0, int bottomLineY, int spacing);
void DrawKeySharps(TCanvas& canvas, int count, int x0, int bottomLineY, int spacing);
void DrawKeyFlats(TCanvas& canvas, int count, int x0, int bottomLineY, int spacing);

// ---------------------------------------------------------------- note symbol

// The highest y a parsed note's symbol reaches on a staff (its up stem and flags, or its
// head and accidental); for a rest, the staff's top line.
int NoteSymbolTop(const TNoteInfo& info, int bottomLineY);

// One note token as a note (head, stem, flags, dot, accidental left of the head and,
// when asked, ledger lines) or a rest, at x on the staff with its bottom line at
// bottomLineY. Everything but the ledger lines is in `colour`, so drawing a symbol again
// in black restores it. A token that does not parse draws nothing.
void DrawNoteSymbol(TCanvas& canvas, int colour, QStringView token, int x, int bottomLineY, bool withLedgerLines,
                    bool withAccidental);
// The same for a note parsed already.
void DrawNoteSymbol(TCanvas& canvas, int colour, const TScoreNote& note, int x, int bottomLineY, bool withLedgerLines,
                    bool withAccidental);

// How far right of its stem a note's flags reach (both stem directions).
inline constexpr int FlagReach = 13;
// The same with flags that reach only `flagReach` pixels right of the stem (less than
// FlagReach): short wedges, for a note whose flags would otherwise touch the next symbol.
void DrawNoteSymbol(TCanvas& canvas, int colour, const TScoreNote& note, int x, int bottomLineY, bool withLedgerLines,
                    bool withAccidental, int flagReach);
// Short flags: n wedges reaching `reach` pixels right of the stem of DrawStemUp/DrawStemDown.
void DrawShortFlags(TCanvas& canvas, int x, int y, bool up, int n, int reach, int colour);

}  // namespace qh
