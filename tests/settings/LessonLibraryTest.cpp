/*
 * Tests the lesson library: loading the lesson file from a program folder, first start, adding,
 * replacing and deleting named blocks of lines, read-only access, write failures, and damaged
 * files. Every test works in its own TTempProgramFolder. Block builds the ten key lines of one
 * lesson with AppendLesson, and Library puts an empty line before each block. So in a file built
 * by Library, block k has its empty line at index 11k and its name line at 11k + 1. WriteLines and
 * FileLines move lines into and out of the lesson file through the text-file encoding, so the file
 * can be compared line by line with TLessonLibrary::Lines().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

#include "settings/LessonLibrary.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// Path of the lesson file under the program folder. Appending ".damaged" gives the path where the
// tests expect the copy of a damaged file.
const QString LessonFile = QStringLiteral("storage/lesson.dat");

// The ten key lines of a lesson with a name and a time signature, other values the
// temporary lesson's.
QStringList Block(const QString& name, int beats = 4, int beatLength = 4, std::uint32_t types = 6) {
  // Starting from the temporary lesson means only the four given values differ. AppendLesson
  // writes the lines in a fixed order, as the first-start bytes below show: name, BeatsInSect,
  // OneBeatLength, Pitch1, Pitch2, PitchSpace, RandomPause, RandomAscend, RandomDescend,
  // LengthTypes. The tests index fields by these offsets, for example 5 for PitchSpace and 9 for
  // LengthTypes.
  TLessonInfo lesson = TemporaryLesson();
  lesson.LessonName = name;
  lesson.BeatsInSect = beats;
  lesson.OneBeatLength = beatLength;
  lesson.LengthTypes = types;
  QStringList lines;
  AppendLesson(lesson, lines);
  return lines;
}

// A library file: each block after an empty line.
QStringList Library(const QList<QStringList>& blocks) {
  QStringList lines;
  // Example: Library({X, Y}) gives "", X0..X9, "", Y0..Y9, which is 22 lines with name lines at 1
  // and 12.
  for (const QStringList& block : blocks) lines << QString() << block;
  return lines;
}

void WriteLines(const TTempProgramFolder& folder, const QStringList& lines) {
  // Writes the file with the same encoding the library decodes, so a test can lay out damaged
  // files line by line.
  folder.WriteBytes(LessonFile, EncodeTextLines(lines));
}

// Decodes the whole file and keeps only its lines, for comparison with what the library holds in
// memory.
QStringList FileLines(const TTempProgramFolder& folder) { return DecodeTextLines(folder.ReadBytes(LessonFile)).Lines; }

TEST(LessonLibrary, FirstStartWritesTheElevenLinesOfTheTemporaryLesson) {
  TTempProgramFolder folder;
  TLessonLibrary library;
  // The fresh folder has no lesson file, which is what makes this a first start.
  const TLoadLessonsResult result = library.Load(folder.Path());
  EXPECT_TRUE(result.FirstStart);
  EXPECT_TRUE(result.TemporaryCreated);
  EXPECT_FALSE(result.WriteFailed);
  EXPECT_TRUE(result.Problems.isEmpty());
  EXPECT_EQ(result.CurrentLesson, TemporaryLesson());
  // The temporary lesson is stored in the file but never listed among the lesson names.
  EXPECT_TRUE(library.GetLessonNames().isEmpty());
  // The expected bytes are the empty line and the ten key lines, each ended by CR LF and encoded
  // as GB18030. The leading "\r\n" is the empty line before the block.
  const QByteArray expected = Gb18030(
      QStringLiteral("\r\nLessonName:临时设定的课程\r\nBeatsInSect:4\r\nOneBeatLength:4\r\nPitch1:b2\r\nPitch2:c2\r\n"
                     "PitchSpace:9999\r\nRandomPause:0\r\nRandomAscend:0\r\nRandomDescend:0\r\nLengthTypes:6\r\n"));
  EXPECT_EQ(folder.ReadBytes(LessonFile), expected);
  // Nothing was damaged, so no copy is made.
  EXPECT_FALSE(QFile::exists(folder.File(LessonFile + ".damaged")));
}

TEST(LessonLibrary, LoadsAnExistingLibraryWithoutWriting) {
  TTempProgramFolder folder;
  TLessonInfo temporary = TemporaryLesson();
  temporary.BeatsInSect = 3;
  temporary.RandomPause = 2;
  // The leading empty line places the temporary block between A and 练习二. Its position does not
  // matter: CurrentLesson takes its stored values, BeatsInSect 3 and RandomPause 2.
  QStringList lines{QString()};
  AppendLesson(temporary, lines);
  lines = Library({Block("A")}) + lines + Library({Block(QStringLiteral("练习二"))});
  const QByteArray bytes = EncodeTextLines(lines);
  folder.WriteBytes(LessonFile, bytes);

  TLessonLibrary library;
  const TLoadLessonsResult result = library.Load(folder.Path());
  EXPECT_FALSE(result.FirstStart);
  EXPECT_FALSE(result.TemporaryCreated);
  EXPECT_EQ(result.CurrentLesson, temporary);
  EXPECT_EQ(library.GetLessonNames(), (QStringList{"A", QStringLiteral("练习二")}));
  // Lines() keeps the file's lines in file order, and the unchanged bytes show that loading a
  // sound library writes nothing.
  EXPECT_EQ(library.Lines(), lines);
  EXPECT_EQ(folder.ReadBytes(LessonFile), bytes);
}

TEST(LessonLibrary, AddAppendsReplaceRewritesOneBlockDeleteRemovesOneBlock) {
  TTempProgramFolder folder;
  TLessonLibrary library;
  library.Load(folder.Path());
  // The 11 first-start lines: the empty line plus the temporary block.
  const QStringList start = library.Lines();

  TLessonInfo lesson = TemporaryLesson();
  lesson.Pitch1 = "C";
  // AddLesson stores the lesson under the name argument, not under the lesson's own name. "second"
  // and "third" are given TemporaryLesson() and still carry their own names. Each addition goes at
  // the end, after an empty line.
  EXPECT_EQ(library.AddLesson("first", lesson), TLibraryResult::Done);
  EXPECT_EQ(library.AddLesson("second", TemporaryLesson()), TLibraryResult::Done);
  EXPECT_EQ(library.AddLesson("third", TemporaryLesson()), TLibraryResult::Done);
  TLessonInfo named = lesson;
  named.LessonName = "first";
  QStringList expected = start + Library({Block("first"), Block("second"), Block("third")});
  // The first added block has its empty line at 11 and its name at 12, so Pitch1, four lines after
  // the empty line, is at 15.
  expected[11 + 4] = "Pitch1:C";
  EXPECT_EQ(library.Lines(), expected);
  EXPECT_EQ(FileLines(folder), expected);
  EXPECT_EQ(library.GetLessonNames(), (QStringList{"first", "second", "third"}));
  EXPECT_EQ(library.ReadLesson("first")->Lesson, named);

  // The block of "second" already holds these values, so this gives Done and leaves every line as
  // it was.
  EXPECT_EQ(library.ReplaceLesson("second", TemporaryLesson()), TLibraryResult::Done);
  TLessonInfo six = TemporaryLesson();
  six.BeatsInSect = 6;
  six.OneBeatLength = 8;
  EXPECT_EQ(library.ReplaceLesson("second", six), TLibraryResult::Done);
  // The block of "second" has its empty line at 22, so BeatsInSect is at 24 and OneBeatLength at
  // 25.
  expected[22 + 2] = "BeatsInSect:6";
  expected[22 + 3] = "OneBeatLength:8";
  EXPECT_EQ(library.Lines(), expected);
  EXPECT_EQ(FileLines(folder), expected);

  EXPECT_EQ(library.DeleteLesson("first"), TLibraryResult::Done);
  // Deleting takes out the block together with the empty line before it: 11 lines starting at
  // index 11.
  expected.remove(11, 11);
  EXPECT_EQ(library.Lines(), expected);
  EXPECT_EQ(FileLines(folder), expected);
  EXPECT_EQ(library.GetLessonNames(), (QStringList{"second", "third"}));
  EXPECT_EQ(library.DeleteLesson("third"), TLibraryResult::Done);
  EXPECT_EQ(library.DeleteLesson("second"), TLibraryResult::Done);
  // Once every added lesson is deleted, only the first-start lines remain.
  EXPECT_EQ(library.Lines(), start);
}

// One change that must be refused: a label for failure messages, a captureless lambda that makes
// the change, and the result it must return.
struct TRefusedChangeCase {
  const char* What;
  TLibraryResult (*Change)(TLessonLibrary&);
  TLibraryResult Expected;
};

TEST(LessonLibrary, RefusedChangesLeaveLibraryAndFileAlone) {
  const TRefusedChangeCase cases[] = {
      {"add an existing name", [](TLessonLibrary& l) { return l.AddLesson("A", TemporaryLesson()); },
       TLibraryResult::NameTaken},
      {"add under the temporary name",
       [](TLessonLibrary& l) { return l.AddLesson(TemporaryLessonName, TemporaryLesson()); },
       TLibraryResult::TemporaryLesson},
      {"add an empty name", [](TLessonLibrary& l) { return l.AddLesson("", TemporaryLesson()); },
       TLibraryResult::BadName},
      {"add a name with a blank at its end", [](TLessonLibrary& l) { return l.AddLesson("B ", TemporaryLesson()); },
       TLibraryResult::BadName},
      {"add a name with a line break", [](TLessonLibrary& l) { return l.AddLesson("B\r\nC", TemporaryLesson()); },
       TLibraryResult::BadName},
      {"replace a missing lesson", [](TLessonLibrary& l) { return l.ReplaceLesson("B", TemporaryLesson()); },
       TLibraryResult::NotFound},
      {"delete a missing lesson", [](TLessonLibrary& l) { return l.DeleteLesson("a"); }, TLibraryResult::NotFound},
      {"delete the temporary lesson", [](TLessonLibrary& l) { return l.DeleteLesson(TemporaryLessonName); },
       TLibraryResult::TemporaryLesson},
  };
  // Each case starts from a fresh folder holding the temporary lesson plus A, so a refusal can be
  // checked against known lines and bytes.
  for (const auto& c : cases) {
    TTempProgramFolder folder;
    TLessonLibrary library;
    library.Load(folder.Path());
    ASSERT_EQ(library.AddLesson("A", TemporaryLesson()), TLibraryResult::Done);
    const QStringList before = library.Lines();
    const QByteArray bytes = folder.ReadBytes(LessonFile);
    // Names are case-sensitive, so deleting "a" gives NotFound even though "A" exists.
    EXPECT_EQ(c.Change(library), c.Expected) << c.What;
    EXPECT_EQ(library.Lines(), before) << c.What;
    EXPECT_EQ(folder.ReadBytes(LessonFile), bytes) << c.What;
    // Every refusal result has a message to show the user.
    EXPECT_FALSE(LibraryResultText(c.Expected, "A").isEmpty());
  }
}

TEST(LessonLibrary, OnlyBlanksAndControlCharactersMakeTheEmptyLineBeforeABlock) {
  // A line of a full-width blank is text the file carries along, not a block's empty line.
  const QString fullWidthBlank = QString(QChar(0x3000));
  TTempProgramFolder folder;
  // Layout: "", the temporary block, a U+3000 line, block A, a " \t" line, block B. A has no true
  // empty line before it, while B's " \t" line counts as one.
  WriteLines(folder, Library({Block(TemporaryLessonName)}) + QStringList{fullWidthBlank} + Block("A") +
                         QStringList{" \t"} + Block("B"));
  TLessonLibrary library;
  library.Load(folder.Path());
  // Deleting A leaves the U+3000 line in place. Deleting B takes its " \t" line with it, which
  // leaves the lines in the expectation below.
  EXPECT_EQ(library.DeleteLesson("A"), TLibraryResult::Done);
  EXPECT_EQ(library.DeleteLesson("B"), TLibraryResult::Done);
  EXPECT_EQ(FileLines(folder), Library({Block(TemporaryLessonName)}) + QStringList{fullWidthBlank});
}

TEST(LessonLibrary, NamesAreComparedExactly) {
  // The four name lines are at 1, 12, 23 and 34.
  QStringList lines = Library({Block("Etude"), Block("etude"), Block("a:b"), Block(QStringLiteral("音阶"))});
  // The value after the first colon is the name, with blanks around it trimmed. "a:b  " therefore
  // matches "a:b", and the next line matches "音阶".
  lines[22 + 1] = "LessonName:a:b  ";  // blanks after a name
  lines[33 + 1] = QStringLiteral("LessonName:  音阶\t");
  EXPECT_EQ(FindLesson(lines, "Etude"), 1);
  EXPECT_EQ(FindLesson(lines, "etude"), 12);
  // Apart from trimming, the comparison is exact, so case counts.
  EXPECT_EQ(FindLesson(lines, "ETUDE"), std::nullopt);
  EXPECT_EQ(FindLesson(lines, "a:b"), 23);
  // The colon belongs to the name, so neither "a" nor "b" matches.
  EXPECT_EQ(FindLesson(lines, "a"), std::nullopt);
  EXPECT_EQ(FindLesson(lines, "b"), std::nullopt);
  EXPECT_EQ(FindLesson(lines, QStringLiteral("音阶")), 34);
  EXPECT_EQ(ReadLesson(lines, 23).Lesson.LessonName, "a:b");
  EXPECT_EQ(GetLessonNames(lines), (QStringList{"Etude", "etude", "a:b", QStringLiteral("音阶")}));
  // The name test is on the untrimmed line, case included.
  EXPECT_FALSE(IsLessonNameLine(u" LessonName:x"));
  EXPECT_FALSE(IsLessonNameLine(u"lessonName:x"));
  // A line with an empty name still counts as a name line.
  EXPECT_TRUE(IsLessonNameLine(u"LessonName:"));
}

TEST(LessonLibrary, ColonInANameSurvivesTheFile) {
  TTempProgramFolder folder;
  TLessonLibrary library;
  library.Load(folder.Path());
  // AddLesson writes the file at once, so the file can be checked right after.
  ASSERT_EQ(library.AddLesson(QStringLiteral("第一课:音阶"), TemporaryLesson()), TLibraryResult::Done);
  EXPECT_TRUE(FileLines(folder).contains(QStringLiteral("LessonName:第一课:音阶")));
  // A second library reading the same file must get back the whole name, colon and all.
  TLessonLibrary reloaded;
  reloaded.Load(folder.Path());
  EXPECT_EQ(reloaded.GetLessonNames(), QStringList{QStringLiteral("第一课:音阶")});
  EXPECT_EQ(reloaded.ReadLesson(QStringLiteral("第一课:音阶"))->Lesson.LessonName, QStringLiteral("第一课:音阶"));
}

TEST(LessonLibrary, ReadsEachLineByPositionAndWritesNegativesAndLargeSets) {
  TLessonInfo lesson = TemporaryLesson();
  lesson.LessonName = "x";
  lesson.PitchSpace = -3;
  // 4000000000 does not fit in an int but fits in std::uint32_t. It must be written in full as an
  // unsigned number.
  lesson.LengthTypes = 4000000000u;
  QStringList lines;
  AppendLesson(lesson, lines);
  EXPECT_EQ(lines[5], "PitchSpace:-3");
  EXPECT_EQ(lines[9], "LengthTypes:4000000000");
  lines[3] = "Pitch1=g1";  // the key a line carries is not compared
  // Blanks around a value are trimmed before the number is parsed, so this reads as 2.
  lines[6] = "  RandomPause: 2 ";
  // Index 0 is the block's name line. A block with every field readable has no bad fields and is
  // not cut short.
  const TReadLesson read = ReadLesson(lines, 0);
  EXPECT_TRUE(read.BadFields.isEmpty());
  EXPECT_FALSE(read.CutShort);
  EXPECT_FALSE(read.Lesson.NotSet);
  EXPECT_EQ(read.Lesson.Pitch1, "g1");
  EXPECT_EQ(read.Lesson.RandomPause, 2);
  EXPECT_EQ(read.Lesson.PitchSpace, -3);
  EXPECT_EQ(read.Lesson.LengthTypes, 4000000000u);
}

// Index is the line passed to LessonBlockSize. Size is the expected count of lines from there to
// the end of the block.
struct TBlockSizeCase {
  const char* What;
  QStringList Lines;
  int Index;
  int Size;
};

TEST(LessonLibrary, BlockSizeStopsAtTheNextBlock) {
  const QStringList whole = Block("A");
  // A block ends at the end of the list, at an empty line right before a name line, or at a name
  // line. An empty line that is not followed by a name line stays inside the block. An index past
  // the list gives 0, as with index 10 in a list of ten lines.
  const TBlockSizeCase cases[] = {
      {"whole block", Library({Block("A"), Block("B")}), 1, 10},
      {"last block", Library({Block("A"), Block("B")}), 12, 10},
      {"cut by the end of the list", QStringList{QString()} + whole.mid(0, 4), 1, 4},
      {"cut by the next block's empty line", QStringList{QString()} + whole.mid(0, 6) + Library({Block("B")}), 1, 6},
      {"cut by the next name line", QStringList{QString()} + whole.mid(0, 3) + Block("B"), 1, 3},
      {"an empty field line inside stays in the block",
       QStringList{QString()} + whole.mid(0, 5) + QStringList{QString()} + whole.mid(6), 1, 10},
      {"index outside the list", whole, 10, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LessonBlockSize(c.Lines, c.Index), c.Size) << c.What;
}

// A library whose first named block is damaged in one way, followed by a sound block.
struct TDamageCase {
  const char* What;
  QStringList Lines;
  QStringList BadFields;  // of the damaged lesson "A" as the file has it
  bool CutShort = false;  // completed (and the file copied aside) by the load itself
};

std::vector<TDamageCase> DamageCases() {
  // A gets 3/4 and LengthTypes 4, so its values differ from the temporary lesson's while
  // OneBeatLength stays 4.
  const QStringList a = Block("A", 3, 4, 4);
  const QStringList b = Block("B");
  const QStringList temporary = Block(TemporaryLessonName);
  QStringList notNumber = a;
  // Offset 1 is BeatsInSect and offset 9 is LengthTypes. "-6" cannot be read into an unsigned set.
  notNumber[1] = "BeatsInSect:three";
  notNumber[9] = "LengthTypes:-6";
  // The first two cases drop fields from the end of A: 5 of 10 lines kept leaves five fields
  // missing, 7 kept leaves three. The last two cases lack the empty line before A's name.
  return {
      {"block cut short",
       Library({temporary}) + QStringList{QString()} + a.mid(0, 5) + Library({b}),
       {"PitchSpace:", "RandomPause:", "RandomAscend:", "RandomDescend:", "LengthTypes:"},
       true},
      {"block cut short at the end",
       Library({temporary, b}) + QStringList{QString()} + a.mid(0, 7),
       {"RandomAscend:", "RandomDescend:", "LengthTypes:"},
       true},
      {"not a number", Library({temporary, notNumber, b}), {"BeatsInSect:", "LengthTypes:"}},
      {"name line at the very first line", a + Library({temporary, b}), {}},
      {"name line after a line of another block", Library({temporary}) + a + Library({b}), {}},
  };
}

TEST(LessonLibrary, DamagedBlocksNeverReachIntoOtherBlocks) {
  for (const TDamageCase& c : DamageCases()) {
    TTempProgramFolder folder;
    WriteLines(folder, c.Lines);
    // The bytes are captured before loading so the damaged copy can be compared against them.
    const QByteArray original = folder.ReadBytes(LessonFile);

    TLessonLibrary library;
    const TLoadLessonsResult result = library.Load(folder.Path());
    EXPECT_FALSE(result.Problems.isEmpty()) << c.What;
    // Damage to A never changes the current lesson, even when A's name line comes straight after
    // the temporary block.
    EXPECT_EQ(result.CurrentLesson, TemporaryLesson()) << c.What;
    if (c.CutShort) {
      // A block cut short is written whole at once, after the file was copied aside.
      EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), original) << c.What;
      EXPECT_EQ(FileLines(folder), library.Lines()) << c.What;
    } else {
      EXPECT_EQ(folder.ReadBytes(LessonFile), original) << c.What << ": loading alone writes nothing";
    }
    // The cases put A and B in different orders, so the names are sorted before comparison.
    QStringList names = library.GetLessonNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"A", "B"})) << c.What;

    const TReadLesson read = *library.ReadLesson("A");
    // A completed block holds every field, with the values it was read with.
    EXPECT_EQ(read.BadFields, c.CutShort ? QStringList() : c.BadFields) << c.What;
    EXPECT_EQ(read.Lesson.LessonName, "A");
    EXPECT_EQ(read.Lesson.OneBeatLength, 4) << c.What;
    // The values read from a damaged A still pass CheckLesson without a refusal.
    EXPECT_FALSE(CheckLesson(read.Lesson).Refused()) << c.What;

    const QStringList blockB = Block("B");
    // B must keep its ten lines and the empty line before it, and the temporary lesson must still
    // be found.
    const auto expectBIntact = [&](const TLessonLibrary& l, const char* step) {
      const std::optional<int> b = l.FindLesson("B");
      ASSERT_TRUE(b.has_value()) << c.What << " " << step;
      EXPECT_EQ(l.Lines().mid(*b, 10), blockB) << c.What << " " << step;
      EXPECT_EQ(l.Lines()[*b - 1], QString()) << c.What << " " << step;
      EXPECT_TRUE(l.FindLesson(TemporaryLessonName).has_value()) << c.What << " " << step;
    };

    // Replacing the damaged block writes a whole block and nothing else.
    TLessonInfo replacement = TemporaryLesson();
    replacement.BeatsInSect = 2;
    // Replacing A writes one whole block in place of A's lines, however many there were.
    EXPECT_EQ(library.ReplaceLesson("A", replacement), TLibraryResult::Done) << c.What;
    expectBIntact(library, "after replace");
    replacement.LessonName = "A";
    EXPECT_EQ(library.ReadLesson("A")->Lesson, replacement) << c.What;
    EXPECT_TRUE(library.ReadLesson("A")->BadFields.isEmpty()) << c.What;
    // The damaged file was copied aside, once, before the first rewrite.
    EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), original) << c.What;
    // The library also reports where the copy went.
    EXPECT_EQ(library.DamagedCopy(), folder.File(LessonFile + ".damaged")) << c.What;

    // Deleting a damaged block, straight from the file as it was.
    TTempProgramFolder second;
    WriteLines(second, c.Lines);
    TLessonLibrary other;
    other.Load(second.Path());
    const int before = static_cast<int>(other.Lines().size());
    const int size = LessonBlockSize(other.Lines(), *other.FindLesson("A"));
    EXPECT_EQ(other.DeleteLesson("A"), TLibraryResult::Done) << c.What;
    EXPECT_FALSE(other.FindLesson("A").has_value()) << c.What;
    expectBIntact(other, "after delete");
    const int a = *FindLesson(c.Lines, "A");
    const bool emptyLineBefore = a > 0 && c.Lines[a - 1].isEmpty();
    // Example: in "name line at the very first line", A is at 0 with no line before it, so
    // deletion removes only the block's 10 lines. In "not a number", A is at 12 after the empty
    // line at 11, so 11 lines go.
    EXPECT_EQ(other.Lines().size(), before - size - (emptyLineBefore ? 1 : 0)) << c.What;
    EXPECT_EQ(FileLines(second), other.Lines()) << c.What;
    EXPECT_EQ(second.ReadBytes(LessonFile + ".damaged"), original) << c.What;
  }
}

TEST(LessonLibrary, DamagedFileIsCopiedAsideOnlyOnce) {
  TTempProgramFolder folder;
  // A is cut after its name, BeatsInSect and OneBeatLength, at the end of the file.
  WriteLines(folder, Library({Block(TemporaryLessonName)}) + QStringList{QString()} + Block("A").mid(0, 3));
  const QByteArray original = folder.ReadBytes(LessonFile);
  TLessonLibrary library;
  library.Load(folder.Path());
  EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), original) << "a file cut short is copied at once";
  EXPECT_EQ(library.AddLesson("B", TemporaryLesson()), TLibraryResult::Done);
  EXPECT_EQ(library.AddLesson("C", TemporaryLesson()), TLibraryResult::Done);
  EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), original);
  // Later writes reuse the first copy and make no second copy.
  EXPECT_FALSE(QFile::exists(folder.File(LessonFile + ".damaged.2")));
}

TEST(LessonLibrary, DamagedFileThatWasMovedAwayDoesNotBlockSaving) {
  TTempProgramFolder folder;
  QStringList lines = Library({Block(TemporaryLessonName), Block("A")});
  // The temporary block and two empty lines put A's name at LessonBlockLines + 2, and five lines
  // further is A's PitchSpace.
  lines[LessonBlockLines + 2 + 5] = "PitchSpace:many";  // damaged, not cut short: copied at the first write
  WriteLines(folder, lines);
  TLessonLibrary library;
  ASSERT_FALSE(library.Load(folder.Path()).Problems.isEmpty());
  // The user moves the damaged file away while the program runs: there is nothing to copy.
  ASSERT_TRUE(QFile::rename(folder.File(LessonFile), folder.File("storage/kept.dat")));
  // With no file left to copy, saving still goes ahead.
  EXPECT_EQ(library.AddLesson("B", TemporaryLesson()), TLibraryResult::Done);
  // No copy was made, so no copy path is reported.
  EXPECT_TRUE(library.DamagedCopy().isEmpty());
  EXPECT_EQ(FileLines(folder), library.Lines());
  EXPECT_TRUE(GetLessonNames(FileLines(folder)).contains("B"));
}

TEST(LessonLibrary, AFileCutShortIsCopiedAndCompletedAtTheStartThatFindsIt) {
  const QStringList sound = Library({Block(TemporaryLessonName), Block("A")});
  struct TCase {
    const char* What;
    QStringList Lines;
  };
  const TCase cases[] = {
      {"the last block cut after three lines", sound.mid(0, sound.size() - LessonBlockLines + 3)},
      {"only the last line missing", sound.mid(0, sound.size() - 1)},
      {"the temporary lesson cut short, nothing after it", Library({Block(TemporaryLessonName)}).mid(0, 5)},
  };
  for (const TCase& c : cases) {
    TTempProgramFolder folder;
    WriteLines(folder, c.Lines);
    const QByteArray original = folder.ReadBytes(LessonFile);
    TLessonLibrary first;
    const TLoadLessonsResult found = first.Load(folder.Path());
    EXPECT_FALSE(found.Problems.isEmpty()) << c.What;
    EXPECT_FALSE(found.WriteFailed) << c.What;
    EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), original) << c.What;
    EXPECT_EQ(found.DamagedCopy, folder.File(LessonFile + ".damaged")) << c.What;
    // The load itself writes the completed lines back to the file.
    EXPECT_EQ(FileLines(folder), first.Lines()) << c.What;

    // A second load finds the completed file sound: no problems and no new copy.
    TLessonLibrary second;
    const TLoadLessonsResult again = second.Load(folder.Path());
    EXPECT_TRUE(again.Problems.isEmpty()) << c.What << ": " << qPrintable(again.Problems.join('\n'));
    EXPECT_TRUE(again.DamagedCopy.isEmpty()) << c.What;
    EXPECT_EQ(second.GetLessonNames(), first.GetLessonNames()) << c.What;
  }
}

TEST(LessonLibrary, AReadOnlyLibraryLeavesAFileCutShortAsItIs) {
  TTempProgramFolder folder;
  // The file holds "", the temporary block, "" and A's first three lines.
  WriteLines(folder, Library({Block(TemporaryLessonName), Block("A")}).mid(0, LessonBlockLines + 5));
  const QByteArray original = folder.ReadBytes(LessonFile);
  TLessonLibrary library;
  // Read-only loading still reports the damage but neither completes the block nor copies the
  // file.
  EXPECT_FALSE(library.Load(folder.Path(), TLessonLibrary::TAccess::ReadOnly).Problems.isEmpty());
  EXPECT_EQ(folder.ReadBytes(LessonFile), original);
  EXPECT_FALSE(QFile::exists(folder.File(LessonFile + ".damaged")));
}

TEST(LessonLibrary, LibraryWithoutTheTemporaryLessonGetsItAppended) {
  // Covers a sound file and a damaged one.
  for (bool damaged : {false, true}) {
    TTempProgramFolder folder;
    QStringList lines = Library({Block("A"), Block("B")});
    // A's name is at 1, so 1 + 5 is its PitchSpace line.
    if (damaged) lines[1 + 5] = "PitchSpace:many";
    WriteLines(folder, lines);
    const QByteArray original = folder.ReadBytes(LessonFile);
    TLessonLibrary library;
    const TLoadLessonsResult result = library.Load(folder.Path());
    EXPECT_TRUE(result.TemporaryCreated);
    EXPECT_FALSE(result.FirstStart);
    EXPECT_EQ(result.CurrentLesson, TemporaryLesson());
    // The temporary block is appended at the end with its empty line, and the lines before it are
    // left as they were.
    EXPECT_EQ(FileLines(folder), lines + Library({Block(TemporaryLessonName)}));
    // Appending is a write, so a damaged file is copied first. A sound file gets no copy.
    EXPECT_EQ(QFile::exists(folder.File(LessonFile + ".damaged")), damaged);
    if (damaged) {
      EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), original);
      EXPECT_EQ(result.DamagedCopy, folder.File(LessonFile + ".damaged"));
    }
  }
}

struct TTemporaryCase {
  const char* What;
  int Line;  // line of the temporary lesson's block to change
  QString Text;
  // Refused marks changes that CheckLesson refuses, where the current lesson falls back to the
  // creation values. Otherwise the change is one the check repairs.
  bool Refused;
};

TEST(LessonLibrary, UnsoundTemporaryLessonIsRepairedOrGivesWayToItsCreationValues) {
  const TTemporaryCase cases[] = {
      {"no note value", 9, "LengthTypes:0", true},
      {"time signature 5/4", 1, "BeatsInSect:5", true},
      {"bound that is no name", 3, "Pitch1:h2", true},
      {"level out of range", 6, "RandomPause:7", false},
      {"dotted half without quarter", 9, "LengthTypes:514", false},
  };
  for (const auto& c : cases) {
    TTempProgramFolder folder;
    QStringList lines = Library({Block(TemporaryLessonName)});
    lines[1 + c.Line] = c.Text;
    WriteLines(folder, lines);
    TLessonLibrary library;
    const TLoadLessonsResult result = library.Load(folder.Path());
    EXPECT_FALSE(result.Problems.isEmpty()) << c.What;
    const TLessonCheck check = CheckLesson(result.CurrentLesson);
    EXPECT_TRUE(!check.Refused() && check.Repairs.isEmpty()) << c.What << ": the current lesson is sound";
    // A refused lesson yields exactly the creation values, while a repaired lesson keeps its other
    // stored values and so differs from them.
    if (c.Refused) EXPECT_EQ(result.CurrentLesson, TemporaryLesson()) << c.What;
    else EXPECT_NE(result.CurrentLesson, TemporaryLesson()) << c.What;
    EXPECT_EQ(library.Lines(), lines) << c.What << ": the file keeps its block";
  }
  // The repaired values themselves.
  TTempProgramFolder folder;
  QStringList lines = Library({Block(TemporaryLessonName)});
  lines[1 + 9] = "LengthTypes:514";
  WriteLines(folder, lines);
  TLessonLibrary library;
  // The repair turns the stored 514 into 514 + 4 = 518.
  EXPECT_EQ(library.Load(folder.Path()).CurrentLesson.LengthTypes, 514u + 4u);
}

TEST(LessonLibrary, UndecodableBytesCountAsDamage) {
  TTempProgramFolder folder;
  // A sound library encoded as usual, then one more line that cannot be decoded.
  QByteArray bytes = EncodeTextLines(Library({Block(TemporaryLessonName), Block("A")}));
  bytes.append("\r\n\x81");  // a lead byte with nothing after it
  folder.WriteBytes(LessonFile, bytes);
  TLessonLibrary library;
  const TLoadLessonsResult result = library.Load(folder.Path());
  EXPECT_FALSE(result.Problems.isEmpty());
  EXPECT_EQ(library.AddLesson("B", TemporaryLesson()), TLibraryResult::Done);
  // The copy holds the bytes as they were on disk, undecodable tail included, taken before the
  // rewrite.
  EXPECT_EQ(folder.ReadBytes(LessonFile + ".damaged"), bytes);
}

TEST(LessonLibrary, ReadOnlyLibraryNeverWrites) {
  TTempProgramFolder folder;
  TLessonLibrary empty;
  // Read-only access with no file still reports a first start and a created temporary lesson, but
  // writes no file.
  const TLoadLessonsResult first = empty.Load(folder.Path(), TLessonLibrary::TAccess::ReadOnly);
  EXPECT_TRUE(first.FirstStart);
  EXPECT_TRUE(first.TemporaryCreated);
  EXPECT_FALSE(first.WriteFailed);
  EXPECT_EQ(first.CurrentLesson, TemporaryLesson());
  EXPECT_FALSE(QFile::exists(folder.File(LessonFile)));
  // Read-only access refuses every change with ReadOnly.
  EXPECT_EQ(empty.AddLesson("A", TemporaryLesson()), TLibraryResult::ReadOnly);
  EXPECT_FALSE(QFile::exists(folder.File(LessonFile)));

  // A file with no temporary lesson and with B cut after four lines.
  const QStringList lines = Library({Block("A")}) + QStringList{QString()} + Block("B").mid(0, 4);
  WriteLines(folder, lines);
  const QByteArray original = folder.ReadBytes(LessonFile);
  TLessonLibrary library;
  const TLoadLessonsResult result = library.Load(folder.Path(), TLessonLibrary::TAccess::ReadOnly);
  // The temporary lesson is created only in memory.
  EXPECT_TRUE(result.TemporaryCreated);
  EXPECT_FALSE(result.Problems.isEmpty());
  EXPECT_TRUE(library.IsReadOnly());
  EXPECT_EQ(library.GetLessonNames(), (QStringList{"A", "B"}));
  EXPECT_EQ(library.ReplaceLesson("A", TemporaryLesson()), TLibraryResult::ReadOnly);
  EXPECT_EQ(library.DeleteLesson("A"), TLibraryResult::ReadOnly);
  // Neither the damage nor the missing temporary block leads to a write or a copy.
  EXPECT_EQ(folder.ReadBytes(LessonFile), original);
  EXPECT_FALSE(QFile::exists(folder.File(LessonFile + ".damaged")));
}

TEST(LessonLibrary, LoadTemporaryLessonReadsItAsStored) {
  TTempProgramFolder folder;
  TLessonLibrary library;
  library.Load(folder.Path());
  TLessonInfo changed = TemporaryLesson();
  changed.Pitch1 = "b4";
  // ReplaceLesson accepts the temporary name, which AddLesson and DeleteLesson refuse.
  EXPECT_EQ(library.ReplaceLesson(TemporaryLessonName, changed), TLibraryResult::Done);
  const TLessonLibrary::TTemporaryLesson temporary = library.LoadTemporaryLesson();
  // Created is false because the block was already in the library.
  EXPECT_FALSE(temporary.Created);
  EXPECT_EQ(temporary.Lesson, changed);
}

TEST(LessonLibrary, WriteFailureIsReported) {
  TTempProgramFolder folder;
  // A folder where the file should be: nothing can be written there.
  ASSERT_TRUE(QDir(folder.Path()).mkpath(LessonFile));
  TLessonLibrary library;
  const TLoadLessonsResult result = library.Load(folder.Path());
  EXPECT_TRUE(result.WriteFailed);
  EXPECT_FALSE(result.FirstStart);  // something unreadable is there: kept, not replaced
  EXPECT_FALSE(result.Problems.isEmpty());
  EXPECT_EQ(result.CurrentLesson, TemporaryLesson());
  // The write fails, yet the change stays in memory, as the names show.
  EXPECT_EQ(library.AddLesson("A", TemporaryLesson()), TLibraryResult::WriteFailed);
  EXPECT_EQ(library.GetLessonNames(), QStringList{"A"});
}

// Every lesson of a library by name, as read.
std::map<QString, TLessonInfo> LessonsByName(const TLessonLibrary& library) {
  std::map<QString, TLessonInfo> lessons;
  // GetLessonNames leaves out the temporary lesson, so it is added here to cover every block.
  const QStringList names = library.GetLessonNames() << TemporaryLessonName;
  // The result is dereferenced unchecked, so every listed name is expected to be readable.
  for (const QString& name : names) lessons[name] = library.ReadLesson(name)->Lesson;
  return lessons;
}

TEST(LessonLibrary, DeletingOrReplacingALessonLeavesEveryOtherLessonAsItWasRead) {
  const QStringList b = Block("B", 2, 4);
  // Lines shaped like fields that follow a complete block and belong to no block.
  const QStringList loose{"Pitch1:c1", "Pitch2:c1", "PitchSpace:3"};
  const QStringList temporary = Block(TemporaryLessonName);
  const struct {
    const char* What;
    QStringList Lines;
  } cases[] = {
      {"short block, then a block followed by loose lines",
       Library({temporary}) + QStringList{QString()} + Block("A").mid(0, 4) + Library({b}) + loose},
      {"short block ended by the next name line",
       Library({temporary}) + QStringList{QString()} + Block("A").mid(0, 3) + b + loose + Library({Block("C")})},
      {"two short blocks in a row", Library({temporary}) + QStringList{QString()} + Block("A").mid(0, 2) +
                                        QStringList{QString()} + Block("C").mid(0, 5) + Library({b}) + loose},
  };
  for (const auto& c : cases) {
    for (const QString& target : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
      for (const bool deleting : {true, false}) {
        TTempProgramFolder folder;
        WriteLines(folder, c.Lines);
        TLessonLibrary library;
        library.Load(folder.Path());
        // The first case has no C, so that target is skipped.
        if (!library.FindLesson(target)) continue;
        // Taken after loading, so the expected lessons include blocks the load completed.
        std::map<QString, TLessonInfo> expected = LessonsByName(library);

        TLessonInfo replacement = TemporaryLesson();
        replacement.BeatsInSect = 3;
        replacement.LengthTypes = 4;
        const TLibraryResult result =
            deleting ? library.DeleteLesson(target) : library.ReplaceLesson(target, replacement);
        ASSERT_EQ(result, TLibraryResult::Done) << c.What;
        if (deleting) {
          expected.erase(target);
        } else {
          replacement.LessonName = target;
          expected[target] = replacement;
        }
        const std::string step = std::string(c.What) + (deleting ? ", delete " : ", replace ") + target.toStdString();
        EXPECT_EQ(LessonsByName(library), expected) << step;
        TLessonLibrary reloaded;
        reloaded.Load(folder.Path());
        // A fresh library reading the file must see the same lessons as the one that made the
        // change.
        EXPECT_EQ(LessonsByName(reloaded), expected) << step << ", read back from the file";
      }
    }
  }
}

// A lesson whose tenth line is blank ends on that line; deleting the lesson after it must not
// bring the blank line right before a name line, where it would end the block one line early.
TEST(LessonLibrary, DeletingALessonKeepsTheLinesOfTheBlocksAroundIt) {
  const QStringList a = Block("A").mid(0, 9) << QString();  // LengthTypes blank: read as the default
  const struct {
    const char* What;
    QStringList Lines;
  } cases[] = {
      {"the next block right after the deleted one", Library({Block(TemporaryLessonName), a, Block("B")}) + Block("C")},
      {"the temporary lesson right after the deleted one", Library({a, Block("B")}) + Block(TemporaryLessonName)},
      {"the deleted block last", Library({Block(TemporaryLessonName), a, Block("B")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempProgramFolder folder;
    WriteLines(folder, c.Lines);
    TLessonLibrary library;
    library.Load(folder.Path());
    // Maps each lesson name to the size of its block, found by scanning for name lines.
    const auto sizes = [](const QStringList& lines) {
      std::map<QString, int> blockSizes;
      for (int i = 0; i < lines.size(); ++i)
        if (IsLessonNameLine(lines[i])) blockSizes[ReadLesson(lines, i).Lesson.LessonName] = LessonBlockSize(lines, i);
      return blockSizes;
    };
    std::map<QString, int> expectedSizes = sizes(library.Lines());
    // A's blank tenth line is followed by another empty line, not by a name line, so it stays in A
    // and the block has 10 lines.
    ASSERT_EQ(expectedSizes["A"], 10);
    std::map<QString, TLessonInfo> expected = LessonsByName(library);
    // Damage messages quote names in “”, which lets the messages about A be picked out.
    const QStringList damageOfA = LessonDamage(library.Lines()).filter(QStringLiteral("“A”"));

    // In the first case A runs from 12 to 21, with its blank line at 21, the empty line at 22, B
    // at 23 to 32 and C at 33. Removing 22 to 32 would put 21 right before C's name and shrink A
    // to 9 lines. The checks below require every block size to stay the same.
    ASSERT_EQ(library.DeleteLesson("B"), TLibraryResult::Done);
    expected.erase("B");
    expectedSizes.erase("B");
    EXPECT_EQ(LessonsByName(library), expected);
    EXPECT_EQ(sizes(library.Lines()), expectedSizes);
    EXPECT_EQ(LessonDamage(library.Lines()).filter(QStringLiteral("“A”")), damageOfA);
    EXPECT_EQ(sizes(FileLines(folder)), expectedSizes) << "the file as the library holds it";
  }
}

}  // namespace
