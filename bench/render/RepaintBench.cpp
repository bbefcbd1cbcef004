// Full repaint of the largest score page: 10 lines of 3 measures of thirty-second notes
// in 4/4 (960 notes), numbered notation on, the widest pitch range, into an image; in the
// traditional and in the modern engraving (beams by the beat, spacing by note value); and the
// same page with the harmonica tablature band under every line, labelled with harmonica
// names of 10 to 16,000 characters (the label is elided to fit whatever its length); and the
// traditional page for a screen of two device pixels a pixel (four times the pixels).
//   build/bench/render/bench_render --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//   build/bench/render/bench_render --benchmark_filter=Tablature
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "harmonica/Tablature.h"
#include "render/DrawUtil.h"
#include "render/TablatureBand.h"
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

void RepaintLargestPage(benchmark::State& state, int style, int ratio = 1) {
  const TLargestPage page = LargestPage(style);
  QImage image(ratio * page.Layout.PageWidth, ratio * page.Layout.sectV * page.Layout.LineHeight(),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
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
void BM_RepaintLargestPageAtTwoDevicePixels(benchmark::State& state) {
  RepaintLargestPage(state, ScoreStyleTraditional, 2);
}
BENCHMARK(BM_RepaintLargestPageAtTwoDevicePixels)->Unit(benchmark::kMillisecond);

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
void BM_HighlightAndRestoreOneNote(benchmark::State& state) {
  HighlightAndRestoreOneNote(state, ScoreStyleTraditional);
}
BENCHMARK(BM_HighlightAndRestoreOneNote)->Unit(benchmark::kMicrosecond);
void BM_HighlightAndRestoreOneNoteModern(benchmark::State& state) {
  HighlightAndRestoreOneNote(state, ScoreStyleModern);
}
BENCHMARK(BM_HighlightAndRestoreOneNoteModern)->Unit(benchmark::kMicrosecond);

// The largest page with the tablature band of the ten-hole harmonica, and a label of
// `chars` characters, in a style (the modern page elides the label once for each line width).
void RepaintWithTablatureAndLongName(benchmark::State& state, int style) {
  TLargestPage page = LargestPage(style);
  page.Layout.TablatureBandHeight = TablatureBandPixels;
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  const std::unique_ptr<THarmonica> harmonica = CreateHarmonica(lines, 0, 0, {});
  if (!harmonica) {
    state.SkipWithError("no default harmonica");
    return;
  }
  const std::vector<qh::TScoreNote>& notes = page.Score.GetScoreNotes();
  const TTablature tablature = ScoreTablature(*harmonica, notes, page.Layout.tune);
  const QString label =
      QString(QStringLiteral("口琴名称")).repeated(static_cast<int>(state.range(0) / 4 + 1)).left(state.range(0));
  QImage image(page.Layout.PageWidth, page.Layout.sectV * page.Layout.LineHeight(), QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    TCanvas canvas(image);
    qh::PaintScorePage(canvas, page.Layout, notes);
    PaintTablature(canvas, page.Layout, notes, tablature, label);
  }
  state.counters["name_chars"] = static_cast<double>(label.size());
}
void BM_RepaintWithTablatureAndLongName(benchmark::State& state) {
  RepaintWithTablatureAndLongName(state, ScoreStyleTraditional);
}
BENCHMARK(BM_RepaintWithTablatureAndLongName)->Arg(10)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
void BM_RepaintModernWithTablatureAndLongName(benchmark::State& state) {
  RepaintWithTablatureAndLongName(state, ScoreStyleModern);
}
BENCHMARK(BM_RepaintModernWithTablatureAndLongName)->Arg(10)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
