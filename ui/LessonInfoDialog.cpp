/*
 * Builds the lesson settings dialog at fixed pixel positions and fills it with starting choices.
 * It keeps the note-value boxes consistent with the time signature through ApplyLengthRules, which
 * runs when the beat list is picked or a dotted box toggles. OK and Save As first pass
 * CheckChoices. Save As and Delete change the lesson library through FHost, which may have no
 * library; library problems are reported by ShowLibraryProblem. LessonToDialog and
 * LessonFromDialog translate between TLessonInfo and the controls, and both use LengthBoxes to
 * pair each box with its LengthTypes bit.
 */
#include "ui/LessonInfoDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui/DialogParts.h"
#include "ui/DialogPictures.h"
#include "ui/SaveAsDialog.h"

namespace qh {

namespace {

// Pixel sizes and positions: the client area, each list's size, the shared left edges of the lists
// and labels, and the square of a check box.
constexpr int ClientWidth = 506;
constexpr int ClientHeight = 361;
constexpr int ListWidth = 91;
constexpr int ListHeight = 20;
constexpr int ListLeft = 118;
constexpr int LabelLeft = 33;
constexpr int BoxSize = 17;

QString NoLengthText() { return QCoreApplication::translate("qh::TdlgLessonInfo", "请选择时值组合。"); }
QString NoticeCaption() { return QCoreApplication::translate("qh::TdlgLessonInfo", "提示"); }
QString UnlimitedItem() { return QCoreApplication::translate("qh::TdlgLessonInfo", "不限制"); }

// LessonToDialog selects an item by the exact text "beats/beat length", and LessonFromDialog reads
// the digits at positions 0 and 2. Every item must therefore keep the three-character form "d/d".
const QStringList& BeatItems() {
  static const QStringList items{QStringLiteral("2/2"), QStringLiteral("2/4"), QStringLiteral("3/4"),
                                 QStringLiteral("4/4"), QStringLiteral("3/8"), QStringLiteral("6/8")};
  return items;
}

// The item's index is the random level stored in RandomPause, RandomAscend and RandomDescend, from
// 0 ("never") up to 3. The list order is the level order.
QStringList ChanceItems() {
  const QStringList items{QCoreApplication::translate("qh::TdlgLessonInfo", "从不出现"),
                          QCoreApplication::translate("qh::TdlgLessonInfo", "低概率出现"),
                          QCoreApplication::translate("qh::TdlgLessonInfo", "中概率出现"),
                          QCoreApplication::translate("qh::TdlgLessonInfo", "高概率出现")};
  return items;
}

// The lists are not editable, so the user can only pick a listed item. Up to 16 rows show before
// the list scrolls.
QComboBox* AddList(QWidget* parent, const char* name, const QStringList& items, int top) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(false);
  list->addItems(items);
  list->setMaxVisibleItems(16);
  list->setGeometry(ListLeft, top, ListWidth, ListHeight);
  return list;
}

void ShowNotice(QWidget* parent, const QString& text) { QMessageBox::information(parent, NoticeCaption(), text); }

}  // namespace

// The controls are built before FormCreate gives them their starting values.
TdlgLessonInfo::TdlgLessonInfo(TLessonDialogHost host, QWidget* parent) : QDialog(parent), FHost(std::move(host)) {
  setObjectName(QStringLiteral("dlgLessonInfo"));
  CreateControls();
  FormCreate();
}

