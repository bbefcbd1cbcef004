/*
 * Exercises the option.dat settings record through LoadOptions, SetDefaultOptions, WriteOptions
 * and ReadOptions, each test working either in its own TTempProgramFolder or on an in-memory list
 * of lines. The file holds eighteen key:value lines that are read by position. LoadOptions fills a
 * TGlobalOption and writes the defaults on a first start. It gives a bad field its default, copies
 * a damaged file aside before writing the repaired one, and reports what happened in its result.
 * Window bounds are checked against the screen size passed in, and the harmonica default is taken
 * from the list of harmonica names passed in.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "settings/Option.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// The screen the window bounds are checked against; a default 1024 x 800 window centred on it sits
// at (1920 - 1024) / 2 = 448 and (1080 - 800) / 2 = 140.
const QSize Screen(1920, 1080);
const QString FirstHarmonica = QString::fromUtf8("半音阶-16孔-C调");
// Only the first name of this list becomes the default harmonica, as the first-start lines show.
const QStringList Harmonicas{FirstHarmonica, QString::fromUtf8("十孔-C调")};

// The option.dat lines of a first start on a 1920 x 1080 screen.
QStringList FirstStartLines() {
  // The order matters: ReadOptions and WriteOptions work by position, so tests below replace a
  // field by its index here, for example 3 for trainMode and 10 to 13 for the window bounds.
  return {"sectH:3",
          "sectV:2",
          "beatSpeed:88",
          "trainMode:0",
          "metronomeEnable:1",
          "tune:0",
          "playingNoteColor:15572116",
          "timbre:22",
          "harmonica:" + FirstHarmonica,
          "windowState:0",
          "formWidth:1024",
          "formHeight:800",
          "formLeft:448",
          "formTop:140",
          "showNotation:0",
          "auto2Pause:1",
          "chromaticStartc1:0",
          "harmonicaView:"};
}

// EncodeTextLines yields exactly the bytes WriteTextLines puts on disk, so these bytes can be
// compared with what LoadOptions wrote.
QByteArray FileBytes(const QStringList& lines) { return EncodeTextLines(lines); }

TEST(Option, FirstStartWritesTheEighteenDefaultLines) {
  TTempProgramFolder folder;
  TGlobalOption option;
  // A non-default value set beforehand, to show that a first start overwrites it with the default
  // 3.
  option.sectH = 1;
  const auto result = LoadOptions(option, folder.Path(), Screen, Harmonicas);
  EXPECT_TRUE(result.FirstStart);
  EXPECT_TRUE(result.Saved);
  EXPECT_EQ(folder.ReadBytes("storage/option.dat"), FileBytes(FirstStartLines()));
  EXPECT_EQ(option.sectH, 3);
  // 681 is consistent with one beat at beatSpeed 88: 60000 / 88 = 681.8, truncated.
  EXPECT_EQ(option.beatMillis, 681);
  EXPECT_EQ(option.harmonica, FirstHarmonica);
  EXPECT_EQ(option.formLeft, 448);
  EXPECT_EQ(option.formTop, 140);
}

TEST(Option, DefaultsWithoutHarmonicasAndOnASmallScreen) {
  TGlobalOption option;
  option.harmonica = "old";
  option.harmonicaView = "view";
  // An empty harmonica list clears both harmonica fields, and the 800 x 600 screen gives (800 -
  // 1024) / 2 = -112 and (600 - 800) / 2 = -100, so a centred default window may start off screen.
  SetDefaultOptions(option, {}, QSize(800, 600));
  EXPECT_TRUE(option.harmonica.isEmpty());
  EXPECT_TRUE(option.harmonicaView.isEmpty());
  EXPECT_EQ(option.formLeft, -112);  // truncated toward zero
  EXPECT_EQ(option.formTop, -100);
}

TEST(Option, WriteThenReadGivesTheSameRecord) {
  TGlobalOption option;
  SetDefaultOptions(option, Harmonicas, Screen);
  option.sectH = 2;
  option.sectV = 10;
  option.beatSpeed = 208;
  option.metronomeEnable = false;
  option.trainMode = TTrainMode::Auto2;
  option.tune = -7;
  option.playingNoteColor = 0xFF00FF;
  option.timbre = 40;
  // A colon inside the value must survive the round trip, so only the key's own length decides
  // where a value begins.
  option.harmonica = QString::fromUtf8("重音-C调: 试");
  option.formWidth = 1300;
  option.formHeight = 900;
  option.formLeft = 10;
  option.formTop = 20;
  option.windowState = TWindowState::Maximized;
  option.showNotation = 1;
  option.auto2Pause = 2;
  option.chromaticStartc1 = 1;
  option.harmonicaView = QString::fromUtf8(":第2把位");
  QStringList lines;
  WriteOptions(option, lines);
  // Eighteen lines, the same count as a first-start file; tune -7 is written with its sign and
  // Maximized as 1.
  ASSERT_EQ(lines.size(), 18);
  EXPECT_EQ(lines[5], "tune:-7");
  EXPECT_EQ(lines[9], "windowState:1");
  TGlobalOption back;
  EXPECT_TRUE(ReadOptions(back, lines).isEmpty());
  EXPECT_EQ(back, option);
}

// The file keeps the classic codes: 0 mode one, 1 mode three, 2 mode two.
TEST(Option, PracticeModesKeepTheirFileCodes) {
  // Each row pairs a file line with the mode it must read as, and the same line must come back out
  // of WriteOptions.
  const struct {
    const char* Line;
    TTrainMode Mode;
  } cases[] = {
      {"trainMode:0", TTrainMode::Manual}, {"trainMode:1", TTrainMode::Auto1}, {"trainMode:2", TTrainMode::Auto2}};
  for (const auto& c : cases) {
    QStringList lines = FirstStartLines();
    lines[3] = QString::fromLatin1(c.Line);
    TGlobalOption option;
    EXPECT_TRUE(ReadOptions(option, lines).isEmpty()) << c.Line;
    EXPECT_EQ(TrainModeCode(option.trainMode), TrainModeCode(c.Mode)) << c.Line;
    QStringList written;
    WriteOptions(option, written);
    EXPECT_EQ(written[3], QString::fromLatin1(c.Line));
  }
  // Codes outside 0 to 2 give no mode.
  EXPECT_FALSE(TrainModeFromCode(3));
  EXPECT_FALSE(TrainModeFromCode(-1));
}

TEST(Option, ReadingIsByPositionAndTrimmed) {
  QStringList lines = FirstStartLines();
  lines[0] = "sectV:2";  // lines of two keys of equal length swapped
  lines[1] = "sectH:3";
  // The space after the colon is trimmed before the value is parsed.
  lines[4] = "metronomeEnable: 0";
  lines[9] = "windowState:2";  // only "1" means maximized
  // Lines after the eighteenth are ignored rather than counted as damage.
  lines.append("extra line after the eighteenth");
  TGlobalOption option;
  EXPECT_TRUE(ReadOptions(option, lines).isEmpty());
  EXPECT_EQ(option.sectH, 2);
  EXPECT_EQ(option.sectV, 3);
  EXPECT_FALSE(option.metronomeEnable);
  EXPECT_EQ(option.windowState, TWindowState::Normal);
}

TEST(Option, PlausibilityChecksOfTheWindowBounds) {
  struct Case {
    int left, top, width, height;
    int expectLeft, expectTop, expectWidth, expectHeight;
  };
  // Case one: a negative left becomes 0, and a 700 x 479 size, below 720 x 480, falls back to 1024
  // x 800. Case three: a left or top past the screen becomes 0, while a size larger than the
  // screen is kept.
  const Case cases[] = {
      {-5, 10, 700, 479, 0, 10, 1024, 800},
      {1920, 1080, 720, 480, 1920, 1080, 720, 480},  // equal to the screen size stays
      {1921, 1081, 2000, 2000, 0, 0, 2000, 2000},
  };
  for (const auto& c : cases) {
    TTempProgramFolder folder;
    QStringList lines = FirstStartLines();
    lines[10] = "formWidth:" + QString::number(c.width);
    lines[11] = "formHeight:" + QString::number(c.height);
    lines[12] = "formLeft:" + QString::number(c.left);
    lines[13] = "formTop:" + QString::number(c.top);
    folder.WriteBytes("storage/option.dat", FileBytes(lines));
    TGlobalOption option;
    const auto result = LoadOptions(option, folder.Path(), Screen, Harmonicas);
    EXPECT_FALSE(result.FirstStart);
    // Correcting the window bounds does not count as a bad field, which is why neither the file
    // nor a .damaged copy is written.
    EXPECT_TRUE(result.BadFields.isEmpty());
    EXPECT_EQ(option.formLeft, c.expectLeft);
    EXPECT_EQ(option.formTop, c.expectTop);
    EXPECT_EQ(option.formWidth, c.expectWidth);
    EXPECT_EQ(option.formHeight, c.expectHeight);
    // A sound file is not rewritten by loading it.
    EXPECT_EQ(folder.ReadBytes("storage/option.dat"), FileBytes(lines));
    EXPECT_FALSE(QFileInfo::exists(folder.File("storage/option.dat.damaged")));
  }
}

TEST(Option, BadFieldsTakeTheirDefaultsAndTheFileIsCopiedAsideOnce) {
  struct Case {
    int line;  // 0-based line in file order
    const char* text;
    const char* key;
  };
  // Each row puts one unparsable or out-of-range value on one line. Together they show, for
  // example, that sectH accepts 1 to 3, tune accepts -7 but not -8 or 9, and beatSpeed rejects a
  // fraction.
  const Case cases[] = {
      {0, "sectH:0", "sectH:"},
      {0, "sectH:4", "sectH:"},
      {0, "sectH:x", "sectH:"},
      {1, "sectV:11", "sectV:"},
      {1, "sectV:", "sectV:"},
      {2, "beatSpeed:0", "beatSpeed:"},
      {2, "beatSpeed:45", "beatSpeed:"},
      {2, "beatSpeed:88.5", "beatSpeed:"},
      {3, "trainMode:5", "trainMode:"},
      {5, "tune:9", "tune:"},
      {5, "tune:-8", "tune:"},
      {6, "playingNoteColor:-1", "playingNoteColor:"},
      {6, "playingNoteColor:red", "playingNoteColor:"},
      {7, "timbre:7", "timbre:"},
      {10, "formWidth:wide", "formWidth:"},
      {13, "formTop:99999999999", "formTop:"},
      {14, "showNotation:2", "showNotation:"},
      {15, "auto2Pause:3", "auto2Pause:"},
      {16, "chromaticStartc1:-1", "chromaticStartc1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTempProgramFolder folder;
    QStringList lines = FirstStartLines();
    lines[0] = "sectH:1";  // a sound non-default value that must survive
    lines[c.line] = QString::fromLatin1(c.text);
    const QByteArray damaged = FileBytes(lines);
    folder.WriteBytes("storage/option.dat", damaged);

    TGlobalOption option;
    const auto result = LoadOptions(option, folder.Path(), Screen, Harmonicas);
    // BadFields names each bad field by its key with the colon.
    EXPECT_EQ(result.BadFields, QStringList{QString::fromLatin1(c.key)});
    EXPECT_GT(option.beatMillis, 0);
    TGlobalOption expected;
    SetDefaultOptions(expected, Harmonicas, Screen);
    if (c.line != 0) expected.sectH = 1;
    // beatMillis is copied across so that the equality checks every other field; its only demand
    // here is the positive value checked above.
    expected.beatMillis = option.beatMillis;
    EXPECT_EQ(option, expected);
    // The copy holds the file exactly as it was before the repair.
    EXPECT_EQ(folder.ReadBytes("storage/option.dat.damaged"), damaged);

    // The repaired file was written, so the next start reads it cleanly and copies nothing.
    TGlobalOption again;
    EXPECT_TRUE(LoadOptions(again, folder.Path(), Screen, Harmonicas).BadFields.isEmpty());
    EXPECT_EQ(again, option);
    // A second copy name would appear only if loading found damage again.
    EXPECT_FALSE(QFileInfo::exists(folder.File("storage/option.dat.damaged.2")));
  }
}

// A line read by position is cut after its key's length: in a damaged line that can fall
// inside a character outside the Basic Multilingual Plane, leaving half of it, which GB18030
// cannot write back. Such a text value is a bad field, so that the repaired file reads back
// exactly as it was loaded.
TEST(Option, TextValuesThatCannotBeWrittenBackAreBadFields) {
  // 8 and 17 are the positions of harmonica and harmonicaView in the file.
  for (const int line : {8, 17}) {  // harmonica, harmonicaView
    SCOPED_TRACE(line);
    TTempProgramFolder folder;
    QStringList lines = FirstStartLines();
    // The key without its colon, then a four-byte character where the colon should be.
    lines[line] = lines[line].left(lines[line].indexOf(u':')) + QStringLiteral("@@");
    QByteArray damaged = FileBytes(lines);
    // The placeholder is swapped for raw bytes after encoding, because they must reach the file as
    // they are rather than pass through the encoder.
    damaged.replace("@@", "\xAD\x30\xB1\x35x");
    folder.WriteBytes("storage/option.dat", damaged);

    TGlobalOption first;
    const auto result = LoadOptions(first, folder.Path(), Screen, Harmonicas);
    EXPECT_EQ(result.BadFields.size(), 1);
    EXPECT_EQ(folder.ReadBytes("storage/option.dat.damaged"), damaged);
    TGlobalOption second;
    EXPECT_TRUE(LoadOptions(second, folder.Path(), Screen, Harmonicas).BadFields.isEmpty());
    // Both loads agree only if the bad text value was replaced by its default, not kept in a form
    // the repaired file cannot hold.
    EXPECT_EQ(second, first);
  }
}

TEST(Option, DamagedFileThatCannotBeCopiedAsideIsNotRewritten) {
  TTempProgramFolder folder;
  QStringList lines = FirstStartLines();
  lines[0] = "sectH:1";
  lines[2] = "beatSpeed:0";
  const QByteArray damaged = FileBytes(lines);
  folder.WriteBytes("storage/option.dat", damaged);
  // Every name for a copy is taken.
  folder.WriteBytes("storage/option.dat.damaged", "old");
  // With .damaged and .damaged.2 through .damaged.999 all present, no name is free for the copy,
  // so the damaged file must stay as it was.
  for (int n = 2; n <= 999; ++n) folder.WriteBytes("storage/option.dat.damaged." + QString::number(n), "old");

  TGlobalOption option;
  const auto result = LoadOptions(option, folder.Path(), Screen, Harmonicas);
  EXPECT_EQ(result.BadFields, QStringList{"beatSpeed:"});
  EXPECT_TRUE(result.DamagedCopy.isEmpty());
  // Saved is false, yet the loaded record is still usable: the sound sectH value is kept and the
  // bad beatSpeed takes its default 88.
  EXPECT_FALSE(result.Saved);
  EXPECT_EQ(option.sectH, 1);
  EXPECT_EQ(option.beatSpeed, 88);
  EXPECT_EQ(folder.ReadBytes("storage/option.dat"), damaged);
}

TEST(Option, ShortFileKeepsWhatItHas) {
  TTempProgramFolder folder;
  // Only the first six lines, sectH to tune, are present; the twelve missing ones each count as a
  // bad field.
  QStringList lines = FirstStartLines().mid(0, 6);
  lines[1] = "sectV:7";
  folder.WriteBytes("storage/option.dat", FileBytes(lines));
  TGlobalOption option;
  const auto result = LoadOptions(option, folder.Path(), Screen, Harmonicas);
  EXPECT_EQ(result.BadFields.size(), 12);
  EXPECT_EQ(option.sectV, 7);
  EXPECT_EQ(option.playingNoteColor, 15572116);
  EXPECT_EQ(option.harmonica, FirstHarmonica);
  EXPECT_EQ(option.formLeft, 448);
  EXPECT_FALSE(result.DamagedCopy.isEmpty());

  TTempProgramFolder empty;
  empty.WriteBytes("storage/option.dat", "");
  TGlobalOption fromEmpty;
  // An empty file has no lines at all, so all eighteen fields are bad, yet every field still gets
  // a usable default.
  EXPECT_EQ(LoadOptions(fromEmpty, empty.Path(), Screen, Harmonicas).BadFields.size(), 18);
  EXPECT_EQ(fromEmpty.beatMillis, 681);
}

TEST(Option, UnwritableFolderIsReportedNotThrown) {
  TTempProgramFolder folder;
  // storage/option.dat is a folder: nothing can be read from or written to it.
  ASSERT_TRUE(QDir(folder.Path()).mkpath("storage/option.dat"));
  TGlobalOption option;
  const auto result = LoadOptions(option, folder.Path(), Screen, Harmonicas);
  EXPECT_FALSE(result.FirstStart);  // something unreadable is there: not a first start
  EXPECT_FALSE(result.Saved);
  EXPECT_EQ(option.sectH, 3);
  EXPECT_EQ(option.beatMillis, 681);
}

}  // namespace
