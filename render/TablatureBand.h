// The harmonica tablature band of the score page: under every note of a score line, centred
// on the note's x, the symbol of the cell chosen to play it (harmonica/Tablature); nothing
// under a rest; a red cross under a note no cell plays.
//
// The band is the last part of every score line: it starts where the numbered-notation band
// ends (right under the rows below the staff when numbered notation is off) and is
// TPageLayout::TablatureBandHeight pixels high (TablatureBandPixels when shown, else 0). The
// bar lines through it belong to the page furniture (DrawStaffPage).
#pragma once

#include <QString>

#include <span>

#include "harmonica/Harmonica.h"
#include "harmonica/Tablature.h"
#include "render/Canvas.h"
#include "render/PageLayout.h"
#include "score/ScoreNote.h"

namespace qh {

// The colour of the cross under a note no cell plays (0x00BBGGRR, red).
inline constexpr int NoCellMarkColor = 0x0000FF;

// The top of score line k's tablature band (its bottom is the next line's top).
int TablatureBandTop(const TPageLayout& layout, int line);

// The band's label at the left of every score line (the harmonica's name, shortened at its
// end with an ellipsis to fit left of the line's first measure and of its first symbol, with
// a gap). Nothing when the band is not shown.
void DrawTablatureLabels(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                         const TTablature& tablature, const QString& label);

// The symbol of note i in a colour (a highlight) or black (restoring it). The cross under an
// unplayable note is red, or the colour when that is not black. Nothing for a rest, for a
// note without a measure, or when the band is not shown.
void DrawTablatureSymbol(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                         const TTablature& tablature, int i, int colour);

// The labels and every symbol in black: what a full repaint adds after PaintScorePage.
void PaintTablature(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                    const TTablature& tablature, const QString& label);

}  // namespace qh
