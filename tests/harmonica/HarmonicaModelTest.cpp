// The harmonica models built from the default file: kinds, grids, hole numbering,
// views, the note-to-cells rule, colours, captions and the diagram's geometry.
#include "harmonica/Harmonica.h"
#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>

using namespace qh;

namespace {

// Names of the five blocks in the default content.
const char* const Chromatic16 = "半音阶-16孔-C调";
const char* const Chromatic14 = "半音阶-14孔-C调";
const char* const Chromatic12 = "半音阶-12孔-C调";
const char* const Blues = "布鲁斯-10孔-C调";
const char* const Tremolo = "复音-24孔-C调";

QStringList DefaultLines() {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  return lines;
}

// Finds a block by name and builds it; a missing name gives nullptr instead of a bad index.
// Passing chromaticStartc1 as 1 switches the number row to count from the c1 hole.
std::unique_ptr<THarmonica> Load(const QStringList& lines, const char* name, int chromaticStartc1 = 0,
                                 const QString& view = {}) {
  const std::optional<int> n = FindHarmonica(lines, QString::fromUtf8(name));
  if (!n) return nullptr;
  return CreateHarmonica(lines, *n, chromaticStartc1, view);
}

// Builds fresh default lines for each model, so no test sees another's edits.
std::unique_ptr<THarmonica> Load(const char* name, int chromaticStartc1 = 0, const QString& view = {}) {
  return Load(DefaultLines(), name, chromaticStartc1, view);
}

// The labels across all holes of one diagram row.
QStringList LabelRow(const THarmonica& harmonica, int row) {
  QStringList labels;
  for (int hole = 0; hole < harmonica.HoleCount(); ++hole) labels.append(harmonica.Label(row, hole));
  return labels;
}

QStringList Numbers(std::initializer_list<int> numbers) {
  QStringList texts;
  for (int n : numbers) texts.append(QString::number(n));
  return texts;
}

QStringList OneTo(int last) {
  QStringList texts;
  for (int n = 1; n <= last; ++n) texts.append(QString::number(n));
  return texts;
}

}  // namespace

// LastRow is the index of the last diagram row, which is the pitch rows plus the number row. Blues
// has nine pitch rows, with the number row at 4 after the four rows above it, so its rows run
// 0..9. Chromatic has four pitch rows around row 2, and tremolo has two around row 1.
TEST(HarmonicaModel, KindsAndSizes) {
  const struct {
    const char* Name;
    int Kind, Holes, LastRow, NumberRow, CellWidth, CellHeight;
  } cases[] = {
      {Chromatic16, KindChromatic, 16, 4, 2, 25, 25}, {Chromatic14, KindChromatic, 14, 4, 2, 25, 25},
      {Chromatic12, KindChromatic, 12, 4, 2, 25, 25}, {Blues, KindBruce, 10, 9, 4, 30, 16},
      {Tremolo, KindTremolo, 24, 2, 1, 22, 22},
  };
  for (const auto& c : cases) {
    const auto harmonica = Load(c.Name);
    ASSERT_NE(harmonica, nullptr) << c.Name;
    EXPECT_EQ(harmonica->Name(), QString::fromUtf8(c.Name));
    EXPECT_EQ(harmonica->Kind(), c.Kind) << c.Name;
    EXPECT_EQ(harmonica->HoleCount(), c.Holes) << c.Name;
    EXPECT_EQ(harmonica->LastRow(), c.LastRow) << c.Name;
    EXPECT_EQ(harmonica->NumberRow(), c.NumberRow) << c.Name;
    EXPECT_EQ(harmonica->CellWidth(), c.CellWidth) << c.Name;
    EXPECT_EQ(harmonica->CellHeight(), c.CellHeight) << c.Name;
    EXPECT_EQ(harmonica->LineWidth(), 2) << c.Name;
  }
}

