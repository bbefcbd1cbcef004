// Full repaint of the largest score page: 10 lines of 3 measures of thirty-second notes
// in 4/4 (960 notes), numbered notation on, the widest pitch range, into an image; in the
// traditional and in the modern engraving (beams by the beat, spacing by note value).
//   build/bench/render/bench_render --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "render/DrawUtil.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"

using namespace qh;

namespace {

constexpr std::uint32_t Seed = 2024;

struct TLargestPage {
  qh::TPageLayout Layout;
  TNotesGenerator Score;
};

TLargestPage LargestPage(int style = ScoreStyleTraditional) {
  TGlobalOption option;
  option.sectH = 3;
  option.sectV = 10;
  option.tune = -4;
  option.showNotation = 1;
  qh::TPageLayout layout = qh::PageLayoutFromOption(option, qh::DefaultPageWidth);
  TLessonInfo lesson = TemporaryLesson();
  lesson.Pitch1 = QStringLiteral("C");
  lesson.Pitch2 = QStringLiteral("b4");
  lesson.LengthTypes = LengthThirtySecond;
  lesson.RandomAscend = 2;
  lesson.RandomDescend = 2;
  qh::ComputeStaffRows(layout, lesson.Pitch1, lesson.Pitch2);
  qh::ApplyScoreStyle(layout, style, lesson.BeatsInSect, lesson.OneBeatLength);
  return {layout, TNotesGenerator(lesson, option.sectH * option.sectV, option.tune, Seed)};
}

void RepaintLargestPage(benchmark::State& state, int style) {
  const TLargestPage page = LargestPage(style);
  QImage image(page.Layout.PageWidth, page.Layout.sectV * page.Layout.LineHeight(), QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    TCanvas canvas(image);
    qh::PaintScorePage(canvas, page.Layout, page.Score.GetScoreNotes());
  }
  state.counters["notes"] = static_cast<double>(page.Score.GetScoreNotes().size());
}
void BM_RepaintLargestPage(benchmark::State& state) { RepaintLargestPage(state, ScoreStyleTraditional); }
BENCHMARK(BM_RepaintLargestPage)->Unit(benchmark::kMillisecond);
void BM_RepaintLargestPageModern(benchmark::State& state) { RepaintLargestPage(state, ScoreStyleModern); }
BENCHMARK(BM_RepaintLargestPageModern)->Unit(benchmark::kMillisecond);

void HighlightAndRestoreOneNote(benchmark::State& state, int style) {
  const TLargestPage page = LargestPage(style);
  const std::vector<qh::TScoreNote>& notes = page.Score.GetScoreNotes();
  QImage image(page.Layout.PageWidth, page.Layout.sectV * page.Layout.LineHeight(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    qh::PaintScorePage(canvas, page.Layout, notes);
  }
  int i = 0;
  for (auto _ : state) {
    TCanvas canvas(image);
    qh::RedrawScoreNote(canvas, page.Layout, notes, i, page.Layout.playingNoteColor);
    qh::RedrawScoreNote(canvas, page.Layout, notes, i, ClBlack);
    i = (i + 1) % static_cast<int>(notes.size());
  }
}
void BM_HighlightAndRestoreOneNote(benchmark::State& state) { HighlightAndRestoreOneNote(state, ScoreStyleTraditional); }
BENCHMARK(BM_HighlightAndRestoreOneNote)->Unit(benchmark::kMicrosecond);
void BM_HighlightAndRestoreOneNoteModern(benchmark::State& state) { HighlightAndRestoreOneNote(state, ScoreStyleModern); }
BENCHMARK(BM_HighlightAndRestoreOneNoteModern)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
