/*
 * Parses the lines of the definition file and builds models from them. A block is found by its
 * name line; ReadBlockHead reads the type and hole lines right after it, and the pitch rows follow
 * from n+3. Views are searched only up to the next block's name line. GetHarmonicaViews,
 * IsValidView and CreateHarmonica share FindViewInBlock and ReadViewRows, so they agree on which
 * view is usable. The file helpers cap the file's size and write the defaults when it is missing.
 */
#include "harmonica/HarmonicaHelper.h"

#include "harmonica/Harmonica.h"
#include "harmonica/HarmonicaBruce.h"
#include "harmonica/HarmonicaChromatic.h"
#include "harmonica/HarmonicaTremolo.h"
#include "harmonica/ModuleWriter.h"
#include "score/PubUtil.h"
#include "settings/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace qh {

namespace {

constexpr QStringView NameKey = u"name:";
constexpr QStringView TypeKey = u"type:";
constexpr QStringView HoleKey = u"hole:";
constexpr QStringView ViewKey = u":";
constexpr QChar ViewMark = u':';
constexpr QChar CellSeparator = u',';
constexpr QChar Blank = u' ';
constexpr QChar SharpSign = u'#';
constexpr QChar FlatSign = u'b';

// Removes leading and trailing blanks and control characters, as the data files do.
QString Trimmed(QStringView text) { return ValueAfterKey(text, {}); }

// Letters are accepted in both cases, and octave digits only from 1 to 4.
bool IsCellLetter(QChar c) { return QStringView(u"cdefgabCDEFGAB").contains(c); }
bool IsOctaveDigit(QChar c) { return c >= u'1' && c <= u'4'; }
bool IsSign(QChar c) { return c == SharpSign || c == FlatSign; }

bool IsViewHeader(QStringView line) { return line.startsWith(ViewMark); }

// The name, kind and size of the block whose name line is lines[n].
struct TBlockHead {
  int Kind = 0;
  int Rows = 0;   // pitch rows, R
  int Holes = 0;  // H
};

// The head needs the type and hole lines at n+1 and n+2. The row count comes from the kind and is
// not counted in the file.
std::optional<TBlockHead> ReadBlockHead(const QStringList& lines, int n) {
  if (n < 0 || n + 2 >= lines.size()) return std::nullopt;
  const std::optional<int> kind = KindOfTypeLine(lines[n + 1]);
  const std::optional<int> holes = HoleCountOfLine(lines[n + 2]);
  if (!kind || !holes) return std::nullopt;
  return TBlockHead{*kind, KindRowCount(*kind), *holes};
}

// Index of the line that ends the block starting at lines[n]: the next line that
// starts a block, or the end of the file.
int BlockEnd(const QStringList& lines, int n) {
  // The scan stops at the next name line, so a block never sees views written after another block
  // starts.
  int i = n + 1;
  while (i < lines.size() && !StartsBlock(lines[i])) ++i;
  return i;
}

// The first header of the view inside the block that starts at lines[n]. A view
// with an empty name is never found.
std::optional<int> FindViewInBlock(const QStringList& lines, int n, QStringView viewName) {
  // Pitch rows inside the block are scanned too, but only lines starting with ':' can match.
  const QString wanted = Trimmed(viewName);
  if (wanted.isEmpty()) return std::nullopt;
  const int end = BlockEnd(lines, n);
  for (int i = n + 1; i < end; ++i)
    if (IsViewHeader(lines[i]) && ValueAfterKey(lines[i], ViewKey) == wanted) return i;
  return std::nullopt;
}

// The label rows of the view whose header is lines[v], when all of them are in
// the file with exactly `holes` cells each.
std::optional<std::vector<QStringList>> ReadViewRows(const QStringList& lines, int v, const TBlockHead& head) {
  std::vector<QStringList> rows;
  for (int j = 0; j < head.Rows; ++j) {
    const int index = v + 1 + j;
    if (index >= lines.size()) return std::nullopt;
    QStringList cells = SplitCells(lines[index]);
    if (cells.size() != head.Holes) return std::nullopt;
    rows.push_back(std::move(cells));
  }
  return rows;
}

// ReadBlockHead only yields the three kinds from KindOfTypeLine, so CreateHarmonica never gets
// nullptr here.
std::unique_ptr<THarmonica> NewHarmonicaOfKind(int kind) {
  switch (kind) {
    case KindChromatic: return std::make_unique<THarmonicaChromatic>();
    case KindBruce: return std::make_unique<THarmonicaBruce>();
    case KindTremolo: return std::make_unique<THarmonicaTremolo>();
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------- the file

QString HarmonicaFilePath(const QString& programFolder) {
  return programFolder + QStringLiteral("/module/harmonica.txt");
}

TFileResult EnsureHarmonicaFile(const QString& programFolder) {
  // mkpath's result is ignored. A failure shows up as WriteTextLines' fault.
  QDir(programFolder).mkpath(QStringLiteral("module"));  // a failure shows in the save below
  const QString path = HarmonicaFilePath(programFolder);
  // An existing file counts as no fault even when it is too large or malformed.
  if (QFileInfo::exists(path)) return TFileResult{path, TFileFault::None, {}};
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  return WriteTextLines(path, lines);
}

QStringList ReadHarmonicaLines(const QString& programFolder) {
  // The size check comes before the read, so an oversized file is never loaded.
  if (HarmonicaFileTooLarge(programFolder)) return {};
  return ReadTextLines(HarmonicaFilePath(programFolder)).Lines;
}

std::optional<qint64> HarmonicaFileTooLarge(const QString& programFolder) {
  return SizeAbove(HarmonicaFilePath(programFolder), MaxHarmonicaFileBytes);
}

// ---------------------------------------------------------------- rows and cells

QStringList SplitCells(QStringView row) {
  // For example, "c1, d1 ,,e1," is framed as ",c1, d1 ,,e1,", split, stripped of its first and
  // last pieces and cleared of blanks, giving c1, d1, "" and e1. A lone "," gives no cells.
  const QString text = Trimmed(row);
  if (text.isEmpty()) return {};
  // Frame the row with commas; every stretch between two neighbouring commas is a cell.
  QString framed = text;
  if (!framed.startsWith(CellSeparator)) framed.prepend(CellSeparator);
  if (!framed.endsWith(CellSeparator)) framed.append(CellSeparator);
  QStringList cells = framed.split(CellSeparator);
  cells.removeFirst();
  cells.removeLast();
  for (QString& cell : cells) cell.remove(Blank);
  return cells;
}

bool IsPitchCell(QStringView cell) {
  // An empty cell, which two neighbouring commas give, has size 0 and fails. "bb" passes as a flat
  // b, and "b" alone is the letter.
  switch (cell.size()) {
    case 1: return cell[0] == u'0' || IsCellLetter(cell[0]);
    case 2: return (IsCellLetter(cell[0]) && IsOctaveDigit(cell[1])) || (IsSign(cell[0]) && IsCellLetter(cell[1]));
    case 3: return IsSign(cell[0]) && IsCellLetter(cell[1]) && IsOctaveDigit(cell[2]);
    default: return false;
  }
}

QString CellToToken(QStringView cell) {
  QString token = cell.toString();
  // A leading 'b' is a sign only when a letter follows or the cell has three characters, so "b3"
  // stays unchanged and "bb3" becomes "-b3". The caller must pass a pitch cell.
  const bool signedForm = (cell.size() == 2 && IsCellLetter(cell[1])) || cell.size() == 3;
  if (signedForm && cell[0] == SharpSign) token[0] = u'+';
  else if (signedForm && cell[0] == FlatSign) token[0] = u'-';
  return token;
}

// ---------------------------------------------------------------- blocks

bool StartsBlock(QStringView line) { return line.size() > 4 && line.startsWith(NameKey); }

std::optional<int> KindOfTypeLine(QStringView typeLine) {
  const QString keyword = ValueAfterKey(typeLine, TypeKey);
  // The comparison is exact and case-sensitive.
  if (keyword == u"CHROMATIC") return KindChromatic;
  if (keyword == u"BRUCE") return KindBruce;
  if (keyword == u"TREMOLO") return KindTremolo;
  return std::nullopt;
}

// These counts must equal each kind's diagram rows minus the number row: 4 for the chromatic's
// rows 0..4 and 9 for the Bruce's rows 0..9.
int KindRowCount(int kind) {
  switch (kind) {
    case KindChromatic: return 4;
    case KindBruce: return 9;
    case KindTremolo: return 2;
    default: return 0;
  }
}

std::optional<int> HoleCountOfLine(QStringView holeLine) {
  bool ok = false;
  const int holes = ValueAfterKey(holeLine, HoleKey).toInt(&ok, 10);
  // "0", "65" and non-decimal text give no count.
  if (!ok || holes < 1 || holes > MaxHoleCount) return std::nullopt;
  return holes;
}

QStringList GetHarmonicaNames(const QStringList& lines) {
  QStringList names;
  for (const QString& line : lines)
    if (StartsBlock(line)) names.append(ValueAfterKey(line, NameKey));
  return names;
}

std::optional<int> FindHarmonica(const QStringList& lines, QStringView name) {
  const QString wanted = Trimmed(name);
  // The first block of a name wins, so later blocks of the same name cannot be reached by name.
  for (int i = 0; i < lines.size(); ++i)
    if (StartsBlock(lines[i]) && ValueAfterKey(lines[i], NameKey) == wanted) return i;
  return std::nullopt;
}

QStringList GetHarmonicaViews(const QStringList& lines, QStringView harmonicaName) {
  QStringList views;
  const std::optional<int> n = FindHarmonica(lines, harmonicaName);
  if (!n) return views;
  const std::optional<TBlockHead> head = ReadBlockHead(lines, *n);
  if (!head) return views;
  std::set<QString> seen;
  const int end = BlockEnd(lines, *n);
  for (int i = *n + 1; i < end; ++i) {
    if (!IsViewHeader(lines[i])) continue;
    const QString viewName = ValueAfterKey(lines[i], ViewKey);
    // Only the first view of a name counts; a later one of the same name is never offered.
    if (viewName.isEmpty() || !seen.insert(viewName).second) continue;
    if (ReadViewRows(lines, i, *head)) views.append(viewName);
  }
  return views;
}

std::optional<int> FindHarmonicaView(const QStringList& lines, QStringView harmonicaName, QStringView viewName) {
  const std::optional<int> n = FindHarmonica(lines, harmonicaName);
  if (!n) return std::nullopt;
  return FindViewInBlock(lines, *n, viewName);
}

bool IsValidView(const QStringList& lines, QStringView harmonicaName, QStringView viewName) {
  const std::optional<int> n = FindHarmonica(lines, harmonicaName);
  if (!n) return false;
  const std::optional<TBlockHead> head = ReadBlockHead(lines, *n);
  if (!head) return false;
  const std::optional<int> v = FindViewInBlock(lines, *n, viewName);
  // This is the same test CreateHarmonica applies before relabelling.
  return v && ReadViewRows(lines, *v, *head).has_value();
}

std::unique_ptr<THarmonica> CreateHarmonica(const QStringList& lines, int n, int chromaticStartc1,
                                            QStringView harmonicaView) {
  if (n < 0 || n >= lines.size()) return nullptr;
  const QString name = ValueAfterKey(lines[n], NameKey);
  const std::optional<TBlockHead> head = ReadBlockHead(lines, n);
  // A block with an empty name or a bad head yields nothing.
  if (name.isEmpty() || !head) return nullptr;

  std::unique_ptr<THarmonica> harmonica = NewHarmonicaOfKind(head->Kind);
  harmonica->SetName(name);
  // FHoleCount must be set before BuildGrids, which sizes the grids by it.
  harmonica->SetHoleCount(head->Holes);
  for (int i = 0; i < head->Rows; ++i) {
    const int index = n + 3 + i;
    if (index >= lines.size()) return nullptr;
    const QStringList cells = SplitCells(lines[index]);
    // A single short, long or non-pitch row rejects the whole block, and the partly filled model
    // is discarded.
    if (cells.size() != head->Holes) return nullptr;
    for (const QString& cell : cells)
      if (!IsPitchCell(cell)) return nullptr;
    harmonica->PitchRowRef(i) = cells;
  }
  // BuildGrids must come after every pitch row and before the view, because it overwrites the
  // label grid.
  harmonica->BuildGrids(chromaticStartc1);

  // The chosen view relabels the cells only when every one of its rows fits.
  if (Trimmed(harmonicaView).isEmpty()) return harmonica;
  const std::optional<int> v = FindViewInBlock(lines, n, harmonicaView);
  if (!v) return harmonica;
  const std::optional<std::vector<QStringList>> rows = ReadViewRows(lines, *v, *head);
  if (!rows) return harmonica;
  const int numberRow = harmonica->NumberRow();
  for (int j = 0; j < head->Rows; ++j)
    harmonica->LabelRowRef(j < numberRow ? j : j + 1) = (*rows)[static_cast<std::size_t>(j)];
  return harmonica;
}

}  // namespace qh
