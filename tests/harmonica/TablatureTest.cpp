// Harmonica tablature: the symbols of known cells of the default harmonicas, the path
// choice over a score, notes no cell plays, and the choice against an exhaustive search.
#include "harmonica/Tablature.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"

using namespace qh;

namespace {

const char* const Chromatic16 = "半音阶-16孔-C调";
const char* const Chromatic12 = "半音阶-12孔-C调";
const char* const Blues = "布鲁斯-10孔-C调";
const char* const Tremolo = "复音-24孔-C调";

std::unique_ptr<THarmonica> Load(const QStringList& lines, const char* name, int chromaticStartc1 = 0) {
  const std::optional<int> n = FindHarmonica(lines, QString::fromUtf8(name));
  if (!n) return nullptr;
  return CreateHarmonica(lines, *n, chromaticStartc1, {});
}

std::unique_ptr<THarmonica> LoadDefault(const char* name, int chromaticStartc1 = 0) {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  return Load(lines, name, chromaticStartc1);
}

// Notes of a score written as pitch texts ("0" a rest), each a quarter note.
std::vector<TScoreNote> Score(const QString& pitches) {
  std::vector<TScoreNote> notes;
  for (const QString& pitch : pitches.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const auto note = ParseScoreNote(pitch + QStringLiteral(",4"));
    EXPECT_TRUE(note.has_value()) << pitch.toStdString();
    if (note) notes.push_back(*note);
  }
  return notes;
}

// The symbols of a score's tablature joined by blanks, in UTF-8; a rest shows as "_".
std::string Symbols(const THarmonica& harmonica, const QString& pitches, int tune = 0) {
  QStringList symbols;
  for (const TTabEntry& entry : ScoreTablature(harmonica, Score(pitches), tune))
    symbols << (entry.Symbol.isEmpty() ? QStringLiteral("_") : entry.Symbol);
  return symbols.join(QLatin1Char(' ')).toStdString();
}

}  // namespace

// A note with a single cell shows that cell's symbol: hole number and action marks by row.
TEST(Tablature, SymbolsOfKnownCells) {
  struct TCase {
    const char* Harmonica;
    const char* Pitch;
    const char* Symbol;
    int Tune = 0;
    int chromaticStartc1 = 0;
  };
  const TCase cases[] = {
      // Ten-hole blues: every row of the diagram.
      {Blues, "d1", "-1"},
      {Blues, "+c1", "-1'"},  // draw bend 1, the cell bd1
      {Blues, "+d1", "1o"},   // overblow, the cell #d1
      {Blues, "c4", "10"},    // blow only: the overdraw of hole 10 is #c4
      {Blues, "+c4", "-10o"},
      {Blues, "+c3", "-7o"},
      {Blues, "f1", "-2''"},
      {Blues, "a1", "-3''"},
      {Blues, "-a1", "-3'''"},
      {Blues, "-b1", "-3'"},
      {Blues, "-e3", "8'"},    // blow bend 1, the cell be3
      {Blues, "-b3", "10''"},  // blow bend 2, the cell bb3
      {Blues, "+f2", "5o"},
      {Blues, "e2", "5"},
      // 16-hole chromatic: blow, draw and both with the slide.
      {Chromatic16, "c", "1"},
      {Chromatic16, "b", "-4"},
      {Chromatic16, "+c", "1<"},
      {Chromatic16, "+d1", "-5<"},
      {Chromatic16, "d4", "-16<"},
      {Chromatic16, "b3", "-16"},
      // The key's sharps apply: c1 in D major is c sharp.
      {Chromatic16, "c1", "4<", 2},
      // Numbered from the c1 hole, the draw d2 of hole 9 is hole 5.
      {Chromatic16, "d2", "-9"},
      {Chromatic16, "d2", "-5", 0, 1},
      {Chromatic16, "c", "①", 0, 1},  // the low c apart from c1's "1"
      {Chromatic16, "e1", "2", 0, 1},
      {Chromatic16, "b", "-④", 0, 1},
      {Chromatic16, "+c", "①<", 0, 1},
      {Chromatic12, "c1", "1"},
      {Chromatic12, "c1", "1", 0, 1},  // a 12-hole chromatic is never renumbered
      // Tremolo: blow and draw only.
      {Tremolo, "g", "1"},
      {Tremolo, "d1", "-2"},
      {Tremolo, "b3", "-24"},
      {Tremolo, "e4", "23"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Harmonica << " " << c.Pitch << " tune " << c.Tune << " c1 numbering "
                                    << c.chromaticStartc1);
    const auto harmonica = LoadDefault(c.Harmonica, c.chromaticStartc1);
    ASSERT_NE(harmonica, nullptr);
    EXPECT_EQ(Symbols(*harmonica, QString::fromLatin1(c.Pitch), c.Tune), c.Symbol);
  }
}

