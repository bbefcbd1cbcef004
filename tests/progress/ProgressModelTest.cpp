// The progress model: a results file with known answers (damaged lines, several keys and
// harmonicas, several days), the periods' boundaries, the program's own records read back,
// and files that are missing or cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "harmonica/Tablature.h"
#include "progress/ProgressModel.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

using P = TProgressPeriod;
// The day the fixture's periods end on: the last 7 days are 2026-03-14 .. 03-20, the last
// 30 days 2026-02-19 .. 03-20; a measure of 2026-03-25 lies after it.
const QDate FixtureToday(2026, 3, 20);

TProgressModel FixtureModel() {
  TTempProgramFolder folder;
  QFile fixture(FixturePath(QStringLiteral("progress/results.dat")));
  EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
  folder.WriteBytes(QStringLiteral("storage/results.dat"), fixture.readAll());
  return ReadProgress(folder.Path(), FixtureToday);
}

// Counts and medians of one set of notes, written as the table of the fixture's answers.
struct TExpected {
  int Graded, Right, InTune, OnTime;
  std::optional<double> Cents, Timing;
};

void ExpectStats(const TProgressStats& s, const TExpected& e, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(s.Graded, e.Graded);
  EXPECT_EQ(s.Right, e.Right);
  EXPECT_EQ(s.InTune, e.InTune);
  EXPECT_EQ(s.OnTime, e.OnTime);
  EXPECT_EQ(s.MedianCents, e.Cents);
  EXPECT_EQ(s.MedianTimingMillis, e.Timing);
}

std::unique_ptr<THarmonica> DefaultHarmonica(const char* name) {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  const std::optional<int> n = FindHarmonica(lines, QString::fromUtf8(name));
  return n ? CreateHarmonica(lines, *n, 0, {}) : nullptr;
}

TResultMeasure Measure(const QDateTime& when, int tune, std::vector<TResultNote> notes) {
  TResultMeasure m;
  m.When = when;
  m.Lesson = QStringLiteral("L");
  m.Tune = tune;
  m.Notes = std::move(notes);
  return m;
}

}  // namespace

// Every line the reader or the model cannot take is listed once and left out: a non-number,
// a stray line and the notes after it, a measure with an impossible date and its note, a
// mark or a pitch the program never writes, a heard note without a heard pitch, and the
// last line, which has no line end (a crash cut it short: its last number may have lost
// digits).
TEST(ProgressModel, DamagedLinesAreListedAndLeftOut) {
  const TProgressModel model = FixtureModel();
  const QStringList& faults = model.Faults();
  EXPECT_EQ(faults.size(), 9) << faults.join('\n').toStdString();
  for (const char* part : {"line 6:", "line 7:", "line 8:", "line 16:", "line 17:", "splendid", "h9", "heard nothing",
                           "line 23: cut short"})
    EXPECT_EQ(faults.filter(QString::fromUtf8(part)).size(), 1) << part;
  EXPECT_EQ(model.Today(), FixtureToday);
}

// The answers per written pitch, worked out by hand from the fixture. A pitch is its sound:
// "f1" in G major (one sharp) and "+f1" in C count together. Cents count the notes heard as
// the written note (the wrong d1, 95 cents off, has none); the timing every heard note.
TEST(ProgressModel, PerPitchAnswersOverThePeriods) {
  const TProgressModel model = FixtureModel();
  struct TCase {
    const char* Pitch;
    int Midi;
    P Period;
    TExpected Expected;
  };
  const TCase cases[] = {
      {"c1", 60, P::AllTime, {5, 3, 3, 4, 1.5, 0}},  // cents 3 -30 5 0, timing -12 10 0 0
      {"c1", 60, P::Last30Days, {2, 1, 1, 1, 5, 0}},
      {"c1", 60, P::Last7Days, {1, 1, 1, 1, 5, 0}},
      {"d1", 62, P::AllTime, {1, 0, 0, 1, std::nullopt, 40}},
      {"d1", 62, P::Last30Days, {0, 0, 0, 0, std::nullopt, std::nullopt}},
      {"e1", 64, P::AllTime, {2, 1, 1, 1, -4, 8}},
      {"+f1", 66, P::AllTime, {2, 1, 2, 1, 5, 60}},  // cents -10 20, timing 150 -30
      {"+f1", 66, P::Last7Days, {1, 0, 1, 0, -10, 150}},
  };
  ASSERT_EQ(model.Pitches().size(), 4u);
  for (const TCase& c : cases) {
    const TPitchProgress* pitch = model.Pitch(c.Midi);
    ASSERT_NE(pitch, nullptr) << c.Pitch;
    EXPECT_EQ(pitch->Pitch, QString::fromLatin1(c.Pitch));
    ExpectStats(pitch->Stats[c.Period], c.Expected, std::string(c.Pitch) + " period " + std::to_string(int(c.Period)));
  }
  EXPECT_EQ(model.Pitch(61), nullptr);
  EXPECT_DOUBLE_EQ(*model.Pitch(60)->Stats[P::AllTime].ShareRight(), 0.6);
  EXPECT_FALSE(model.Pitch(62)->Stats[P::Last7Days].ShareRight().has_value());
}

