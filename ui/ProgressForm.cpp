/*
 * Shows practice progress for the period chosen in the list, as shades on the harmonica diagram, a
 * day chart and a sortable table. Reload reads the model on a worker thread. ModelRead takes the
 * result, sets the state text and reapplies the harmonica, which recomputes its cells from the new
 * model and calls Refresh. SetHarmonica may come before the reading ends; its cells are recomputed
 * once the result arrives.
 */
#include "ui/ProgressForm.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/HarmonicaView.h"
#include "ui/PaintBox.h"
#include "ui/ProgressPicture.h"

namespace qh {

namespace {

constexpr int DesignWidth = 760;
constexpr int DesignHeight = 640;
constexpr int DiagramHeight = 229;  // as under the score
constexpr int ChartHeight = 150;

}  // namespace

TfrmProgress::TfrmProgress(QString programFolder, QWidget* parent)
    : QDialog(parent), FProgramFolder(std::move(programFolder)) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(tr("练习进度"));
  resize(DesignWidth, DesignHeight);

  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* periodLabel = new QLabel(tr("时间范围："), this);
  cbPeriod = new QComboBox(this);
  cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
  // In the order of the choice, each with its period.
  cbPeriod->addItem(tr("最近 7 天"), static_cast<int>(TProgressPeriod::Last7Days));
  cbPeriod->addItem(tr("最近 30 天"), static_cast<int>(TProgressPeriod::Last30Days));
  cbPeriod->addItem(tr("全部"), static_cast<int>(TProgressPeriod::AllTime));
  // Selects by the stored period, not by position, so the items' order can change freely.
  cbPeriod->setCurrentIndex(cbPeriod->findData(static_cast<int>(TProgressPeriod::Last30Days)));
  lblState = new QLabel(this);
  lblState->setObjectName(QStringLiteral("lblState"));
  periodLabel->setBuddy(cbPeriod);
  top->addWidget(periodLabel);
  top->addWidget(cbPeriod);
  top->addSpacing(12);
  top->addWidget(lblState, 1);
  column->addLayout(top);

  pbHarmonica = new THarmonicaView(this);
  pbHarmonica->setObjectName(QStringLiteral("pbProgressHarmonica"));
  pbHarmonica->setFixedHeight(DiagramHeight);
  column->addWidget(pbHarmonica);

  pbDays = new TPaintBox(this);
  pbDays->setObjectName(QStringLiteral("pbDays"));
  pbDays->setFixedHeight(ChartHeight);
  // Recomputes the days from the current model and period on each full repaint, so Refresh's
  // Repaint is enough to follow a new period.
  pbDays->OnPaint = [this](TCanvas& canvas) {
    const std::vector<TDayProgress> days = DaysOfPeriod(FModel.Days(), Period(), FModel.Today());
    PaintDayChart(canvas, ArrangeDayChart(pbDays->width(), pbDays->height(), static_cast<int>(days.size())), days);
  };
  column->addWidget(pbDays);

  // The proxy sorts by SortRole rather than the displayed text.
  FSorted.setSourceModel(&FTable);
  FSorted.setSortRole(TProgressTableModel::SortRole);
  tvNotes = new QTableView(this);
  tvNotes->setObjectName(QStringLiteral("tvNotes"));
  tvNotes->setModel(&FSorted);
  tvNotes->setSortingEnabled(true);
  tvNotes->sortByColumn(TProgressTableModel::ColPitch, Qt::AscendingOrder);
  tvNotes->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvNotes->verticalHeader()->hide();
  tvNotes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvNotes->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(tvNotes, 1);

  // Connected only after the first selection and every widget exists, because Refresh uses the
  // diagram, the chart and the table.
  connect(cbPeriod, &QComboBox::currentIndexChanged, this, &TfrmProgress::Refresh);
  connect(pbHarmonica, &THarmonicaView::PointedCell, this, &TfrmProgress::ShowCellHint);
  connect(&FReading, &QFutureWatcher<TProgressModel>::finished, this, &TfrmProgress::ModelRead);
}

TfrmProgress::~TfrmProgress() {
  // The reading goes on without a receiver: it touches nothing of the window's.
  FReading.disconnect(this);
  pbHarmonica->SetHarmonica(nullptr);
  tvNotes->setModel(nullptr);  // the models go before the child widgets
}

void TfrmProgress::Reload() {
  FLoading = true;
  lblState->setText(tr("读取中..."));
  FReading.setFuture(QtConcurrent::run(&ReadProgress, FProgramFolder, QDate::currentDate()));
}

void TfrmProgress::ModelRead() {
  // A cancelled reading, or one without a result, keeps the old model, and the state text still
  // says reading.
  if (FReading.isCanceled() || FReading.future().resultCount() == 0) return;
  FLoading = false;
  FModel = FReading.result();
  // The all-time count of graded notes decides which message is shown.
  const int graded = FModel.Total()[TProgressPeriod::AllTime].Graded;
  QString state =
      graded > 0 ? tr("共评分 %1 个音").arg(graded) : tr("还没有评分记录：在聆听模式下练习后，这里会显示进度");
  if (!FModel.Faults().isEmpty()) state += tr("（成绩文件中有 %1 处无法读取，已跳过）").arg(FModel.Faults().size());
  lblState->setText(state);
  // Recomputes the cells from the new model and refreshes.
  SetHarmonica(FHarmonica);
}

void TfrmProgress::SetHarmonica(const THarmonica* harmonica) {
  FHarmonica = harmonica;
  pbHarmonica->SetHarmonica(harmonica);
  // Without a harmonica there are no cells, so nothing is shaded.
  FCells = harmonica ? FModel.Cells(*harmonica) : std::vector<TCellProgress>{};
  Refresh();
}

TProgressPeriod TfrmProgress::Period() const { return static_cast<TProgressPeriod>(cbPeriod->currentData().toInt()); }

void TfrmProgress::SetPeriod(TProgressPeriod period) {
  cbPeriod->setCurrentIndex(cbPeriod->findData(static_cast<int>(period)));
}

void TfrmProgress::Refresh() {
  const TProgressPeriod period = Period();
  pbHarmonica->SetShades(ProgressShades(FCells, period));
  // Hints depend on the period, so the old one is dropped; ShowCellHint sets it again.
  pbHarmonica->setToolTip({});
  pbDays->Repaint();
  FTable.SetRows(FModel.PitchHoles(), period);
}

void TfrmProgress::ShowCellHint(std::optional<THarmonicaCell> cell) {
  const QString hint = cell ? CellProgressHint(FCells, *cell, Period()) : QString();
  pbHarmonica->setToolTip(hint);
  // An empty hint hides the tip; otherwise it shows at the cursor, but only while the mouse is
  // over the diagram.
  if (hint.isEmpty()) QToolTip::hideText();
  else if (pbHarmonica->underMouse()) QToolTip::showText(QCursor::pos(), hint, pbHarmonica);
}

}  // namespace qh
