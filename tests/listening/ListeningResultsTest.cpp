// The results file: appended measures read back, the file's bytes, and a damaged file.
#include <gtest/gtest.h>

#include <cerrno>

#include "listening/ListeningResults.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

TResultMeasure Sample(int measure) {
  TResultMeasure m;
  m.When = QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5));
  m.Lesson = QStringLiteral("第一课\t吹吸");
  m.Tune = -2;
  m.BeatSpeed = 88;
  m.Measure = measure;
  m.TuningCents = 12;
  m.Notes = {{"c1", "4", "right", "c1", 3, -12}, {"e1", "-4", "missed", "", 0, 0}, {"g1", "", "wrong", "+g1", 98, 40}};
  return m;
}

}  // namespace

TEST(ListeningResults, MeasuresAreAppendedAndReadBack) {
  TTempProgramFolder folder;
  ASSERT_TRUE(AppendListeningResult(folder.Path(), Sample(0)).Saved);
  ASSERT_TRUE(AppendListeningResult(folder.Path(), Sample(1)).Saved);
  const QByteArray bytes = folder.ReadBytes(QStringLiteral("storage/results.dat"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), 8);
  EXPECT_TRUE(bytes.contains(Gb18030(QStringLiteral("第一课 吹吸"))));  // the tab in the name became a blank
  const TTextFile file = ReadTextLines(ListeningResultsPath(folder.Path()));
  const TParsedResults parsed = ParseResultLines(file.Lines);
  EXPECT_TRUE(parsed.Faults.isEmpty());
  ASSERT_EQ(parsed.Measures.size(), 2u);
  TResultMeasure expected = Sample(1);
  expected.Lesson = QStringLiteral("第一课 吹吸");
  EXPECT_EQ(parsed.Measures[1], expected);
  EXPECT_EQ(file.Lines[1], QStringLiteral("note\tc1\t4\tright\tc1\t3\t-12"));
}

TEST(ListeningResults, AGradedMeasureBecomesItsRecord) {
  TTakeGrade grade;
  grade.TuningCents = 12.4;
  TNoteGrade missed;
  missed.Written = {1, 0, 100, 63};
  TNoteGrade wrong;
  wrong.Written = {2, 100, 100, 65};
  wrong.Mark = TNoteMark::Wrong;
  wrong.Heard = TDetectedNote{110, 200, 66.1};
  wrong.HeardMidi = 66;
  wrong.Cents = 97.6;
  wrong.TimingMillis = -4.5;
  grade.Notes = {missed, wrong};
  const TResultMeasure m = MeasureResult(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "L", -3, 88, 2,
                                         {"c1,4", "-e1,8", "f1,8"}, {"4", "-4'"}, grade);
  EXPECT_EQ(m.TuningCents, 12);
  ASSERT_EQ(m.Notes.size(), 2u);
  EXPECT_EQ(m.Notes[0], (TResultNote{"-e1", "-4'", "missed", "", 0, 0}));
  EXPECT_EQ(m.Notes[1], (TResultNote{"f1", "", "wrong", "-g1", 98, -5}));
}

TEST(ListeningResults, DamagedFileIsCopiedAsideAndItsSoundMeasuresKept) {
  TTempProgramFolder folder;
  const QString relative = QStringLiteral("storage/results.dat");
  QByteArray damaged = EncodeTextLines(ResultLines(Sample(0)));
  damaged += "note\tc1\t4\tright\tc1\tthree\t0\r\n";  // a non-number
  damaged += "garbage\r\n";
  folder.WriteBytes(relative, damaged);
  const TAppendResult r = AppendListeningResult(folder.Path(), Sample(5));
  EXPECT_TRUE(r.Saved);
  EXPECT_EQ(r.Faults.size(), 2);
  ASSERT_FALSE(r.DamagedCopy.isEmpty());
  EXPECT_EQ(folder.ReadBytes(relative + ".damaged"), damaged);
  const TParsedResults parsed = ParseResultLines(ReadTextLines(folder.File(relative)).Lines);
  EXPECT_TRUE(parsed.Faults.isEmpty());
  ASSERT_EQ(parsed.Measures.size(), 2u);
  EXPECT_EQ(parsed.Measures[0].Notes.size(), 3u);
  EXPECT_EQ(parsed.Measures[1].Measure, 5);
  // A note line with no measure before it, and a measure line with a key outside -7..7.
  EXPECT_EQ(ParseResultLines({"note\tc1\t4\tright\tc1\t3\t-12"}).Faults.size(), 1);
  EXPECT_EQ(ParseResultLines({"measure\t2026-12-16T09:30:05\tx\t9\t88\t0\t0"}).Faults.size(), 1);
}

