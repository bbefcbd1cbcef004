// storage/optionex.dat: created at the first start, read by key with unknown keys kept,
// damaged files copied aside and repaired, and option.dat never touched.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "settings/ExtraOptions.h"
#include "settings/Option.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// Relative to the program folder handed to the load and save calls.
const QString ExtraFile = QStringLiteral("storage/optionex.dat");
// The listening fields, the score style, the interface language, the count-in and the volume at their defaults,
// written after showTablature.
const QByteArray ListeningDefaults =
    "listening:0\r\nlisteningLatency:-1\r\nlisteningTuning:-100\r\nscoreStyle:0\r\ninterfaceLanguage:0\r\n"
    "countIn:1\r\nvolume:70\r\nlisteningTuningHarmonica:\r\n";

}  // namespace

// The preset 1 is overwritten with the default 0, so loading with no file sets every field from
// the defaults. It then reports a first start and a save, writes CRLF lines, and creates no
// option.dat.
TEST(ExtraOptions, FirstStartWritesTheDefaultsAndLeavesOptionDatAlone) {
  TTempProgramFolder folder;
  TExtraOptions options;
  options.showTablature = 1;
  const auto result = LoadExtraOptions(options, folder.Path());
  EXPECT_TRUE(result.FirstStart);
  EXPECT_TRUE(result.Saved);
  EXPECT_TRUE(result.Faults.isEmpty());
  EXPECT_EQ(options.showTablature, 0);
  EXPECT_EQ(folder.ReadBytes(ExtraFile), QByteArray("showTablature:0\r\n") + ListeningDefaults);
  EXPECT_FALSE(QFileInfo::exists(folder.File("storage/option.dat")));

  // Saving the options beside it leaves option.dat's 18 lines as they are.
  TGlobalOption option;
  // option.dat is written first so the extra save has something to leave alone; its bytes are kept
  // for the comparison.
  ASSERT_TRUE(SaveOptions(option, folder.Path()));
  const QByteArray optionDat = folder.ReadBytes("storage/option.dat");
  options.showTablature = 1;
  ASSERT_TRUE(SaveExtraOptions(options, folder.Path()));
  EXPECT_EQ(folder.ReadBytes("storage/option.dat"), optionDat);
  EXPECT_EQ(ReadTextLines(OptionFilePath(folder.Path())).Lines.size(), 18);
  EXPECT_EQ(folder.ReadBytes(ExtraFile), QByteArray("showTablature:1\r\n") + ListeningDefaults);
}

// ReadExtraOptions returns its faults, empty when the lines are sound. Keys and values are trimmed
// and blank lines skipped. An empty list leaves the default. Any line with an unknown key, even
// one differing only in case, goes to OtherLines in its original order.
TEST(ExtraOptions, SoundFilesAreReadByKey) {
  struct TCase {
    QStringList Lines;
    int ShowTablature;
    QStringList Other;
  };
  const TCase cases[] = {
      {{"showTablature:1"}, 1, {}},
      {{"showTablature:0"}, 0, {}},
      {{"  showTablature:  1  "}, 1, {}},           // blanks around key and value
      {{"", "showTablature:1", ""}, 1, {}},         // empty lines
      {{}, 0, {}},                                  // an empty file: the default
      {{"listenVolume:7"}, 0, {"listenVolume:7"}},  // a key of a newer version is kept
      {{"listenVolume:7", "showTablature:1", "x:"}, 1, {"listenVolume:7", "x:"}},
      {{"ShowTablature:1"}, 0, {"ShowTablature:1"}},  // keys are compared exactly
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lines.join(QLatin1Char('|')).toStdString());
    TExtraOptions options;
    EXPECT_TRUE(ReadExtraOptions(options, c.Lines).isEmpty());
    EXPECT_EQ(options.showTablature, c.ShowTablature);
    EXPECT_EQ(options.OtherLines, c.Other);
  }
}

