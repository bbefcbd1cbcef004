// What the start-up does about the data files before reading them: the leftovers of a save
// that was interrupted, and files too large to read.
#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// Removes the temporary files that a save interrupted by a crash or a kill left in storage/
// and module/ (the new version of option.dat, optionex.dat, lesson.dat, results.dat,
// harmonica.txt or one of their damaged copies, beside the intact old file). They are
// removed, not used: the old file is whole, and a temporary file cannot tell whether all of
// it was written. Returns the paths removed.
QStringList RemoveInterruptedSaves(const QString& programFolder);

// The notice for a harmonica.txt that is too large to read (`size` bytes).
QString HarmonicaFileTooLargeText(const QString& programFolder, qint64 size);

}  // namespace qh
