// The layout of the score page as one value: the options the page is drawn with (measures
// per line, lines, key, numbered notation, highlight colour) and the values that follow
// from them and from the lesson (page width, rows above and below the staff, the height
// of the notation band, the clef picture).
//
// The window keeps one TPageLayout and hands it to every drawing call; the generate
// command updates its rows for each new score (ComputeStaffRows), a resize its PageWidth.
#pragma once

#include <QImage>
#include <QStringView>

#include "settings/Option.h"

namespace qh {

inline constexpr int DefaultPageWidth = 1008;
inline constexpr int StaffRowPixels = 12;       // a staff line and the space under it
inline constexpr int NotationBandPixels = 60;   // the band when numbered notation is on
inline constexpr int TablatureBandPixels = 40;  // the band when harmonica tablature is on
inline constexpr int StaffLeft = 50;            // staff lines run from here to PageWidth - 50
inline constexpr int StaffRightMargin = 50;
inline constexpr int FirstMeasureX = 185;  // measures start after clef and key signature
inline constexpr int KeySignatureX = 97;   // first accidental of the key signature
inline constexpr int KeySignatureSpacing = 12;
inline constexpr int UsualRowsAbove = 9;  // rows above the staff for a range up to e4
inline constexpr int UsualRowsBelow = 7;  // rows below the staff for a range down to c

// How the page is engraved: the traditional page (no time signature, no beams, measures of
// equal width) or the modern one (time signature, beams by the beat, spacing by note value).
// The values are those of the option scoreStyle in optionex.dat.
inline constexpr int ScoreStyleTraditional = 0;
inline constexpr int ScoreStyleModern = 1;

// The resource path of the clef picture.
inline constexpr const char* ClefResource = ":/TrebleClef.png";

struct TPageLayout {
  int sectH = 3;         // measures per score line
  int sectV = 2;         // score lines
  int tune = 0;          // key signature, -7..7
  int showNotation = 0;  // 1: numbered notation under each staff
  // Page width in pixels (the client width of the score view).
  int PageWidth = DefaultPageWidth;
  // 12-pixel rows above the top staff line of each score line: 9, or 11 for a range above e4.
  int RowsAboveStaff = UsualRowsAbove;
  // 12-pixel rows below the bottom staff line: 7, or 10 for a range below c.
  int RowsBelowStaff = UsualRowsBelow;
  // Height of the numbered-notation band under each staff: 60 when shown, else 0.
  int NotationBandHeight = 0;
  // Height of the harmonica tablature band under the staff and the notation band: 40 when
  // shown, else 0.
  int TablatureBandHeight = 0;
  // The treble clef picture, drawn scaled at the start of every staff.
  QImage ClefGraphic;
  int playingNoteColor = TGlobalOption{}.playingNoteColor;  // 0x00BBGGRR
  // ScoreStyleTraditional or ScoreStyleModern. The row heights are the same in both.
  int ScoreStyle = ScoreStyleTraditional;
  // The score's time signature: the modern page shows it on the first line and beams by its
  // beat (the traditional page does not use it).
  int BeatsInSect = 4;
  int OneBeatLength = 4;

  bool Modern() const { return ScoreStyle == ScoreStyleModern; }

  // Height of one score line: the rows above, the staff, the rows below and the bands.
  int LineHeight() const;
  // Where a score line's numbered-notation band ends and its tablature band begins,
  // measured from the line's top (the line ends TablatureBandHeight below it).
  int NotationBandEnd() const;
  // Width of one measure: (PageWidth - 235) div sectH (sectH below 1 counts as 1).
  int MeasureWidth() const;
};

// The clef picture from the resources; null when it is missing. Loaded once.
QImage LoadClefGraphic();

// The layout the options ask for on a page of that width: sectH, sectV, tune,
// showNotation and playingNoteColor from the options, the band when notation is on, the
// clef picture, and the usual rows (ComputeStaffRows fits them to a lesson).
TPageLayout PageLayoutFromOption(const TGlobalOption& option, int pageWidth = DefaultPageWidth);

// Sets the page's style (the option scoreStyle; anything but ScoreStyleModern is the
// traditional page) and the score's time signature, which the modern page shows and beams by.
void ApplyScoreStyle(TPageLayout& layout, int scoreStyle, int beatsInSect, int oneBeatLength);

// Sets RowsAboveStaff and RowsBelowStaff for a lesson's pitch range (bounds in any order).
void ComputeStaffRows(TPageLayout& layout, QStringView pitch1, QStringView pitch2);

}  // namespace qh
