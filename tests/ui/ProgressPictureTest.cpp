// What the progress window draws, without a window: the share colours, the shaded cells
// and their hints by period, the per-day chart, and the per-note table's numeric sorting.
#include <gtest/gtest.h>

#include <QSortFilterProxyModel>

#include <memory>

#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "harmonica/Tablature.h"
#include "tests/common/TestUtil.h"
#include "ui/ProgressPicture.h"
#include "ui/ProgressTableModel.h"

using namespace qh;

namespace {

const QDate Today(2026, 5, 20);

struct TRgb {
  int Red, Green, Blue;
};
TRgb Rgb(int bgr) { return {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF}; }
QRgb ToQRgb(int bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

std::unique_ptr<THarmonica> Blues() {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  const std::optional<int> n = FindHarmonica(lines, QStringLiteral("布鲁斯-10孔-C调"));
  return n ? CreateHarmonica(lines, *n, 0, {}) : nullptr;
}

// A graded note: written pitch, hole, mark, cents and timing (heard as written unless missed).
TResultNote Note(const char* pitch, const char* hole, const char* mark, int cents = 0, int timing = 0) {
  const QString written = QString::fromLatin1(pitch);
  const bool missed = QLatin1String(mark) == QLatin1String("missed");
  return {written,
          QString::fromLatin1(hole),
          QString::fromLatin1(mark),
          missed ? QString() : written,
          missed ? 0 : cents,
          missed ? 0 : timing};
}

TResultMeasure On(int daysAgo, std::vector<TResultNote> notes) {
  TResultMeasure m;
  m.When = QDateTime(Today.addDays(-daysAgo), QTime(19, 0));
  m.Lesson = QStringLiteral("L");
  m.Notes = std::move(notes);
  return m;
}

TProgressModel Model(std::vector<TResultMeasure> measures) {
  TParsedResults results;
  results.Measures = std::move(measures);
  return ComputeProgress(results, Today);
}

// The cell of a harmonica that plays a pitch under a tab symbol.
THarmonicaCell CellOf(const THarmonica& harmonica, int midi, const QString& symbol) {
  for (const THarmonicaCell& cell : harmonica.MidiCells(midi))
    if (TabSymbol(harmonica, cell) == symbol) return cell;
  ADD_FAILURE() << "no cell " << symbol.toStdString();
  return {};
}

}  // namespace

TEST(ProgressPicture, ShareColoursRunFromRedThroughYellowToGreen) {
  const TRgb missed = Rgb(ShareRightColor(0)), half = Rgb(ShareRightColor(0.5)), right = Rgb(ShareRightColor(1));
  EXPECT_GT(missed.Red, missed.Green + 80);
  EXPECT_GT(half.Red, 200);
  EXPECT_GT(half.Green, 200);
  EXPECT_LT(half.Blue, 120);
  EXPECT_GT(right.Green, right.Red + 60);
  // Better is greener all the way: the green rises to yellow, then the red falls.
  for (int i = 1; i <= 20; ++i) {
    const TRgb before = Rgb(ShareRightColor((i - 1) / 20.0)), now = Rgb(ShareRightColor(i / 20.0));
    EXPECT_GE(now.Green - now.Red, before.Green - before.Red) << i;
    EXPECT_NE(ShareRightColor(i / 20.0), ShareRightColor((i - 1) / 20.0)) << i;
  }
  EXPECT_EQ(ShareRightColor(-0.5), ShareRightColor(0));
  EXPECT_EQ(ShareRightColor(1.5), ShareRightColor(1));
}

// A hole always missed is red without a needle (nothing was heard), a hole played right but
// flat is green with its median cents, a hole played only long ago is shaded for all time
// only; the hint names the count, the shares and the cents.
TEST(ProgressPicture, ShadesAndHintsTakeTheCellsGradedInThePeriod) {
  const auto harmonica = Blues();
  ASSERT_NE(harmonica, nullptr);
  const TProgressModel model = Model({
      On(0, {Note("c2", "4", "missed"), Note("e2", "5", "right", -20), Note("e2", "5", "right", -22)}),
      On(3, {Note("c2", "4", "missed"), Note("e2", "5", "right", -18)}),
      On(60, {Note("g2", "6", "right", 4)}),
  });
  const std::vector<TCellProgress> cells = model.Cells(*harmonica);
  const THarmonicaCell c2 = CellOf(*harmonica, 72, QStringLiteral("4"));
  const THarmonicaCell e2 = CellOf(*harmonica, 76, QStringLiteral("5"));
  const THarmonicaCell g2 = CellOf(*harmonica, 79, QStringLiteral("6"));

  const std::vector<THarmonicaCellShade> recent = ProgressShades(cells, TProgressPeriod::Last30Days);
  const std::vector<THarmonicaCellShade> expected{{c2, ShareRightColor(0), std::nullopt},
                                                  {e2, ShareRightColor(1), -20.0}};
  EXPECT_EQ(recent.size(), 2u);
  for (const THarmonicaCellShade& shade : expected)
    EXPECT_NE(std::find(recent.begin(), recent.end(), shade), recent.end()) << shade.Cell.Row << "," << shade.Cell.Hole;
  const std::vector<THarmonicaCellShade> all = ProgressShades(cells, TProgressPeriod::AllTime);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_NE(std::find(all.begin(), all.end(), THarmonicaCellShade{g2, ShareRightColor(1), 4.0}), all.end());

  const QString hint = CellProgressHint(cells, e2, TProgressPeriod::Last7Days);
  for (const char* part : {"5", "e2", "评分 3 次", "正确 100%", "-20"})
    EXPECT_TRUE(hint.contains(QString::fromUtf8(part))) << part << " in " << hint.toStdString();
  EXPECT_TRUE(CellProgressHint(cells, c2, TProgressPeriod::Last7Days).contains(QStringLiteral("正确 0%")));
  EXPECT_EQ(CellProgressHint(cells, g2, TProgressPeriod::Last30Days), QString());
  EXPECT_FALSE(CellProgressHint(cells, g2, TProgressPeriod::AllTime).isEmpty());
}

TEST(ProgressPicture, DaysOfAPeriodEndToday) {
  const TProgressModel model =
      Model({On(40, {Note("c1", "4", "right")}), On(29, {Note("c1", "4", "right")}), On(7, {Note("c1", "4", "right")}),
             On(6, {Note("c1", "4", "right")}), On(0, {Note("c1", "4", "right")})});
  const struct {
    TProgressPeriod Period;
    std::vector<int> DaysAgo;
  } cases[] = {{TProgressPeriod::Last7Days, {6, 0}},
               {TProgressPeriod::Last30Days, {29, 7, 6, 0}},
               {TProgressPeriod::AllTime, {40, 29, 7, 6, 0}}};
  for (const auto& c : cases) {
    std::vector<int> got;
    for (const TDayProgress& day : DaysOfPeriod(model.Days(), c.Period, Today))
      got.push_back(static_cast<int>(day.Day.daysTo(Today)));
    EXPECT_EQ(got, c.DaysAgo) << static_cast<int>(c.Period);
  }
}

// Each share's line passes through its day's point: 0 % at the plot's bottom, 100 % at its
// top, the first day at the left and the last at the right.
TEST(ProgressPicture, TheDayChartDrawsEachShareAtItsHeight) {
  const TDayChartLayout layout = ArrangeDayChart(320, 150, 2);
  EXPECT_EQ(layout.Point(0, 1.0), QPoint(layout.PlotLeft, layout.PlotTop));
  EXPECT_EQ(layout.Point(1, 0.0), QPoint(layout.PlotRight, layout.PlotBottom));
  EXPECT_LT(layout.PlotTop, layout.PlotBottom);

  // Day one: right 1 of 4, in tune 3 of 4 (one out of tune), on time 2 of 4 (two late);
  // day two: all right.
  const TProgressModel model = Model({On(1, {Note("c1", "4", "right"), Note("c1", "4", "out of tune", 40),
                                             Note("c1", "4", "late", 0, 300), Note("c1", "4", "late", 0, 300)}),
                                      On(0, {Note("c1", "4", "right")})});
  ASSERT_EQ(model.Days().size(), 2u);
  QImage image = WhiteImage(layout.Width, layout.Height);
  {
    TCanvas canvas(image);
    PaintDayChart(canvas, layout, model.Days());
  }
  EXPECT_EQ(image.pixel(layout.Point(0, 0.25)), ToQRgb(DayChartRightColor));
  EXPECT_EQ(image.pixel(layout.Point(0, 0.75)), ToQRgb(DayChartInTuneColor));
  EXPECT_EQ(image.pixel(layout.Point(0, 0.5)), ToQRgb(DayChartOnTimeColor));
  // The right share's line from 25 % to 100 %, at its middle.
  const QPoint middle = (layout.Point(0, 0.25) + layout.Point(1, 1.0)) / 2;
  EXPECT_GT(CountColor(image, ToQRgb(DayChartRightColor), QRect(middle - QPoint(2, 2), QSize(5, 5))), 0);

  QImage empty = WhiteImage(layout.Width, layout.Height);
  {
    TCanvas canvas(empty);
    PaintDayChart(canvas, layout, {});
  }
  const QRect plot(QPoint(layout.PlotLeft + 1, layout.PlotTop + 1), QPoint(layout.PlotRight, layout.PlotBottom - 1));
  for (const int color : {DayChartRightColor, DayChartInTuneColor, DayChartOnTimeColor})
    EXPECT_EQ(CountColor(empty, ToQRgb(color), plot), 0) << "no lines without days";
}

// Shares sort as numbers (a text sort would put "100%" before "5%"); rows not graded in the
// period are not in the table.
TEST(ProgressTableModel, SharesSortAsNumbersAndThePeriodChoosesTheRows) {
  std::vector<TResultNote> twenty;
  twenty.push_back(Note("d1", "-4", "right"));
  for (int i = 0; i < 19; ++i) twenty.push_back(Note("d1", "-4", "wrong"));
  const TProgressModel model = Model(
      {On(0, twenty),
       On(1, {Note("c1", "4", "right"), Note("c1", "4", "missed"), Note("e1", "5", "right"), Note("e1", "5", "right")}),
       On(90, {Note("g1", "6", "right")})});
  TProgressTableModel table;
  QSortFilterProxyModel sorted;
  sorted.setSourceModel(&table);
  sorted.setSortRole(TProgressTableModel::SortRole);
  table.SetRows(model.PitchHoles(), TProgressPeriod::Last7Days);
  EXPECT_EQ(table.rowCount(), 3);
  const auto column = [&](int col) {
    QStringList texts;
    for (int row = 0; row < sorted.rowCount(); ++row) texts << sorted.index(row, col).data().toString();
    return texts;
  };
  sorted.sort(TProgressTableModel::ColRight, Qt::AscendingOrder);
  EXPECT_EQ(column(TProgressTableModel::ColRight), (QStringList{"5%", "50%", "100%"}));
  EXPECT_EQ(column(TProgressTableModel::ColHole), (QStringList{"-4", "4", "5"}));
  sorted.sort(TProgressTableModel::ColRight, Qt::DescendingOrder);
  EXPECT_EQ(column(TProgressTableModel::ColPitch), (QStringList{"e1", "c1", "d1"}));
  sorted.sort(TProgressTableModel::ColGraded, Qt::DescendingOrder);
  EXPECT_EQ(column(TProgressTableModel::ColGraded), (QStringList{"20", "2", "2"}));

  table.SetRows(model.PitchHoles(), TProgressPeriod::AllTime);
  EXPECT_EQ(table.rowCount(), 4);
  EXPECT_EQ(table.headerData(TProgressTableModel::ColRight, Qt::Horizontal).toString(), QStringLiteral("正确"));
}
