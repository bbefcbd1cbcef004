// The cost of listening and how soon a note shows.
//
// A take of eight measures (legato eighths and quarters, repeated notes) is rendered once
// by the synthesizer on the harmonica voice, with white noise at 20 dB SNR. Each benchmark
// runs with the microphone's blocks of 50 ms (2205 samples, what Qt gives by default), of
// 20 ms (882 samples) and of three analysis hops (768 samples, 17 ms, what the program asks for).
//   bench_listening --benchmark_filter=ListeningCost
// analyses it block by block and segments its notes: core_share is the processor time per
// second of sound (1.0 = a whole core).
//   bench_listening --benchmark_filter=FirstNoteWait
// the same, with a repetition timed from the learner's first note waiting all the while:
// after every block the notes of the last ten seconds are segmented again.
//   bench_listening --benchmark_filter=DisplayDelay
// reports, from the sample positions, the delay from each note's onset in the input to the
// first frame that shows its pitch steadily: as soon as the hop is complete (analysis_ms),
// and with the block it arrives in on top (block_ms), median and worst.
//   bench_listening --benchmark_filter=ResultsAppend
// the time to append one graded measure to storage/results.dat that already holds 1,000,
// 10,000 or 50,000 measures (about a month, a season and a year of daily practice); the
// window waits for it after every graded measure.
#include "listening/AudioInput.h"
#include "listening/ListeningResults.h"
#include "listening/NoteListener.h"
#include "listening/TakeGrader.h"
#include "playback/FluidSynthOutput.h"
#include "playback/MidiExport.h"
#include "playback/MidiUtil.h"
#include "settings/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace qh;

const QStringList Take{"c1,4", "e1,8", "e1,8", "g1,4", "a1,8", "g1,8", "f1,8", "f1,8", "e1,4", "d1,4", "e1,8",
                       "d1,8", "c1,4", "e1,4", "g1,4", "c2,4", "b1,8", "a1,8", "g1,4", "a1,8", "b1,8", "c2,4",
                       "a1,4", "g1,8", "e1,8", "d1,4", "c1,4", "d1,8", "e1,8", "f1,4", "a1,4", "g1,2", "e1,2"};

struct TRendered {
  TAudioBuffer Audio;
  std::vector<TWrittenNote> Notes;
};

const TRendered& Rendered() {
  static const TRendered rendered = [] {
    TRendered r;
    TPerformance p;
    p.Tokens = Take;
    p.BeatSpeed = 88;
    p.Timbre = HarmonicaProgram;
    p.Click = false;
    const auto synth = CreateProgramSynth(QString());
    if (!synth) return r;
    const auto wav = WavFileBytes(p, *synth);
    if (!wav) return r;
    TWavReadResult read = DecodeWav(*wav);
    if (!read.Audio) return r;
    r.Audio = std::move(*read.Audio);
    double energy = 0;
    for (float s : r.Audio.Samples) energy += double{s} * s;
    const double noiseRms = std::sqrt(energy / static_cast<double>(r.Audio.Samples.size())) / 10.0;
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, static_cast<float>(noiseRms));
    for (float& s : r.Audio.Samples) s += noise(random);
    r.Notes = WrittenNotes(Take,
                           {.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)),
                            .BeatsInSect = 4,
                            .BeatUnit = 4,
                            .Tune = 0,
                            .Click = false},
                           r.Audio.SampleRate);
    return r;
  }();
  return rendered;
}

// Feeds the samples in blocks; `afterBlock` runs after each.
template <typename TAfterBlock>
void Listen(TNoteListener& listener, const std::vector<float>& samples, std::size_t block, TAfterBlock afterBlock) {
  for (std::size_t at = 0; at < samples.size(); at += block) {
    listener.Feed(static_cast<std::int64_t>(at), samples.data() + at, std::min(block, samples.size() - at));
    afterBlock();
  }
}
void Listen(TNoteListener& listener, const std::vector<float>& samples, std::size_t block) {
  Listen(listener, samples, block, [] {});
}

