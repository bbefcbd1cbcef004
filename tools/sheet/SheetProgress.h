// quibra-sheet --progress: the learner's progress per written pitch and hole, read from a
// program folder's storage/results.dat, as a table for the terminal or a spreadsheet.
#pragma once

#include <QString>
#include <QTextStream>

#include "progress/ProgressModel.h"

namespace qh {

// The header line of the table, its columns separated by tabs.
inline constexpr const char* ProgressTableHeader =
    "pitch\thole\tgraded\tright\tin tune\ton time\tmedian cents\tmedian ms";

// One header line, then one line per written pitch and hole over all time (the model's
// PitchHoles order): the pitch ("+f1"), the tab symbol (empty when none was recorded), the
// notes graded, the shares right, in tune and on time from 0 to 1 with three decimals, the
// median cents and the median timing in milliseconds (empty when no note was heard).
void WriteProgressTable(const TProgressModel& progress, QTextStream& out);

// The model's faults as notes for standard error: at most `shown` of them, then how many
// more there are.
QStringList ProgressFaultNotes(const TProgressModel& progress, int shown = 10);

}  // namespace qh
