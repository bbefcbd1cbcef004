/*
 * Keeps the rows of one period, copied from the progress model, and gives them to a view in two
 * forms: formatted text under the display role and plain numbers under SortRole for a sorting
 * proxy. Rows keep only the chosen period's stats, so SetRows must run again whenever the period
 * or the data change.
 */
#include "ui/ProgressTableModel.h"

#include <cmath>

namespace qh {

namespace {

// Whole percent, rounded: 0.746 shows "75%", and no share shows "-".
QVariant ShareText(std::optional<double> share) {
  return share ? QVariant(QStringLiteral("%1%").arg(std::lround(*share * 100))) : QVariant(QStringLiteral("-"));
}

// Whole medians show no decimals and others show one: 12 shows "12" and -3.5 shows "-3.5".
QVariant MedianText(std::optional<double> median) {
  return median ? QVariant(QString::number(*median, 'f', std::fmod(*median, 1.0) == 0 ? 0 : 1))
                : QVariant(QStringLiteral("-"));
}

// Below every share and every median the program computes.
constexpr double Nothing = -1e9;

}  // namespace

TProgressTableModel::TProgressTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Keeps only rows graded at least once in the period, each with a copy of that period's stats. The
// reset tells attached views and proxies to drop their indexes and read everything again.
void TProgressTableModel::SetRows(const std::vector<TPitchHoleProgress>& rows, TProgressPeriod period) {
  beginResetModel();
  FRows.clear();
  for (const TPitchHoleProgress& row : rows)
    if (row.Stats[period].Graded > 0) FRows.push_back({row.Midi, row.Pitch, row.Hole, row.Stats[period]});
  endResetModel();
}

int TProgressTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the root, an invalid index, has rows.
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TProgressTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TProgressTableModel::data(const QModelIndex& index, int role) const {
  // Guards against an index from before the last reset.
  if (!index.isValid() || index.row() >= static_cast<int>(FRows.size())) return {};
  const TRow& r = FRows[static_cast<std::size_t>(index.row())];
  const TProgressStats& s = r.Stats;
  // The pitch and hole columns align left and the number columns align right.
  if (role == Qt::TextAlignmentRole)
    return static_cast<int>(index.column() <= ColHole ? Qt::AlignLeft | Qt::AlignVCenter
                                                      : Qt::AlignRight | Qt::AlignVCenter);
  // Under SortRole pitches sort by their Midi number instead of their text, and holes sort by
  // their text. A missing share or median becomes Nothing (-1e9), which sorts before every real
  // value in ascending order.
  if (role == SortRole) {
    switch (index.column()) {
      case ColPitch: return r.Midi;
      case ColHole: return r.Hole;
      case ColGraded: return s.Graded;
      case ColRight: return s.ShareRight().value_or(Nothing);
      case ColInTune: return s.ShareInTune().value_or(Nothing);
      case ColOnTime: return s.ShareOnTime().value_or(Nothing);
      case ColCents: return s.MedianCents.value_or(Nothing);
      case ColTiming: return s.MedianTimingMillis.value_or(Nothing);
      default: return {};
    }
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case ColPitch: return r.Pitch;
    // An empty hole shows "-" but still sorts as an empty string.
    case ColHole: return r.Hole.isEmpty() ? QStringLiteral("-") : r.Hole;
    case ColGraded: return s.Graded;
    case ColRight: return ShareText(s.ShareRight());
    case ColInTune: return ShareText(s.ShareInTune());
    case ColOnTime: return ShareText(s.ShareOnTime());
    case ColCents: return MedianText(s.MedianCents);
    case ColTiming: return MedianText(s.MedianTimingMillis);
    default: return {};
  }
}

QVariant TProgressTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and other roles fall back to the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case ColPitch: return tr("音高");
    case ColHole: return tr("孔位");
    case ColGraded: return tr("评分次数");
    case ColRight: return tr("正确");
    case ColInTune: return tr("音准");
    case ColOnTime: return tr("准时");
    case ColCents: return tr("音分中位数");
    case ColTiming: return tr("时差中位数 (毫秒)");
    default: return {};
  }
}

}  // namespace qh