TEST(ExtraOptions, ListeningFieldsRoundTrip) {
  TExtraOptions options;
  // Fields are read in any order but written in a fixed one, showTablature first and the harmonica
  // tuning last. Defaults fill every field the lines left out.
  EXPECT_TRUE(ReadExtraOptions(options, {"listeningLatency:85", "listening:1"}).isEmpty());
  EXPECT_EQ(options.listening, 1);
  EXPECT_EQ(options.listeningLatency, 85);
  EXPECT_EQ(options.showTablature, 0);
  QStringList lines;
  WriteExtraOptions(options, lines);
  EXPECT_EQ(lines, QStringList({"showTablature:0", "listening:1", "listeningLatency:85", "listeningTuning:-100",
                                "scoreStyle:0", "interfaceLanguage:0", "countIn:1", "volume:70",
                                "listeningTuningHarmonica:"}));
  // Each of these is a fault: a value outside its range, a decimal, or a non-number. The field
  // keeps what it held before the read, as the preset latency of 40 shows.
  for (const char* bad : {"listening:2", "listeningLatency:1001", "listeningLatency:-2", "listeningLatency:8.5",
                          "interfaceLanguage:3", "interfaceLanguage:-1", "interfaceLanguage:en"}) {
    TExtraOptions kept;
    kept.listeningLatency = 40;
    EXPECT_FALSE(ReadExtraOptions(kept, {bad}).isEmpty()) << bad;
    EXPECT_EQ(kept.listening, 0) << bad;
    EXPECT_EQ(kept.listeningLatency, 40) << bad;
  }
}

// The file is GB18030 text. Unknown lines come back after the known keys, in their first order,
// and the known key no longer sits between them.
TEST(ExtraOptions, UnknownKeysSurviveASave) {
  TTempProgramFolder folder;
  folder.WriteBytes(ExtraFile, Gb18030(QStringLiteral("listenMode:2\r\nshowTablature:0\r\n听力:是\r\n")));
  TExtraOptions options;
  const auto result = LoadExtraOptions(options, folder.Path());
  EXPECT_FALSE(result.FirstStart);
  EXPECT_TRUE(result.Faults.isEmpty());
  options.showTablature = 1;
  ASSERT_TRUE(SaveExtraOptions(options, folder.Path()));
  EXPECT_EQ(folder.ReadBytes(ExtraFile),
            "showTablature:1\r\n" + ListeningDefaults + Gb18030(QStringLiteral("listenMode:2\r\n听力:是\r\n")));
}

// A damaged file is copied aside byte for byte, then rewritten with what could be read and
// defaults for the rest.
TEST(ExtraOptions, DamagedFilesAreCopiedAsideAndRepaired) {
  // Each case pairs damaged bytes with the file expected after repair. A bad value falls back to
  // the default. A repeated key keeps its first value, so "1" then "0" gives 1. Lines with no
  // colon or nothing before it are dropped.
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    QByteArray Repaired;
  };
  const TCase cases[] = {
      {"not a number", "showTablature:yes\r\n", "showTablature:0\r\n" + ListeningDefaults},
      {"outside 0..1", "showTablature:2\r\n", "showTablature:0\r\n" + ListeningDefaults},
      {"a plus sign", "showTablature:+1\r\n", "showTablature:0\r\n" + ListeningDefaults},
      {"empty value", "showTablature:\r\n", "showTablature:0\r\n" + ListeningDefaults},
      {"given twice", "showTablature:1\r\nshowTablature:0\r\n", "showTablature:1\r\n" + ListeningDefaults},
      {"a line with no key", "showTablature:1\r\ngarbage\r\n", "showTablature:1\r\n" + ListeningDefaults},
      {"a line with nothing before its colon", ":1\r\nshowTablature:1\r\n", "showTablature:1\r\n" + ListeningDefaults},
      // A cut-off two-byte character: the line of the unknown key keeps what could be decoded.
      {"bytes that are not GB18030", "showTablature:1\r\nk:\x81", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempProgramFolder folder;
    folder.WriteBytes(ExtraFile, c.Bytes);
    TExtraOptions options;
    const auto result = LoadExtraOptions(options, folder.Path());
    EXPECT_FALSE(result.FirstStart);
    EXPECT_FALSE(result.Faults.isEmpty());
    EXPECT_TRUE(result.Saved);
    // The copy sits beside the file with ".damaged" appended and holds the bytes as they were
    // before the rewrite.
    EXPECT_EQ(result.DamagedCopy, folder.File(ExtraFile + ".damaged"));
    EXPECT_EQ(folder.ReadBytes(ExtraFile + ".damaged"), c.Bytes);
    // For the undecodable case only the known part and the start of the unknown line are compared.
    if (c.Repaired.isEmpty())
      EXPECT_TRUE(folder.ReadBytes(ExtraFile).startsWith("showTablature:1\r\n" + ListeningDefaults + "k:"));
    else EXPECT_EQ(folder.ReadBytes(ExtraFile), c.Repaired);

    // The repaired file reads as sound, and the next damage gets a copy of its own.
    TExtraOptions again;
    // Reloading the repaired file must find no faults and the same value. New damage then finds
    // ".damaged" taken and uses ".damaged.2".
    EXPECT_TRUE(LoadExtraOptions(again, folder.Path()).Faults.isEmpty());
    EXPECT_EQ(again.showTablature, options.showTablature);
    folder.WriteBytes(ExtraFile, "showTablature:9\r\n");
    EXPECT_EQ(LoadExtraOptions(again, folder.Path()).DamagedCopy, folder.File(ExtraFile + ".damaged.2"));
  }
}