// The usual append adds exactly the measure's lines at the end; a record a crash cut short
// is copied aside and the file repaired with the measures before it, then the new one.
TEST(ListeningResults, AppendsInPlaceAndRepairsARecordCutShort) {
  TTempProgramFolder folder;
  const QString relative = QStringLiteral("storage/results.dat");
  ASSERT_TRUE(AppendListeningResult(folder.Path(), Sample(0)).Saved);
  const QByteArray one = folder.ReadBytes(relative);
  const TAppendResult appended = AppendListeningResult(folder.Path(), Sample(1));
  EXPECT_TRUE(appended.Saved);
  EXPECT_TRUE(appended.DamagedCopy.isEmpty());
  EXPECT_EQ(folder.ReadBytes(relative), one + EncodeTextLines(ResultLines(Sample(1))));

  const QByteArray whole = folder.ReadBytes(relative);
  // Cut inside the last note line, and inside the last measure line.
  const qsizetype lastMeasure = whole.lastIndexOf("measure\t");
  for (const qsizetype cut : {qsizetype{3}, whole.size() - lastMeasure - 10}) {
    SCOPED_TRACE(cut);
    TTempProgramFolder crashed;
    const QByteArray shortened = whole.left(whole.size() - cut);
    crashed.WriteBytes(relative, shortened);
    const TAppendResult r = AppendListeningResult(crashed.Path(), Sample(2));
    EXPECT_TRUE(r.Saved);
    EXPECT_FALSE(r.DamagedCopy.isEmpty());
    EXPECT_EQ(crashed.ReadBytes(relative + ".damaged"), shortened);
    const TParsedResults parsed = ParseResultLines(ReadTextLines(crashed.File(relative)).Lines);
    EXPECT_TRUE(parsed.Faults.isEmpty());
    ASSERT_FALSE(parsed.Measures.empty());
    EXPECT_EQ(parsed.Measures.front().Measure, 0);
    EXPECT_EQ(parsed.Measures.front().Notes.size(), Sample(0).Notes.size());
    EXPECT_EQ(parsed.Measures.back().Measure, 2);
  }
}

// A measure's date reads as QDateTime::fromString reads it with the file's format, in the
// common form and in every other one (the common form is read without the format parser).
TEST(ListeningResults, MeasureDatesReadAsTheFormatReadsThem) {
  const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
  const char* const texts[] = {"2026-12-16T09:30:05", "1999-01-01T00:00:00", "2024-02-29T23:59:59",
                               "2026-02-29T10:00:00", "2026-13-01T10:00:00", "2026-12-16T24:00:00",
                               "2026-12-16T9:30:05",  "2026-12-16 09:30:05", "2026-12-16T09:30:0x",
                               "+026-12-16T09:30:05", "2026-12-16T09:30",    ""};
  for (const char* text : texts) {
    const QDateTime expected = QDateTime::fromString(QString::fromLatin1(text), format);
    const QStringList lines{QStringLiteral("measure\t%1\tL\t0\t88\t0\t0").arg(QString::fromLatin1(text))};
    const TParsedResults parsed = ParseResultLines(lines);
    // By day: the same instant and the same date on the calendar, or the same refusal.
    const TParsedResults byDay = ParseResultLines(lines, TResultTimes::DayOffset);
    if (expected.isValid()) {
      ASSERT_EQ(parsed.Measures.size(), 1u) << text;
      EXPECT_EQ(parsed.Measures[0].When, expected) << text;
      EXPECT_EQ(parsed.Measures[0].When.timeSpec(), expected.timeSpec()) << text;
      ASSERT_EQ(byDay.Measures.size(), 1u) << text;
      EXPECT_EQ(byDay.Measures[0].When, expected) << text;
      EXPECT_EQ(byDay.Measures[0].When.date(), expected.date()) << text;
      EXPECT_EQ(byDay.Measures[0].When.time(), expected.time()) << text;
    } else {
      EXPECT_TRUE(parsed.Measures.empty()) << text;
      EXPECT_EQ(parsed.Faults.size(), 1) << text;
      EXPECT_TRUE(byDay.Measures.empty()) << text;
      EXPECT_EQ(byDay.Faults, parsed.Faults) << text;
    }
  }
}