// Rows above NumberRow are the first file rows, NumberRow shows 1..HoleCount, and later rows are
// the remaining file rows shifted down by one, so PitchRow(8) is diagram row 9. A row or hole out
// of range gives an empty label.
TEST(HarmonicaModel, DiagramRowsAreTheFileRowsAroundTheNumberRow) {
  const auto blues = Load(Blues);
  ASSERT_NE(blues, nullptr);
  EXPECT_EQ(LabelRow(*blues, 0), QStringList({"#d1", "#g1", "c2", "#d2", "#f2", "#a2", "0", "0", "0", "0"}));
  EXPECT_EQ(LabelRow(*blues, 3), QStringList({"c1", "e1", "g1", "c2", "e2", "g2", "c3", "e3", "g3", "c4"}));
  EXPECT_EQ(LabelRow(*blues, 4), OneTo(10));
  EXPECT_EQ(LabelRow(*blues, 5), QStringList({"d1", "g1", "b1", "d2", "f2", "a2", "b2", "d3", "f3", "a3"}));
  EXPECT_EQ(LabelRow(*blues, 9), QStringList({"0", "0", "0", "0", "0", "0", "#c3", "f3", "#g3", "#c4"}));

  const auto tremolo = Load(Tremolo);
  ASSERT_NE(tremolo, nullptr);
  EXPECT_EQ(tremolo->Label(0, 0), QStringLiteral("g"));
  EXPECT_EQ(LabelRow(*tremolo, 1), OneTo(24));
  EXPECT_EQ(tremolo->Label(2, 23), QStringLiteral("b3"));

  EXPECT_EQ(blues->PitchRow(8), LabelRow(*blues, 9));
  EXPECT_EQ(blues->Label(10, 0), QString());
  EXPECT_EQ(blues->Label(0, 10), QString());
}