TEST(Tablature, SymbolOfTheNumberRowAndEmptyCellsIsEmpty) {
  const auto blues = LoadDefault(Blues);
  ASSERT_NE(blues, nullptr);
  EXPECT_TRUE(TabSymbol(*blues, {blues->NumberRow(), 0}).isEmpty());
  EXPECT_TRUE(TabSymbol(*blues, {0, 7}).isEmpty());   // the overblow of hole 8 is "0"
  EXPECT_TRUE(TabSymbol(*blues, {10, 0}).isEmpty());  // outside the grid
  EXPECT_EQ(TabSymbol(*blues, {8, 2}), QStringLiteral("-3'''"));
}

// The cheapest path is known by hand on these scores; each line says why.
TEST(Tablature, PathChoiceOnSmallScores) {
  struct TCase {
    const char* Harmonica;
    const char* Pitches;
    const char* Symbols;
  };
  const TCase cases[] = {
      // c1 is blown in hole 4 or 5 of the 16-hole chromatic; the draw-with-slide cell #b of
      // hole 4 sounds c1 too but is never taken, since blowing hole 4 is plainer.
      {Chromatic16, "c1", "4"},
      {Chromatic16, "c1 d1", "5 -5"},  // d1 is drawn in hole 5 only: look ahead
      {Chromatic16, "b c1", "-4 4"},   // b is drawn in hole 4 only
      {Chromatic16, "b c1 b", "-4 4 -4"},
      {Chromatic16, "+d1 c1", "-5< 5"},
      {Chromatic16, "c1 c2 c1", "5 8 5"},  // 5, 8, 5 moves 6 holes; 4, 8, 4 would move 8
      // g1 is blown in hole 3 or drawn in hole 2 of the blues harmonica.
      {Blues, "d1 g1 d1", "-1 -2 -1"},
      {Blues, "d2 g1 d2", "-4 3 -4"},
      {Blues, "g1 d1", "-2 -1"},  // the first note chosen for the second
      {Blues, "g1 d2", "3 -4"},
      // c2 is blown in hole 4 or overblown in hole 3: plain blowing wins even next to hole 3.
      {Blues, "a1 c2", "-3'' 4"},
      {Blues, "c2", "4"},
      // Rests and unplayable notes keep the hand where it was.
      {Blues, "d2 0 g1 0 d2", "-4 _ 3 _ -4"},
      {Blues, "d1 c g1", "-1 \u00D7 -2"},
      {Blues, "d2 c g1", "-4 \u00D7 3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Harmonica << ": " << c.Pitches);
    const auto harmonica = LoadDefault(c.Harmonica);
    ASSERT_NE(harmonica, nullptr);
    EXPECT_EQ(Symbols(*harmonica, QString::fromLatin1(c.Pitches)), c.Symbols);
  }
}

// A technique wins only when the plain cell lies more holes away than the technique costs;
// at exactly its cost the plain cell still wins. A small chromatic whose hole 7 gives c1
// with the slide (#b) and whose hole 1 blows it plainly.
TEST(Tablature, SlideAgainstDistance) {
  const QStringList lines = {
      QStringLiteral("name:test"),
      QStringLiteral("type:CHROMATIC"),
      QStringLiteral("hole:8"),
      QStringLiteral("#c1,#e1,#g1,#c2,#c2,#e2, #b,#c3"),
      QStringLiteral(" c1, e1, g1, c2, c2, e2, g2, c3"),
      QStringLiteral(" d1, f1, a1, b1, d2, f2, a2, b2"),
      QStringLiteral("#d1,#f1,#a1,#b1,#d2,#f2,#a2, d3"),
  };
  const auto h = Load(lines, "test");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(TabSlideCost, 2);
  struct TCase {
    const char* Pitches;
    const char* Symbols;
  };
  const TCase cases[] = {
      {"c3 c1", "8 7<"},   // plain: 7 holes; slide: 1 hole + 2
      {"g2 c1", "7 7<"},   // 6 against 0 + 2
      {"f2 c1", "-6 7<"},  // 5 against 1 + 2
      {"d2 c1", "-5 1"},   // 4 against 2 + 2: the same cost, the plain cell wins
      {"g1 c1", "3 1"},    // 2 against 4 + 2
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pitches);
    EXPECT_EQ(Symbols(*h, QString::fromLatin1(c.Pitches)), c.Symbols);
  }
}

