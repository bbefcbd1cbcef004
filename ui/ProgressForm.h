// TfrmProgress: the learner's progress in a window of its own. The harmonica diagram
// shaded per cell by the share right (red to yellow to green, the count and shares on
// hover, a needle for the median cents, cells never graded plain), a chart of the three
// shares per day, and a table per written pitch and hole that sorts by any column; all for
// the last 7 days, the last 30 days or all time. The results file is read on a worker
// thread ("读取中..." meanwhile), anew each time the window is opened; the diagram is the
// window's chosen harmonica in its chosen view, and follows it.
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QSortFilterProxyModel>

#include <vector>

#include "harmonica/Harmonica.h"
#include "progress/ProgressModel.h"
#include "ui/ProgressTableModel.h"

class QComboBox;
class QLabel;
class QTableView;

namespace qh {

class THarmonicaView;
class TPaintBox;

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProgress(QString programFolder, QWidget* parent = nullptr);
  ~TfrmProgress() override;

  // Reads the results file again, off the window thread.
  void Reload();
  // True from Reload until the model read is shown.
  bool Loading() const { return FLoading; }
  // The harmonica drawn (null: none). Not owned; set null before it goes.
  void SetHarmonica(const THarmonica* harmonica);
  TProgressPeriod Period() const;
  void SetPeriod(TProgressPeriod period);
  const TProgressModel& Model() const { return FModel; }

  // The controls.
  QComboBox* cbPeriod = nullptr;
  QLabel* lblState = nullptr;
  THarmonicaView* pbHarmonica = nullptr;
  TPaintBox* pbDays = nullptr;
  QTableView* tvNotes = nullptr;

 private:
  void ModelRead();
  // Shows the model for the harmonica and the period.
  void Refresh();
  void ShowCellHint(std::optional<THarmonicaCell> cell);

  QString FProgramFolder;
  QFutureWatcher<TProgressModel> FReading;
  bool FLoading = false;
  TProgressModel FModel;
  const THarmonica* FHarmonica = nullptr;
  std::vector<TCellProgress> FCells;  // the model's cells of the harmonica
  TProgressTableModel FTable;
  QSortFilterProxyModel FSorted;
};

}  // namespace qh
