// Time to read the learner's progress from storage/results.dat: the file read and decoded,
// its lines parsed by the results reader, and the model computed (per pitch, per pitch and
// hole, per day, over the three periods), for 1,000, 10,000 and 50,000 graded measures of
// six notes each (a 4/4 measure of quarters and eighths) over 120 days. The goal is 50,000
// measures in under 200 ms, on a worker thread so that the window never waits for it.
// ComputeProgress alone shows the model's share of the time; the parts below show the
// file read whole and decoded, and its text parsed (and, for comparison, the file cut into
// lines and those parsed with local times, the general reader's way).
//
//   build/bench/progress/bench_progress --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "listening/ListeningResults.h"
#include "progress/ProgressModel.h"
#include "score/NotesGenerator.h"
#include "settings/TextFile.h"

using namespace qh;

namespace {

constexpr int NotesPerMeasure = 6;
constexpr int Days = 120;
const QDate Today(2026, 6, 30);

// A results file as a learner's months of practice would leave it: the pitches of the
// middle octave of a ten-hole harmonica in C with their holes, every mark, cents and
// timings spread as a learner plays them.
QStringList ResultsLines(int measures) {
  static const char* const pitches[][2] = {{"c1", "4"}, {"d1", "-4"}, {"e1", "5"},  {"f1", "-5"},
                                           {"g1", "6"}, {"a1", "-6"}, {"b1", "-7"}, {"c2", "7"}};
  static const char* const marks[] = {"right", "right", "right", "out of tune", "early", "late", "wrong", "missed"};
  TRandomSource random(2026);
  QStringList lines;
  for (int i = 0; i < measures; ++i) {
    TResultMeasure m;
    m.When = QDateTime(Today.addDays(-(i * Days / measures)), QTime(18, 0).addSecs(i % 3600));
    m.Lesson = QStringLiteral("第一课");
    m.Measure = i % 12;
    for (int n = 0; n < NotesPerMeasure; ++n) {
      const auto& p = pitches[random.Draw(8)];
      const QString mark = QString::fromLatin1(marks[random.Draw(8)]);
      const bool heard = mark != QLatin1String("missed");
      m.Notes.push_back({QString::fromLatin1(p[0]), QString::fromLatin1(p[1]), mark,
                         heard ? QString::fromLatin1(p[0]) : QString(), heard ? random.Draw(81) - 40 : 0,
                         heard ? random.Draw(241) - 120 : 0});
    }
    lines << ResultLines(m);
  }
  return lines;
}

void ReadProgressOfMeasures(benchmark::State& state) {
  QTemporaryDir folder;
  if (!WriteTextLines(ListeningResultsPath(folder.path()), ResultsLines(static_cast<int>(state.range(0))))) {
    state.SkipWithError("the results file could not be written");
    return;
  }
  for (auto _ : state) {
    const TProgressModel model = ReadProgress(folder.path(), Today);
    if (!model.Faults().isEmpty()) state.SkipWithError("faults in the results file");
    benchmark::DoNotOptimize(model.Total()[TProgressPeriod::AllTime].Graded);
  }
  state.counters["measures"] = static_cast<double>(state.range(0));
}
BENCHMARK(ReadProgressOfMeasures)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void ComputeProgressOfMeasures(benchmark::State& state) {
  const TParsedResults parsed = ParseResultLines(ResultsLines(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    const TProgressModel model = ComputeProgress(parsed, Today);
    benchmark::DoNotOptimize(model.Total()[TProgressPeriod::AllTime].Graded);
  }
}
BENCHMARK(ComputeProgressOfMeasures)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The parts of ReadProgress: the file read and decoded, and the lines parsed.
void ReadResultsFile(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = ListeningResultsPath(folder.path());
  if (!WriteTextLines(path, ResultsLines(static_cast<int>(state.range(0))))) {
    state.SkipWithError("the results file could not be written");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadTextLines(path).Lines.size());
}
BENCHMARK(ReadResultsFile)->Arg(50000)->Unit(benchmark::kMillisecond);

void ParseResultsLines(benchmark::State& state) {
  const QStringList lines = ResultsLines(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseResultLines(lines).Measures.size());
}
BENCHMARK(ParseResultsLines)->Arg(50000)->Unit(benchmark::kMillisecond);

// What ReadProgress does instead: the decoded file parsed as one text, the dates by day.
void ParseResultsTextByDay(benchmark::State& state) {
  const QString text = ResultsLines(static_cast<int>(state.range(0))).join(QStringLiteral("\r\n"));
  for (auto _ : state) benchmark::DoNotOptimize(ParseResultText(text, TResultTimes::DayOffset).Measures.size());
}
BENCHMARK(ParseResultsTextByDay)->Arg(50000)->Unit(benchmark::kMillisecond);

void ReadWholeResultsFile(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = ListeningResultsPath(folder.path());
  if (!WriteTextLines(path, ResultsLines(static_cast<int>(state.range(0))))) {
    state.SkipWithError("the results file could not be written");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeText(path).Text.size());
}
BENCHMARK(ReadWholeResultsFile)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
