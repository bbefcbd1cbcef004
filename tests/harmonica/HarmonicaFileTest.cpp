// The harmonica definition file: the default content, the row and cell grammar,
// the block and view reads, and what a damaged or missing file does.
#include "harmonica/Harmonica.h"
#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qh;

namespace {

// Builds the default file content in memory with WriteDefaultHarmonicas, the content
// EnsureHarmonicaFile is expected to write to disk.
QStringList DefaultLines() {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  return lines;
}

// A small file built line by line for the block and view cases.
QStringList Lines(std::initializer_list<const char*> texts) {
  QStringList lines;
  for (const char* text : texts) lines.append(QString::fromUtf8(text));
  return lines;
}

// Name of the blues block in the default content, used to query lookups on an empty list.
const QString Blues = QStringLiteral("布鲁斯-10孔-C调");

// Where the blues block's pitch rows and its first position view stand in the default file.
constexpr int BluesPitchRowsIndex = 32;
// Each position view is BluesViewLines lines long: a ":name" header followed by nine rows, one for
// each pitch row at 32..40. View p therefore starts at 41 + (p - 1) * 10; position 3 starts at 61.
constexpr int BluesFirstViewIndex = 41;
constexpr int BluesViewLines = 10;

}  // namespace

// ---------------------------------------------------------------- default content

TEST(DefaultHarmonicas, HasTheFiveBlocksAndTheirViews) {
  const QStringList lines = DefaultLines();
  // The fixed line count keeps the index constants and the blank-line checks below meaningful.
  ASSERT_EQ(lines.size(), DefaultHarmonicaLineCount);
  EXPECT_EQ(GetHarmonicaNames(lines),
            QStringList({"半音阶-16孔-C调", "半音阶-14孔-C调", "半音阶-12孔-C调", "布鲁斯-10孔-C调", "复音-24孔-C调"}));
  // These indices must be blank, which pins the layout that the index constants depend on.
  EXPECT_EQ(lines[12], QString());
  EXPECT_EQ(lines[20], QString());
  EXPECT_EQ(lines[28], QString());
  EXPECT_EQ(lines[161], QString());
  EXPECT_EQ(lines[169], QStringLiteral("0,2,0,4,0,6,0,7,0,2,0,4,0,6,0,7,0,2,0,4,0,6,0,7"));

  QStringList positions;
  // One expected view name per position, built from the position number.
  for (int p = 1; p <= BluesPositionCount; ++p) positions.append(QStringLiteral("第%1把位").arg(p));
  const struct {
    const char* Name;
    QStringList Views;
  } cases[] = {
      {"半音阶-16孔-C调", {"简谱"}},  {"半音阶-14孔-C调", {}},     {"半音阶-12孔-C调", {}},
      {"布鲁斯-10孔-C调", positions}, {"复音-24孔-C调", {"简谱"}},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.Name);
    EXPECT_EQ(GetHarmonicaViews(lines, name), c.Views) << c.Name;
    // A failed lookup becomes -1, an out-of-range index, so CreateHarmonica returns null and the
    // check fails without dereferencing an empty optional.
    EXPECT_NE(CreateHarmonica(lines, FindHarmonica(lines, name).value_or(-1), 0, {}), nullptr) << c.Name;
    for (const QString& view : c.Views) EXPECT_TRUE(IsValidView(lines, name, view)) << c.Name;
  }
}

TEST(DefaultHarmonicas, PositionViewsFollowFromThePitchRows) {
  const QStringList lines = DefaultLines();
  // The nine pitch rows of the blues block; PositionView must reproduce each stored view exactly,
  // header included.
  const QStringList pitchRows = lines.mid(BluesPitchRowsIndex, 9);
  for (int p = 1; p <= BluesPositionCount; ++p)
    EXPECT_EQ(PositionView(pitchRows, p), lines.mid(BluesFirstViewIndex + (p - 1) * BluesViewLines, BluesViewLines))
        << "position " << p;
  // Spot checks against the rule itself: position 3 has its tonic on d, position 12 on f.
  EXPECT_EQ(lines[BluesFirstViewIndex + 2 * BluesViewLines], QStringLiteral(":第3把位"));
  // Offset 4 inside a view is the fourth row after its header, which sits at offset 0.
  EXPECT_EQ(lines[BluesFirstViewIndex + 2 * BluesViewLines + 4], QStringLiteral("b7, 2, 4,b7, 2, 4,b7, 2, 4,b7"));
  EXPECT_EQ(lines[BluesFirstViewIndex + 11 * BluesViewLines + 4], QStringLiteral(" 5, 7, 2, 5, 7, 2, 5, 7, 2, 5"));
}