// A whole decoded file reads as its lines do, whichever line ends it has, damaged lines
// named by the same numbers.
TEST(ListeningResults, AWholeTextReadsAsItsLines) {
  const QStringList records = ResultLines(Sample(0)) + QStringList{QStringLiteral("garbage")} + ResultLines(Sample(1)) +
                              QStringList{QStringLiteral("note\tc1\t4\tright\tc1\tx\t0")} + QStringList{QString()} +
                              ResultLines(Sample(2));
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(end);
    const QString text = records.join(QLatin1String(end)) + QLatin1String(end);
    const TParsedResults fromLines = ParseResultLines(records);
    const TParsedResults fromText = ParseResultText(text);
    EXPECT_EQ(fromText.Measures, fromLines.Measures);
    EXPECT_EQ(fromText.Faults, fromLines.Faults);
    EXPECT_EQ(fromText.Faults.size(), 2);
    EXPECT_EQ(fromText.Measures.size(), 3u);
  }
  EXPECT_EQ(ParseResultText(records.join(QLatin1String("\r\n"))).Measures, ParseResultLines(records).Measures)
      << "a last line without its end";
}

// A last line cut short goes when the file is repaired, also when the file holds an
// undecodable byte elsewhere: its timing of 40 ms would otherwise be kept as 4 ms.
TEST(ListeningResults, ARepairDropsTheCutLastLineOfAFileWithUndecodableBytes) {
  TTempProgramFolder folder;
  const QString relative = QStringLiteral("storage/results.dat");
  ASSERT_TRUE(AppendListeningResult(folder.Path(), Sample(0)).Saved);
  ASSERT_TRUE(AppendListeningResult(folder.Path(), Sample(1)).Saved);
  QByteArray bytes = folder.ReadBytes(relative);
  ASSERT_TRUE(bytes.endsWith("\t40\r\n"));
  bytes.chop(3);  // "...\t4": the last digit and the line end lost
  // In the first record's lesson name: a lead byte without its trail byte.
  bytes.insert(bytes.indexOf("\t-2\t"), "\x81");
  folder.WriteBytes(relative, bytes);
  ASSERT_TRUE(ReadTextLines(folder.File(relative)).Damaged);
  const TAppendResult r = AppendListeningResult(folder.Path(), Sample(5));
  ASSERT_TRUE(r.Saved);
  const TParsedResults parsed = ParseResultLines(ReadTextLines(folder.File(relative)).Lines);
  ASSERT_EQ(parsed.Measures.size(), 3u);
  for (const TResultMeasure& m : parsed.Measures)
    for (const TResultNote& n : m.Notes) EXPECT_NE(n.TimingMillis, 4) << "the cut line was kept";
  EXPECT_EQ(parsed.Measures[1].Notes.size(), Sample(1).Notes.size() - 1);
  EXPECT_EQ(parsed.Measures.back().Measure, 5);
}

// On a full disk the measure is not saved, the reason is given, and the file keeps every
// earlier record whole, so the next append goes on from there without a repair.
TEST(ListeningResults, AFailedAppendKeepsTheFileWholeForTheNext) {
  TTempProgramFolder folder;
  const QString relative = QStringLiteral("storage/results.dat");
  ASSERT_TRUE(AppendListeningResult(folder.Path(), Sample(0)).Saved);
  const QByteArray before = folder.ReadBytes(relative);
  {
    TWriteFaultForTests fault(40, ENOSPC);
    const TAppendResult failed = AppendListeningResult(folder.Path(), Sample(1));
    EXPECT_FALSE(failed.Saved);
    EXPECT_EQ(failed.Failure.Fault, TFileFault::DiskFull);
  }
  EXPECT_EQ(folder.ReadBytes(relative), before);
  const TAppendResult next = AppendListeningResult(folder.Path(), Sample(2));
  EXPECT_TRUE(next.Saved);
  EXPECT_TRUE(next.DamagedCopy.isEmpty());
  EXPECT_EQ(folder.ReadBytes(relative), before + EncodeTextLines(ResultLines(Sample(2))));
}
