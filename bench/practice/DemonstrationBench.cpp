// A whole demonstration in the real window, offscreen, through the recording output: how
// far every note-on and click lies from its time on the tempo grid, and how late the
// highlight follows its note.
//
// Each case starts the window in a temporary program folder with a 30-measure score (3
// measures on 10 lines of the temporary lesson), presses play, and lets the window run
// until the demonstration is over. The grid is computed here from the score alone: the
// play command's time is the origin, each token lasts its length (a 32nd is beatMillis / 8),
// mode two adds a measure of pause after every measure, and the clicks fall on every beat.
// "busy" runs the same with two processes spinning at normal priority, one per core.
//
//   bench_practice [--benchmark_filter=...]   (QH_BENCH_MEASURES=n shortens the score)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "playback/MidiOutput.h"
#include "playback/MidiUtil.h"
#include "playback/Player.h"
#include "session/PracticeSession.h"
#include "settings/ExtraOptions.h"
#include "settings/Option.h"
#include "settings/TextFile.h"
#include "ui/MainForm.h"

using namespace qh;

namespace {

using TMicros = std::chrono::duration<double, std::micro>;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(std::ceil(p * values.size())) - 1);
  return values[at];
}

double MaxAbs(const std::vector<double>& values) {
  double m = 0;
  for (double v : values) m = std::max(m, std::abs(v));
  return m;
}

// Two processes that keep both cores busy for as long as they live.
class TSpinners {
 public:
  explicit TSpinners(bool on) {
    if (!on) return;
    for (auto& p : FProcesses) {
      p = std::make_unique<QProcess>();
      p->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
      p->waitForStarted();
    }
  }
  ~TSpinners() {
    for (auto& p : FProcesses)
      if (p) {
        p->kill();
        p->waitForFinished();
      }
  }

 private:
  std::unique_ptr<QProcess> FProcesses[2];
};