TEST(ProgressModel, PerPitchAndHoleRowsInTableOrder) {
  const TProgressModel model = FixtureModel();
  QStringList rows;
  for (const TPitchHoleProgress& row : model.PitchHoles()) rows << row.Pitch + ' ' + row.Hole;
  EXPECT_EQ(rows.join(", ").toStdString(), "c1 1, c1 4, d1 -1, e1 2, +f1 -2'");
  const TPitchHoleProgress& c1Hole1 = model.PitchHoles()[0];
  ExpectStats(c1Hole1.Stats[P::AllTime], {4, 3, 3, 3, 3, 0}, "c1 at 1");
  ExpectStats(model.PitchHoles()[1].Stats[P::AllTime], {1, 0, 0, 1, -30, 10}, "c1 at 4");
}

// The measure dated after today counts for all time only.
TEST(ProgressModel, TotalsAndDays) {
  const TProgressModel model = FixtureModel();
  ExpectStats(model.Total()[P::AllTime], {10, 5, 6, 7, 0, 4}, "all time");
  ExpectStats(model.Total()[P::Last30Days], {5, 3, 4, 3, 0.5, 4}, "30 days");
  ExpectStats(model.Total()[P::Last7Days], {2, 1, 2, 1, -2.5, 75}, "7 days");
  struct TDay {
    QDate Day;
    int Graded, Right, InTune, OnTime;
  };
  const TDay days[] = {{QDate(2026, 1, 5), 4, 1, 1, 3},
                       {QDate(2026, 3, 1), 3, 2, 2, 2},
                       {QDate(2026, 3, 15), 2, 1, 2, 1},
                       {QDate(2026, 3, 25), 1, 1, 1, 1}};
  ASSERT_EQ(model.Days().size(), std::size(days));
  for (std::size_t i = 0; i < std::size(days); ++i) {
    const TDayProgress& d = model.Days()[i];
    EXPECT_EQ(d.Day, days[i].Day);
    EXPECT_EQ(d.Stats.Graded, days[i].Graded) << i;
    EXPECT_EQ(d.Stats.Right, days[i].Right) << i;
    EXPECT_EQ(d.Stats.InTune, days[i].InTune) << i;
    EXPECT_EQ(d.Stats.OnTime, days[i].OnTime) << i;
  }
}

// The file does not say on which harmonica a note was played: a cell takes the notes of its
// pitch recorded under its own symbol. c1 under "1" is the blues harmonica's blow 1, c1 under
// "4" the 16-hole chromatic's blow 4 (on the blues harmonica blow 4 is c2).
TEST(ProgressModel, CellsOfSeveralHarmonicas) {
  const TProgressModel model = FixtureModel();
  struct TCase {
    const char* Harmonica;
    const char* Cells;  // "symbol pitch graded" of every cell listed, in diagram order
  };
  const TCase cases[] = {
      {"布鲁斯-10孔-C调", "1 c1 4, 2 e1 2, -1 d1 1, -2' +f1 2"},
      {"半音阶-16孔-C调", "4 c1 1"},
  };
  for (const TCase& c : cases) {
    const auto harmonica = DefaultHarmonica(c.Harmonica);
    ASSERT_NE(harmonica, nullptr) << c.Harmonica;
    QStringList cells;
    for (const TCellProgress& cell : model.Cells(*harmonica)) {
      EXPECT_EQ(TabSymbol(*harmonica, cell.Cell), cell.Symbol);
      EXPECT_EQ(PitchTextToMidi(harmonica->CellPitch(cell.Cell.Row, cell.Cell.Hole), 0), cell.Midi);
      cells << QStringLiteral("%1 %2 %3")
                   .arg(cell.Symbol, ProgressPitchText(cell.Midi))
                   .arg(cell.Stats[P::AllTime].Graded);
    }
    EXPECT_EQ(cells.join(", ").toStdString(), c.Cells) << c.Harmonica;
  }
}

