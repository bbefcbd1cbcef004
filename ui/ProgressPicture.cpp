/*
 * Turns progress statistics into pictures without a window. ShareRightColor maps a share right
 * onto a red, yellow and green scale, and ProgressShades and CellProgressHint use it with each
 * cell's stats for the period to shade and describe harmonica cells. DaysOfPeriod picks the days
 * of a period, ArrangeDayChart places a plot in a surface and PaintDayChart draws the days in it.
 * The layout's DayCount must be the size of the day list painted, since Point spreads indexes 0 to
 * DayCount-1 across the plot.
 */
#include "ui/ProgressPicture.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>

#include "harmonica/Harmonica.h"
#include "render/Glyphs.h"

namespace qh {

namespace {

// The ends and the middle of the share scale.
struct TRgb {
  int Red, Green, Blue;
};
constexpr TRgb MissedColor{240, 110, 100};  // light red
constexpr TRgb HalfColor{250, 220, 90};     // yellow
constexpr TRgb RightColor{110, 200, 110};   // light green

// Linear blend rounded to the nearest int: t = 0 gives from, t = 1 gives to, and Mix(240, 250,
// 0.5) gives 245.
int Mix(int from, int to, double t) { return static_cast<int>(std::lround(from + (to - from) * t)); }

const QString ChartFontName = QStringLiteral("MS Sans Serif");
constexpr int ChartFontPoints = 8;
constexpr int ChartMargin = 6;
constexpr int AxisLabelRoom = 34;  // left of the plot: "100%"
constexpr int LegendRoom = 18;     // above the plot
constexpr int GridColor = 0xE0E0E0;
constexpr int FrameColor = 0x808080;
constexpr int DotRadius = 2;

QString Percent(std::optional<double> share) {
  return share ? QStringLiteral("%1%").arg(std::lround(*share * 100)) : QStringLiteral("-");
}

}  // namespace

// Two linear halves: below 0.5 the colour blends missed into half, from 0.5 up it blends half into
// right, with t rescaled to 0..1 inside each half. For 0.75, t = 0.5, so red is Mix(250, 110, 0.5)
// = 180, green Mix(220, 200, 0.5) = 210 and blue Mix(90, 110, 0.5) = 100. Shares outside 0..1 are
// clamped first, so 1.3 paints as full green.
int ShareRightColor(double share) {
  const double s = std::clamp(share, 0.0, 1.0);
  const TRgb& from = s < 0.5 ? MissedColor : HalfColor;
  const TRgb& to = s < 0.5 ? HalfColor : RightColor;
  const double t = s < 0.5 ? s * 2 : (s - 0.5) * 2;
  return HarmonicaColor(Mix(from.Red, to.Red, t), Mix(from.Green, to.Green, t), Mix(from.Blue, to.Blue, t));
}

// A cell gets a shade only when its stats for the period give a share right; a cell without one is
// left out, and the diagram paints it plain.
std::vector<THarmonicaCellShade> ProgressShades(const std::vector<TCellProgress>& cells, TProgressPeriod period) {
  std::vector<THarmonicaCellShade> shades;
  for (const TCellProgress& cell : cells) {
    const TProgressStats& stats = cell.Stats[period];
    if (const std::optional<double> right = stats.ShareRight())
      shades.push_back({cell.Cell, ShareRightColor(*right), stats.MedianCents});
  }
  return shades;
}

QString CellProgressHint(const std::vector<TCellProgress>& cells, THarmonicaCell cell, TProgressPeriod period) {
  const auto found =
      std::find_if(cells.begin(), cells.end(), [cell](const TCellProgress& c) { return c.Cell == cell; });
  // Empty both for a cell missing from the list and for one never graded in the period.
  if (found == cells.end() || found->Stats[period].Graded <= 0) return {};
  const TProgressStats& s = found->Stats[period];
  QString hint = QCoreApplication::translate("ProgressPicture", "%1（%2）：评分 %3 次，正确 %4，音准 %5，准时 %6")
                     .arg(found->Symbol, ProgressPitchText(found->Midi))
                     .arg(s.Graded)
                     .arg(Percent(s.ShareRight()), Percent(s.ShareInTune()), Percent(s.ShareOnTime()));
  // The median is appended only when it exists, signed and rounded to whole cents: -12.4 reads
  // "-12" and 7 reads "+7".
  if (s.MedianCents)
    hint += QCoreApplication::translate("ProgressPicture", "，音分中位数 %1")
                .arg(QString::asprintf("%+.0f", *s.MedianCents));
  return hint;
}

// All time returns the list unchanged. Otherwise the window is today and the 6 or 29 days before
// it, both ends included, so Last7Days covers 7 calendar days. An invalid today yields no days,
// and the input order is kept.
std::vector<TDayProgress> DaysOfPeriod(const std::vector<TDayProgress>& days, TProgressPeriod period, QDate today) {
  if (period == TProgressPeriod::AllTime) return days;
  const int before = period == TProgressPeriod::Last7Days ? 6 : 29;
  std::vector<TDayProgress> chosen;
  for (const TDayProgress& day : days)
    if (today.isValid() && day.Day >= today.addDays(-before) && day.Day <= today) chosen.push_back(day);
  return chosen;
}

// x spreads day indexes evenly: with DayCount 5 and a span of 200, day 2 lies at PlotLeft + 100.
// One day, or none, is centred. y maps share 0 to PlotBottom and 1 to PlotTop, with the share
// clamped so that a stray value stays inside the plot.
QPoint TDayChartLayout::Point(int day, double share) const {
  const int span = PlotRight - PlotLeft;
  const int x = DayCount <= 1
                    ? PlotLeft + span / 2
                    : PlotLeft + static_cast<int>(std::lround(static_cast<double>(span) * day / (DayCount - 1)));
  const int y = PlotBottom - static_cast<int>(std::lround((PlotBottom - PlotTop) * std::clamp(share, 0.0, 1.0)));
  return {x, y};
}

TDayChartLayout ArrangeDayChart(int width, int height, int dayCount) {
  TDayChartLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.DayCount = dayCount;
  layout.PlotLeft = ChartMargin + AxisLabelRoom;
  layout.PlotTop = ChartMargin + LegendRoom;
  // The max keeps the plot at least one pixel wide and tall on a small surface. A width of 30
  // gives 30 - 6 - 1 = 23, which is less than PlotLeft's 40, so PlotRight becomes 41.
  layout.PlotRight = std::max(layout.PlotLeft + 1, width - ChartMargin - 1);
  layout.PlotBottom = std::max(layout.PlotTop + 1, height - ChartMargin - 1);
  return layout;
}

void PaintDayChart(TCanvas& canvas, const TDayChartLayout& layout, const std::vector<TDayProgress>& days) {
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.FillRect(0, 0, layout.Width, layout.Height);
  canvas.SetFont(ChartFontName, ChartFontPoints, false, ClBlack);
  // Lines at 0, 50 and 100 % with their labels.
  for (const int percent : {0, 50, 100}) {
    // Only y is used here; day 0 just supplies a valid x.
    const int y = layout.Point(0, percent / 100.0).y();
    // The 0 % line is drawn in the frame colour and forms the plot's bottom edge; the 50 and 100 %
    // lines are grid lines.
    FillBlock(canvas, percent == 0 ? FrameColor : GridColor, layout.PlotLeft, y, layout.PlotRight, y);
    const QString label = QStringLiteral("%1%").arg(percent);
    canvas.SetFontColor(ClBlack);
    canvas.TextOut(layout.PlotLeft - 4 - canvas.TextWidth(label), y - canvas.TextHeight(label) / 2, label);
  }
  // The plot's left edge, from its top down to its bottom.
  FillBlock(canvas, FrameColor, layout.PlotLeft, layout.PlotTop, layout.PlotLeft, layout.PlotBottom);
  // The legend.
  struct TSeries {
    int Color;
    QString Name;
    // A pointer to the stats method that reads this series' share, so one loop can draw all three
    // lines.
    std::optional<double> (TProgressStats::*Share)() const;
  };
  const std::array<TSeries, 3> series{
      TSeries{DayChartRightColor, QCoreApplication::translate("ProgressPicture", "正确"), &TProgressStats::ShareRight},
      TSeries{DayChartInTuneColor, QCoreApplication::translate("ProgressPicture", "音准"),
              &TProgressStats::ShareInTune},
      TSeries{DayChartOnTimeColor, QCoreApplication::translate("ProgressPicture", "准时"),
              &TProgressStats::ShareOnTime}};
  int x = layout.PlotLeft;
  for (const TSeries& s : series) {
    // The colour swatch, drawn a few pixels below the top margin so it sits beside the name's
    // text.
    FillBlock(canvas, s.Color, x, ChartMargin + 5, x + 11, ChartMargin + 7);
    canvas.SetFontColor(ClBlack);
    canvas.TextOut(x + 15, ChartMargin, s.Name);
    // Moves past the swatch, the name and a 12-pixel gap to where the next legend entry starts.
    x += 15 + canvas.TextWidth(s.Name) + 12;
  }
  // With no days the frame, grid and legend are still drawn and the message is centred in the
  // plot.
  if (days.empty()) {
    const QString none = QCoreApplication::translate("ProgressPicture", "没有评分记录");
    canvas.SetFontColor(FrameColor);
    canvas.TextOut((layout.PlotLeft + layout.PlotRight - canvas.TextWidth(none)) / 2,
                   (layout.PlotTop + layout.PlotBottom - canvas.TextHeight(none)) / 2, none);
    return;
  }
  // A line through the days (a day's share missing, such as in tune on a day of missed
  // notes only, breaks it), a dot on each day.
  for (const TSeries& s : series) {
    canvas.SetPen(s.Color, 2);
    canvas.SetBrush(s.Color, TBrushStyle::Solid);
    std::optional<QPoint> previous;
    for (int i = 0; i < static_cast<int>(days.size()); ++i) {
      // Calls this series' share method on the day's stats.
      const std::optional<double> share = (days[static_cast<std::size_t>(i)].Stats.*s.Share)();
      // A missing share resets previous, so the line breaks there instead of joining across the
      // gap; the next day that has a share starts a new stretch with only its dot.
      if (!share) {
        previous.reset();
        continue;
      }
      const QPoint p = layout.Point(i, *share);
      // Joins this day to the one before only when both have a share.
      if (previous) canvas.Line(previous->x(), previous->y(), p.x(), p.y());
      FillBlock(canvas, s.Color, p.x() - DotRadius, p.y() - DotRadius, p.x() + DotRadius, p.y() + DotRadius);
      previous = p;
    }
  }
}

}  // namespace qh
