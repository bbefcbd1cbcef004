// Harmonica tablature: which hole and action plays each note of a score on a harmonica.
//
// Every diagram row of a kind stands for one action (blow, draw, a bend, a slide, an
// overblow); a cell's tab symbol is its hole number as the diagram's number row shows it,
// with the marks of the common conventions:
//   ten-hole blues  blow "4", draw "-4", draw bends "-3'" "-3''" "-3'''", blow bends "8'"
//                   "10''", overblow "6o", overdraw "-7o";
//   chromatic       blow "5", draw "-5", with the slide pushed "5<" and "-5<";
//   tremolo         blow "5", draw "-5".
//
// Where several cells play a note (the note-to-cells rule of THarmonica), the cells are
// chosen along the whole score at once: the cheapest path through the cells of the
// consecutive notes, a path costing the holes the hand moves between neighbouring notes
// plus the cost of every technique used (ChooseTabCells).
#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "harmonica/Harmonica.h"
#include "score/ScoreNote.h"

namespace qh {

// What a diagram row asks the player to do.
enum class TTabTechnique {
  None,  // the number row, or a row the kind does not have
  Blow,
  Draw,
  BlowSlide,  // chromatic: blow with the slide button pushed
  DrawSlide,  // chromatic: draw with the slide button pushed
  BlowBend1,
  BlowBend2,
  DrawBend1,
  DrawBend2,
  DrawBend3,
  Overblow,
  Overdraw,
};

// The mark the tablature shows for a note that no cell of the harmonica plays.
inline constexpr QStringView NoCellMark = u"\u00D7";

// Costs of the path choice, in the unit of one hole the hand moves between two
// neighbouring notes. A technique is chosen over plain blowing or drawing only when every
// plain cell of the note lies more holes away than the technique costs:
// - pushing the slide is quick but is one more movement of a finger: two holes;
// - a bend changes the mouth's shape and is harder to hit in tune than a short shift:
//   three holes for the first semitone, one more for each further semitone;
// - an overblow or overdraw is the hardest technique on the ten-hole harmonica: six holes.
inline constexpr int TabHoleCost = 1;
inline constexpr int TabSlideCost = 2;
inline constexpr int TabBendCost = 3;
inline constexpr int TabBendStepCost = 1;
inline constexpr int TabOverCost = 6;

// The action of a diagram row of a harmonica (by its kind).
TTabTechnique TabTechniqueOf(const THarmonica& harmonica, int row);

// The cost of a technique: 0 for plain blowing and drawing (see the constants above).
int TabTechniqueCost(TTabTechnique technique);

// The tab symbol of a cell ("-3'", "5<", "6o"); empty for the number row, an empty "0"
// cell or a cell outside the grid. The hole number is the number row's label, so it
// follows the hole numbering the harmonica was built with (chromaticStartc1).
QString TabSymbol(const THarmonica& harmonica, THarmonicaCell cell);

// The cell chosen for every note of a score (one entry per note, in order): none for a
// rest and for a note no cell plays. Rests and unplayable notes do not break the path:
// the hand moves from the last note that was played.
std::vector<std::optional<THarmonicaCell>> ChooseTabCells(const THarmonica& harmonica,
                                                          std::span<const TScoreNote> notes, int tune);

// One note of the tablature.
struct TTabEntry {
  std::optional<THarmonicaCell> Cell;  // the chosen cell; none for a rest or an unplayable note
  QString Symbol;                      // the chosen cell's symbol, NoCellMark, or empty for a rest
  bool Unplayable = false;             // a note (not a rest) that no cell plays
};
using TTablature = std::vector<TTabEntry>;

// The tablature of a score on a harmonica in the key `tune`: ChooseTabCells with symbols.
TTablature ScoreTablature(const THarmonica& harmonica, std::span<const TScoreNote> notes, int tune);

}  // namespace qh
