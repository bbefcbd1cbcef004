// The demonstration as it leaves the sound server: a 60-second score (harmonica, 132 quarters
// per minute, the metronome's clicks on every beat) played live through the program's
// FluidSynth output and the player on the steady clock, captured from the monitor of a
// PulseAudio null sink with parec. Run it beside busy processes, through the script that
// starts a private sound server:
//   bench/playback/live-sound.sh            (two `yes` beside it, one per core)
// Arguments: 2 = the program's output (its own PulseAudio stream, each message placed at the
// frame the server says is heard at its instant), 1 = timed messages through FluidSynth's
// PulseAudio driver (4096-frame periods, the sample clock tied to the callbacks), 0 = the
// earliest output (each message played when the scheduler thread sends it, 3 x 256);
// QH_BENCH_PERIOD_SIZE and QH_BENCH_PERIODS replace the buffer of 0 and 1, QH_BENCH_STREAM_MS
// and QH_BENCH_IDLE_MS the own stream's while playing and between demonstrations.
// Counters:
//   click_p50_ms, click_p99_ms, click_max_ms  each click's onset in the captured sound against
//                                             its beat, |error| from the straight line that fits
//                                             them all (the common offset and the sink's clock
//                                             rate)
//   clock_ppm                                 that line's slope: how far the sound server's
//                                             clock runs from the steady clock (the null sink
//                                             keeps time in whole microseconds per block); the
//                                             output follows the server's clock, since that is
//                                             when the sound is heard
//   dropouts, longest_dropout_ms              silent runs that cut off audible sound (the 5 ms
//                                             before them peak above -60 dBFS), unlike the
//                                             silence a fading note leaves in 16 bits
//   clicks_found / clicks_expected
//   silent_runs, longest_silence_ms           runs of digital silence (both channels exactly 0
//                                             for 1 ms or more) between the first and the last
//                                             sound
//   latency_ms                                the output's latency as it reports it
//   at_once_idle_ms, at_once_playing_ms       what a message sent at once (the explorer's note)
//                                             waits before it is heard, before the
//                                             demonstration and 10 s into it
//   sound_after_grid_ms                       the median delay from a beat to its click in the
//                                             capture (its start located on the steady clock
//                                             to within parec's 10 ms fragments)
//   highlight_offset_ms                       latency_ms - sound_after_grid_ms: where the
//                                             window's highlight lies against the sound
// parec runs under `chrt -f 40` where the system allows it (else at the normal priority).
// The clicks are panned hard left and the notes hard right, so that every click onset is
// found on the left channel.
#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "playback/Player.h"
#include "settings/Option.h"
#include "tests/common/Scores.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace qh;
using namespace std::chrono_literals;

constexpr int BeatSpeed = 132;
constexpr int Measures = 33;       // 60 s at 132 quarters per minute
constexpr int PanController = 10;  // General MIDI pan: 0 left, 127 right
constexpr double SilentRunMillis = 1.0;
constexpr auto Settle = 1500ms;     // the capture runs before the demonstration starts
constexpr auto StartAhead = 300ms;  // the run's origin after its start

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(std::clamp(p * (values.size() - 1) + 0.5, 0.0, values.size() - 1.0))];
}

