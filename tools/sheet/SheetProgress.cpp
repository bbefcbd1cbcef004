/*
 * Prints the progress model's all-time statistics per pitch and hole as tab-separated rows and
 * turns the model's faults into short notes. Shares and medians that have no value become empty
 * cells, so every row keeps eight columns.
 */
#include "tools/sheet/SheetProgress.h"

namespace qh {

namespace {

// Three decimals, so 0.5 prints as "0.500".
QString ShareText(std::optional<double> share) { return share ? QString::number(*share, 'f', 3) : QString(); }

QString MedianText(std::optional<double> median) { return median ? QString::number(*median) : QString(); }

}  // namespace

void WriteProgressTable(const TProgressModel& progress, QTextStream& out) {
  out << ProgressTableHeader << '\n';
  for (const TPitchHoleProgress& row : progress.PitchHoles()) {
    const TProgressStats& s = row.Stats[TProgressPeriod::AllTime];
    out << QStringList{row.Pitch,
                       row.Hole,
                       QString::number(s.Graded),
                       ShareText(s.ShareRight()),
                       ShareText(s.ShareInTune()),
                       ShareText(s.ShareOnTime()),
                       MedianText(s.MedianCents),
                       MedianText(s.MedianTimingMillis)}
               .join(u'\t')
        << '\n';
  }
}

QStringList ProgressFaultNotes(const TProgressModel& progress, int shown) {
  const QStringList& faults = progress.Faults();
  QStringList notes;
  // With shown 10 and 13 faults, ten lines are listed, then "3 more faults".
  for (const QString& fault : faults.mid(0, shown)) notes << QStringLiteral("results.dat: %1 (left out)").arg(fault);
  if (faults.size() > shown) notes << QStringLiteral("results.dat: %1 more faults").arg(faults.size() - shown);
  return notes;
}

}  // namespace qh