void TdlgLessonInfo::CreateControls() {
  SetFixedDialog(*this, tr("课程设定"), ClientWidth, ClientHeight, DialogFont());

  AddFrame(this, 17, 16, 472, 50);
  AddFrame(this, 17, 77, 472, 225);
  AddLine(this, 221, 93, 0, 201);

  AddLabel(this, tr("课程名称："), LabelLeft, 35);
  pnlName = new QLabel(this);
  pnlName->setObjectName(QStringLiteral("pnlName"));
  pnlName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pnlName->setIndent(4);
  pnlName->setGeometry(118, 29, 355, 25);

  // QT_TRANSLATE_NOOP only marks the texts for translation; tr(text) translates them in the loop
  // below. Each number is the label's top, a few pixels below its list's top (98 against 101).
  const std::pair<const char*, int> labels[] = {{QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "节拍类型："), 101},
                                                {QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "音高边界1："), 129},
                                                {QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "音高边界2："), 157},
                                                {QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "相邻音差max："), 185},
                                                {QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "休止符："), 213},
                                                {QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "升调号："), 241},
                                                {QT_TRANSLATE_NOOP("qh::TdlgLessonInfo", "降调号："), 269}};
  for (const auto& [text, top] : labels) AddLabel(this, tr(text), LabelLeft, top);

  // Item 0 stands for NoPitchSpaceLimit, and items 1 to MaxPitchSpace show their own number, so
  // index i holds the step i.
  QStringList steps{UnlimitedItem()};
  for (int i = 1; i <= MaxPitchSpace; ++i) steps << QString::number(i);
  cmbBeat = AddList(this, "cmbBeat", BeatItems(), 98);
  cmbPitch1 = AddList(this, "cmbPitch1", LessonPitchNames(), 125);
  cmbPitch2 = AddList(this, "cmbPitch2", LessonPitchNames(), 153);
  cmbSpace = AddList(this, "cmbSpace", steps, 181);
  cmbPause = AddList(this, "cmbPause", ChanceItems(), 209);
  cmbAscend = AddList(this, "cmbAscend", ChanceItems(), 237);
  cmbDescend = AddList(this, "cmbDescend", ChanceItems(), 265);

  GroupBox1 = new QGroupBox(tr("时值组合"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(237, 93, 236, 193);
  // Box points at the member that receives the new check box, so the loop below fills cb2d through
  // cb32.
  struct TBoxPlace {
    QCheckBox** Box;
    const char* Name;
    int Left, Top;
    QStringView Duration;
    int PictureLeft, PictureTop;
  };
  const TBoxPlace places[] = {
      {&cb2d, "cb2d", 25, 32, u"2.", 44, 24},      {&cb2, "cb2", 92, 32, u"2", 111, 24},
      {&cb4d, "cb4d", 159, 32, u"4.", 178, 24},    {&cb4, "cb4", 25, 88, u"4", 44, 80},
      {&cb8d, "cb8d", 92, 88, u"8.", 109, 80},     {&cb8, "cb8", 159, 88, u"8", 177, 80},
      {&cb16d, "cb16d", 25, 144, u"16.", 44, 136}, {&cb16, "cb16", 92, 144, u"16", 110, 136},
      {&cb32, "cb32", 159, 144, u"32", 177, 130},
  };
  for (const TBoxPlace& place : places) {
    auto* box = new QCheckBox(GroupBox1);
    box->setObjectName(QLatin1String(place.Name));
    box->setGeometry(place.Left, place.Top, BoxSize, BoxSize);
    *place.Box = box;
    auto* picture = new QLabel(GroupBox1);
    picture->setObjectName(QLatin1String(place.Name) + QStringLiteral("Picture"));
    // The picture is drawn at the widget's device pixel ratio, and the label takes the image's
    // device-independent size so it matches the layout's logical pixels.
    const QImage image = NoteValuePicture(place.Duration, devicePixelRatioF());
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setGeometry(QRect(QPoint(place.PictureLeft, place.PictureTop), image.deviceIndependentSize().toSize()));
  }

  btnDelete = AddButton(this, "btnDelete", tr("删除课程"), 150, 320);
  btnSaveAs = AddButton(this, "btnSaveAs", tr("另存为..."), 238, 320);
  btnOk = AddButton(this, "btnOk", tr("设定(&S)"), 326, 320);
  btnClose = AddButton(this, "btnClose", tr("关闭(&C)"), 414, 320);
  btnOk->setDefault(true);

  // Tab order goes through the lists from top to bottom, then the boxes row by row, then the
  // buttons from left to right; each setTabOrder links one neighbouring pair.
  QWidget* order[] = {cmbBeat, cmbPitch1, cmbPitch2, cmbSpace,  cmbPause, cmbAscend, cmbDescend,
                      cb2d,    cb2,       cb4d,      cb4,       cb8d,     cb8,       cb16d,
                      cb16,    cb32,      btnDelete, btnSaveAs, btnOk,    btnClose};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // activated fires only on the user's choice, not on setCurrentIndex. toggled also fires on
  // setChecked, which LessonToDialog relies on; the bool argument is dropped.
  connect(cmbBeat, &QComboBox::activated, this, &TdlgLessonInfo::cmbBeatChange);
  for (QCheckBox* dotted : {cb2d, cb4d, cb8d, cb16d})
    connect(dotted, &QCheckBox::toggled, this, &TdlgLessonInfo::cmbBeatChange);
  connect(btnOk, &QPushButton::clicked, this, &TdlgLessonInfo::btnOkClick);
  connect(btnSaveAs, &QPushButton::clicked, this, &TdlgLessonInfo::btnSaveAsClick);
  connect(btnDelete, &QPushButton::clicked, this, &TdlgLessonInfo::btnDeleteClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// indexOf gives -1 for a missing text, which leaves that list without a selection, and
// CheckChoices then refuses it. No note-value box is ticked here, so OK refuses until one is.
void TdlgLessonInfo::FormCreate() {
  cmbBeat->setCurrentIndex(static_cast<int>(BeatItems().indexOf(QStringLiteral("4/4"))));
  cmbPitch1->setCurrentIndex(static_cast<int>(LessonPitchNames().indexOf(QStringLiteral("b2"))));
  cmbPitch2->setCurrentIndex(static_cast<int>(LessonPitchNames().indexOf(QStringLiteral("c2"))));
  cmbSpace->setCurrentIndex(0);
  for (QComboBox* list : {cmbPause, cmbAscend, cmbDescend}) list->setCurrentIndex(0);
  pnlName->setText(TemporaryLessonName);
  btnDelete->hide();
}

// The order matches the boxes' table and tab order. The same pairs serve both for reading
// LengthTypes into the boxes and for writing it back.
std::array<TdlgLessonInfo::TLengthBox, 9> TdlgLessonInfo::LengthBoxes() const {
  return {{{cb2d, LengthDottedHalf},
           {cb2, LengthHalf},
           {cb4d, LengthDottedQuarter},
           {cb4, LengthQuarter},
           {cb8d, LengthDottedEighth},
           {cb8, LengthEighth},
           {cb16d, LengthDottedSixteenth},
           {cb16, LengthSixteenth},
           {cb32, LengthThirtySecond}}};
}

bool TdlgLessonInfo::NoLengthChosen() const {
  for (const TLengthBox& entry : LengthBoxes())
    if (entry.Box->isChecked()) return false;
  return true;
}

// The plain boxes are first re-enabled, then locked by the time signature and by each ticked
// dotted value. Example: 3/8 with cb4d ticked unticks and locks cb2, then ticks and locks cb8,
// both for the beat and for the dotted quarter. A box forced on stays ticked when its reason goes
// away; it only becomes enabled again. Dotted boxes are never locked.
void TdlgLessonInfo::ApplyLengthRules() {
  for (QCheckBox* plain : {cb2, cb4, cb8, cb16, cb32}) plain->setEnabled(true);
  const auto force = [](QCheckBox* box, bool ticked) {
    box->setChecked(ticked);
    box->setEnabled(false);
  };
  const QString beat = cmbBeat->currentText();
  if (beat == QStringLiteral("3/4") || beat == QStringLiteral("6/8")) {
    force(cb4, true);
  } else if (beat == QStringLiteral("3/8")) {
    force(cb2, false);
    force(cb8, true);
  }
  if (cb2d->isChecked()) force(cb4, true);
  if (cb4d->isChecked()) force(cb8, true);
  if (cb8d->isChecked()) force(cb16, true);
  if (cb16d->isChecked()) force(cb32, true);
}

void TdlgLessonInfo::cmbBeatChange() { ApplyLengthRules(); }

// Note values are checked before the lists. The first list without a selection gets the focus.
bool TdlgLessonInfo::CheckChoices() {
  if (NoLengthChosen()) {
    ShowNotice(this, NoLengthText());
    return false;
  }
  for (QComboBox* list : {cmbBeat, cmbPitch1, cmbPitch2, cmbSpace, cmbPause, cmbAscend, cmbDescend}) {
    if (list->currentIndex() < 0) {
      ShowNotice(this, tr("请在每个列表中选择一项。"));
      list->setFocus();
      return false;
    }
  }
  return true;
}

void TdlgLessonInfo::btnOkClick() {
  if (CheckChoices()) accept();
}

// A failed write adds the library's last failure text. When there is no library, a failed write
// shows only the result text. Done shows nothing.
void TdlgLessonInfo::ShowLibraryProblem(TLibraryResult result, const QString& name) {
  if (result == TLibraryResult::WriteFailed && FHost.Library)
    ShowNotice(this,
               LibraryResultText(result, name) + QLatin1Char('\n') + SaveFailureText(FHost.Library->LastFailure()));
  else if (result != TLibraryResult::Done) ShowNotice(this, LibraryResultText(result, name));
}

// Without a library the result is ReadOnly, and no box is shown.
TLibraryResult TdlgLessonInfo::AddAsLesson(const QString& name) {
  if (!FHost.Library) return TLibraryResult::ReadOnly;
  const TLibraryResult result = FHost.Library->AddLesson(name, LessonFromDialog(*this));
  ShowLibraryProblem(result, name);
  return result;
}

TLibraryResult TdlgLessonInfo::ReplaceLesson(const QString& name) {
  if (!FHost.Library) return TLibraryResult::ReadOnly;
  const TLibraryResult result = FHost.Library->ReplaceLesson(name, LessonFromDialog(*this));
  ShowLibraryProblem(result, name);
  return result;
}

// The name is taken from pnlName, the lesson the dialog shows.
TLibraryResult TdlgLessonInfo::DeleteLesson() {
  const QString name = pnlName->text();
  if (!FHost.Library) return TLibraryResult::ReadOnly;
  const TLibraryResult result = FHost.Library->DeleteLesson(name);
  ShowLibraryProblem(result, name);
  return result;
}

// The choices are checked before a name is asked for. Cancelling changes nothing. An existing name
// is replaced without asking, while a new name is added and the menu is rebuilt.
void TdlgLessonInfo::btnSaveAsClick() {
  if (!CheckChoices()) return;
  TDlgSaveAs saveAs(this);
  saveAs.edtName->clear();
  if (saveAs.exec() != QDialog::Accepted) return;
  const QString name = saveAs.edtName->text().trimmed();
  if (!FHost.Library) return;
  if (!FHost.Library->FindLesson(name)) {
    // A lesson that reached the library's lines is in the menu, even when the file could
    // not be written (the box has said so).
    const TLibraryResult result = AddAsLesson(name);
    if ((result == TLibraryResult::Done || result == TLibraryResult::WriteFailed) && FHost.RebuildLessonMenu)
      FHost.RebuildLessonMenu();
  } else {
    ReplaceLesson(name);
  }
}

// The question defaults to No. After Done or WriteFailed the menu is rebuilt, the temporary lesson
// is shown if the host gives it back, the host is told, and Delete is hidden.
void TdlgLessonInfo::btnDeleteClick() {
  const QString question = tr("确定要删除“%1”课程吗？").arg(pnlName->text());
  if (QMessageBox::question(this, tr("询问"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  const TLibraryResult result = DeleteLesson();
  // A lesson that could not be removed (a read-only library) stays, and so does the dialog.
  if (result != TLibraryResult::Done && result != TLibraryResult::WriteFailed) return;
  if (FHost.RebuildLessonMenu) FHost.RebuildLessonMenu();
  if (FHost.LoadTemporaryLesson)
    if (const std::optional<TLessonInfo> temporary = FHost.LoadTemporaryLesson()) LessonToDialog(*temporary, *this);
  // The boxes the deleted lesson's time signature locked follow the temporary lesson's.
  ApplyLengthRules();
  if (FHost.LessonDeleted) FHost.LessonDeleted();
  btnDelete->hide();
}

// ---------------------------------------------------------------- lesson <-> dialog

void LessonToDialog(const TLessonInfo& lesson, TdlgLessonInfo& dialog) {
  // findText returns -1 when no item matches, which leaves the list without a selection; for
  // example 5/4 has no item, while 6/8 selects "6/8".
  dialog.pnlName->setText(lesson.LessonName);
  dialog.cmbBeat->setCurrentIndex(dialog.cmbBeat->findText(
      QString::number(lesson.BeatsInSect) + QLatin1Char('/') + QString::number(lesson.OneBeatLength),
      Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Each pitch list is first cleared, so a pitch not listed leaves no selection. The search runs
  // from the last item down, so a text listed twice selects its last place.
  for (auto [list, pitch] :
       {std::pair{dialog.cmbPitch1, &lesson.Pitch1}, std::pair{dialog.cmbPitch2, &lesson.Pitch2}}) {
    list->setCurrentIndex(-1);
    for (int i = list->count() - 1; i >= 0; --i) {
      if (list->itemText(i) == *pitch) {
        list->setCurrentIndex(i);
        break;
      }
    }
  }
  // A stored 5 selects item "5" at index 5. A value above MaxPitchSpace finds nothing and gives
  // -1.
  dialog.cmbSpace->setCurrentIndex(
      lesson.PitchSpace == NoPitchSpaceLimit
          ? 0
          : dialog.cmbSpace->findText(QString::number(lesson.PitchSpace), Qt::MatchExactly | Qt::MatchCaseSensitive));
  // A level outside 0 to MaxRandomLevel gives -1, no selection; LessonFromDialog reads that back
  // as 0.
  const auto level = [](int value) { return value >= 0 && value <= MaxRandomLevel ? value : -1; };
  dialog.cmbPause->setCurrentIndex(level(lesson.RandomPause));
  dialog.cmbAscend->setCurrentIndex(level(lesson.RandomAscend));
  dialog.cmbDescend->setCurrentIndex(level(lesson.RandomDescend));
  // Plain boxes first, then the dotted ones, whose change runs the rules.
  for (QCheckBox* box : {dialog.cb2, dialog.cb4, dialog.cb8, dialog.cb16, dialog.cb32, dialog.cb2d, dialog.cb4d,
                         dialog.cb8d, dialog.cb16d}) {
    // A plain box set after a dotted one would overwrite the tick the dotted box forced. When no
    // dotted box changes state the rules do not run here, and btnDeleteClick calls
    // ApplyLengthRules itself.
    for (const TdlgLessonInfo::TLengthBox& entry : dialog.LengthBoxes())
      if (entry.Box == box) box->setChecked((lesson.LengthTypes & entry.Bit) != 0);
  }
}

// The temporary lesson supplies the value of any list without a selection.
TLessonInfo LessonFromDialog(const TdlgLessonInfo& dialog) {
  const TLessonInfo temporary = TemporaryLesson();
  TLessonInfo lesson;
  lesson.NotSet = false;
  lesson.LessonName = dialog.pnlName->text();
  const QString beat = dialog.cmbBeat->currentText();
  // "6/8" gives BeatsInSect 6 and OneBeatLength 8, one digit each. Any other length, such as the
  // empty text of an unselected list, takes the temporary lesson's beat.
  if (beat.size() == 3) {
    lesson.BeatsInSect = beat.at(0).digitValue();
    lesson.OneBeatLength = beat.at(2).digitValue();
  } else {
    lesson.BeatsInSect = temporary.BeatsInSect;
    lesson.OneBeatLength = temporary.OneBeatLength;
  }
  lesson.Pitch1 = dialog.cmbPitch1->currentIndex() >= 0 ? dialog.cmbPitch1->currentText() : temporary.Pitch1;
  lesson.Pitch2 = dialog.cmbPitch2->currentIndex() >= 0 ? dialog.cmbPitch2->currentText() : temporary.Pitch2;
  const int space = dialog.cmbSpace->currentIndex();
  // Index 0 ("unlimited") or -1 gives NoPitchSpaceLimit; otherwise the item's text is the step, so
  // "3" gives 3.
  lesson.PitchSpace = space <= 0 ? NoPitchSpaceLimit : dialog.cmbSpace->currentText().toInt();
  // max turns a missing selection (-1) into level 0.
  lesson.RandomPause = std::max(0, dialog.cmbPause->currentIndex());
  lesson.RandomAscend = std::max(0, dialog.cmbAscend->currentIndex());
  lesson.RandomDescend = std::max(0, dialog.cmbDescend->currentIndex());
  // LengthTypes is the OR of the bits of all ticked boxes, including boxes the rules locked.
  lesson.LengthTypes = 0;
  for (const TdlgLessonInfo::TLengthBox& entry : dialog.LengthBoxes())
    if (entry.Box->isChecked()) lesson.LengthTypes |= entry.Bit;
  return lesson;
}

}  // namespace qh