TEST(Tablature, NoteOutOfRangeGetsTheMark) {
  const auto blues = LoadDefault(Blues);
  ASSERT_NE(blues, nullptr);
  const std::vector<TScoreNote> notes = Score(QStringLiteral("c 0 d1 d4"));
  const TTablature tab = ScoreTablature(*blues, notes, 0);
  ASSERT_EQ(tab.size(), 4u);
  for (const std::size_t i : {0u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(tab[i].Unplayable);
    EXPECT_FALSE(tab[i].Cell.has_value());
    EXPECT_EQ(tab[i].Symbol, NoCellMark.toString());
  }
  EXPECT_FALSE(tab[1].Unplayable);  // a rest is no unplayable note
  EXPECT_TRUE(tab[1].Symbol.isEmpty());
  ASSERT_TRUE(tab[2].Cell.has_value());
  EXPECT_EQ(*tab[2].Cell, (THarmonicaCell{5, 0}));
}

// On random scores the chosen path costs no more than any other path through the notes'
// cells (all paths enumerated), and every chosen cell plays its note.
TEST(Tablature, ChoiceIsTheCheapestPath) {
  QRandomGenerator random(20261216);
  for (const char* name : {Blues, Chromatic16, Tremolo}) {
    const auto h = LoadDefault(name);
    ASSERT_NE(h, nullptr);
    for (int round = 0; round < 40; ++round) {
      QStringList pitches;
      const char* const signs[] = {"", "", "+", "-"};
      for (int i = 0; i < 6; ++i)
        pitches << QString::fromLatin1(signs[random.bounded(4)]) + PitchAtStep(random.bounded(-10, 21));
      const std::vector<TScoreNote> notes = Score(pitches.join(QLatin1Char(' ')));
      SCOPED_TRACE(testing::Message() << name << ": " << pitches.join(QLatin1Char(' ')).toStdString());
      const auto chosen = ChooseTabCells(*h, notes, 0);
      ASSERT_EQ(chosen.size(), notes.size());

      std::vector<std::vector<THarmonicaCell>> cells;
      for (std::size_t i = 0; i < notes.size(); ++i) {
        auto c = h->NoteCells(notes[i].PitchText, 0);
        EXPECT_EQ(chosen[i].has_value(), !c.empty());
        if (chosen[i]) {
          EXPECT_NE(std::find(c.begin(), c.end(), *chosen[i]), c.end());
        }
        if (!c.empty()) cells.push_back(std::move(c));
      }
      const auto cost = [&](const std::vector<THarmonicaCell>& path) {
        int total = 0;
        for (std::size_t s = 0; s < path.size(); ++s) {
          total += TabTechniqueCost(TabTechniqueOf(*h, path[s].Row));
          if (s > 0) total += TabHoleCost * std::abs(path[s].Hole - path[s - 1].Hole);
        }
        return total;
      };
      std::vector<THarmonicaCell> chosenPath;
      for (const auto& c : chosen)
        if (c) chosenPath.push_back(*c);

      int best = std::numeric_limits<int>::max();
      std::vector<std::size_t> index(cells.size(), 0);
      for (;;) {
        std::vector<THarmonicaCell> path;
        for (std::size_t s = 0; s < cells.size(); ++s) path.push_back(cells[s][index[s]]);
        best = std::min(best, cost(path));
        std::size_t s = 0;
        while (s < cells.size() && ++index[s] == cells[s].size()) index[s++] = 0;
        if (s == cells.size()) break;
      }
      if (!cells.empty()) {
        EXPECT_EQ(cost(chosenPath), best);
      }
    }
  }
}