void SetCoreShare(benchmark::State& state, const TRendered& r) {
  const double seconds = static_cast<double>(r.Audio.Samples.size()) / r.Audio.SampleRate;
  state.counters["core_share"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["block_size_ms"] = 1000.0 * static_cast<double>(state.range(0)) / r.Audio.SampleRate;
}

void ListeningCost(benchmark::State& state) {
  const TRendered& r = Rendered();
  if (r.Audio.Samples.empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  std::size_t notes = 0;
  for (auto _ : state) {
    TNoteListener listener(r.Audio.SampleRate);
    Listen(listener, r.Audio.Samples, static_cast<std::size_t>(state.range(0)));
    notes = listener.Notes(0, listener.Position()).size();
    benchmark::DoNotOptimize(notes);
  }
  SetCoreShare(state, r);
  state.counters["notes_heard"] = static_cast<double>(notes);
  state.counters["notes_written"] = static_cast<double>(r.Notes.size());
}
BENCHMARK(ListeningCost)->Unit(benchmark::kMillisecond)->Arg(2205)->Arg(882)->Arg(768);

void FirstNoteWait(benchmark::State& state) {
  const TRendered& r = Rendered();
  if (r.Audio.Samples.empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  const std::int64_t span = std::int64_t{r.Audio.SampleRate} * 10;
  for (auto _ : state) {
    TNoteListener listener(r.Audio.SampleRate);
    Listen(listener, r.Audio.Samples, static_cast<std::size_t>(state.range(0)), [&listener, span] {
      const std::int64_t to = listener.Position();
      benchmark::DoNotOptimize(listener.Notes(std::max<std::int64_t>(0, to - span), to));
    });
  }
  SetCoreShare(state, r);
}
BENCHMARK(FirstNoteWait)->Unit(benchmark::kMillisecond)->Arg(2205)->Arg(882)->Arg(768);

void DisplayDelay(benchmark::State& state) {
  const TRendered& r = Rendered();
  if (r.Audio.Samples.empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  const auto blockSize = static_cast<std::int64_t>(state.range(0));
  std::vector<double> analysis, block;
  int unseen = 0;
  for (auto _ : state) {
    TNoteListener listener(r.Audio.SampleRate);
    Listen(listener, r.Audio.Samples, static_cast<std::size_t>(blockSize));
    analysis.clear();
    block.clear();
    unseen = 0;
    const auto& frames = listener.Frames();
    for (std::size_t n = 0; n < r.Notes.size(); ++n) {
      const TWrittenNote& w = r.Notes[n];
      const std::int64_t next = n + 1 < r.Notes.size() ? r.Notes[n + 1].Onset : w.Onset + w.Length;
      const auto shown = std::find_if(frames.begin(), frames.end(), [&](const TPitchFrame& f) {
        return f.HopPosition >= w.Onset && f.HopPosition < next && f.Stable && std::abs(f.Midi - w.Midi) < 0.5;
      });
      if (shown == frames.end()) {
        ++unseen;
        continue;
      }
      // The frame exists once its hop is complete; a block delivers it at the block's end.
      const std::int64_t ready = shown->HopPosition + listener.HopSize();
      const std::int64_t delivered = (ready + blockSize - 1) / blockSize * blockSize;
      analysis.push_back(1000.0 * static_cast<double>(ready - w.Onset) / r.Audio.SampleRate);
      block.push_back(1000.0 * static_cast<double>(delivered - w.Onset) / r.Audio.SampleRate);
    }
  }
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const auto worst = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  };
  state.counters["analysis_ms_median"] = median(analysis);
  state.counters["analysis_ms_max"] = worst(analysis);
  state.counters["block_ms_median"] = median(block);
  state.counters["block_ms_max"] = worst(block);
  state.counters["notes_not_shown"] = unseen;
}
BENCHMARK(DisplayDelay)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(2205)->Arg(882)->Arg(768);

TResultMeasure SampleMeasure(int n) {
  TResultMeasure m{
      QDateTime(QDate(2026, 12, 16), QTime(18, 0)).addSecs(n), QStringLiteral("临时课程"), 0, 88, n % 12, 3, {}};
  for (int k = 0; k < 6; ++k)
    m.Notes.push_back(
        {QStringLiteral("g1"), QStringLiteral("-2"), QStringLiteral("right"), QStringLiteral("g1"), -4, 12});
  return m;
}

void ResultsAppend(benchmark::State& state) {
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("storage"));
  QStringList lines;
  for (int n = 0; n < state.range(0); ++n) lines << ResultLines(SampleMeasure(n));
  if (!WriteTextLines(ListeningResultsPath(folder.path()), lines)) {
    state.SkipWithError("cannot write results.dat");
    return;
  }
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (!AppendListeningResult(folder.path(), SampleMeasure(n++)).Saved) state.SkipWithError("not saved");
  }
  state.counters["file_mb"] = static_cast<double>(QFileInfo(ListeningResultsPath(folder.path())).size()) / 1e6;
}
BENCHMARK(ResultsAppend)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(50000);

}  // namespace

BENCHMARK_MAIN();
