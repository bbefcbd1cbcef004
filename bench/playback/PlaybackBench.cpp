// Timing of a demonstration and readiness of the synthesizer.
//
// PlayerTiming plays a 30-measure score as one run of the player through the recording
// output, with the metronome's clicks, and reports how far each note-on and click lies from
// the tempo grid:
//   bench_playback --benchmark_filter=PlayerTiming
// Arguments: quarters per minute, 1 = the user-interface thread handles events while the run
// plays / 0 = it is stalled (handles none) until the run's end.
#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "playback/Player.h"
#include "settings/Option.h"
#include "tests/common/Scores.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace qh;

constexpr int ScoreMeasures = 30;
constexpr int BeatsInSect = 4;
// The run's origin lies this far ahead of its start, so that the first note is on the grid.
constexpr auto StartAhead = std::chrono::milliseconds(20);

// Measures of 4/4 with every note value and rests, cycled to fill the score.

double Millis(TMidiClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PlayerTiming(benchmark::State& state) {
  const int beatSpeed = static_cast<int>(state.range(0));
  const bool handleEvents = state.range(1) != 0;
  const auto beatMillis = static_cast<std::uint32_t>(BeatMillisFor(beatSpeed));
  const TPlayTimeline timeline =
      ScoreTimeline(EveryNoteValueScore(ScoreMeasures), {.BeatMillis = beatMillis, .BeatsInSect = BeatsInSect});
  for (auto _ : state) {
    auto recorder = std::make_shared<TRecordingMidiOutput>();
    TPlayer player(recorder);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&player, &TPlayer::RunEnded, &loop, [&] {
      ended = true;
      loop.quit();
    });
    const auto origin = TMidiClock::now() + StartAhead;
    player.Start(timeline, origin);
    if (handleEvents) {
      loop.exec();
    } else {
      std::this_thread::sleep_until(origin + timeline.End + std::chrono::milliseconds(50));
      if (!ended) loop.exec();
    }
    state.SetIterationTime(Millis(TMidiClock::now() - origin) / 1000.0);

    std::vector<TMidiClock::time_point> noteOns, clicks;
    for (const auto& m : recorder->Messages()) {
      if (m.Status() == NoteOnStatus + ScoreChannel) noteOns.push_back(m.Time);
      if (m.Status() == NoteOnStatus + MetronomeChannel) clicks.push_back(m.Time);
    }
    std::vector<double> errors, clickErrors;
    for (const TPlayEvent& e : timeline.Events) {
      if (!e.Key) continue;
      auto& times = e.Kind == TPlayEventKind::Click ? clicks : noteOns;
      auto& into = e.Kind == TPlayEventKind::Click ? clickErrors : errors;
      if (into.size() < times.size()) into.push_back(Millis(times[into.size()] - (origin + e.Onset)));
    }
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    const auto p99 = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * sorted.size())) - 1)];
    double firstTen = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(10, errors.size()); ++i)
      firstTen = std::max(firstTen, std::abs(errors[i]));
    double clickMax = 0;
    for (double e : clickErrors) clickMax = std::max(clickMax, std::abs(e));

    state.counters["notes"] = static_cast<double>(errors.size());
    state.counters["note_max_ms"] = std::abs(sorted.back());
    state.counters["note_p99_ms"] = std::abs(p99);
    state.counters["note_p50_ms"] = std::abs(sorted[sorted.size() / 2]);
    state.counters["last_note_ms"] = errors.back();
    state.counters["first10_max_ms"] = firstTen;
    state.counters["clicks"] = static_cast<double>(clicks.size());
    state.counters["click_max_ms"] = clickMax;
  }
}
BENCHMARK(PlayerTiming)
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
  return 0;
}
