// TdlgLessonInfo: the lesson settings dialog ("课程设定"). It shows one lesson's rules in
// lists and note-value check boxes, keeps the note values consistent with the time
// signature, and saves the settings under a name (TDlgSaveAs) or deletes the lesson shown,
// each change reaching lesson.dat at once through the library.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

#include "score/LessonInfo.h"
#include "settings/LessonLibrary.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qh {

// What the dialog needs from the main window while it is open.
struct TLessonDialogHost {
  TLessonLibrary* Library = nullptr;
  // Refills the lesson menu (after a lesson was added under a new name or deleted).
  std::function<void()> RebuildLessonMenu;
  // Makes the temporary lesson current; gives it back unless it had to be created anew.
  std::function<std::optional<TLessonInfo>()> LoadTemporaryLesson;
  // After a deletion: the caption without a lesson name, generate enabled, a new score.
  std::function<void()> LessonDeleted;
};

class TdlgLessonInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TdlgLessonInfo(TLessonDialogHost host, QWidget* parent = nullptr);

  // True when none of the nine note-value boxes is ticked.
  bool NoLengthChosen() const;
  // Enables, disables and forces the note-value boxes by the time signature and the dotted
  // values (each dotted value needs the plain value half as long).
  void ApplyLengthRules();
  // The library changes, each with the dialog's settings, written to lesson.dat at once. A
  // refusal or a failed write is shown in a "提示" box.
  TLibraryResult AddAsLesson(const QString& name);
  TLibraryResult ReplaceLesson(const QString& name);
  // Deletes the lesson named by pnlName.
  TLibraryResult DeleteLesson();

  // Handlers.
  void cmbBeatChange();
  void btnOkClick();
  void btnSaveAsClick();
  void btnDeleteClick();

  // The controls, named as in the dialog's design.
  QLabel* pnlName = nullptr;
  QComboBox *cmbBeat = nullptr, *cmbPitch1 = nullptr, *cmbPitch2 = nullptr, *cmbSpace = nullptr, *cmbPause = nullptr,
            *cmbAscend = nullptr, *cmbDescend = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QCheckBox *cb2d = nullptr, *cb2 = nullptr, *cb4d = nullptr, *cb4 = nullptr, *cb8d = nullptr, *cb8 = nullptr,
            *cb16d = nullptr, *cb16 = nullptr, *cb32 = nullptr;
  QPushButton *btnDelete = nullptr, *btnSaveAs = nullptr, *btnOk = nullptr, *btnClose = nullptr;

  // The nine boxes with the LengthTypes bit each stands for, in tab order.
  struct TLengthBox {
    QCheckBox* Box;
    std::uint32_t Bit;
  };
  std::array<TLengthBox, 9> LengthBoxes() const;

 private:
  void FormCreate();
  void CreateControls();
  // False (after telling the user) when a choice needed for a lesson is missing.
  bool CheckChoices();
  void ShowLibraryProblem(TLibraryResult result, const QString& name);

  TLessonDialogHost FHost;
};

// Shows a lesson in the dialog; a dotted box whose ticked state changes runs the length
// rules as a click would.
void LessonToDialog(const TLessonInfo& lesson, TdlgLessonInfo& dialog);
// The lesson the dialog shows (NotSet false). A list without a selection gives the
// temporary lesson's value for its field.
TLessonInfo LessonFromDialog(const TdlgLessonInfo& dialog);

}  // namespace qh
