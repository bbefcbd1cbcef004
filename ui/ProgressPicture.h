// What the progress view draws, without a window: the colour of a share right, the shaded
// cells of the harmonica diagram with their hints, and the per-day chart of the three
// shares. The view (ui/ProgressView) only arranges these on its widgets.
#pragma once

#include <QDate>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

#include "progress/ProgressModel.h"
#include "render/Canvas.h"
#include "render/HarmonicaDiagram.h"

namespace qh {

// The colour of a share right, from 0 to 1, on a scale read at a glance: red for a note
// mostly missed, yellow for half right, green for a note played right; light enough for a
// black label on it. 0x00BBGGRR.
int ShareRightColor(double share);

// The cells graded in the period, each in the colour of its share right and with its
// median cents as a needle (so that a hole played flat shows it). Cells not graded in the
// period are left out: the diagram paints them plain.
std::vector<THarmonicaCellShade> ProgressShades(const std::vector<TCellProgress>& cells, TProgressPeriod period);

// The hint of a cell in the period: its symbol, how often it was graded and its shares and
// median cents; empty for a cell never graded in the period.
QString CellProgressHint(const std::vector<TCellProgress>& cells, THarmonicaCell cell, TProgressPeriod period);

// The days of the period (every day for all time), oldest first.
std::vector<TDayProgress> DaysOfPeriod(const std::vector<TDayProgress>& days, TProgressPeriod period, QDate today);

// The per-day chart: one line per share (right, in tune, on time) over the days, 0 % at the
// bottom of the plot and 100 % at its top, the days spread evenly from left to right.
struct TDayChartLayout {
  int Width = 0;
  int Height = 0;
  int PlotLeft = 0;  // the plot's first and last pixels
  int PlotTop = 0;
  int PlotRight = 0;
  int PlotBottom = 0;
  int DayCount = 0;
  // Where a share of one day lies.
  QPoint Point(int day, double share) const;
};
TDayChartLayout ArrangeDayChart(int width, int height, int dayCount);

// The lines' colours, 0x00BBGGRR.
inline constexpr int DayChartRightColor = 0x20A020;   // green
inline constexpr int DayChartInTuneColor = 0xD06020;  // blue
inline constexpr int DayChartOnTimeColor = 0x1080E0;  // orange

// The chart of the days on a white surface of the layout's size: the plot's frame, lines at
// 0, 50 and 100 %, the legend, and a line with a dot per day for each share; "没有评分记录"
// when there are no days.
void PaintDayChart(TCanvas& canvas, const TDayChartLayout& layout, const std::vector<TDayProgress>& days);

}  // namespace qh