TEST(EnsureHarmonicaFile, WritesTheDefaultsOnlyWhenMissing) {
  TTempProgramFolder folder;
  // Removing module/ makes EnsureHarmonicaFile create the folder as well as the file.
  QDir(folder.File("module")).removeRecursively();
  ASSERT_TRUE(EnsureHarmonicaFile(folder.Path()));
  const QByteArray bytes = folder.ReadBytes("module/harmonica.txt");
  EXPECT_EQ(bytes, EncodeTextLines(DefaultLines()));
  // Equal counts of "\r\n" and '\n' mean every line ends in CRLF and none has a bare LF. Together
  // with the count and endsWith, this gives exactly one CRLF per line, the last line included.
  EXPECT_EQ(bytes.count("\r\n"), DefaultHarmonicaLineCount);
  EXPECT_EQ(bytes.count('\n'), DefaultHarmonicaLineCount);
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_EQ(ReadHarmonicaLines(folder.Path()), DefaultLines());

  // An existing file, here a hand-edited two-line GB18030 file, counts as present: Ensure returns
  // true and leaves its bytes untouched.
  const QByteArray edited = Gb18030(QStringLiteral("name:我的口琴\r\ntype:TREMOLO\r\n"));
  folder.WriteBytes("module/harmonica.txt", edited);
  EXPECT_TRUE(EnsureHarmonicaFile(folder.Path()));
  EXPECT_EQ(folder.ReadBytes("module/harmonica.txt"), edited);
}

TEST(EnsureHarmonicaFile, AnUnwritableFolderIsReportedAndReadsAsEmpty) {
  TTempProgramFolder folder;
  QDir(folder.File("module")).removeRecursively();
  // A plain file named module blocks the folder from being made, so Ensure returns false. Reading
  // then gives an empty list rather than an error.
  folder.WriteBytes("module", "a file where the folder belongs");
  EXPECT_FALSE(EnsureHarmonicaFile(folder.Path()));
  EXPECT_TRUE(ReadHarmonicaLines(folder.Path()).isEmpty());
}

TEST(ReadHarmonicaLines, AVanishedFileReadsAsEmpty) {
  TTempProgramFolder folder;
  ASSERT_TRUE(EnsureHarmonicaFile(folder.Path()));
  // HarmonicaFilePath must name the file Ensure wrote; deleting it afterwards shows a missing file
  // reads as empty.
  ASSERT_TRUE(QFile::remove(HarmonicaFilePath(folder.Path())));
  const QStringList lines = ReadHarmonicaLines(folder.Path());
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_TRUE(GetHarmonicaNames(lines).isEmpty());
  // Every lookup on an empty list gives an empty result rather than failing.
  EXPECT_FALSE(FindHarmonica(lines, Blues));
  EXPECT_TRUE(GetHarmonicaViews(lines, Blues).isEmpty());
}

// ---------------------------------------------------------------- rows and cells

