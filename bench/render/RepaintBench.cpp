// Full repaint of the largest score page: 10 lines of 3 measures of thirty-second notes
// in 4/4 (960 notes), numbered notation on, the widest pitch range, into an image.
//   build/bench/render/bench_render --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "render/DrawUtil.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"

namespace {

constexpr std::uint32_t Seed = 2024;

TNotesGenerator LargestPage() {
  FillSpacingWeights();
  LoadClefGraphic();
  GlobalOption.sectH = 3;
  GlobalOption.sectV = 10;
  GlobalOption.tune = -4;
  GlobalOption.showNotation = 1;
  NotationBandHeight = NotationBandPixels;
  PageWidth = DefaultPageWidth;
  TLessonInfo lesson = TemporaryLesson();
  lesson.Pitch1 = QStringLiteral("C");
  lesson.Pitch2 = QStringLiteral("b4");
  lesson.LengthTypes = LengthThirtySecond;
  lesson.RandomAscend = 2;
  lesson.RandomDescend = 2;
  ComputeStaffRows(lesson.Pitch1, lesson.Pitch2);
  return TNotesGenerator(lesson, GlobalOption.sectH * GlobalOption.sectV, GlobalOption.tune, Seed);
}

void BM_RepaintLargestPage(benchmark::State& state) {
  const TNotesGenerator score = LargestPage();
  QImage image(PageWidth, GlobalOption.sectV * LineHeight(), QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    TCanvas canvas(image);
    PaintScorePage(canvas, &score);
  }
  state.counters["notes"] = static_cast<double>(score.GetNotes().size());
}
BENCHMARK(BM_RepaintLargestPage)->Unit(benchmark::kMillisecond);

void BM_HighlightAndRestoreOneNote(benchmark::State& state) {
  const TNotesGenerator score = LargestPage();
  QImage image(PageWidth, GlobalOption.sectV * LineHeight(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    PaintScorePage(canvas, &score);
  }
  int i = 0;
  for (auto _ : state) {
    TCanvas canvas(image);
    RedrawScoreNote(canvas, score, i, GlobalOption.playingNoteColor);
    RedrawScoreNote(canvas, score, i, ClBlack);
    i = (i + 1) % static_cast<int>(score.GetNotes().size());
  }
}
BENCHMARK(BM_HighlightAndRestoreOneNote)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