double Millis(TMidiClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void LiveDemonstration(benchmark::State& state) {
  const bool timed = state.range(0) != 0;
  const bool ownStream = state.range(0) == 2;
  const QString sink = qEnvironmentVariable("QH_BENCH_SINK", QStringLiteral("bench"));
  QTemporaryDir folder;
  const QString capturePath = folder.filePath(QStringLiteral("capture.raw"));

  auto synth = CreateProgramSynth(folder.path());
  if (!synth) return state.SkipWithError("no SoundFont");
  TLiveAudio audio;
  if (!timed) audio = {.PeriodSize = 256, .Periods = 3, .Timed = false};
  if (!ownStream) audio.StreamBuffer = {};
  if (const int millis = qEnvironmentVariableIntValue("QH_BENCH_STREAM_MS"); millis > 0 && ownStream)
    audio.StreamBuffer = std::chrono::milliseconds(millis);
  if (const int millis = qEnvironmentVariableIntValue("QH_BENCH_IDLE_MS"); millis > 0 && ownStream)
    audio.IdleStreamBuffer = std::chrono::milliseconds(millis);
  // Another buffer to compare: QH_BENCH_PERIOD_SIZE, QH_BENCH_PERIODS.
  if (const int size = qEnvironmentVariableIntValue("QH_BENCH_PERIOD_SIZE"); size > 0) audio.PeriodSize = size;
  if (const int periods = qEnvironmentVariableIntValue("QH_BENCH_PERIODS"); periods > 0) audio.Periods = periods;
  QString error;
  std::shared_ptr<TFluidSynthOutput> output = TFluidSynthOutput::Open(std::move(synth), &error, audio);
  if (!output) return state.SkipWithError(qPrintable(error));
  output->ShortMsg(PackShortMsg(ProgramChangeStatus + ScoreChannel, HarmonicaProgram, 0));
  output->ShortMsg(PackShortMsg(ProgramChangeStatus + MetronomeChannel, WoodblockProgram, 0));
  output->ShortMsg(PackShortMsg(0xB0 + MetronomeChannel, PanController, 0));
  output->ShortMsg(PackShortMsg(0xB0 + ScoreChannel, PanController, 127));

  const auto beatMillis = static_cast<std::uint32_t>(BeatMillisFor(BeatSpeed));
  const TPlayTimeline timeline = ScoreTimeline(EveryNoteValueScore(Measures), {.BeatMillis = beatMillis});
  std::vector<TPlayTime> beats;
  for (const TPlayEvent& e : timeline.Events)
    if (e.Kind == TPlayEventKind::Click) beats.push_back(e.Onset);
  std::sort(beats.begin(), beats.end());

  for (auto _ : state) {
    // The capture runs at a real-time priority where the system allows it, so that a busy
    // machine does not make it lose what the server recorded.
    QProcess parec;
    parec.setStandardOutputFile(capturePath);
    const QStringList capture = {QStringLiteral("parec"),
                                 QStringLiteral("--device=%1.monitor").arg(sink),
                                 QStringLiteral("--raw"),
                                 QStringLiteral("--format=s16le"),
                                 QStringLiteral("--rate=44100"),
                                 QStringLiteral("--channels=2"),
                                 QStringLiteral("--latency-msec=10")};
    parec.start(QStringLiteral("chrt"), QStringList{QStringLiteral("-f"), QStringLiteral("40")} + capture);
    if (!parec.waitForStarted() || parec.waitForFinished(300)) {
      parec.setStandardOutputFile(capturePath);
      parec.start(capture.front(), capture.mid(1));
    }
    if (!parec.waitForStarted()) return state.SkipWithError("parec does not start");
    std::this_thread::sleep_for(Settle);
    const double idleLatency = Millis(output->ImmediateLatency());
    // Where the capture stands on the steady clock: the frames written by now.
    const TPlayInstant reference = TMidiClock::now();
    const qint64 framesAtReference = QFile(capturePath).size() / 4;

    TPlayer player(output);
    QEventLoop loop;
    QObject::connect(&player, &TPlayer::RunEnded, &loop, [&] { QTimer::singleShot(1500, &loop, &QEventLoop::quit); });
    const TPlayInstant origin = TMidiClock::now() + StartAhead;
    player.Start(timeline, origin);
    double playingLatency = 0;
    QTimer::singleShot(10000, &loop, [&] { playingLatency = Millis(output->ImmediateLatency()); });
    loop.exec();
    parec.terminate();
    parec.waitForFinished();

    QFile file(capturePath);
    if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("no capture");
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
    const qint64 frames = bytes.size() / 4;

    // Silence inside the sound.
    qint64 first = -1, last = -1;
    for (qint64 f = 0; f < frames; ++f)
      if (samples[2 * f] != 0 || samples[2 * f + 1] != 0) {
        if (first < 0) first = f;
        last = f;
      }
    int silentRuns = 0, dropouts = 0;
    double longest = 0, longestDropout = 0;
    qint64 run = 0;
    constexpr int AudibleSample = 33;  // -60 dBFS
    const qint64 before = SynthSampleRate * 5 / 1000;
    for (qint64 f = std::max<qint64>(first, 0); f <= last; ++f) {
      if (samples[2 * f] == 0 && samples[2 * f + 1] == 0) {
        ++run;
        continue;
      }
      const double millis = run * 1000.0 / SynthSampleRate;
      if (millis >= SilentRunMillis) {
        ++silentRuns;
        int peak = 0;
        for (qint64 g = std::max<qint64>(0, f - run - before); g < f - run; ++g)
          peak = std::max(
              {peak, std::abs(static_cast<int>(samples[2 * g])), std::abs(static_cast<int>(samples[2 * g + 1]))});
        if (peak >= AudibleSample) {
          ++dropouts;
          longestDropout = std::max(longestDropout, millis);
        }
      }
      longest = std::max(longest, millis);
      run = 0;
    }

    // Click onsets on the left channel: the first sample above a quarter of the loudest
    // after 150 ms below it.
    int loudest = 0;
    for (qint64 f = 0; f < frames; ++f) loudest = std::max(loudest, std::abs(static_cast<int>(samples[2 * f])));
    const int threshold = loudest / 4;
    const qint64 quiet = SynthSampleRate * 150 / 1000;
    std::vector<double> onsets;  // milliseconds from the reference
    qint64 lastLoud = -quiet;
    for (qint64 f = 0; f < frames; ++f)
      if (std::abs(static_cast<int>(samples[2 * f])) > threshold) {
        if (f - lastLoud >= quiet) onsets.push_back((f - framesAtReference) * 1000.0 / SynthSampleRate);
        lastLoud = f;
      }
    // Each beat's nearest onset, against the beat's instant (milliseconds from the reference).
    std::vector<double> delays, at;  // each found click's delay, at its beat's time
    for (const TPlayTime beat : beats) {
      const double beatAt = Millis(origin + beat - reference);
      if (onsets.empty()) break;
      const auto nearest = std::min_element(onsets.begin(), onsets.end(), [&](double a, double b) {
        return std::abs(a - beatAt) < std::abs(b - beatAt);
      });
      if (std::abs(*nearest - beatAt) < 250) {
        delays.push_back(*nearest - beatAt);
        at.push_back(beatAt);
      }
    }
    const double common = Percentile(delays, 0.5);
    // The straight line through the delays (least squares).
    double slope = 0, intercept = common;
    if (delays.size() >= 2) {
      const double n = static_cast<double>(delays.size());
      double sumT = 0, sumD = 0, sumTT = 0, sumTD = 0;
      for (std::size_t k = 0; k < delays.size(); ++k) {
        sumT += at[k];
        sumD += delays[k];
        sumTT += at[k] * at[k];
        sumTD += at[k] * delays[k];
      }
      slope = (n * sumTD - sumT * sumD) / (n * sumTT - sumT * sumT);
      intercept = (sumD - slope * sumT) / n;
    }
    std::vector<double> errors;
    for (std::size_t k = 0; k < delays.size(); ++k) {
      const double error = delays[k] - (intercept + slope * at[k]);
      if (qEnvironmentVariableIsSet("QH_BENCH_VERBOSE")) std::fprintf(stderr, "click %zu: %+.2f ms\n", k, error);
      errors.push_back(std::abs(error));
    }
    state.counters["click_p50_ms"] = Percentile(errors, 0.5);
    state.counters["click_p99_ms"] = Percentile(errors, 0.99);
    state.counters["click_max_ms"] = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
    state.counters["clicks_found"] = static_cast<double>(delays.size());
    state.counters["clicks_expected"] = static_cast<double>(beats.size());
    state.counters["clock_ppm"] = slope * 1e6;
    state.counters["silent_runs"] = silentRuns;
    state.counters["longest_silence_ms"] = longest;
    state.counters["dropouts"] = dropouts;
    state.counters["longest_dropout_ms"] = longestDropout;
    state.counters["latency_ms"] = Millis(output->Latency());
    state.counters["at_once_idle_ms"] = idleLatency;
    state.counters["at_once_playing_ms"] = playingLatency;
    state.counters["sound_after_grid_ms"] = common;
    state.counters["highlight_offset_ms"] = Millis(output->Latency()) - common;
  }
  output->Close();
}
BENCHMARK(LiveDemonstration)->ArgName("output")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
