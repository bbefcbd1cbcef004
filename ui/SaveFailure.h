// Telling the user that a file could not be saved: a "提示" box that names the file and the
// reason, the old file being left as it was (settings/TextFile).
#pragma once

#include <QSet>
#include <QString>

#include "settings/TextFile.h"

class QWidget;

namespace qh {

// Shows the box for a failed save now (a save the user asked for, in a dialog). Does
// nothing for a success.
void ShowSaveFailure(QWidget* parent, const TFileResult& result);

// The saves the program makes by itself (a mode chosen, the window's placement at the exit,
// the listening results): each file's failure is shown once, until that file is saved again,
// so that a read-only folder does not ask for a click at every mode change. While quiet (the
// program ends because the session ends) nothing waits for a click: the sentence goes to
// the error output.
class TSaveFailureNotice {
 public:
  void Report(QWidget* parent, const TFileResult& result);
  void SetQuiet(bool quiet) { FQuiet = quiet; }
  bool IsQuiet() const { return FQuiet; }

 private:
  QSet<QString> FReported;  // files whose failure was shown since their last success
  bool FQuiet = false;
};

}  // namespace qh
