// The default content of module/harmonica.txt: a 16-hole, a 14-hole and a 12-hole
// chromatic, the ten-hole blues harmonica with its twelve playing positions, and a
// 24-hole tremolo, all in C.
#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// Lines in the default file.
inline constexpr int DefaultHarmonicaLineCount = 170;
// Playing positions of the ten-hole blues harmonica, each a view of the block.
inline constexpr int BluesPositionCount = 12;

// Clears `lines` and appends the default content, line by line.
void WriteDefaultHarmonicas(QStringList& lines);

// The view of playing position `position` (1..12) for the nine pitch rows of a
// ten-hole blues block: the header ":第<position>把位" and one label row per pitch
// row, each cell the scale degree of its pitch counted from the position's tonic.
QStringList PositionView(const QStringList& pitchRows, int position);

}  // namespace qh
