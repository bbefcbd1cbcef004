// Fuzz target: the harmonica definition file with its models, views and lookups.
//
// The input is the bytes of harmonica.txt. For every block name (at most MaxBlocks) the
// model is built with both hole numberings, without a view, with each usable view and
// with a view that is not there. Properties:
// - rows split into cells without commas or blanks; names and views are found where the
//   lists say; every listed view is valid and offered once;
// - a model has its block's name, a kind, 1..MaxHoleCount holes, a pitch row of pitch
//   cells per action of its kind; the number row counts the holes (the last twelve from 1
//   with the c1 numbering of a long chromatic); a cell's pitch is its cell as a token;
//   the labels are the chosen usable view's cells, or else the pitches;
// - NoteCells of every spelling, in a key, of a cell's note gives exactly the cells that
//   sound that note, in row and hole order; a rest or a note no cell sounds gives none;
// - HoleAt finds a cell at its centre when it has a note, never on a grid line or outside
//   the grid, and only cells whose rectangle holds the point.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "harmonica/Harmonica.h"
#include "harmonica/HarmonicaHelper.h"
#include "render/HarmonicaDiagram.h"
#include "score/PubUtil.h"
#include "settings/TextFile.h"

namespace qh {
namespace {

using fuzz::Numbered;

constexpr int MaxBlocks = 6;

QString CellText(const THarmonicaCell& cell) {
  return QStringLiteral("(%1,%2)").arg(QString::number(cell.Row), QString::number(cell.Hole));
}

QString CellsText(const std::vector<THarmonicaCell>& cells) {
  QString text;
  for (const THarmonicaCell& cell : cells) text += CellText(cell) + u' ';
  return text;
}

// The label rows of the view whose header is lines[v], as the file gives them.
std::vector<QStringList> ViewRows(const QStringList& lines, int v, int rows) {
  std::vector<QStringList> result;
  for (int j = 0; j < rows; ++j) result.push_back(SplitCells(lines[v + 1 + j]));
  return result;
}

void CheckModel(const THarmonica& h, const QStringList& lines, int n, const QString& name, int startc1,
                const std::optional<std::vector<QStringList>>& view, const fuzz::TDetail& seen) {
  QH_REQUIRE(h.Name() == name && !name.isEmpty(), seen());
  const std::optional<int> kind = KindOfTypeLine(lines[n + 1]);
  QH_REQUIRE(kind && h.Kind() == *kind, seen());
  const int rows = KindRowCount(h.Kind());
  const int holes = h.HoleCount();
  QH_REQUIRE(holes >= 1 && holes <= MaxHoleCount && HoleCountOfLine(lines[n + 2]) == holes, seen());
  QH_REQUIRE(h.LastRow() == rows && h.NumberRow() >= 0 && h.NumberRow() <= h.LastRow(), seen());

  for (int r = 0; r < rows; ++r) {
    QH_REQUIRE(h.PitchRow(r) == SplitCells(lines[n + 3 + r]), seen());
    for (const QString& cell : h.PitchRow(r)) QH_REQUIRE(IsPitchCell(cell), seen());
  }

  const bool fromC1 = h.Kind() == KindChromatic && holes > 12 && startc1 == 1;
  for (int row = -1; row <= h.LastRow() + 1; ++row) {
    for (int hole = -1; hole <= holes; ++hole) {
      const auto at = [&] {
        return QStringLiteral("cell (%1,%2)\n").arg(QString::number(row), QString::number(hole)) + seen();
      };
      const bool inside = row >= 0 && row <= h.LastRow() && hole >= 0 && hole < holes;
      if (!inside) {
        QH_REQUIRE(h.CellPitch(row, hole) == QLatin1String("0") && h.Label(row, hole).isEmpty(), at());
        continue;
      }
      if (row == h.NumberRow()) {
        const int number = fromC1 && hole >= holes - 12 ? hole - (holes - 12) + 1 : hole + 1;
        // Numbered from c1, the holes below it are spelt with circled numbers (① for the lowest,
        // up to ⑳; plain numbers beyond, which no hole from c1 reaches).
        const bool low = fromC1 && hole < holes - 12;
        const QString label = low && hole < 20 ? QString(QChar(0x2460 + hole)) : QString::number(number);
        QH_REQUIRE(h.CellPitch(row, hole) == QLatin1String("0") && h.Label(row, hole) == label,
                   at() + "label [" + h.Label(row, hole) + "] expected [" + label + "]");
        continue;
      }
      const int pitchRow = row < h.NumberRow() ? row : row - 1;
      const QString& cell = h.PitchRow(pitchRow)[hole];
      const QString pitch = h.CellPitch(row, hole);
      QH_REQUIRE(pitch == (cell == QLatin1String("0") ? cell : CellToToken(cell)), at());
      if (pitch != QLatin1String("0")) QH_REQUIRE(ParsePitch(pitch).has_value(), at());
      const QString label = view ? (*view)[static_cast<std::size_t>(pitchRow)][hole] : cell;
      QH_REQUIRE(h.Label(row, hole) == label, at() + "label [" + h.Label(row, hole) + "] expected [" + label + "]");
    }
  }
}

// NoteCells against the cells' own pitches, in the given keys.
void CheckNoteCells(const THarmonica& h, const std::vector<int>& tunes, const fuzz::TDetail& seen) {
  std::map<int, std::vector<THarmonicaCell>> cellsOf;  // MIDI number -> cells, in row and hole order
  std::map<int, QString> pitchOf;
  for (int row = 0; row <= h.LastRow(); ++row)
    for (int hole = 0; hole < h.HoleCount(); ++hole) {
      const QString pitch = h.CellPitch(row, hole);
      if (pitch == QLatin1String("0")) continue;
      const int midi = *PitchTextToMidi(pitch, 0);
      cellsOf[midi].push_back({row, hole});
      pitchOf.emplace(midi, pitch);
    }
  for (int tune : tunes) {
    QH_REQUIRE(h.NoteCells(u"0", tune).empty(), seen());
    for (const auto& entry : pitchOf) {
      const int midi = entry.first;
      const QString& pitch = entry.second;
      QStringList spellings;
      EnharmonicSpellings(pitch, 0, tune, spellings);
      const auto at = [&] {
        return QStringLiteral("pitch %1 (MIDI %2) in key %3, spellings %4\n")
                   .arg(pitch, QString::number(midi), QString::number(tune), spellings.join(u' ')) +
               seen();
      };
      // The search covers the octaves C to b4: notes of the great octave up to b4 have a spelling.
      if (midi >= 36 && midi <= 107) QH_REQUIRE(!spellings.isEmpty(), at());
      for (const QString& spelling : spellings) {
        QString spelled, duration;
        QH_REQUIRE(!SplitToken(spelling, spelled, duration) && duration == QLatin1String("4"), at());
        const std::vector<THarmonicaCell> found = h.NoteCells(spelled, tune);
        QH_REQUIRE(found == cellsOf[midi],
                   at() + spelled + " gives " + CellsText(found) + " expected " + CellsText(cellsOf[midi]));
      }
    }
    // Notes just outside the range the cells sound.
    const int lowest = pitchOf.empty() ? 60 : pitchOf.begin()->first;
    const int highest = pitchOf.empty() ? 60 : pitchOf.rbegin()->first;
    for (const QString& outside : {QStringLiteral("C2"), QStringLiteral("b4")}) {
      const int midi = *PitchTextToMidi(outside, tune);
      if (midi < lowest || midi > highest) QH_REQUIRE(h.NoteCells(outside, tune).empty(), seen());
    }
  }
}

void CheckHoleAt(const THarmonica& h, int width, int height, const fuzz::TDetail& seen) {
  const THarmonicaLayout layout = ArrangeHarmonica(h, width, height);
  for (int row = 0; row <= h.LastRow(); ++row)
    for (int hole = 0; hole < h.HoleCount(); ++hole) {
      const QRect rect = layout.CellRect(row, hole);
      const auto at = [&] {
        return QStringLiteral("cell (%1,%2) in %3x%4\n")
                   .arg(QString::number(row), QString::number(hole), QString::number(width), QString::number(height)) +
               seen();
      };
      const bool hit = row != h.NumberRow() && h.CellPitch(row, hole) != QLatin1String("0");
      for (const QPoint& p : {rect.center(), rect.topLeft(), rect.bottomRight()}) {
        const std::optional<THarmonicaCell> found = HoleAt(h, layout, p.x(), p.y());
        QH_REQUIRE((hit ? found == THarmonicaCell{row, hole} : !found.has_value()), at());
      }
      // The grid lines left of and above the cell.
      for (int line = 1; line <= h.LineWidth(); ++line) {
        QH_REQUIRE(!HoleAt(h, layout, rect.left() - line, rect.center().y()), at());
        QH_REQUIRE(!HoleAt(h, layout, rect.center().x(), rect.top() - line), at());
      }
    }
  const int right = layout.Left + layout.GridWidth();
  const int bottom = layout.Top + layout.GridHeight();
  for (int y = layout.Top - 3; y <= bottom + 3; y += 7)
    for (int x = layout.Left - 3; x <= right + 3; x += 5) {
      const std::optional<THarmonicaCell> found = HoleAt(h, layout, x, y);
      if (found)
        QH_REQUIRE(
            layout.CellRect(found->Row, found->Hole).contains(x, y),
            QStringLiteral("point %1,%2 gives %3\n").arg(QString::number(x), QString::number(y), CellText(*found)) +
                seen());
      if (x < layout.Left || y < layout.Top || x >= right || y >= bottom) QH_REQUIRE(!found, seen());
    }
}

}  // namespace
}  // namespace qh

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qh;
  const QStringList lines = DecodeTextLines(fuzz::Bytes(data, size)).Lines;
  for (const QString& line : lines)
    for (const QString& cell : SplitCells(line))
      QH_REQUIRE(!cell.contains(u',') && !cell.contains(u' '), Numbered(lines));

  QStringList names = GetHarmonicaNames(lines);
  names.removeDuplicates();
  for (qsizetype b = 0; b < std::min<qsizetype>(names.size(), MaxBlocks); ++b) {
    const QString& name = names[b];
    const auto seen = [&] { return "file:\n" + Numbered(lines) + "block [" + name + "]\n"; };
    const std::optional<int> n = FindHarmonica(lines, name);
    QH_REQUIRE(n && StartsBlock(lines[*n]) && ValueAfterKey(lines[*n], u"name:") == name, seen());

    const QStringList views = GetHarmonicaViews(lines, name);
    QStringList distinct = views;
    distinct.removeDuplicates();
    QH_REQUIRE(distinct == views && !views.contains(QString()), seen() + views.join(u'|'));
    for (const QString& view : views) {
      const std::optional<int> v = FindHarmonicaView(lines, name, view);
      QH_REQUIRE(
          IsValidView(lines, name, view) && v && lines[*v].startsWith(u':') && ValueAfterKey(lines[*v], u":") == view,
          seen() + "view [" + view + "]");
    }

    QStringList tried = views;
    tried << QString() << QStringLiteral("没有这个视图");
    std::optional<bool> usable;  // whether the block gives a model: never a matter of view or numbering
    for (int startc1 : {0, 1})
      for (const QString& view : tried) {
        const std::unique_ptr<THarmonica> h = CreateHarmonica(lines, *n, startc1, view);
        if (!usable) usable = h != nullptr;
        QH_REQUIRE(*usable == (h != nullptr), seen() + "view [" + view + "]");
        if (!h) continue;
        const auto at = [&] {
          return seen() + QStringLiteral("numbering %1, view [%2]\n").arg(QString::number(startc1), view);
        };
        std::optional<std::vector<QStringList>> rows;
        if (views.contains(view))
          rows = ViewRows(lines, *FindHarmonicaView(lines, name, view), KindRowCount(h->Kind()));
        CheckModel(*h, lines, *n, name, startc1, rows, at);
        if (startc1 == 0 && view.isEmpty()) {
          const int extra = static_cast<int>((size + static_cast<std::size_t>(b)) % 15) + MinTune;
          CheckNoteCells(*h, {0, extra}, at);
          CheckHoleAt(*h, 1024, 300, at);
          CheckHoleAt(*h, 37, 11, at);
        }
      }
  }
  return 0;
}