TEST(SplitCells, FollowsTheCommasAndDropsBlanks) {
  // The cases show the rules: all whitespace is removed, even inside a cell ("c 1" becomes "c1");
  // an empty first or last cell is dropped, but empty inner cells are kept. So "," gives no cells
  // and ",," keeps the one empty middle cell.
  const struct {
    const char* Row;
    QStringList Cells;
  } cases[] = {
      {" c, e, g", {"c", "e", "g"}},
      {" 0, 0, b3, 0", {"0", "0", "b3", "0"}},
      {",c,e,", {"c", "e"}},
      {"c,,e", {"c", "", "e"}},
      {"c 1, # d 2 ", {"c1", "#d2"}},
      {"\t c \r", {"c"}},
      {"", {}},
      {"   ", {}},
      {",", {}},
      {",,", {""}},
      {"c", {"c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCells(QString::fromUtf8(c.Row)), c.Cells) << '"' << c.Row << '"';
}

TEST(IsPitchCell, AcceptsExactlyTheCellForms) {
  // Accepted: "0", or a letter a–g in either case with an optional '#' or 'b' sign before it and
  // an optional octave 1–4 after it. So "bb" is a flat b, and "b3" is a plain b in octave 3.
  // Octaves 0 and 5, two signs, a trailing sign, the token sign '+', two digits and a leading
  // space are all refused.
  for (const char* cell : {"0", "c", "B", "c1", "G4", "#c", "bb", "#c1", "bb3", "be3", "b3", "bB1"})
    EXPECT_TRUE(IsPitchCell(QString::fromLatin1(cell))) << cell;
  for (const char* cell : {"", "#", "b#", "c0", "c5", "h", "h1", "##c", "#c5", "1", "00", "c1#", "+c1", "#c12", " c"})
    EXPECT_FALSE(IsPitchCell(QString::fromLatin1(cell))) << cell;
}

TEST(CellToToken, TurnsSignsIntoTokenSigns) {
  const struct {
    const char* Cell;
    const char* Token;
  } cases[] = {
      {"#c1", "+c1"}, {"bb3", "-b3"}, {"#c", "+c"}, {"bg", "-g"}, {"be3", "-e3"},
      {"c1", "c1"},   {"b3", "b3"},   {"b", "b"},   {"g", "g"},   {"0", "0"},
  };
  // '#' becomes '+', and a 'b' followed by another letter becomes '-'. A lone "b" or "b3" stays a
  // note name: "bb3" gives "-b3", but "b3" gives "b3".
  for (const auto& c : cases)
    EXPECT_EQ(CellToToken(QString::fromLatin1(c.Cell)), QString::fromLatin1(c.Token)) << c.Cell;
}

// ---------------------------------------------------------------- block lines

TEST(BlockLines, NameTypeAndHoleLines) {
  // Only an exact, lower-case "name:" at column 0 starts a block. An empty name still starts one,
  // though CreateHarmonica later refuses it.
  for (const char* line : {"name:x", "name:", "name:  布鲁斯  "})
    EXPECT_TRUE(StartsBlock(QString::fromUtf8(line))) << line;
  for (const char* line : {"name", " name:x", "Name:x", "nam:xx", ""})
    EXPECT_FALSE(StartsBlock(QString::fromUtf8(line))) << line;

  EXPECT_EQ(KindOfTypeLine(u"type:CHROMATIC"), KindChromatic);
  // The first five characters are skipped, and the trimmed rest must match an upper-case kind word
  // exactly, so "type:bruce" and "type:" give no kind.
  EXPECT_EQ(KindOfTypeLine(u"xxxxxBRUCE"), KindBruce);  // the key's own text is not compared
  EXPECT_EQ(KindOfTypeLine(u"type: TREMOLO \r"), KindTremolo);
  EXPECT_FALSE(KindOfTypeLine(u"type:bruce"));
  EXPECT_FALSE(KindOfTypeLine(u"type:"));

  // The value is trimmed and must be a decimal in 1..MaxHoleCount (64 here). Zero, negatives, 65,
  // a value that overflows int, non-digits, an empty value and an inner space all give an empty
  // optional.
  EXPECT_EQ(HoleCountOfLine(u"hole:16"), 16);
  EXPECT_EQ(HoleCountOfLine(u"hole: 1 "), 1);
  EXPECT_EQ(HoleCountOfLine(u"hole:64"), MaxHoleCount);
  for (const char16_t* line :
       {u"hole:0", u"hole:-3", u"hole:65", u"hole:2147483648", u"hole:ten", u"hole:", u"hole:1 6"})
    EXPECT_FALSE(HoleCountOfLine(QStringView(line))) << QString::fromUtf16(line).toStdString();
}

TEST(HarmonicaNames, TrimmedComparedExactlyFirstOfTwoCounts) {
  // " name:乙" has a leading space, so it starts no block and 乙 is never found. The two 甲 blocks
  // are both listed, and the query is trimmed too. FindHarmonica returns the first block's name
  // line (index 1), and its first cell "c" shows that block is the one built.
  const QStringList lines = Lines({
      "text before the first block is ignored",
      "name:  甲  ",
      "type:TREMOLO",
      "hole:1",
      "c",
      "d",
      " name:乙",
      "name:甲",
      "type:TREMOLO",
      "hole:1",
      "e",
      "f",
  });
  EXPECT_EQ(GetHarmonicaNames(lines), QStringList({"甲", "甲"}));
  EXPECT_EQ(FindHarmonica(lines, u"甲"), 1);
  EXPECT_EQ(FindHarmonica(lines, u" 甲 "), 1);
  EXPECT_FALSE(FindHarmonica(lines, u"乙"));
  EXPECT_FALSE(FindHarmonica(lines, u"甲甲"));
  const auto harmonica = CreateHarmonica(lines, *FindHarmonica(lines, u"甲"), 0, {});
  ASSERT_NE(harmonica, nullptr);
  EXPECT_EQ(harmonica->CellPitch(0, 0), QStringLiteral("c"));
}

// A block is usable only as a whole: each of these variations of a sound two-hole
// tremolo block makes it unusable.
TEST(CreateHarmonica, RefusesUnusableBlocks) {
  // A sound block: hole:2, with two rows of two cells. Each case breaks one line of a copy. ",,c1"
  // keeps an empty inner cell after the leading one is dropped, and an empty cell is no pitch
  // cell.
  const QStringList sound = Lines({"name:t", "type:TREMOLO", "hole:2", "c1, 0", " 0,#d1"});
  ASSERT_NE(CreateHarmonica(sound, 0, 0, {}), nullptr);

  const struct {
    const char* Why;
    int Line;
    const char* Text;
  } cases[] = {
      {"empty name", 0, "name:   "},          {"unknown kind", 1, "type:HARP"},
      {"lower-case kind", 1, "type:tremolo"}, {"hole count not a number", 2, "hole:two"},
      {"hole count zero", 2, "hole:0"},       {"hole count negative", 2, "hole:-2"},
      {"one cell too many", 3, "c1,0,0"},     {"one cell too few", 4, "#d1"},
      {"not a pitch cell", 4, "0,#h1"},       {"empty cell", 3, "c1,"},
      {"empty cell inside", 3, ",,c1"},
  };
  for (const auto& c : cases) {
    QStringList lines = sound;
    lines[c.Line] = QString::fromUtf8(c.Text);
    EXPECT_EQ(CreateHarmonica(lines, 0, 0, {}), nullptr) << c.Why;
  }
  // Cutting the list drops the second row or the hole line. Indices -1 and 5 lie outside the
  // five-line list.
  EXPECT_EQ(CreateHarmonica(sound.mid(0, 4), 0, 0, {}), nullptr) << "a row past the end of the file";
  EXPECT_EQ(CreateHarmonica(sound.mid(0, 2), 0, 0, {}), nullptr) << "no hole line";
  EXPECT_EQ(CreateHarmonica(sound, -1, 0, {}), nullptr);
  EXPECT_EQ(CreateHarmonica(sound, 5, 0, {}), nullptr);
}

TEST(CreateHarmonica, HoleCountBound) {
  // Builds a tremolo block of `holes` "c1" cells in each of its two rows, so only the hole count
  // varies. The largest count is accepted and one more is refused, the same bound HoleCountOfLine
  // applies.
  const auto block = [](int holes) {
    QStringList cells;
    for (int k = 0; k < holes; ++k) cells.append(QStringLiteral("c1"));
    return QStringList{"name:long", "type:TREMOLO", QStringLiteral("hole:%1").arg(holes), cells.join(','),
                       cells.join(',')};
  };
  const auto largest = CreateHarmonica(block(MaxHoleCount), 0, 0, {});
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->HoleCount(), MaxHoleCount);
  EXPECT_EQ(CreateHarmonica(block(MaxHoleCount + 1), 0, 0, {}), nullptr);
}

// ---------------------------------------------------------------- views

TEST(HarmonicaViews, OnlyUsableViewsOfTheBlockAreOffered) {
  // Two blocks, t and u. A view is a ":name" header followed by one row per pitch row (two here),
  // each with HoleCount cells. Views belong to the block they follow, up to the next name line.
  // For each name, only the first header, compared trimmed, counts.
  const QStringList lines = Lines({
      "name:t",
      "type:TREMOLO",
      "hole:2",
      "c1,d1",
      "e1,f1",
      ":好",
      "1,2",
      "3,4",  // usable
      ":",
      "1,2",
      "3,4",  // no name: never listed
      ":短",
      "1,2",
      "3",  // a row of the wrong length
      ": 好 ",
      "x,y",
      "z,w",  // same name again: the first counts
      ":坏在前",
      "1",
      "3,4",  // first of its name unusable ...
      ":坏在前",
      "1,2",
      "3,4",  // ... so the usable second is not offered
      "",
      "name:u",
      "type:TREMOLO",
      "hole:2",
      "c1,d1",
      "e1,f1",
      ":别的",
      "1,2",
      "3,4",
      ":尾",
      "1,2",  // runs past the end of the file
  });
  // Only 好 qualifies for t: the unnamed, short, duplicate and first-unusable headers are all left
  // out.
  EXPECT_EQ(GetHarmonicaViews(lines, u"t"), QStringList({"好"}));
  EXPECT_EQ(GetHarmonicaViews(lines, u"u"), QStringList({"别的"}));
  EXPECT_TRUE(GetHarmonicaViews(lines, u"none").isEmpty());

  EXPECT_TRUE(IsValidView(lines, u"t", u" 好 "));
  EXPECT_FALSE(IsValidView(lines, u"t", u"短"));
  EXPECT_FALSE(IsValidView(lines, u"t", u""));
  EXPECT_FALSE(IsValidView(lines, u"t", u"坏在前"));
  EXPECT_FALSE(IsValidView(lines, u"t", u"别的"));  // a view of another block
  // 尾 has only one row before the list ends, so it is unusable.
  EXPECT_FALSE(IsValidView(lines, u"u", u"尾"));
  EXPECT_FALSE(IsValidView(lines, u"none", u"好"));

  // FindHarmonicaView returns the header's line index even for an unusable view (短 at 11), but
  // only inside the named block.
  EXPECT_EQ(FindHarmonicaView(lines, u"t", u"好"), 5);
  EXPECT_EQ(FindHarmonicaView(lines, u"t", u"短"), 11);
  EXPECT_FALSE(FindHarmonicaView(lines, u"t", u"别的"));
  EXPECT_FALSE(FindHarmonicaView(lines, u"none", u"好"));

  // The first view of a name is the one applied.
  const auto viewed = CreateHarmonica(lines, 0, 0, u"好");
  ASSERT_NE(viewed, nullptr);
  // The view's rows relabel the pitch rows on each side of the number row: row 0 takes "1,2" and
  // row 2 takes "3,4".
  EXPECT_EQ(viewed->Label(0, 1), QStringLiteral("2"));
  EXPECT_EQ(viewed->Label(2, 0), QStringLiteral("3"));
  // The first 坏在前 header is unusable, so no view is applied and the labels stay the pitches
  // ("d1"), even though a usable header of that name follows.
  const auto firstUnusable = CreateHarmonica(lines, 0, 0, u"坏在前");
  ASSERT_NE(firstUnusable, nullptr);
  EXPECT_EQ(firstUnusable->Label(0, 1), QStringLiteral("d1"));
}

TEST(HarmonicaViews, ABlockWithoutKindOrHoleCountOffersNone) {
  for (const char* holeLine : {"hole:x", "hole:0"}) {
    // Without a valid hole count, a header followed by rows still offers no view.
    const QStringList lines = Lines({"name:t", "type:TREMOLO", holeLine, ":v", "", ""});
    EXPECT_TRUE(GetHarmonicaViews(lines, u"t").isEmpty()) << holeLine;
    EXPECT_FALSE(IsValidView(lines, u"t", u"v")) << holeLine;
  }
  // An unknown kind, or a block that ends before any header, likewise offers no view.
  EXPECT_FALSE(IsValidView(Lines({"name:t", "type:FLUTE", "hole:1", ":v", "1", "2"}), u"t", u"v"));
  EXPECT_FALSE(IsValidView(Lines({"name:t", "type:TREMOLO"}), u"t", u"v"));
}

// ---------------------------------------------------------------- hand-edited files

TEST(HarmonicaFile, OddBytesAndLongLinesNeverBreakTheReader) {
  TTempProgramFolder folder;
  // A readable block head, then hole:10 followed by undecodable bytes with a NUL, a
  // 131,072-character name, a lone CR and a lone LF, four rows of 40,000 cells against hole:3, a
  // view header made of commas, and a cut-off tail.
  QByteArray bytes = Gb18030(QStringLiteral("name:坏\r\ntype:BRUCE\r\nhole:10\r\n"));
  bytes += QByteArray("\x81\x30\xff\x00\xfe\r\n", 7);    // not GB18030, with a NUL byte
  bytes += "name:" + QByteArray(1 << 17, 'x') + "\r\n";  // a name of 131,072 characters
  bytes += "type:CHROMATIC\rhole:3\n";                   // lone CR and LF
  QByteArray longRow;
  for (int k = 0; k < 40000; ++k) longRow += "c1,";
  bytes += longRow + "\r\n" + longRow + "\r\n" + longRow + "\r\n" + longRow + "\r\n";
  bytes += ":" + QByteArray(1 << 17, ',') + "\r\n";  // a view header of commas
  bytes += "\xff\xfe\xfd";                           // cut short, no line end
  folder.WriteBytes("module/harmonica.txt", bytes);

  const QStringList lines = ReadHarmonicaLines(folder.Path());
  const QStringList names = GetHarmonicaNames(lines);
  // Two blocks are still found, and the long name survives whole.
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[1].size(), 1 << 17);
  for (const QString& name : names) {
    const std::optional<int> n = FindHarmonica(lines, name);
    ASSERT_TRUE(n);
    // Numbering from c1 and a view named "," are requested on broken blocks, and creation must
    // still give null.
    EXPECT_EQ(CreateHarmonica(lines, *n, 1, u","), nullptr);
    EXPECT_TRUE(GetHarmonicaViews(lines, name).isEmpty());
  }
}

// A file over the bound is not read at all, and the program never changes it.
TEST(HarmonicaFile, AFileOverTheBoundReadsAsNoneAndIsKept) {
  TTempProgramFolder folder;
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  QByteArray bytes = EncodeTextLines(lines);
  // Pads with newlines to exactly one byte over MaxHarmonicaFileBytes; the default content is
  // assumed smaller, so the count is not negative.
  bytes += QByteArray(MaxHarmonicaFileBytes + 1 - bytes.size(), '\n');
  folder.WriteBytes("module/harmonica.txt", bytes);
  EXPECT_TRUE(HarmonicaFileTooLarge(folder.Path()));
  EXPECT_TRUE(ReadHarmonicaLines(folder.Path()).isEmpty());
  // Ensure counts the oversized file as present and leaves it byte for byte.
  EXPECT_TRUE(EnsureHarmonicaFile(folder.Path()));
  EXPECT_EQ(folder.ReadBytes("module/harmonica.txt"), bytes);
  // At exactly the bound the file is read, so the limit is inclusive.
  bytes.chop(1);
  folder.WriteBytes("module/harmonica.txt", bytes);
  EXPECT_FALSE(HarmonicaFileTooLarge(folder.Path()));
  EXPECT_FALSE(GetHarmonicaNames(ReadHarmonicaLines(folder.Path())).isEmpty());
}