// Every copy name from ".damaged" through ".damaged.999" is taken, so no copy is made. The damaged
// file is then left as it is: Saved is false, DamagedCopy is empty and the bad field keeps its
// default.
TEST(ExtraOptions, DamagedFileThatCannotBeCopiedAsideIsNotRewritten) {
  TTempProgramFolder folder;
  folder.WriteBytes(ExtraFile, "showTablature:x\r\n");
  folder.WriteBytes(ExtraFile + ".damaged", "old");
  for (int n = 2; n <= 999; ++n) folder.WriteBytes(ExtraFile + ".damaged." + QString::number(n), "old");
  TExtraOptions options;
  const auto result = LoadExtraOptions(options, folder.Path());
  EXPECT_FALSE(result.Saved);
  EXPECT_TRUE(result.DamagedCopy.isEmpty());
  EXPECT_EQ(folder.ReadBytes(ExtraFile), QByteArray("showTablature:x\r\n"));
  EXPECT_EQ(options.showTablature, 0);
}

// CR, LF and CRLF all end lines, and a last line without an end is still read.
TEST(ExtraOptions, LineEndsOfEveryKindAreRead) {
  for (const QByteArray& bytes : {QByteArray("a:1\rshowTablature:1\r"), QByteArray("a:1\nshowTablature:1"),
                                  QByteArray("a:1\r\nshowTablature:1\r\n")}) {
    TTempProgramFolder folder;
    folder.WriteBytes(ExtraFile, bytes);
    TExtraOptions options;
    EXPECT_TRUE(LoadExtraOptions(options, folder.Path()).Faults.isEmpty());
    EXPECT_EQ(options.showTablature, 1);
    EXPECT_EQ(options.OtherLines, QStringList{"a:1"});
  }
}

// A harmonica name with blanks and non-Latin characters must survive a write and read unchanged,
// compared whole through operator==.
TEST(ExtraOptions, HarmonicaTuningRoundTripsAndOutOfRangeValuesAreFaults) {
  TExtraOptions options;
  options.listeningTuning = 28;
  options.listeningTuningHarmonica = QStringLiteral("布鲁斯 C 调");
  QStringList lines;
  WriteExtraOptions(options, lines);
  TExtraOptions back;
  EXPECT_TRUE(ReadExtraOptions(back, lines).isEmpty());
  EXPECT_EQ(back, options);
  // 36 and -101 lie outside the accepted tuning range and x is no number; each leaves the default
  // NoListeningTuning.
  for (const char* bad : {"listeningTuning:36", "listeningTuning:-101", "listeningTuning:x"}) {
    TExtraOptions read;
    EXPECT_FALSE(ReadExtraOptions(read, {QString::fromLatin1(bad)}).isEmpty()) << bad;
    EXPECT_EQ(read.listeningTuning, TExtraOptions::NoListeningTuning);
  }
  // A key given twice is a fault here too.
  TExtraOptions twice;
  EXPECT_FALSE(ReadExtraOptions(twice, {"listeningTuningHarmonica:a", "listeningTuningHarmonica:b"}).isEmpty());
}

