// TDlgSaveAs: the small dialog that asks for the name a lesson is saved under ("保存课程").
// Its OK button is enabled only for a name that, trimmed of blanks, is not empty and is
// not the temporary lesson's name.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qh {

class TDlgSaveAs : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgSaveAs(QWidget* parent = nullptr);

  // The longest name the edit takes.
  static constexpr int MaxNameLength = 128;

  void edtNameChange();

  QLineEdit* edtName = nullptr;
  QPushButton *btnOk = nullptr, *btnCancel = nullptr;
};

}  // namespace qh
