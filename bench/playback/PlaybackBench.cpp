// Timing of a demonstration and readiness of the synthesizer.
//
// ChainTiming chains a 30-measure score through the recording output the way the practice
// controller does (report, then the next note), with a metronome per measure, and reports
// how far each note-on and click lies from the tempo grid:
//   bench_playback --benchmark_filter=ChainTiming
// Arguments: quarters per minute, 1 = notes given their ideal onset / 0 = the classic chain.
#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "playback/NoteChain.h"
#include "playback/PlayThread.h"
#include "settings/Option.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int ScoreMeasures = 30;

// Measures of 4/4 with every note value and rests, cycled to fill the score.
QStringList BenchScore() {
  const QStringList measures[] = {
      {"c1,4", "d1,8", "e1,8", "f1,4", "g1,4"},
      {"a1,8.", "b1,16", "c2,2", "0,4"},
      {"g1,16", "a1,16", "b1,16", "c2,16", "d2,8", "e2,8", "f2,2"},
      {"c1,32", "d1,32", "e1,16", "f1,8", "g1,4", "a1,2"},
      {"e2,2.", "0,4"},
      {"+f1,8", "g1,8", "0,16", "a1,16", "b1,8", "c2,4.", "d2,8"},
  };
  QStringList score;
  for (int m = 0; m < ScoreMeasures; ++m) score << measures[m % std::size(measures)];
  return score;
}

double Millis(TMidiClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void ChainTiming(benchmark::State& state) {
  const int beatSpeed = static_cast<int>(state.range(0));
  const bool idealOnsets = state.range(1) != 0;
  const auto beatMillis = static_cast<std::uint32_t>(BeatMillisFor(beatSpeed));
  const QStringList score = BenchScore();
  for (auto _ : state) {
    auto recorder = std::make_shared<TRecordingMidiOutput>();
    const TNoteChain::TSettings settings{.MidiOut = recorder, .BeatMillis = beatMillis, .IdealOnsets = idealOnsets};
    TNoteChain chain(score, settings);
    QEventLoop loop;
    chain.OnFinished = [&loop] { loop.quit(); };
    const auto start = TMidiClock::now();
    chain.Start();
    loop.exec();
    state.SetIterationTime(Millis(TMidiClock::now() - start) / 1000.0);
    StopPlayThreads();

    // Note-on errors against the grid, token by token (rests send nothing).
    std::vector<TMidiClock::time_point> noteOns, noteOffs, clicks;
    for (const auto& m : recorder->Messages()) {
      if (m.Status() == NoteOnStatus + ScoreChannel) noteOns.push_back(m.Time);
      if (m.Status() == NoteOffStatus + ScoreChannel) noteOffs.push_back(m.Time);
      if (m.Status() == NoteOnStatus + MetronomeChannel) clicks.push_back(m.Time);
    }
    // Where the time goes: a note thread waking late for its note-off, and the round trip
    // from one note's note-off to the next note-on (report, window, new thread).
    double wakeMax = 0, tripMax = 0;
    for (int i = 0, n = 0; i < score.size(); ++i) {
      if (score[i].startsWith(QLatin1String("0,")) || n >= static_cast<int>(noteOffs.size())) continue;
      if (i + 1 < score.size()) wakeMax = std::max(wakeMax, Millis(noteOffs[n] - chain.GridOnsets()[i + 1]));
      if (i + 1 < score.size() && !score[i + 1].startsWith(QLatin1String("0,")) && n + 1 < static_cast<int>(noteOns.size()))
        tripMax = std::max(tripMax, Millis(noteOns[n + 1] - noteOffs[n]));
      ++n;
    }
    std::vector<double> errors;
    for (int i = 0, n = 0; i < score.size(); ++i)
      if (!score[i].startsWith(QLatin1String("0,")) && n < static_cast<int>(noteOns.size()))
        errors.push_back(Millis(noteOns[n++] - chain.GridOnsets()[i]));
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    const auto p99 = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * sorted.size())) - 1)];
    double firstTen = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(10, errors.size()); ++i) firstTen = std::max(firstTen, std::abs(errors[i]));

    // Clicks against the beats of every measure.
    std::vector<TMidiClock::time_point> beats;
    const auto period = std::chrono::milliseconds(beatMillis);
    for (const auto& measure : chain.MeasureOnsets())
      for (int b = 0; b < settings.BeatsInSect; ++b) beats.push_back(measure + b * period);
    double clickMax = 0;
    std::size_t clickWorst = 0;
    for (std::size_t i = 0; i < std::min(beats.size(), clicks.size()); ++i)
      if (std::abs(Millis(clicks[i] - beats[i])) > clickMax) {
        clickMax = std::abs(Millis(clicks[i] - beats[i]));
        clickWorst = i;
      }

    state.counters["notes"] = static_cast<double>(errors.size());
    state.counters["note_max_ms"] = std::abs(sorted.back());
    state.counters["note_p99_ms"] = std::abs(p99);
    state.counters["note_p50_ms"] = std::abs(sorted[sorted.size() / 2]);
    state.counters["last_note_ms"] = errors.back();
    state.counters["first10_max_ms"] = firstTen;
    state.counters["clicks"] = static_cast<double>(clicks.size());
    state.counters["beats"] = static_cast<double>(beats.size());
    state.counters["click_max_ms"] = clickMax;
    state.counters["click_worst_beat"] = static_cast<double>(clickWorst);
    state.counters["wake_max_ms"] = wakeMax;
    state.counters["trip_max_ms"] = tripMax;
  }
}
BENCHMARK(ChainTiming)
    ->Args({208, 1})
    ->Args({88, 1})
    ->Args({208, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From nothing to a synthesizer ready to play the program's three channels: the SoundFont
// the program picks, loaded with dynamic sample loading, and the channel plan's programs.
void SynthReady(benchmark::State& state) {
  QTemporaryDir folder;
  for (auto _ : state) {
    auto synth = CreateProgramSynth(folder.path());
    if (!synth) {
      state.SkipWithError("no SoundFont loads");
      return;
    }
    synth->ShortMsg(PackShortMsg(ProgramChangeStatus + MetronomeChannel, WoodblockProgram, 0));
    synth->ShortMsg(PackShortMsg(ProgramChangeStatus + ExplorerChannel, HarmonicaProgram, 0));
    synth->ShortMsg(PackShortMsg(ProgramChangeStatus + ScoreChannel, HarmonicaProgram, 0));
    benchmark::DoNotOptimize(synth.get());
  }
}
BENCHMARK(SynthReady)->Unit(benchmark::kMillisecond)->Iterations(5);

// OpenMidiOut as the program calls it at start-up, audio driver included (on a machine
// without audio output it ends with the null output after trying the drivers).
void OpenMidiOutReady(benchmark::State& state) {
  QTemporaryDir folder;
  for (auto _ : state) {
    auto handle = OpenMidiOut(folder.path());
    MidiProgramChange(handle, MetronomeChannel, WoodblockProgram);
    MidiProgramChange(handle, ExplorerChannel, HarmonicaProgram);
    MidiProgramChange(handle, ScoreChannel, HarmonicaProgram);
    state.SetLabel(handle->Description().toStdString());
    CloseMidiOut(handle);
  }
}
BENCHMARK(OpenMidiOutReady)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopPlayThreads();
  return 0;
}
