// The score page: its layout values, the staves with clefs, key signatures, key labels and
// bar lines, the placing of every token of a score with its numbered-notation digit, and
// the small explorer staff under the page.
//
// The layout values are module-level like the options they follow: the generate command
// sets the row counts and the band height for each new score (ComputeStaffRows), and every
// paint sets PageWidth. The drawing also reads sectH, sectV, tune and showNotation from
// GlobalOption.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>

#include "render/Canvas.h"
#include "render/Glyphs.h"
#include "score/PubUtil.h"

// ---------------------------------------------------------------- layout values

// Page width in pixels (the client width of the score view), refreshed at every paint.
extern int PageWidth;
// The treble clef picture, drawn scaled at the start of every staff.
extern QImage ClefGraphic;
// 12-pixel rows above the top staff line of each score line: 9, or 11 for a range above e4.
extern int RowsAboveStaff;
// 12-pixel rows below the bottom staff line: 7, or 10 for a range below c.
extern int RowsBelowStaff;
// Height of the numbered-notation band under each staff: 60 when shown, else 0.
extern int NotationBandHeight;

inline constexpr int DefaultPageWidth = 1008;
inline constexpr int StaffRowPixels = 12;        // a staff line and the space under it
inline constexpr int NotationBandPixels = 60;    // the band when numbered notation is on
inline constexpr int StaffLeft = 50;             // staff lines run from here to PageWidth - 50
inline constexpr int StaffRightMargin = 50;
inline constexpr int FirstMeasureX = 185;        // measures start after clef and key signature
inline constexpr int KeySignatureX = 97;         // first accidental of the key signature
inline constexpr int KeySignatureSpacing = 12;

// The resource path of the clef picture.
inline constexpr const char* ClefResource = ":/TrebleClef.png";
// Loads the clef picture from the resources into ClefGraphic; false when it is missing.
bool LoadClefGraphic();

// Height of one score line: the rows above, the staff, the rows below and the band.
int LineHeight();
// Sets RowsAboveStaff and RowsBelowStaff for a lesson's pitch range (bounds in any order).
void ComputeStaffRows(QStringView pitch1, QStringView pitch2);
// Width of one measure: (PageWidth - 235) div sectH.
int MeasureWidth();

// ---------------------------------------------------------------- geometry

struct TMeasureBounds {
  int XStart = 0;
  int XEnd = 0;
  int BottomLineY = 0;  // the y of the bottom staff line of the measure's score line
};

// Where measure m (1-based) lies; line 0, column 0 when the page has no such measure.
TMeasureBounds GetMeasureBounds(int measure);
// The x of token i's symbol, the token being at 1-based `position` of the `count` tokens of
// its measure: the symbols spread over the measure by the square roots of their lengths.
int GetNoteX(const QStringList& score, int i, int position, int count, int xStart, int xEnd);

// ---------------------------------------------------------------- drawing

// Staves, clefs, key signatures, key labels and bar lines of all score lines.
void DrawStaffPage(TCanvas& canvas);
// Token i of the score (a note or a rest) in its measure, with its digit when numbered
// notation is on. Its accidental is left out when an earlier token of the measure has the
// same pitch text.
void DrawScoreNote(TCanvas& canvas, int colour, const QStringList& score, int i, int measure, int position,
                   int count);
// The key label of `tune` ("1=C"), its text cell ending at baseY.
void DrawKeyLabel(TCanvas& canvas, int x, int baseY);
// One numbered-notation digit with its underlines, dots, dashes and sharp; bandBottom is
// the y where the notation band ends.
void DrawNumberedNote(TCanvas& canvas, int colour, const TNumberedNote& numbered, QStringView durationText, int x,
                      int bandBottom);
void DrawNumberedDot(TCanvas& canvas, int colour, int x, int topY);

// What the page painter reads of a score: its tokens and, per token index, the 1-based
// measure, the 1-based position in the measure and the measure's token count.
template <class T>
concept TScoreSource = requires(const T& score, int i) {
  { score.GetNotes() } -> std::convertible_to<const QStringList&>;
  { score.MeasureOf(i) } -> std::convertible_to<int>;
  { score.PositionInMeasure(i) } -> std::convertible_to<int>;
  { score.NotesInMeasure(i) } -> std::convertible_to<int>;
};

// Draws token i of the score again in a colour (a highlight) or in black (restoring it).
template <TScoreSource TScore>
void RedrawScoreNote(TCanvas& canvas, const TScore& score, int i, int colour) {
  DrawScoreNote(canvas, colour, score.GetNotes(), i, score.MeasureOf(i), score.PositionInMeasure(i),
                score.NotesInMeasure(i));
}

// The whole page as the score view shows it: the staves, then every token in black. The
// canvas is expected to be white already; without a score only the staves are drawn.
template <TScoreSource TScore>
void PaintScorePage(TCanvas& canvas, const TScore* score) {
  DrawStaffPage(canvas);
  if (!score) return;
  const auto count = score->GetNotes().size();
  for (int i = 0; i < count; ++i) RedrawScoreNote(canvas, *score, i, ClBlack);
}

// ---------------------------------------------------------------- explorer staff

inline constexpr int ExplorerRightMargin = 46;  // the explorer's lines stop this far from its right edge
inline constexpr int ExplorerNoteAreaX = 178;   // the note area starts here (clef and key left of it)

// The explorer staff (as score line 0 without band) with clef and key signature.
void DrawExplorerStaff(TCanvas& canvas, int width);
// Wipes the note area of the explorer staff, restoring its staff lines.
void ClearExplorerNotes(TCanvas& canvas, int width, int height);
int ExplorerBottomLineY();
int ExplorerFirstNoteX();
