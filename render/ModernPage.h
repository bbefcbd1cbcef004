// The modern engraving of the score page (TPageLayout::ScoreStyle = ScoreStyleModern).
//
// The rows of every score line are those of the traditional page, so scrolling, printing,
// the numbered-notation band and the tablature band keep their places; what changes is
// along the line:
// - clef and key signature on every line, the time signature (stacked digits drawn as text
//   in a bold serif font) on the first; the measures begin right after them;
// - the measures of a line share its width by their contents: every note gets room for its
//   head, accidental, dot and flag, and the rest of the line is spread by the square roots
//   of the note lengths;
// - eighths and shorter notes are beamed by the beat (score/Beaming), with one stem
//   direction per group chosen by the note farthest from the middle line, the beam sloped
//   at most one staff space and flat when the group starts and ends on the same pitch;
// - stems of notes on ledger lines reach the middle line; flags, rests and the numbered
//   notation are drawn in their modern shapes.
//
// Everything is computed from the layout and the notes on every call, like the traditional
// page; a full repaint computes the page's geometry once.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "render/Canvas.h"
#include "render/PageLayout.h"
#include "score/Beaming.h"
#include "score/PubUtil.h"
#include "score/ScoreNote.h"

namespace qh {

inline constexpr int BeamThickness = 5;
inline constexpr int BeamSpacing = 8;  // from one beam's outer edge to the next one's
inline constexpr int ModernStemLength = 42;

// Where the stem of a note goes and, for a beamed note, its beam.
struct TModernStem {
  bool Has = false;  // rests and whole notes have none
  bool Up = false;
  int X = 0;      // the stem's column
  int FromY = 0;  // next to the head
  int ToY = 0;    // the end (a beamed stem ends on the beam's outer edge)
  int Flags = 0;  // flags of an unbeamed note
};

struct TModernBeam {
  int Group = -1;  // index into TModernGeometry::Groups; -1 when not beamed
};

struct TModernGroup {
  TBeamGroup Notes;
  bool Up = false;
  // The outer edge of the primary beam: y = Y0 + Rise * (x - X0) / (X1 - X0), rounded.
  int X0 = 0, X1 = 0;
  int Y0 = 0, Rise = 0;
  int EdgeY(int x) const;
};

struct TModernGeometry {
  std::vector<int> NoteX;          // per note; 0 for a note outside the page
  std::vector<int> MeasureStart;   // per measure, index 0 = measure 1; one more entry
  std::vector<int> MeasureEnd;     //   per measure
  std::vector<int> LineStart;      // per score line, the x where its first measure begins
  std::vector<TModernStem> Stems;  // per note
  std::vector<TModernBeam> Beams;  // per note
  std::vector<TModernGroup> Groups;
};

// The page's geometry in the modern style; with onlyLine, only that score line's measures and
// notes are laid out (a line depends on nothing outside it), the rest stays zero.
TModernGeometry ModernGeometry(const TPageLayout& layout, std::span<const TScoreNote> notes, int onlyLine = -1);
// The score line of a measure (1-based).
int ModernLineOf(const TPageLayout& layout, int measure);

// The x where the key signature (and, on the first line, the time signature) ends and the
// measures of line k begin.
int ModernLineStart(const TPageLayout& layout, int line);

// A pitch in numbered notation spelled by its written letter: the degree of the letter in
// the key, the octave from the tonic by staff steps, and the alteration against the key's
// scale (-1 a flat, 1 a sharp; -2 and 2 doubled).
struct TSpelledNumber {
  int OctaveShift = 0;
  int Degree = 0;  // 0 for a rest
  int Alter = 0;
  friend bool operator==(const TSpelledNumber&, const TSpelledNumber&) = default;
};
std::optional<TSpelledNumber> SpelledNumberedNote(const TScoreNote& note, int tune);

// Staves, clefs, key signatures, the time signature, key labels and bar lines at the
// measures' ends.
void DrawModernStaffPage(TCanvas& canvas, const TPageLayout& layout, const TModernGeometry& geometry);
// Note i with its stem, its share of its group's beams, its digit.
void DrawModernScoreNote(TCanvas& canvas, const TPageLayout& layout, int colour, std::span<const TScoreNote> notes,
                         int i, const TModernGeometry& geometry);
// The highest y note i's symbol reaches (its stem's end or beam, or head and accidental).
int ModernSymbolTop(const TPageLayout& layout, std::span<const TScoreNote> notes, int i,
                    const TModernGeometry& geometry);

// Modern glyphs: flags as separate curved shapes, rests with a hook and a stem.
void DrawModernFlags(TCanvas& canvas, int stemX, int stemEndY, bool up, int n, int colour);
void DrawModernRest(TCanvas& canvas, int x, int bottomLineY, int denominator, bool dotted, int colour);
// The time signature's two digits stacked on the staff, centred on x.
void DrawTimeSignature(TCanvas& canvas, int beats, int unit, int x, int bottomLineY);

}  // namespace qh
