// Time to generate the largest score the program shows: 30 measures of thirty-second
// notes in 4/4 (960 notes), over the widest pitch range, with rests and signs at the
// highest level so that every step of the generation has work to do.
//
// Median over repetitions:
//   build/bench/generator/bench_generator --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "score/NotesGenerator.h"

using namespace qh;

namespace {

constexpr int LargestMeasureCount = 30;  // 3 measures per line x 10 lines

void GenerateLargestScore(benchmark::State& state) {
  const int pitchSpace = static_cast<int>(state.range(0));
  const QStringList durations{"32"};
  std::uint32_t seed = 1;
  for (auto _ : state) {
    TNotesGenerator generator(4, 4, LargestMeasureCount, "C", "b4", pitchSpace, durations, 3, 3, 3, 0, seed++);
    benchmark::DoNotOptimize(generator.GetNotes().size());
  }
}
// No step limit, and the tightest limit (most pitch draws rejected).
BENCHMARK(GenerateLargestScore)->Arg(9999)->Arg(1)->Unit(benchmark::kMicrosecond);

void GenerateTemporaryLessonScore(benchmark::State& state) {
  std::uint32_t seed = 1;
  for (auto _ : state) {
    TNotesGenerator generator(TemporaryLesson(), 6, 0, seed++);
    benchmark::DoNotOptimize(generator.GetNotes().size());
  }
}
BENCHMARK(GenerateTemporaryLessonScore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