void BM_Demonstration(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));  // 1 mode three, 2 mode two
  const int tempo = static_cast<int>(state.range(1));
  const bool busy = state.range(2) != 0;
  // Score lines of three measures: ten (30 measures) unless QH_BENCH_MEASURES asks for fewer.
  const int scoreLines = qEnvironmentVariableIsSet("QH_BENCH_MEASURES")
                             ? std::clamp(qEnvironmentVariableIntValue("QH_BENCH_MEASURES") / 3, 1, 10)
                             : 10;

  for (auto _ : state) {
    QTemporaryDir folder;
    TGlobalOption option;
    option.harmonica = QStringLiteral("半音阶-16孔-C调");
    option.trainMode = *TrainModeFromCode(mode);
    option.beatSpeed = tempo;
    option.sectH = 3;
    option.sectV = scoreLines;
    option.metronomeEnable = true;
    QStringList lines;
    WriteOptions(option, lines);
    WriteTextLines(folder.filePath(QStringLiteral("storage/option.dat")), lines);
    // The grid starts at the play command: no count-in before the first measure.
    TExtraOptions extra;
    extra.countIn = 0;
    SaveExtraOptions(extra, folder.path());

    auto midi = std::make_shared<TRecordingMidiOutput>();
    TProgramState programState;
    programState.ProgramFolder = folder.path();
    programState.MidiOut = midi;
    TPracticeSession session(programState.MidiOut, programState.ProgramFolder, nullptr);
    TfrmMain window(programState, session);
    window.show();
    QApplication::processEvents();

    const TScore& score = *window.Score();
    const int beatMillis = static_cast<int>(score.BeatMillis());
    const TMicros thirtySecond(125.0 * beatMillis);
    const TMicros measureLength = thirtySecond * (32.0 * score.BeatsInSect / score.BeatUnit);
    const TMicros beat = measureLength / score.BeatsInSect;

    // When each sound's highlight was drawn (the player's report reaches the window first),
    // with the sound's ideal onset.
    std::vector<std::pair<TPlayInstant, TMidiClock::time_point>> highlighted;
    QObject::connect(
        &session.Player(), &TPlayer::NoteStarted, &window,
        [&](TRunId, int, TPlayInstant ideal, TPlayInstant) { highlighted.emplace_back(ideal, TMidiClock::now()); });

    TSpinners spinners(busy);
    midi->Clear();
    const auto origin = TMidiClock::now();
    window.btnPlayClick();
    QElapsedTimer timeout;
    timeout.start();
    while (!window.btnPlay->isEnabled() && timeout.elapsed() < 600000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);

    // The grid.
    std::vector<TMicros> noteGrid;
    TMicros inMeasure{0};
    int measure = 1;
    for (const TScoreNote& note : score.Notes) {
      if (note.Measure != measure) {
        measure = note.Measure;
        inMeasure = TMicros{0};
      }
      const TMicros start = measureLength * ((note.Measure - 1) * (mode == 2 ? 2 : 1)) + inMeasure;
      if (!note.IsRest) noteGrid.push_back(start);
      inMeasure += thirtySecond * note.Length32;
    }
    std::vector<double> noteErrors, clickErrors, highlightOffsets;
    std::vector<TMidiClock::time_point> noteOns;
    for (const auto& m : midi->Messages()) {
      if (m.Data2() == 0 || (m.Status() & 0xF0) != NoteOnStatus) continue;
      const TMicros at = m.Time - origin;
      if ((m.Status() & 0x0F) == ScoreChannel) {
        noteOns.push_back(m.Time);
        if (noteOns.size() <= noteGrid.size()) noteErrors.push_back((at - noteGrid[noteOns.size() - 1]).count() / 1000);
      } else if ((m.Status() & 0x0F) == MetronomeChannel) {
        clickErrors.push_back((at - beat * std::round(at / beat)).count() / 1000);
      }
    }
    // Highlights: each report matched with the note-on at its ideal onset; rests and pauses
    // (reported, but without a note-on near their onset) are left out.
    for (const auto& [ideal, when] : highlighted) {
      const auto nearest = std::min_element(noteOns.begin(), noteOns.end(), [&](auto a, auto b) {
        return std::abs((a - ideal).count()) < std::abs((b - ideal).count());
      });
      if (nearest == noteOns.end() || std::abs(TMicros(*nearest - ideal).count()) > 50000) continue;
      highlightOffsets.push_back(TMicros(when - *nearest).count() / 1000);
    }

    state.SetIterationTime(std::chrono::duration<double>(TMidiClock::now() - origin).count());
    state.counters["notes"] = static_cast<double>(noteOns.size());
    state.counters["notes_expected"] = static_cast<double>(noteGrid.size());
    state.counters["note_p50_ms"] = Percentile(std::vector<double>(noteErrors), 0.5);
    state.counters["note_p99_ms"] = Percentile(
        [&] {
          std::vector<double> a;
          for (double e : noteErrors) a.push_back(std::abs(e));
          return a;
        }(),
        0.99);
    state.counters["note_max_ms"] = MaxAbs(noteErrors);
    state.counters["last_note_ms"] = noteErrors.empty() ? 0 : noteErrors.back();
    state.counters["first10_max_ms"] = MaxAbs(
        std::vector<double>(noteErrors.begin(), noteErrors.begin() + std::min<std::size_t>(10, noteErrors.size())));
    state.counters["clicks"] = static_cast<double>(clickErrors.size());
    state.counters["click_max_ms"] = MaxAbs(clickErrors);
    state.counters["highlight_p99_ms"] = Percentile(
        [&] {
          std::vector<double> a;
          for (double e : highlightOffsets) a.push_back(std::abs(e));
          return a;
        }(),
        0.99);
    state.counters["highlight_max_ms"] = MaxAbs(highlightOffsets);
  }
}

BENCHMARK(BM_Demonstration)
    ->ArgNames({"mode", "tempo", "busy"})
    ->ArgsProduct({{1, 2}, {208, 88}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
