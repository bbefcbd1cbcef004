/*
 * Builds the default harmonica definition file as a list of lines. The fixed head lines (three
 * chromatics and the blues block with positions 1 and 2) are copied first. Positions 3 to 12 are
 * then derived from the blues block's nine pitch rows, taken back out of the lines just written.
 * The tremolo lines come last. PositionView turns each pitch cell into a scale degree counted from
 * the position's tonic, using PositionLabel for the single cells.
 */
#include "harmonica/ModuleWriter.h"

#include "harmonica/HarmonicaHelper.h"
#include "score/PubUtil.h"

namespace qh {

namespace {

// The three chromatics and the blues block with its first two positions.
constexpr const char* HeadLines[] = {
    "name:半音阶-16孔-C调",
    "type:CHROMATIC",
    "hole:16",
    "#c,#e,#g,#c1,#c1,#e1,#g1,#c2,#c2,#e2,#g2,#c3,#c3,#e3,#g3,#c4",
    " c, e, g, c1, c1, e1, g1, c2, c2, e2, g2, c3, c3, e3, g3, c4",
    " d, f, a,  b, d1, f1, a1, b1, d2, f2, a2, b2, d3, f3, a3, b3",
    "#d,#f,#a, #b,#d1,#f1,#a1,#b1,#d2,#f2,#a2,#b2,#d3,#f3,#a3, d4",
    ":简谱",
    "#1,#3,#5,#1,#1,#3,#5,#1,#1,#3,#5,#1,#1,#3,#5,#1",
    " 1, 3, 5, 1, 1, 3, 5, 1, 1, 3, 5, 1, 1, 3, 5, 1",
    " 2, 4, 6, 7, 2, 4, 6, 7, 2, 4, 6, 7, 2, 4, 6, 7",
    "#2,#4,#6,#7,#2,#4,#6,#7,#2,#4,#6,#7,#2,#4,#6, 2",
    "",
    "name:半音阶-14孔-C调",
    "type:CHROMATIC",
    "hole:14",
    "#g,#c1,#c1,#e1,#g1,#c2,#c2,#e2,#g2,#c3,#c3,#e3,#g3,#c4",
    " g, c1, c1, e1, g1, c2, c2, e2, g2, c3, c3, e3, g3, c4",
    " a,  b, d1, f1, a1, b1, d2, f2, a2, b2, d3, f3, a3, b3",
    "#a, #b,#d1,#f1,#a1,#b1,#d2,#f2,#a2,#b2,#d3,#f3,#a3, d4",
    "",
    "name:半音阶-12孔-C调",
    "type:CHROMATIC",
    "hole:12",
    "#c1,#e1,#g1,#c2,#c2,#e2,#g2,#c3,#c3,#e3,#g3,#c4",
    " c1, e1, g1, c2, c2, e2, g2, c3, c3, e3, g3, c4",
    " d1, f1, a1, b1, d2, f2, a2, b2, d3, f3, a3, b3",
    "#d1,#f1,#a1,#b1,#d2,#f2,#a2,#b2,#d3,#f3,#a3, d4",
    "",
    "name:布鲁斯-10孔-C调",
    "type:BRUCE",
    "hole:10",
    "#d1,#g1, c2,#d2,#f2,#a2,  0,  0,  0,  0",
    "  0,  0,  0,  0,  0,  0,  0,  0,  0,bb3",
    "  0,  0,  0,  0,  0,  0,  0,be3,bg3, b3",
    " c1, e1, g1, c2, e2, g2, c3, e3, g3, c4",
    " d1, g1, b1, d2, f2, a2, b2, d3, f3, a3",
    "bd1,bg1,bb1,bd2,  0,ba2,  0,  0,  0,  0",
    "  0, f1, a1,  0,  0,  0,  0,  0,  0,  0",
    "  0,  0,ba1,  0,  0,  0,  0,  0,  0,  0",
    "  0,  0,  0,  0,  0,  0,#c3, f3,#g3,#c4",
    ":第1把位",
    "#2,#5, 1,#2,#4,#6, 0, 0, 0, 0",
    " 0, 0, 0, 0, 0, 0, 0, 0, 0,b7",
    " 0, 0, 0, 0, 0, 0, 0,b3,#4, 7",
    " 1, 3, 5, 1, 3, 5, 1, 3, 5, 1",
    " 2, 5, 7, 2, 4, 6, 7, 2, 4, 6",
    "b2,#4,b7,b2, 0,b6, 0, 0, 0, 0",
    " 0, 4, 6, 0, 0, 0, 0, 0, 0, 0",
    " 0, 0,b6, 0, 0, 0, 0, 0, 0, 0",
    " 0, 0, 0, 0, 0, 0,#1, 4,#5,#1",
    ":第2把位",
    "#5,#1, 4,#5, 7,#2, 0, 0, 0, 0",
    " 0, 0, 0, 0, 0, 0, 0, 0, 0,b3",
    " 0, 0, 0, 0, 0, 0, 0,b6, 7, 3",
    " 4, 6, 1, 4, 6, 1, 4, 6, 1, 4",
    " 5, 1, 3, 5,b7, 2, 3, 5,b7, 2",
    "#4, 7,b3,#4, 0,b2, 0, 0, 0, 0",
    " 0,b7, 2, 0, 0, 0, 0, 0, 0, 0",
    " 0, 0,b2, 0, 0, 0, 0, 0, 0, 0",
    " 0, 0, 0, 0, 0, 0,#4,#6,#1,#4",
};

// The tremolo, after the blues block's remaining positions.
constexpr const char* TailLines[] = {
    "",
    "name:复音-24孔-C调",
    "type:TREMOLO",
    "hole:24",
    "g, 0,c1, 0,e1, 0,g1, 0,c2, 0,e2, 0,g2, 0,c3, 0,e3, 0,g3, 0,c4, 0,e4, 0",
    "0,d1, 0,f1, 0,a1, 0,b1, 0,d2, 0,f2, 0,a2, 0,b2, 0,d3, 0,f3, 0,a3, 0,b3",
    ":简谱",
    "5,0,1,0,3,0,5,0,1,0,3,0,5,0,1,0,3,0,5,0,1,0,3,0",
    "0,2,0,4,0,6,0,7,0,2,0,4,0,6,0,7,0,2,0,4,0,6,0,7",
};

// Where the blues block's pitch rows stand among the head lines, and how many there are.
constexpr int BluesPitchRowsFirst = 32;
constexpr int BluesPitchRows = 9;
// The positions the head lines already hold.
constexpr int WrittenPositions = 2;

// Distances are reduced to one octave, so the degree tables below need exactly twelve entries.
constexpr int OctaveSemitones = 12;
// Each position's tonic lies a fifth above the previous one.
constexpr int FifthSemitones = 7;

// Scale-degree labels by the distance in semitones above the tonic: the overblow
// and overdraw rows (first and last) name the raised degree, the others the lowered.
constexpr const char* SharpDegrees[OctaveSemitones] = {"1", "#1", "2", "#2", "3", "4", "#4", "5", "#5", "6", "#6", "7"};
constexpr const char* FlatDegrees[OctaveSemitones] = {"1", "b2", "2", "b3", "3", "4", "#4", "5", "b6", "6", "b7", "7"};

constexpr int LabelWidth = 2;

// C++ % keeps the sign of the dividend: -7 % 12 is -7, and this gives (-7 + 12) % 12 = 5.
int PositiveModulo(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

// Returns the empty-cell text for an empty cell, a cell that is not a pitch, or a pitch the parser
// rejects, so the label row keeps one entry per hole.
QString PositionLabel(const QString& cell, int tonic, bool sharpRow) {
  const QString noNote = EmptyCell.toString();
  if (cell == noNote || !IsPitchCell(cell)) return noNote;
  const std::optional<int> midi = PitchTextToMidi(CellToToken(cell), 0);
  if (!midi) return noNote;
  // Only the pitch class matters, so c1 and c2 get the same degree.
  const int distance = PositiveModulo(*midi - tonic, OctaveSemitones);
  return QString::fromLatin1((sharpRow ? SharpDegrees : FlatDegrees)[distance]);
}

}  // namespace

// Position 1 uses tonic 0, and each later position moves the tonic up seven semitones: position 2
// gives 7, position 3 gives 14 mod 12 = 2, and position 12 gives 77 mod 12 = 5. At position 2, c1
// is therefore 5 semitones above the tonic and reads "4", as the head lines show.
QStringList PositionView(const QStringList& pitchRows, int position) {
  QStringList view{QStringLiteral(":第%1把位").arg(position)};
  const int tonic = PositiveModulo(FifthSemitones * (position - 1), OctaveSemitones);
  for (int r = 0; r < pitchRows.size(); ++r) {
    const bool sharpRow = r == 0 || r == pitchRows.size() - 1;
    QStringList labels;
    for (const QString& cell : SplitCells(pitchRows[r]))
      labels.append(PositionLabel(cell, tonic, sharpRow).rightJustified(LabelWidth, u' '));
    view.append(labels.join(u','));
  }
  return view;
}

void WriteDefaultHarmonicas(QStringList& lines) {
  // Clearing first means the result never depends on what the caller passed in.
  lines.clear();
  for (const char* line : HeadLines) lines.append(QString::fromUtf8(line));
  // mid copies the rows, so the appends below cannot disturb the source they read from.
  const QStringList bluesPitchRows = lines.mid(BluesPitchRowsFirst, BluesPitchRows);
  // Ten views of ten lines each (header plus nine rows) are added here. With the 61 head lines and
  // 9 tail lines, this gives the 170 lines of DefaultHarmonicaLineCount.
  for (int position = WrittenPositions + 1; position <= BluesPositionCount; ++position)
    lines.append(PositionView(bluesPitchRows, position));
  for (const char* line : TailLines) lines.append(QString::fromUtf8(line));
}

}  // namespace qh
