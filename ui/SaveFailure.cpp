/*
 * Reports failed saves in a message box, either every time through ShowSaveFailure or once per
 * file until its next success through TSaveFailureNotice.
 */
#include "ui/SaveFailure.h"

#include <QCoreApplication>

#include <QMessageBox>
#include <QWidget>

namespace qh {

namespace {
QString NoticeCaption() { return QCoreApplication::translate("qh::SaveFailure", "提示"); }
}  // namespace

void ShowSaveFailure(QWidget* parent, const TFileResult& result) {
  if (result) return;
  QMessageBox::information(parent, NoticeCaption(), SaveFailureText(result));
}

void TSaveFailureNotice::Report(QWidget* parent, const TFileResult& result) {
  if (result) {
    // A success clears the file's entry, so a later failure of that file is shown again.
    FReported.remove(result.Path);
    return;
  }
  // While quiet every failure is logged, and none is shown or recorded.
  if (FQuiet) {
    qWarning("%s", qPrintable(SaveFailureText(result)));
    return;
  }
  if (FReported.contains(result.Path)) return;
  FReported.insert(result.Path);
  ShowSaveFailure(parent, result);
}

}  // namespace qh