// Calendar days: the last 7 days are today and the six before, the last 30 today and the
// 29 before; a note of tomorrow is in neither.
TEST(ProgressModel, PeriodBoundaries) {
  const QDate today(2026, 6, 30);
  struct TCase {
    int DaysAgo;
    bool In7, In30;
  };
  const TCase cases[] = {{0, true, true},   {6, true, true},    {7, false, true},
                         {29, false, true}, {30, false, false}, {-1, false, false}};
  for (const TCase& c : cases) {
    TParsedResults results;
    // Just before midnight: the date, not the hour, decides.
    results.Measures.push_back(
        Measure(QDateTime(today.addDays(-c.DaysAgo), QTime(23, 59, 59)), 0, {{"c1", "1", "right", "c1", 0, 0}}));
    const TProgressModel model = ComputeProgress(results, today);
    EXPECT_EQ(model.Total()[P::AllTime].Graded, 1) << c.DaysAgo;
    EXPECT_EQ(model.Total()[P::Last7Days].Graded, c.In7 ? 1 : 0) << c.DaysAgo;
    EXPECT_EQ(model.Total()[P::Last30Days].Graded, c.In30 ? 1 : 0) << c.DaysAgo;
  }
}

// What the listening mode appends reads back: the program's own writer and the model agree.
TEST(ProgressModel, TheProgramsOwnRecordsReadBack) {
  TTempProgramFolder folder;
  TTakeGrade grade;
  TNoteGrade right;
  right.Written = {0, 0, 100, 60};
  right.Mark = TNoteMark::Right;
  right.Heard = TDetectedNote{0, 100, 60.1};
  right.HeardMidi = 60;
  right.Cents = 7.4;
  right.TimingMillis = -20.2;
  TNoteGrade missed;
  missed.Written = {1, 100, 100, 62};
  grade.Notes = {right, missed};
  const QDate today(2026, 4, 2);
  for (int measure = 0; measure < 3; ++measure)
    ASSERT_TRUE(AppendListeningResult(folder.Path(), MeasureResult(QDateTime(today, QTime(10, measure)), "L", 0, 88,
                                                                   measure, {"c1,4", "d1,4"}, {"4", "-4"}, grade))
                    .Saved);
  const TProgressModel model = ReadProgress(folder.Path(), today);
  EXPECT_TRUE(model.Faults().isEmpty()) << model.Faults().join('\n').toStdString();
  ExpectStats(model.Total()[P::Last7Days], {6, 3, 3, 3, 7, -20}, "total");
  ASSERT_NE(model.Pitch(62), nullptr);
  ExpectStats(model.Pitch(62)->Stats[P::AllTime], {3, 0, 0, 0, std::nullopt, std::nullopt}, "d1");
  ASSERT_EQ(model.Days().size(), 1u);
  EXPECT_EQ(model.Days()[0].Day, today);
}

// No file yet is no progress and no fault; something there that cannot be read is a fault.
TEST(ProgressModel, MissingAndUnreadableFiles) {
  TTempProgramFolder folder;
  const TProgressModel none = ReadProgress(folder.Path(), QDate(2026, 1, 1));
  EXPECT_TRUE(none.Faults().isEmpty());
  EXPECT_EQ(none.Total()[P::AllTime].Graded, 0);
  EXPECT_TRUE(none.Pitches().empty());
  EXPECT_TRUE(none.Days().empty());

  ASSERT_TRUE(QDir(folder.Path()).mkpath(QStringLiteral("storage/results.dat")));  // a folder in its place
  const TProgressModel unreadable = ReadProgress(folder.Path(), QDate(2026, 1, 1));
  ASSERT_EQ(unreadable.Faults().size(), 1);
  EXPECT_TRUE(unreadable.Faults()[0].contains("cannot be read"));
  EXPECT_EQ(unreadable.Total()[P::AllTime].Graded, 0);
}