// CellPitch gives the cell in token form ('#' to '+', flat 'b' to '-'). The number row and
// out-of-range cells give "0".
TEST(HarmonicaModel, CellPitchIsTheTokenPitchOfTheCell) {
  const auto chromatic = Load(Chromatic16);
  const auto blues = Load(Blues);
  ASSERT_TRUE(chromatic && blues);
  const struct {
    const THarmonica* Harmonica;
    int Row, Hole;
    const char* Pitch;
  } cases[] = {
      {chromatic.get(), 0, 0, "+c"}, {chromatic.get(), 1, 4, "c1"}, {chromatic.get(), 4, 3, "+b"},
      {chromatic.get(), 2, 0, "0"},  // the number row has no note
      {blues.get(), 1, 9, "-b3"},    {blues.get(), 6, 0, "-d1"},    {blues.get(), 0, 6, "0"},
      {blues.get(), 9, 9, "+c4"},    {blues.get(), -1, 0, "0"},     {blues.get(), 0, 10, "0"},
      {blues.get(), 10, 0, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Harmonica->CellPitch(c.Row, c.Hole), QString::fromLatin1(c.Pitch)) << c.Row << "," << c.Hole;
}

// Holes in the expectations are counted from 1, as the number row shows them.
TEST(HarmonicaModel, NoteCellsFindEveryCellOfTheNote) {
  // NoteCells lists, in row order, every cell that sounds the note. Tune 2 makes a plain c mean c
  // sharp, and ".c1" overrides it back to c1. Tune -2 makes "b3" mean "-b3". Notes outside the
  // range, rests and empty pitches give no cells.
  const struct {
    const char* Harmonica;
    const char* Pitch;
    int Tune;
    std::vector<std::pair<int, int>> RowAndHole;
  } cases[] = {
      {Chromatic16, "c1", 0, {{1, 4}, {1, 5}, {4, 4}}},
      {Chromatic16, "c1", 2, {{0, 4}, {0, 5}}},  // two sharps: c means c sharp
      {Chromatic16, ".c1", 2, {{1, 4}, {1, 5}, {4, 4}}},
      {Chromatic16, "d4", 0, {{4, 16}}},
      {Blues, "d1", 0, {{5, 1}}},
      {Blues, "+c1", 0, {{6, 1}}},
      {Blues, "+d1", 0, {{0, 1}}},
      {Blues, "c4", 0, {{3, 10}}},
      {Blues, "-b3", 0, {{1, 10}}},
      {Blues, "b3", -2, {{1, 10}}},
      {Blues, "c", 0, {}},  // below the harmonica
      {Blues, "0", 0, {}},  // a rest
      {Blues, "", 0, {}},   // no pitch at all
      {Tremolo, "e4", 0, {{0, 23}}},
  };
  for (const auto& c : cases) {
    const auto harmonica = Load(c.Harmonica);
    ASSERT_NE(harmonica, nullptr);
    std::vector<THarmonicaCell> expected;
    // Holes in the cases count from 1; THarmonicaCell counts from 0.
    for (const auto& [row, hole] : c.RowAndHole) expected.push_back({row, hole - 1});
    EXPECT_EQ(harmonica->NoteCells(QString::fromLatin1(c.Pitch), c.Tune), expected)
        << c.Harmonica << " " << c.Pitch << " tune " << c.Tune;
  }
}

// Numbering from c1 changes only the number row. Holes below c1 get circled numerals so no label
// repeats, and the c1 hole becomes 1. Chromatic16 has four holes below c1; the 12-hole chromatic,
// blues and tremolo have none. Every other row keeps its labels and pitches.
TEST(HarmonicaModel, NumberingFromTheC1Hole) {
  const struct {
    const char* Name;
    QStringList FromFirst, FromC1;
  } cases[] = {
      // The holes below c1 spelt apart, so that no two holes share a label.
      {Chromatic16, OneTo(16), QStringList{"①", "②", "③", "④"} + OneTo(12)},
      {Chromatic14, OneTo(14), QStringList{"①", "②"} + OneTo(12)},
      {Chromatic12, OneTo(12), OneTo(12)},
      {Blues, OneTo(10), OneTo(10)},
      {Tremolo, OneTo(24), OneTo(24)},
  };
  for (const auto& c : cases) {
    const auto fromFirst = Load(c.Name, 0);
    const auto fromC1 = Load(c.Name, 1);
    ASSERT_TRUE(fromFirst && fromC1);
    const int numberRow = fromFirst->NumberRow();
    EXPECT_EQ(LabelRow(*fromFirst, numberRow), c.FromFirst) << c.Name;
    EXPECT_EQ(LabelRow(*fromC1, numberRow), c.FromC1) << c.Name;
    EXPECT_EQ(QSet<QString>(c.FromC1.begin(), c.FromC1.end()).size(), c.FromC1.size()) << c.Name << ": a label twice";
    for (int row = 0; row <= fromC1->LastRow(); ++row) {
      if (row == numberRow) continue;
      EXPECT_EQ(LabelRow(*fromC1, row), LabelRow(*fromFirst, row)) << c.Name << " row " << row;
      for (int hole = 0; hole < fromC1->HoleCount(); ++hole)
        EXPECT_EQ(fromC1->CellPitch(row, hole), fromFirst->CellPitch(row, hole));
    }
  }
}

// The 第2把位 view replaces the pitch-row labels with its own rows, while the number row, CellPitch
// and NoteCells still follow the file pitches. The padded view name is trimmed. For Chromatic16
// numbered from c1, hole index 4 is the c1 hole and is labelled "1".
TEST(HarmonicaModel, AViewRelabelsTheCellsButNotTheirPitches) {
  const auto blues = Load(Blues, 0, QStringLiteral("第2把位"));
  ASSERT_NE(blues, nullptr);
  EXPECT_EQ(LabelRow(*blues, 3), Numbers({4, 6, 1, 4, 6, 1, 4, 6, 1, 4}));
  EXPECT_EQ(LabelRow(*blues, 0), QStringList({"#5", "#1", "4", "#5", "7", "#2", "0", "0", "0", "0"}));
  EXPECT_EQ(LabelRow(*blues, 4), OneTo(10));
  EXPECT_EQ(LabelRow(*blues, 5), QStringList({"5", "1", "3", "5", "b7", "2", "3", "5", "b7", "2"}));
  EXPECT_EQ(LabelRow(*blues, 9), QStringList({"0", "0", "0", "0", "0", "0", "#4", "#6", "#1", "#4"}));
  EXPECT_EQ(blues->CellPitch(3, 0), QStringLiteral("c1"));
  EXPECT_EQ(blues->NoteCells(u"c1", 0), std::vector<THarmonicaCell>({{3, 0}}));

  const auto chromatic = Load(Chromatic16, 1, QStringLiteral(" 简谱 "));
  ASSERT_NE(chromatic, nullptr);
  EXPECT_EQ(chromatic->Label(0, 0), QStringLiteral("#1"));
  EXPECT_EQ(chromatic->Label(4, 15), QStringLiteral("2"));
  EXPECT_EQ(chromatic->Label(2, 4), QStringLiteral("1"));  // numbered from the c1 hole
}

// An unusable view leaves every label as the plain pitch. That covers a view row shortened to 9
// cells (header + 3 is its third row), a name that does not exist, and a view cut short by the end
// of the list (header + 5 keeps the header and four rows).
TEST(HarmonicaModel, AViewThatDoesNotFitLeavesThePitches) {
  const auto labelsOf = [](const THarmonica& harmonica) {
    QStringList labels;
    for (int row = 0; row <= harmonica.LastRow(); ++row) labels.append(LabelRow(harmonica, row).join(','));
    return labels;
  };
  const QStringList plain = labelsOf(*Load(Blues));

  QStringList lines = DefaultLines();
  const int header = FindHarmonicaView(lines, QString::fromUtf8(Blues), u"第2把位").value();
  lines[header + 3] = QStringLiteral(" 0, 0, 0, 0, 0, 0, 0,b6, 7");  // the third row with 9 cells
  const auto shortRow = Load(lines, Blues, 0, QStringLiteral("第2把位"));
  ASSERT_NE(shortRow, nullptr);
  EXPECT_EQ(labelsOf(*shortRow), plain);
  EXPECT_FALSE(GetHarmonicaViews(lines, QString::fromUtf8(Blues)).contains(QStringLiteral("第2把位")));

  const auto missing = Load(Blues, 0, QStringLiteral("第13把位"));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(labelsOf(*missing), plain);

  // A view cut off by the end of the file.
  const QStringList cut = DefaultLines().mid(0, header + 5);
  const auto cutOff = Load(cut, Blues, 0, QStringLiteral("第2把位"));
  ASSERT_NE(cutOff, nullptr);
  EXPECT_EQ(labelsOf(*cutOff), plain);
}

// The fills of the normal state are checked where they show, on the painted diagram
// (tests/render/HarmonicaDiagramTest.cpp); here the captions and the states' rules.
TEST(HarmonicaModel, CaptionsAndStateColours) {
  constexpr int Black = 0;
  constexpr int White = 0xFFFFFF;
  constexpr int Red = 255;
  const int orange = HarmonicaColor(255, 128, 0);
  // HarmonicaColor puts red in the low byte and blue in the high byte: 255 + 223·256 + 191·65536 =
  // 12574719. So Red = 255 is pure red.
  EXPECT_EQ(HarmonicaColor(255, 223, 191), 12574719);

  const struct {
    const char* Name;
    QStringList Captions;  // top to bottom; the number row has none
  } cases[] = {
      {Chromatic16, {"Blow & Press", "Blow", "", "Draw", "Draw & Press"}},
      {Blues,
       {"Overblow", "Blow Bend2", "Blow Bend1", "Blow", "", "Draw", "Draw Bend1", "Draw Bend2", "Draw Bend3",
        "Overdraw"}},
      {Tremolo, {"Blow", "", "Draw"}},
  };
  for (const auto& c : cases) {
    const auto harmonica = Load(c.Name);
    ASSERT_NE(harmonica, nullptr);
    // One caption per diagram row, including the empty one for the number row.
    ASSERT_EQ(harmonica->LastRow() + 1, c.Captions.size()) << c.Name;
    for (int row = 0; row <= harmonica->LastRow(); ++row) {
      const bool numberRow = row == harmonica->NumberRow();
      EXPECT_EQ(harmonica->RowCaption(row), c.Captions[row]) << c.Name << " row " << row;
      EXPECT_EQ(c.Captions[row].isEmpty(), numberRow) << c.Name << " row " << row;
      // The number row is white on black whatever its state; the others are black on their
      // own fill, and white on red (pointed), orange (sounding) or blue (heard).
      EXPECT_EQ(harmonica->CellFontColor(row, CellNormal), numberRow ? White : Black) << c.Name << " row " << row;
      const int normal = harmonica->CellColor(row, CellNormal);
      // The number row's normal fill is black; every other row has a fill distinct from black, red
      // and orange.
      EXPECT_TRUE(numberRow ? normal == Black : normal != Red && normal != orange && normal != Black)
          << c.Name << " row " << row;
      EXPECT_EQ(harmonica->CellColor(row, CellPointed), numberRow ? Black : Red) << c.Name << " row " << row;
      EXPECT_EQ(harmonica->CellColor(row, CellSounding), numberRow ? Black : orange) << c.Name << " row " << row;
      EXPECT_EQ(harmonica->CellFontColor(row, CellPointed), White);
      EXPECT_EQ(harmonica->CellFontColor(row, CellSounding), White);
      const int heard = harmonica->CellColor(row, CellHeard);
      EXPECT_TRUE(numberRow ? heard == Black : heard != normal && heard != Red && heard != orange)
          << c.Name << " row " << row;
      EXPECT_EQ(harmonica->CellFontColor(row, CellHeard), White);
    }
  }
}
