/*
 * Builds the save-as dialog with fixed pixel geometry and keeps its OK button in step with the
 * name typed: edtNameChange runs on each edit and enables OK only for a name that can be used.
 */
#include "ui/SaveAsDialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "score/LessonInfo.h"
#include "ui/DialogParts.h"

namespace qh {

TDlgSaveAs::TDlgSaveAs(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DlgSaveAs"));
  SetFixedDialog(*this, tr("保存课程"), 411, 167, DialogFont());
  AddFrame(this, 16, 16, 377, 97);
  AddLabel(this, tr("课程名称："), 36, 56);
  edtName = new QLineEdit(this);
  edtName->setObjectName(QStringLiteral("edtName"));
  edtName->setGeometry(104, 53, 265, 20);
  edtName->setMaxLength(MaxNameLength);
  btnOk = AddButton(this, "btnOk", tr("确定(&O)"), 232, 128);
  btnCancel = AddButton(this, "btnCancel", tr("取消(&C)"), 320, 128);
  btnOk->setDefault(true);
  setTabOrder(edtName, btnOk);
  setTabOrder(btnOk, btnCancel);
  // FormCreate: nothing to confirm yet.
  btnOk->setEnabled(false);
  connect(edtName, &QLineEdit::textChanged, this, &TDlgSaveAs::edtNameChange);
  // Accepts only while the button is enabled, so the dialog never closes with a name that cannot
  // be used.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (btnOk->isEnabled()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgSaveAs::edtNameChange() {
  const QString name = edtName->text().trimmed();
  // The test uses the trimmed name, so "  " is refused and " x " is taken as x, though the edit's
  // own text keeps its blanks.
  btnOk->setEnabled(!name.isEmpty() && name != TemporaryLessonName);
}

}  // namespace qh
