// The harmonica definition file module/harmonica.txt: its grammar and the reads
// the program makes of it.
//
// The file is a sequence of blocks. A block starts with a line whose first five
// characters are "name:", followed by a "type:" line (CHROMATIC, BRUCE or
// TREMOLO), a "hole:" line with the number of holes, one pitch row per action of
// the kind and any number of views (a ":" line with the view's name followed by
// one label row per pitch row). Rows are comma-separated cells; blanks only line
// the columns up.
//
// The reads below work on the file's lines as ReadHarmonicaLines gives them; the
// caller reads the file afresh for every operation, so edits take effect at once.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

#include "settings/TextFile.h"

namespace qh {

class THarmonica;

// The largest hole count a block may declare. The default harmonicas have 10 to 24
// holes; 64 holes of the widest cells still fit a wide screen (about 1700 pixels), and
// the bound keeps a hand-edited count from making the program allocate without limit.
inline constexpr int MaxHoleCount = 64;

// The largest harmonica.txt the program reads: 1 MiB (the default file is 3 KB; a block of
// 64 holes with two views takes about 2 KB). A larger file reads as no lines and is never
// changed, so that a stray huge file cannot freeze the program, which reads the file afresh
// for every operation.
inline constexpr qint64 MaxHarmonicaFileBytes = 1024 * 1024;

// The path of harmonica.txt in a program folder.
QString HarmonicaFilePath(const QString& programFolder);

// Writes the default harmonica file when it is missing (creating the folder
// `module` if needed). An existing file is never changed. A failure when the missing
// file could not be written; start-up goes on either way.
TFileResult EnsureHarmonicaFile(const QString& programFolder);

// The lines of harmonica.txt. A missing or unreadable file, and one larger than
// MaxHarmonicaFileBytes, read as no lines.
QStringList ReadHarmonicaLines(const QString& programFolder);

// The size of harmonica.txt when it is larger than MaxHarmonicaFileBytes.
std::optional<qint64> HarmonicaFileTooLarge(const QString& programFolder);

// ---------------------------------------------------------------- rows and cells

// The text of a cell that has no note.
inline constexpr QStringView EmptyCell = u"0";

// Splits a row into its cells: commas separate cells, a comma at the very start or
// end adds none, two neighbouring commas give an empty cell, blanks vanish.
QStringList SplitCells(QStringView row);

// True for "0", a letter, a letter with an octave digit 1..4, and these with a
// leading "#" (sharp) or "b" (flat): "c", "c1", "#c", "bb3", "#g1".
bool IsPitchCell(QStringView cell);

// The pitch part of a note token for a pitch cell: "#c1" -> "+c1", "bb3" -> "-b3",
// "#c" -> "+c"; "c1", "b3", "g" and "0" are returned unchanged.
QString CellToToken(QStringView cell);

// ---------------------------------------------------------------- blocks

// Kinds of harmonica (the FKind of THarmonica).
inline constexpr int KindChromatic = 1;
inline constexpr int KindBruce = 2;  // the ten-hole blues harmonica
inline constexpr int KindTremolo = 3;

// True when the line starts a block: at least five characters, the first five "name:".
bool StartsBlock(QStringView line);

// The kind named by a type line ("CHROMATIC", "BRUCE", "TREMOLO", exactly), if any.
std::optional<int> KindOfTypeLine(QStringView typeLine);

// The number of pitch rows a block of the kind has (4, 9 or 2; 0 for no kind).
int KindRowCount(int kind);

// The hole count of a hole line: a decimal integer from 1 to MaxHoleCount, else none.
std::optional<int> HoleCountOfLine(QStringView holeLine);

// The name of every block, in file order, usable or not, duplicates included.
QStringList GetHarmonicaNames(const QStringList& lines);

// Index of the first line that starts a block of that name (names compared exactly
// after trimming).
std::optional<int> FindHarmonica(const QStringList& lines, QStringView name);

// The names of the usable views of the named block, in file order. A name that
// occurs twice in a block is offered once: the first view of that name counts.
QStringList GetHarmonicaViews(const QStringList& lines, QStringView harmonicaName);

// Index of the first header of the named view inside the named block.
std::optional<int> FindHarmonicaView(const QStringList& lines, QStringView harmonicaName, QStringView viewName);

// True when the named block exists with a kind and a hole count, and the first
// view of that name in it has one label row of exactly H cells per pitch row.
bool IsValidView(const QStringList& lines, QStringView harmonicaName, QStringView viewName);

// Builds the model of the block whose name line is lines[n], or nothing when the
// block is not usable. `chromaticStartc1` chooses the hole numbering of long
// chromatics; a non-empty `harmonicaView` names the view whose labels the cells
// show (a missing or unusable view leaves the pitches as labels).
std::unique_ptr<THarmonica> CreateHarmonica(const QStringList& lines, int n, int chromaticStartc1,
                                            QStringView harmonicaView);

}  // namespace qh