// "乐谱样式": traditional (0) unless the file says modern (1); anything else is a fault that
// keeps the traditional page.
TEST(ExtraOptions, ScoreStyleIsReadAndWrittenByKey) {
  // Sound is whether ReadExtraOptions reports no faults; Style is the value left afterwards.
  struct TCase {
    const char* Line;
    bool Sound;
    int Style;
  };
  const TCase cases[] = {
      {"scoreStyle:1", true, TExtraOptions::ScoreStyleModern},
      {"scoreStyle:0", true, TExtraOptions::ScoreStyleTraditional},
      {"scoreStyle:2", false, TExtraOptions::ScoreStyleTraditional},
      {"scoreStyle:-1", false, TExtraOptions::ScoreStyleTraditional},
      {"scoreStyle:modern", false, TExtraOptions::ScoreStyleTraditional},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TExtraOptions options;
    EXPECT_EQ(ReadExtraOptions(options, {c.Line}).isEmpty(), c.Sound);
    EXPECT_EQ(options.scoreStyle, c.Style);
  }
  TTempProgramFolder folder;
  TExtraOptions modern;
  modern.scoreStyle = TExtraOptions::ScoreStyleModern;
  ASSERT_TRUE(SaveExtraOptions(modern, folder.Path()));
  // The saved line sits between CRLF ends because scoreStyle is never the first line written.
  EXPECT_TRUE(folder.ReadBytes(ExtraFile).contains("\r\nscoreStyle:1\r\n"));
  TExtraOptions back;
  EXPECT_TRUE(LoadExtraOptions(back, folder.Path()).Faults.isEmpty());
  EXPECT_EQ(back, modern);
}

// "预备拍": on unless the file says 0; anything but 0 or 1 is a fault that keeps it on.
TEST(ExtraOptions, CountInIsOnByDefaultAndReadByKey) {
  // Only 0 and 1 are accepted. Anything else, an empty value included, is a fault and keeps the
  // default 1.
  struct TCase {
    const char* Line;
    bool Sound;
    int CountIn;
  };
  const TCase cases[] = {
      {"countIn:0", true, 0},   {"countIn:1", true, 1}, {"countIn:2", false, 1},
      {"countIn:on", false, 1}, {"countIn:", false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TExtraOptions options;
    EXPECT_EQ(ReadExtraOptions(options, {c.Line}).isEmpty(), c.Sound);
    EXPECT_EQ(options.countIn, c.CountIn);
  }
  TTempProgramFolder folder;
  TExtraOptions off;
  off.countIn = 0;
  ASSERT_TRUE(SaveExtraOptions(off, folder.Path()));
  EXPECT_TRUE(folder.ReadBytes(ExtraFile).contains("\r\ncountIn:0\r\n"));
  TExtraOptions back;
  EXPECT_TRUE(LoadExtraOptions(back, folder.Path()).Faults.isEmpty());
  EXPECT_EQ(back, off);
}

// "音量": 0 to 100, 70 when the file has none; the level it stands for grows with its square,
// so the default is the calibrated level and silence is silence.
TEST(ExtraOptions, VolumeIsReadByKeyAndMapsToALevel) {
  // A line without the volume key is sound and leaves the default 70. Values outside 0 to 100, or
  // not numbers, are faults.
  struct TCase {
    const char* Line;
    bool Sound;
    int Volume;
  };
  const TCase cases[] = {
      {"volume:0", true, 0},    {"volume:100", true, 100},  {"volume:35", true, 35},       {"volume:101", false, 70},
      {"volume:-1", false, 70}, {"volume:loud", false, 70}, {"showTablature:1", true, 70},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TExtraOptions options;
    EXPECT_EQ(ReadExtraOptions(options, {c.Line}).isEmpty(), c.Sound);
    EXPECT_EQ(options.volume, c.Volume);
  }
  // The figures fit a level of (volume / 70)²: 70 gives 1, 35 gives 0.25, 100 gives about 2.04 and
  // 0 gives 0. Input above MaxVolume is clamped to it first.
  EXPECT_DOUBLE_EQ(VolumeLevel(TExtraOptions::DefaultVolume), 1.0);
  EXPECT_DOUBLE_EQ(VolumeLevel(0), 0.0);
  EXPECT_DOUBLE_EQ(VolumeLevel(35), 0.25);  // half the control: -12 dB
  EXPECT_NEAR(VolumeLevel(TExtraOptions::MaxVolume), 2.04, 0.01);
  EXPECT_DOUBLE_EQ(VolumeLevel(500), VolumeLevel(TExtraOptions::MaxVolume));  // never beyond the control

  TTempProgramFolder folder;
  TExtraOptions quiet;
  // A value other than the default is checked through the file text and a reload, so it must round
  // trip exactly.
  quiet.volume = 20;
  ASSERT_TRUE(SaveExtraOptions(quiet, folder.Path()));
  EXPECT_TRUE(folder.ReadBytes(ExtraFile).contains("\r\nvolume:20\r\n"));
  TExtraOptions back;
  EXPECT_TRUE(LoadExtraOptions(back, folder.Path()).Faults.isEmpty());
  EXPECT_EQ(back, quiet);
}
