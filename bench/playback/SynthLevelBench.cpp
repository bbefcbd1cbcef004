// The loudness of the embedded synthesizer per voice: a 24-measure demonstration (every note
// value, velocity 127, with the clicks) rendered offline at the default volume, as the WAV
// export renders it; the counters give its peak in dBFS and the samples at full scale.
//   bench_synth_level
#include "playback/FluidSynthOutput.h"
#include "playback/MidiExport.h"
#include "tests/common/Scores.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace qh;

void SynthPeak(benchmark::State& state) {
  QTemporaryDir folder;  // no module/ folder: the program's own SoundFont search decides
  TPerformance performance;
  performance.Tokens = EveryNoteValueScore(24);
  performance.Timbre = static_cast<int>(state.range(0));
  performance.BeatSpeed = 132;
  performance.Click = state.range(1) != 0;
  int largest = 0, clipped = 0;
  for (auto _ : state) {
    auto synth = CreateProgramSynth(folder.path());
    if (!synth) {
      state.SkipWithError("no SoundFont");
      return;
    }
    const auto wav = WavFileBytes(performance, *synth);
    if (!wav) {
      state.SkipWithError("render failed");
      return;
    }
    largest = clipped = 0;
    for (qsizetype at = 44; at + 1 < wav->size(); at += 2) {
      const int sample = std::abs(static_cast<int>(static_cast<std::int16_t>(
          static_cast<std::uint8_t>((*wav)[at]) | (static_cast<std::uint8_t>((*wav)[at + 1]) << 8))));
      largest = std::max(largest, sample);
      if (sample >= 32767) ++clipped;
    }
  }
  state.counters["peak_dBFS"] = largest > 0 ? 20 * std::log10(largest / 32768.0) : -200.0;
  state.counters["clipped"] = clipped;
}
// Voices: harmonica 22, piano 0, violin 40, guitar 25; with and without the clicks.
BENCHMARK(SynthPeak)
    ->ArgNames({"voice", "click"})
    ->ArgsProduct({{22, 0, 40, 25}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
