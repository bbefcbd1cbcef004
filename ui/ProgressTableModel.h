// The per-note table of the progress view: one row per written pitch and hole graded in
// the chosen period, with how often it was graded, its three shares and its medians. The
// display role gives the text ("75%"), the sort role (Qt::UserRole) a number, so that a
// QSortFilterProxyModel sorts the shares as numbers (a share that does not exist, such as
// in tune for a note always missed, sorts first).
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "progress/ProgressModel.h"

namespace qh {

class TProgressTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { ColPitch, ColHole, ColGraded, ColRight, ColInTune, ColOnTime, ColCents, ColTiming, ColumnCount };
  static constexpr int SortRole = Qt::UserRole;

  explicit TProgressTableModel(QObject* parent = nullptr);

  // The rows of the period: the pitches and holes graded in it.
  void SetRows(const std::vector<TPitchHoleProgress>& rows, TProgressPeriod period);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct TRow {
    int Midi;
    QString Pitch;
    QString Hole;
    TProgressStats Stats;
  };
  std::vector<TRow> FRows;
};

}  // namespace qh
