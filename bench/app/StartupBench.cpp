// Start-up of the whole program: from starting the process to the first painted score
// (the window shown with the score drawn), and the resident memory at that moment.
//
// Each run starts the program with its hidden --first-paint option: when the score view has
// been painted for the first time with a score on it, the program prints a line with its
// resident memory and quits. The time is taken here, from just before the process is
// started (fork and exec included) to the moment that line arrives. The data files exist
// (an earlier run wrote them), as on every start but the first. The platform is the one
// of the environment (an X display under xvfb-run), or offscreen when there is none.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

struct TStart {
  double Millis = -1;
  long ResidentKb = -1;
};

TStart StartOnce() {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!environment.contains(QStringLiteral("DISPLAY")) && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::SeparateChannels);
  const auto started = std::chrono::steady_clock::now();
  program.start(QStringLiteral(QH_PROGRAM_EXE), {QStringLiteral("--first-paint")});
  TStart result;
  QByteArray out;
  while (program.waitForReadyRead(30000)) {
    out += program.readAllStandardOutput();
    const qsizetype at = out.indexOf("first-paint-ms");
    if (at >= 0 && out.indexOf('\n', at) >= 0) {
      result.Millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      const QList<QByteArray> fields = out.mid(at, out.indexOf('\n', at) - at).split(' ');
      result.ResidentKb = fields.value(3).toLong();
      break;
    }
  }
  program.waitForFinished(30000);
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartToFirstPaintedScore(benchmark::State& state) {
  constexpr int Runs = 9;
  StartOnce();  // writes the data files and warms the file cache
  std::vector<double> millis;
  long resident = -1;
  for (auto _ : state) {
    for (int i = 0; i < Runs; ++i) {
      const TStart start = StartOnce();
      if (start.Millis < 0) {
        state.SkipWithError("the program did not report its first painted score");
        return;
      }
      millis.push_back(start.Millis);
      resident = std::max(resident, start.ResidentKb);
    }
  }
  state.counters["median_ms"] = Median(millis);
  state.counters["min_ms"] = *std::min_element(millis.begin(), millis.end());
  state.counters["max_ms"] = *std::max_element(millis.begin(), millis.end());
  state.counters["rss_kb"] = static_cast<double>(resident);
}

}  // namespace

BENCHMARK(BM_StartToFirstPaintedScore)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
