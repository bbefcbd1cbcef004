// The score page: the staves with clefs, key signatures, key labels and bar lines, the
// placing of every note of a score with its numbered-notation digit, and the small explorer
// staff under the page.
//
// Everything is drawn from a TPageLayout value and the parsed notes of a score (TScoreNote);
// nothing here reads or keeps state between calls.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

#include "render/Canvas.h"
#include "render/Glyphs.h"
#include "render/PageLayout.h"
#include "score/PubUtil.h"
#include "score/ScoreNote.h"

namespace qh {

// ---------------------------------------------------------------- geometry

struct TMeasureBounds {
  int XStart = 0;
  int XEnd = 0;
  int BottomLineY = 0;  // the y of the bottom staff line of the measure's score line
};

// Where measure m (1-based) lies; line 0, column 0 when the page has no such measure.
TMeasureBounds GetMeasureBounds(const TPageLayout& layout, int measure);
// The x of note i's symbol, the note being at 1-based `position` of the `count` notes of
// its measure: the symbols spread over the measure by the square roots of their lengths.
int GetNoteX(std::span<const TScoreNote> notes, int i, int position, int count, int xStart, int xEnd);
// The x of note i on the traditional page in its measure's bounds: GetNoteX's, except in a
// measure where a note's flags would touch the next note's accidental; there the notes are
// spaced so that the two keep apart (as far as the measure has room).
int TraditionalNoteX(std::span<const TScoreNote> notes, int i, const TMeasureBounds& bounds);

// The same in the page's own style: in the modern style the measures of a line share its
// width by their contents, so the notes are needed. The bottom line's y is the same in both.
TMeasureBounds ScoreMeasureBounds(const TPageLayout& layout, std::span<const TScoreNote> notes, int measure);
// The x of note i's symbol in the page's style.
int ScoreNoteX(const TPageLayout& layout, std::span<const TScoreNote> notes, int i);
// The highest y note i's symbol reaches in the page's style (stem, beam, flags, accidental).
int ScoreSymbolTop(const TPageLayout& layout, std::span<const TScoreNote> notes, int i);
// The measure under a point of the page (a click), in either style: the measure whose span
// holds x on the score line that holds y. Empty left of the first measure, right of the
// last and below the page.
std::optional<int> MeasureAtPoint(const TPageLayout& layout, std::span<const TScoreNote> notes, int x, int y);

// The vertical scroll position that keeps the line of note `token` in view while it sounds,
// in a view `visible` pixels tall over a page `pageHeight` tall. The bottom of the note's
// line block plus one row sits at the bottom of the view; when the view can also show the
// next line below everything the note's line draws (its staff and its highest symbol, with
// a row to spare), the next line's block sits there instead, so the learner reads ahead.
// Clamped to 0 .. pageHeight - visible.
int ReadingScrollPosition(const TPageLayout& layout, std::span<const TScoreNote> notes, int token, int visible,
                          int pageHeight);

// ---------------------------------------------------------------- drawing

// A band of the light `colour` behind measures first..last (1-based, of the page, both
// included): over each measure's span on its score line, from the line's top to its bottom.
// It tints what is drawn there (white takes the colour, black stays black).
void DrawMeasureBand(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int first, int last,
                     int colour);

// Staves, clefs, key signatures, key labels and bar lines of all score lines.
void DrawStaffPage(TCanvas& canvas, const TPageLayout& layout);
// The start of line `line` (0 = the first) of either page style: clef, key signature and,
// with the numbered notation, the key's label ("1=G").
void DrawLineStart(TCanvas& canvas, const TPageLayout& layout, int line);
// The five staff lines of every line of the page.
void DrawStaffLines(TCanvas& canvas, const TPageLayout& layout);
// Note i of the score (a note or a rest) in its measure (its Measure, Position and Count),
// with its digit when numbered notation is on. Its accidental is left out when an earlier
// note of the measure has the same pitch text.
void DrawScoreNote(TCanvas& canvas, const TPageLayout& layout, int colour, std::span<const TScoreNote> notes, int i);
// The key label of `tune` ("1=C"), its text cell ending at baseY.
void DrawKeyLabel(TCanvas& canvas, int tune, int x, int baseY);
// One numbered-notation digit with its underlines, dots, dashes and sharp; bandBottom is
// the y where the notation band ends.
void DrawNumberedNote(TCanvas& canvas, int colour, const TNumberedNote& numbered, QStringView durationText, int x,
                      int bandBottom);
void DrawNumberedDot(TCanvas& canvas, int colour, int x, int topY);
// The modern page's digit: spelled by the written letter, with "#" or "b" for its
// alteration against the key, and a half rest written as two zeros (three when dotted)
// instead of a zero and dashes.
struct TSpelledNumber;
void DrawSpelledNumberedNote(TCanvas& canvas, int colour, const TSpelledNumber& spelled, bool isRest,
                             QStringView durationText, int x, int bandBottom);

// Draws note i of the score again in a colour (a highlight) or in black (restoring it).
void RedrawScoreNote(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int i, int colour);

// The whole page as the score view shows it: the staves, then every note in black. The
// canvas is expected to be white already; without notes only the staves are drawn.
void PaintScorePage(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes);

// ---------------------------------------------------------------- explorer staff

inline constexpr int ExplorerRightMargin = 46;  // the explorer's lines stop this far from its right edge
inline constexpr int ExplorerNoteAreaX = 178;   // the note area starts here (clef and key left of it)

// The explorer staff (as score line 0 without band) with clef and the key signature of
// layout.tune.
void DrawExplorerStaff(TCanvas& canvas, const TPageLayout& layout, int width);
// Wipes the note area of the explorer staff, restoring its staff lines.
void ClearExplorerNotes(TCanvas& canvas, const TPageLayout& layout, int width, int height);
int ExplorerBottomLineY(const TPageLayout& layout);
int ExplorerFirstNoteX();

}  // namespace qh
