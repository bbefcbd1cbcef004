#include "harmonica/Tablature.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "harmonica/HarmonicaHelper.h"

namespace qh {

namespace {

using enum TTabTechnique;

// The actions of the diagram rows of each kind, top to bottom (the number row is None).
constexpr std::array ChromaticRows = {BlowSlide, Blow, None, Draw, DrawSlide};
constexpr std::array BruceRows = {Overblow, BlowBend2, BlowBend1, Blow,      None,
                                  Draw,     DrawBend1, DrawBend2, DrawBend3, Overdraw};
constexpr std::array TremoloRows = {Blow, None, Draw};

template <std::size_t N>
TTabTechnique RowOf(const std::array<TTabTechnique, N>& rows, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < N ? rows[static_cast<std::size_t>(row)] : None;
}

bool IsDrawSide(TTabTechnique t) {
  return t == Draw || t == DrawSlide || t == DrawBend1 || t == DrawBend2 || t == DrawBend3 || t == Overdraw;
}

// The mark after the hole number.
QString Suffix(TTabTechnique t) {
  switch (t) {
    case BlowSlide:
    case DrawSlide: return QStringLiteral("<");
    case BlowBend1:
    case DrawBend1: return QStringLiteral("'");
    case BlowBend2:
    case DrawBend2: return QStringLiteral("''");
    case DrawBend3: return QStringLiteral("'''");
    case Overblow:
    case Overdraw: return QStringLiteral("o");
    default: return {};
  }
}

}  // namespace

TTabTechnique TabTechniqueOf(const THarmonica& harmonica, int row) {
  switch (harmonica.Kind()) {
    case KindChromatic: return RowOf(ChromaticRows, row);
    case KindBruce: return RowOf(BruceRows, row);
    case KindTremolo: return RowOf(TremoloRows, row);
    default: return None;
  }
}

int TabTechniqueCost(TTabTechnique technique) {
  switch (technique) {
    case BlowSlide:
    case DrawSlide: return TabSlideCost;
    case BlowBend1:
    case DrawBend1: return TabBendCost;
    case BlowBend2:
    case DrawBend2: return TabBendCost + TabBendStepCost;
    case DrawBend3: return TabBendCost + 2 * TabBendStepCost;
    case Overblow:
    case Overdraw: return TabOverCost;
    default: return 0;
  }
}

QString TabSymbol(const THarmonica& harmonica, THarmonicaCell cell) {
  const TTabTechnique technique = TabTechniqueOf(harmonica, cell.Row);
  if (technique == None || !harmonica.IsCell(cell.Row, cell.Hole) ||
      harmonica.CellPitch(cell.Row, cell.Hole) == RestPitch)
    return {};
  const QString hole = harmonica.Label(harmonica.NumberRow(), cell.Hole);
  return (IsDrawSide(technique) ? QStringLiteral("-") : QString()) + hole + Suffix(technique);
}

std::vector<std::optional<THarmonicaCell>> ChooseTabCells(const THarmonica& harmonica,
                                                          std::span<const TScoreNote> notes, int tune) {
  std::vector<std::optional<THarmonicaCell>> chosen(notes.size());

  // The played notes in order, each with its cells; rests and unplayable notes stay out.
  struct TStep {
    std::size_t Note;
    std::vector<THarmonicaCell> Cells;
    std::vector<long long> Cost;  // cheapest path ending in each cell
    std::vector<int> From;        // the cell of the previous step on that path
  };
  std::vector<TStep> steps;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].IsRest) continue;
    std::vector<THarmonicaCell> cells = harmonica.NoteCells(notes[i].PitchText, tune);
    if (!cells.empty()) steps.push_back({i, std::move(cells), {}, {}});
  }
  if (steps.empty()) return chosen;

  // Cheapest path by dynamic programming over the steps. Of paths that cost the same, the
  // one with fewer techniques wins (so plain blowing beats a slide that saves exactly its
  // cost in holes); remaining ties go to the earlier cell of NoteCells' order (blow side
  // before draw side, lower holes first), so the choice is always the same for the same score.
  // Costs are kept as cost x TieScale + techniques used.
  const long long tieScale = static_cast<long long>(notes.size()) + 1;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    TStep& step = steps[s];
    step.Cost.assign(step.Cells.size(), 0);
    step.From.assign(step.Cells.size(), -1);
    for (std::size_t c = 0; c < step.Cells.size(); ++c) {
      const THarmonicaCell cell = step.Cells[c];
      long long best = 0;
      if (s > 0) {
        const TStep& previous = steps[s - 1];
        best = std::numeric_limits<long long>::max();
        for (std::size_t p = 0; p < previous.Cells.size(); ++p) {
          const long long cost =
              previous.Cost[p] + tieScale * TabHoleCost * std::abs(cell.Hole - previous.Cells[p].Hole);
          if (cost < best) {
            best = cost;
            step.From[c] = static_cast<int>(p);
          }
        }
      }
      const int technique = TabTechniqueCost(TabTechniqueOf(harmonica, cell.Row));
      step.Cost[c] = best + tieScale * technique + (technique > 0 ? 1 : 0);
    }
  }

  const std::vector<long long>& lastCost = steps.back().Cost;
  int cell = static_cast<int>(std::min_element(lastCost.begin(), lastCost.end()) - lastCost.begin());
  for (std::size_t s = steps.size(); s-- > 0;) {
    chosen[steps[s].Note] = steps[s].Cells[static_cast<std::size_t>(cell)];
    cell = steps[s].From[static_cast<std::size_t>(cell)];
  }
  return chosen;
}

TTablature ScoreTablature(const THarmonica& harmonica, std::span<const TScoreNote> notes, int tune) {
  const std::vector<std::optional<THarmonicaCell>> cells = ChooseTabCells(harmonica, notes, tune);
  TTablature tablature(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    TTabEntry& entry = tablature[i];
    entry.Cell = cells[i];
    if (entry.Cell) {
      entry.Symbol = TabSymbol(harmonica, *entry.Cell);
    } else if (!notes[i].IsRest) {
      entry.Unplayable = true;
      entry.Symbol = NoCellMark.toString();
    }
  }
  return tablature;
}

}  // namespace qh
