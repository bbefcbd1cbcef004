// The lesson dialog and Save As, alone and through the main window's lesson commands.
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DialogTestUtil.h"
#include "MainFormFixture.h"
#include "tests/common/TestUtil.h"
#include "ui/LessonInfoDialog.h"
#include "ui/SaveAsDialog.h"

using namespace qh;

namespace {

// Sends a real press and release at (4, 4) inside the button rather than setting its state, so
// handlers bound to user clicks run.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4)); }

// The plain boxes by their value.
std::map<int, QCheckBox*> PlainBoxes(TdlgLessonInfo& dialog) {
  // Keyed by note value: 2 is the half note and 32 the thirty-second. There is no dotted
  // thirty-second box.
  return {{2, dialog.cb2}, {4, dialog.cb4}, {8, dialog.cb8}, {16, dialog.cb16}, {32, dialog.cb32}};
}
std::map<int, QCheckBox*> DottedBoxes(TdlgLessonInfo& dialog) {
  return {{2, dialog.cb2d}, {4, dialog.cb4d}, {8, dialog.cb8d}, {16, dialog.cb16d}};
}

// The note values whose boxes are checked.
std::set<int> Ticked(const std::map<int, QCheckBox*>& boxes) {
  std::set<int> result;
  for (const auto& [value, box] : boxes)
    if (box->isChecked()) result.insert(value);
  return result;
}
// The note values whose boxes are disabled, which the tests call locked.
std::set<int> Locked(const std::map<int, QCheckBox*>& boxes) {
  std::set<int> result;
  for (const auto& [value, box] : boxes)
    if (!box->isEnabled()) result.insert(value);
  return result;
}

// One lesson block as lesson.dat holds it, with the empty line before it.
QString Block(const QString& name, int beats, int unit, const QString& p1, const QString& p2, int space, int pause,
              int ascend, int descend, unsigned lengths) {
  // Lines end in \r\n and the block opens with an empty line. Blocks can therefore be concatenated
  // into a whole file. arg(p1, p2) fills %4 and %5 in one call, and %10 takes the length mask.
  return QStringLiteral(
             "\r\nLessonName:%1\r\nBeatsInSect:%2\r\nOneBeatLength:%3\r\nPitch1:%4\r\nPitch2:%5\r\n"
             "PitchSpace:%6\r\nRandomPause:%7\r\nRandomAscend:%8\r\nRandomDescend:%9\r\nLengthTypes:%10\r\n")
      .arg(name)
      .arg(beats)
      .arg(unit)
      .arg(p1, p2)
      .arg(space)
      .arg(pause)
      .arg(ascend)
      .arg(descend)
      .arg(lengths);
}
QString TemporaryBlock() {
  // The temporary lesson a fresh program writes: 4/4, from b2 to c2, pitch space 9999 and length
  // mask 6, which is half (2) plus quarter (4).
  return Block(QStringLiteral("临时设定的课程"), 4, 4, QStringLiteral("b2"), QStringLiteral("c2"), 9999, 0, 0, 0, 6);
}

// The lesson menu's entry texts in menu order.
QStringList MenuCaptions(TfrmMain& window) {
  QStringList captions;
  for (QAction* entry : window.pmLesson->actions()) captions << entry->text();
  return captions;
}

// Returns nullptr when no entry has that caption. Callers trigger the result directly, so a
// missing entry crashes the test instead of failing it.
QAction* MenuEntry(TfrmMain& window, const QString& caption) {
  for (QAction* entry : window.pmLesson->actions())
    if (entry->text() == caption) return entry;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the dialog alone

TEST(LessonInfoDialog, OpensWithTheTemporaryLessonsValuesAndTheDesignedControls) {
  // The dialog is built from an empty argument and is expected to show the temporary lesson's
  // values. Its fixed size (minimum equal to maximum) and the designed geometry of a few controls
  // are pinned too.
  TdlgLessonInfo dialog({});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("课程设定"));
  EXPECT_EQ(dialog.size(), QSize(506, 361));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_EQ(dialog.pnlName->text(), QStringLiteral("临时设定的课程"));
  EXPECT_EQ(dialog.cmbBeat->currentText(), QStringLiteral("4/4"));
  EXPECT_EQ(dialog.cmbPitch1->currentText(), QStringLiteral("b2"));
  EXPECT_EQ(dialog.cmbPitch2->currentText(), QStringLiteral("c2"));
  EXPECT_EQ(dialog.cmbSpace->currentText(), QStringLiteral("不限制"));
  // 22 spacing choices, the first of them unlimited. 42 pitches, running from b4 down to C.
  EXPECT_EQ(dialog.cmbSpace->count(), 22);
  EXPECT_EQ(dialog.cmbPitch1->count(), 42);
  EXPECT_EQ(dialog.cmbPitch1->itemText(0), QStringLiteral("b4"));
  EXPECT_EQ(dialog.cmbPitch1->itemText(41), QStringLiteral("C"));
  for (QComboBox* list : {dialog.cmbPause, dialog.cmbAscend, dialog.cmbDescend}) {
    EXPECT_EQ(list->currentText(), QStringLiteral("从不出现"));
    EXPECT_EQ(list->count(), 4);
  }
  // The delete button is hidden for the temporary lesson, and no length box starts checked or
  // disabled.
  EXPECT_TRUE(dialog.btnDelete->isHidden());
  EXPECT_TRUE(dialog.NoLengthChosen());
  for (const auto& entry : dialog.LengthBoxes()) {
    EXPECT_FALSE(entry.Box->isChecked());
    EXPECT_TRUE(entry.Box->isEnabled());
  }
  EXPECT_EQ(dialog.btnOk->text(), QStringLiteral("设定(&S)"));
  EXPECT_TRUE(dialog.btnOk->isDefault());
  EXPECT_EQ(dialog.btnOk->geometry(), QRect(326, 320, 75, 25));
  EXPECT_EQ(dialog.GroupBox1->geometry(), QRect(237, 93, 236, 193));
  EXPECT_EQ(dialog.cb32->geometry(), QRect(159, 144, 17, 17));
  EXPECT_EQ(dialog.cmbDescend->geometry(), QRect(118, 265, 91, 20));
}

TEST(LessonInfoDialog, TabOrderRunsThroughListsBoxesAndButtons) {
  TdlgLessonInfo dialog({});
  // The delete button is shown here so that it takes its place in the tab order between the length
  // boxes and Save As.
  dialog.btnDelete->show();
  dialog.show();
  const QList<QWidget*> expected{dialog.cmbBeat,   dialog.cmbPitch1, dialog.cmbPitch2,  dialog.cmbSpace,
                                 dialog.cmbPause,  dialog.cmbAscend, dialog.cmbDescend, dialog.cb2d,
                                 dialog.cb2,       dialog.cb4d,      dialog.cb4,        dialog.cb8d,
                                 dialog.cb8,       dialog.cb16d,     dialog.cb16,       dialog.cb32,
                                 dialog.btnDelete, dialog.btnSaveAs, dialog.btnOk,      dialog.btnClose};
  QWidget* widget = dialog.cmbBeat;
  for (int i = 1; i < expected.size(); ++i) {
    widget = widget->nextInFocusChain();
    while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&dialog)) widget = widget->nextInFocusChain();
    EXPECT_EQ(widget, expected[i]) << "after " << expected[i - 1]->objectName().toStdString();
  }
}

TEST(LessonInfoDialog, NoteValuePicturesStandBesideTheirBoxes) {
  TdlgLessonInfo dialog({});
  for (const char* name : {"cb2d", "cb2", "cb4d", "cb4", "cb8d", "cb8", "cb16d", "cb16", "cb32"}) {
    auto* picture = dialog.findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Picture"));
    ASSERT_NE(picture, nullptr) << name;
    const QImage image = picture->pixmap().toImage();
    EXPECT_GE(image.width(), 8) << name;
    EXPECT_LE(image.width(), 31) << name;
    // Every picture is 37 pixels high except the thirty-second note's, which is 43. Each label is
    // sized exactly to its picture.
    EXPECT_EQ(image.height(), std::string(name) == "cb32" ? 43 : 37) << name;
    EXPECT_EQ(picture->size(), image.size()) << name;
  }
  // The dotted values are wider than their plain ones (the dot), the flagged ones than the quarter.
  const auto width = [&](const char* name) {
    return dialog.findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Picture"))->pixmap().width();
  };
  EXPECT_GT(width("cb2d"), width("cb2"));
  EXPECT_GT(width("cb4d"), width("cb4"));
  EXPECT_GT(width("cb8"), width("cb4"));
}

// The length rules: a time signature picked with the keyboard, then dotted boxes clicked.
struct TRuleCase {
  const char* Beat;
  std::set<int> PlainBefore;  // plain boxes ticked before anything else
  std::set<int> Dotted;       // dotted boxes clicked afterwards
  std::set<int> Ticked;       // plain boxes ticked at the end
  std::set<int> Locked;       // plain boxes disabled at the end
};

TEST(LessonInfoDialog, LengthRulesFollowTheTimeSignatureAndTheDottedValues) {
  // Worked rules as these cases pin them: 3/4 and 6/8 tick and lock the quarter. 3/8 unticks and
  // locks the half, and ticks and locks the eighth. 2/2, 2/4 and 4/4 force nothing. A dotted value
  // ticks and locks the plain value one step shorter: for example, the dotted half forces the
  // quarter and the dotted sixteenth forces the thirty-second.
  const TRuleCase cases[] = {
      {"4/4", {}, {}, {}, {}},
      {"2/2", {2}, {}, {2}, {}},
      {"3/4", {}, {}, {4}, {4}},
      {"6/8", {}, {}, {4}, {4}},
      {"3/8", {2}, {}, {8}, {2, 8}},
      {"2/2", {}, {2}, {4}, {4}},
      {"2/4", {}, {4}, {8}, {8}},
      {"4/4", {}, {8}, {16}, {16}},
      {"4/4", {}, {16}, {32}, {32}},
      {"3/4", {}, {4}, {4, 8}, {4, 8}},
      {"3/8", {2, 16}, {2, 16}, {4, 8, 16, 32}, {2, 4, 8, 32}},
      {"6/8", {}, {2, 4, 8, 16}, {4, 8, 16, 32}, {4, 8, 16, 32}},
  };
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.Beat) + " dotted " + std::to_string(c.Dotted.size()));
    TdlgLessonInfo dialog({});
    dialog.show();
    // The order is plain boxes, then the time signature, then dotted boxes. The signature then
    // acts on the boxes already ticked, as in the 3/8 case, where a ticked half is cleared.
    for (int value : c.PlainBefore) Click(PlainBoxes(dialog)[value]);
    PickItem(dialog.cmbBeat, QString::fromLatin1(c.Beat));
    for (int value : c.Dotted) Click(DottedBoxes(dialog)[value]);
    EXPECT_EQ(Ticked(PlainBoxes(dialog)), c.Ticked);
    EXPECT_EQ(Locked(PlainBoxes(dialog)), c.Locked);
    // Dotted boxes are only ever ticked by the clicks and never disabled by any rule.
    EXPECT_EQ(Ticked(DottedBoxes(dialog)), c.Dotted);
    EXPECT_TRUE(Locked(DottedBoxes(dialog)).empty());
  }
}

TEST(LessonInfoDialog, LockedBoxesAreReleasedWhenTheirReasonGoes) {
  TdlgLessonInfo dialog({});
  dialog.show();
  Click(dialog.cb2);
  // 3/8 clears the half and locks it, and forces the eighth on. Switching to 4/4 must release both
  // locks without restoring the half or clearing the eighth.
  PickItem(dialog.cmbBeat, QStringLiteral("3/8"));
  PickItem(dialog.cmbBeat, QStringLiteral("4/4"));
  // Unlocked, with what 3/8 forced left as it was.
  EXPECT_EQ(Ticked(PlainBoxes(dialog)), (std::set<int>{8}));
  EXPECT_TRUE(Locked(PlainBoxes(dialog)).empty());

  // Ticking the dotted half locks the quarter on, and unticking it unlocks the quarter but leaves
  // it ticked.
  Click(dialog.cb2d);
  EXPECT_TRUE(dialog.cb4->isChecked());
  EXPECT_FALSE(dialog.cb4->isEnabled());
  Click(dialog.cb2d);
  EXPECT_TRUE(dialog.cb4->isEnabled());
  EXPECT_TRUE(dialog.cb4->isChecked());

  // Under 3/4 the quarter stays locked after the dotted half goes, because the time signature
  // still requires it.
  PickItem(dialog.cmbBeat, QStringLiteral("3/4"));
  Click(dialog.cb2d);
  Click(dialog.cb2d);
  EXPECT_FALSE(dialog.cb4->isEnabled()) << "3/4 keeps the quarter locked";
}

TEST(LessonInfoDialog, LessonRoundTripsThroughTheDialogForEveryTimeSignature) {
  struct TCase {
    int Beats, Unit;
    unsigned Lengths;
  };
  // Note values each time signature allows as the dialog would leave them.
  const TCase cases[] = {{2, 2, 2 + 4 + 2 * 256},  {2, 4, 4 + 8 + 4 * 256},
                         {3, 4, 4 + 16},           {4, 4, 2 + 4 + 8 + 16 + 32 + 16 * 256 + 8 * 256},
                         {3, 8, 8 + 16 + 8 * 256}, {6, 8, 4 + 8 + 32 + 4 * 256}};
  int variant = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Beats) + "/" + std::to_string(c.Unit));
    TLessonInfo lesson;
    lesson.NotSet = false;
    lesson.LessonName = QStringLiteral("音阶: 第%1课").arg(variant);
    lesson.BeatsInSect = c.Beats;
    lesson.OneBeatLength = c.Unit;
    // Variant 0 to 5 walks Pitch1 through indexes 0, 7, …, 35 and Pitch2 through indexes 41 down
    // to 36. The random levels cycle through 0 to 3, one per list item. Pitch space 9999 is the
    // unlimited choice.
    lesson.Pitch1 = LessonPitchNames()[variant * 7];
    lesson.Pitch2 = LessonPitchNames()[41 - variant];
    lesson.PitchSpace = variant == 0 ? 9999 : variant * 4;
    lesson.RandomPause = variant % 4;
    lesson.RandomAscend = (variant + 1) % 4;
    lesson.RandomDescend = (variant + 2) % 4;
    lesson.LengthTypes = c.Lengths;
    TdlgLessonInfo dialog({});
    LessonToDialog(lesson, dialog);
    EXPECT_EQ(LessonFromDialog(dialog), lesson);
    ++variant;
  }
}

TEST(LessonInfoDialog, ShowingADottedValueRunsTheRulesAsAClickWould) {
  // Mask 518 has the dotted half set, so showing it must tick and lock the quarter, just as a
  // click on the dotted half would.
  TLessonInfo lesson = TemporaryLesson();
  lesson.LengthTypes = 2 + 4 + 2 * 256;  // half, quarter, dotted half: 518
  TdlgLessonInfo dialog({});
  LessonToDialog(lesson, dialog);
  EXPECT_EQ(Ticked(PlainBoxes(dialog)), (std::set<int>{2, 4}));
  EXPECT_EQ(Ticked(DottedBoxes(dialog)), (std::set<int>{2}));
  EXPECT_EQ(Locked(PlainBoxes(dialog)), (std::set<int>{4}));

  // Without dotted values nothing runs: a 3/4 lesson shows every plain box enabled.
  lesson.BeatsInSect = 3;
  lesson.LengthTypes = 4;
  TdlgLessonInfo plain({});
  LessonToDialog(lesson, plain);
  EXPECT_TRUE(Locked(PlainBoxes(plain)).empty());
}

TEST(LessonInfoDialog, ApplyAndSaveAsRefuseWithoutANoteValue) {
  // Both buttons check for a note value first. Neither closes the dialog when none is ticked, and
  // result() stays 0.
  for (const char* button : {"btnOk", "btnSaveAs"}) {
    SCOPED_TRACE(button);
    TdlgLessonInfo dialog({});
    dialog.show();
    TShownBox shown;
    // Armed before the click, because the click waits inside the message box's exec() until the
    // timer action presses OK.
    AnswerMessageBox(shown, QMessageBox::Ok);
    Click(dialog.findChild<QPushButton*>(QLatin1String(button)));
    EXPECT_TRUE(shown.Shown);
    EXPECT_EQ(shown.Caption, QStringLiteral("提示"));
    EXPECT_EQ(shown.Text, QStringLiteral("请选择时值组合。"));
    EXPECT_EQ(shown.Icon, QMessageBox::Information);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
  }
}

TEST(SaveAsDialog, OkOnlyForATrimmedNameThatIsNeitherEmptyNorTheTemporaryLessons) {
  TDlgSaveAs dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("保存课程"));
  EXPECT_EQ(dialog.size(), QSize(411, 167));
  EXPECT_FALSE(dialog.btnOk->isEnabled());
  // Names are trimmed before checking, so blanks alone are refused, as is the temporary lesson's
  // name with blanks around it. A name that only starts with it is allowed.
  const std::pair<QString, bool> cases[] = {{QStringLiteral("a"), true},
                                            {QStringLiteral("   "), false},
                                            {QStringLiteral(""), false},
                                            {QStringLiteral("临时设定的课程"), false},
                                            {QStringLiteral("  临时设定的课程 "), false},
                                            {QStringLiteral("临时设定的课程2"), true},
                                            {QStringLiteral(" 练习 "), true}};
  for (const auto& [text, enabled] : cases) {
    dialog.edtName->clear();
    // Each character arrives as a key press, so the OK button's state follows the line edit's
    // editing signals as it would while a user types.
    TypeText(dialog.edtName, text);
    EXPECT_EQ(dialog.btnOk->isEnabled(), enabled) << "“" << text.toStdString() << "”";
  }
  dialog.edtName->clear();
  // Typing 130 characters keeps 128, which is the line edit's length limit.
  TypeText(dialog.edtName, QString(130, QLatin1Char('x')));
  EXPECT_EQ(dialog.edtName->text().size(), 128);
  // Enter confirms only while OK is enabled.
  dialog.edtName->clear();
  TypeText(dialog.edtName, QStringLiteral("  "));
  QTest::keyClick(dialog.edtName, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  // "b" is appended to the two blanks already there, and "  b" trims to a non-empty name.
  TypeText(dialog.edtName, QStringLiteral("b"));
  QTest::keyClick(dialog.edtName, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------- through the main window

class LessonCommands : public ::testing::Test {
 protected:
  TMainFormFixture Program;
  // The raw bytes of lesson.dat, compared against GB18030-encoded blocks.
  QByteArray LessonFile() const { return Program.ReadBytes(QStringLiteral("storage/lesson.dat")); }
};

TEST_F(LessonCommands, LessonButtonSavesAsAddsReplacesAndAppliesToTheTemporaryLesson) {
  TfrmMain& window = Program.Start();
  const QString lesson1 = TemporaryBlock();
  // A fresh program writes lesson.dat holding only the temporary lesson.
  ASSERT_EQ(LessonFile(), Gb18030(lesson1));
  // A lesson name in the caption lets the test see that applying the temporary lesson removes it.
  window.setWindowTitle(QStringLiteral("Quibra Harmonica - 旧课程"));

  QStringList menuAfterAdd, menuAfterReplace;
  QByteArray fileAfterAdd, fileAfterReplace;
  // The outer action runs once btnLessonClick opens the dialog. Each Save As handler is armed
  // inside it before btnSaveAs is clicked, because that click blocks in the Save As exec() until
  // the handler presses OK.
  OnModal<TdlgLessonInfo>([&](TdlgLessonInfo* dialog) {
    EXPECT_TRUE(dialog->btnDelete->isHidden());
    EXPECT_EQ(dialog->pnlName->text(), QStringLiteral("临时设定的课程"));
    PickItem(dialog->cmbBeat, QStringLiteral("3/4"));
    PickItem(dialog->cmbPitch1, QStringLiteral("g2"));
    PickItem(dialog->cmbSpace, QStringLiteral("5"));
    PickItem(dialog->cmbPause, QStringLiteral("低概率出现"));
    Click(dialog->cb8);
    // Save under a new name.
    OnModal<TDlgSaveAs>([](TDlgSaveAs* saveAs) {
      EXPECT_TRUE(saveAs->edtName->text().isEmpty());
      TypeText(saveAs->edtName, QStringLiteral("练习: 一"));
      Click(saveAs->btnOk);
    });
    Click(dialog->btnSaveAs);
    menuAfterAdd = MenuCaptions(window);
    fileAfterAdd = LessonFile();
    // Saving under a new name does not switch the dialog to that lesson: it still edits the
    // temporary one.
    EXPECT_EQ(dialog->pnlName->text(), QStringLiteral("临时设定的课程"));
    // The same name with blanks around it replaces that lesson, without a question.
    Click(dialog->cb16);
    OnModal<TDlgSaveAs>([](TDlgSaveAs* saveAs) {
      TypeText(saveAs->edtName, QStringLiteral("  练习: 一 "));
      Click(saveAs->btnOk);
    });
    Click(dialog->btnSaveAs);
    menuAfterReplace = MenuCaptions(window);
    fileAfterReplace = LessonFile();
    Click(dialog->btnOk);
  });
  window.btnLessonClick();

  // The saved values come from the dialog: 3/4 forces the quarter onto the temporary lesson's
  // half, the eighth was clicked, and low-probability pause is stored as 1, its index in the list.
  const QString saved1 =
      Block(QStringLiteral("练习: 一"), 3, 4, QStringLiteral("g2"), QStringLiteral("c2"), 5, 1, 0, 0, 2 + 4 + 8);
  const QString saved2 =
      Block(QStringLiteral("练习: 一"), 3, 4, QStringLiteral("g2"), QStringLiteral("c2"), 5, 1, 0, 0, 2 + 4 + 8 + 16);
  EXPECT_EQ(fileAfterAdd, Gb18030(lesson1 + saved1));
  EXPECT_EQ(menuAfterAdd, QStringList{QStringLiteral("练习: 一")});
  EXPECT_EQ(fileAfterReplace, Gb18030(lesson1 + saved2));
  EXPECT_EQ(menuAfterReplace, QStringList{QStringLiteral("练习: 一")});
  // Applied: the temporary lesson takes the settings, the caption loses the lesson name.
  const QString temporary = Block(QStringLiteral("临时设定的课程"), 3, 4, QStringLiteral("g2"), QStringLiteral("c2"), 5,
                                  1, 0, 0, 2 + 4 + 8 + 16);
  EXPECT_EQ(LessonFile(), Gb18030(temporary + saved2));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica"));
  EXPECT_EQ(window.GetCurrentLesson().BeatsInSect, 3);
  EXPECT_EQ(window.GetCurrentLesson().LengthTypes, 2u + 4u + 8u + 16u);
  ASSERT_NE(window.Score(), nullptr);
  EXPECT_EQ(window.Score()->BeatsInSect, 3);
}

TEST_F(LessonCommands, ClosingTheDialogAppliesNothing) {
  TfrmMain& window = Program.Start();
  const QByteArray before = LessonFile();
  window.setWindowTitle(QStringLiteral("Quibra Harmonica - 甲"));
  // Escape rejects the dialog, so the 6/8 picked in it must reach neither the file, the caption
  // nor the current lesson.
  OnModal<TdlgLessonInfo>([](TdlgLessonInfo* dialog) {
    PickItem(dialog->cmbBeat, QStringLiteral("6/8"));
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  window.btnLessonClick();
  EXPECT_EQ(LessonFile(), before);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica - 甲"));
  EXPECT_EQ(window.GetCurrentLesson().BeatsInSect, 4);
}

TEST_F(LessonCommands, MenuEntryEditsItsLessonAndShowsItsNameInTheCaption) {
  const QString temporary = TemporaryBlock();
  const QString first =
      Block(QStringLiteral("甲"), 2, 4, QStringLiteral("e2"), QStringLiteral("c1"), 3, 0, 1, 2, 4 + 8);
  const QString second =
      Block(QStringLiteral("乙"), 6, 8, QStringLiteral("a1"), QStringLiteral("d1"), 9999, 2, 0, 0, 4 + 8 + 1024);
  Program.WriteBytes(QStringLiteral("storage/lesson.dat"), Gb18030(temporary + first + second));
  TfrmMain& window = Program.Start();
  ASSERT_EQ(MenuCaptions(window), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

  // 乙 is stored with mask 4 + 8 + 1024. The dotted quarter (1024) therefore ticks cb4d and locks
  // the eighth once the lesson is shown.
  OnModal<TdlgLessonInfo>([](TdlgLessonInfo* dialog) {
    EXPECT_FALSE(dialog->btnDelete->isHidden());
    EXPECT_EQ(dialog->pnlName->text(), QStringLiteral("乙"));
    EXPECT_EQ(dialog->cmbBeat->currentText(), QStringLiteral("6/8"));
    EXPECT_TRUE(dialog->cb4d->isChecked());
    EXPECT_FALSE(dialog->cb8->isEnabled());
    PickItem(dialog->cmbDescend, QStringLiteral("高概率出现"));
    Click(dialog->btnOk);
  });
  MenuEntry(window, QStringLiteral("乙"))->trigger();

  // High probability is stored as 3. Only this block changes and keeps its place, and the caption
  // takes the lesson's name.
  const QString second2 =
      Block(QStringLiteral("乙"), 6, 8, QStringLiteral("a1"), QStringLiteral("d1"), 9999, 2, 0, 3, 4 + 8 + 1024);
  EXPECT_EQ(LessonFile(), Gb18030(temporary + first + second2));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica - 乙"));
  EXPECT_EQ(window.GetCurrentLesson().RandomDescend, 3);
  EXPECT_EQ(window.GetCurrentLesson().LessonName, QStringLiteral("乙"));
}

TEST_F(LessonCommands, DeletingAsksThenRemovesTheBlockRebuildsTheMenuAndShowsTheTemporaryLesson) {
  const QString temporary =
      Block(QStringLiteral("临时设定的课程"), 2, 2, QStringLiteral("a2"), QStringLiteral("c1"), 9999, 0, 0, 0, 2);
  const QString first =
      Block(QStringLiteral("甲"), 2, 4, QStringLiteral("e2"), QStringLiteral("c1"), 3, 0, 1, 2, 4 + 8);
  const QString second =
      Block(QStringLiteral("乙"), 3, 8, QStringLiteral("a1"), QStringLiteral("d1"), 9999, 2, 0, 0, 8);
  // The temporary lesson sits between the two saved ones. The test thus shows that deleting
  // removes just 甲's block and that the temporary block is found wherever it is.
  Program.WriteBytes(QStringLiteral("storage/lesson.dat"), Gb18030(first + temporary + second));
  TfrmMain& window = Program.Start();
  window.setWindowTitle(QStringLiteral("Quibra Harmonica - 甲"));

  TShownBox no, yes;
  QByteArray fileAfterNo, fileAfterYes;
  QStringList menuAfterYes;
  OnModal<TdlgLessonInfo>([&](TdlgLessonInfo* dialog) {
    // Each box is armed right before the click that opens it. The first answer, No, must leave the
    // file as it was.
    AnswerMessageBox(no, QMessageBox::No);
    Click(dialog->btnDelete);
    fileAfterNo = LessonFile();
    EXPECT_FALSE(dialog->btnDelete->isHidden());
    AnswerMessageBox(yes, QMessageBox::Yes);
    Click(dialog->btnDelete);
    fileAfterYes = LessonFile();
    menuAfterYes = MenuCaptions(window);
    EXPECT_TRUE(dialog->btnDelete->isHidden());
    // After the deletion the dialog shows the temporary lesson's values (2/2 here) and hides the
    // delete button again.
    EXPECT_EQ(dialog->pnlName->text(), QStringLiteral("临时设定的课程"));
    EXPECT_EQ(dialog->cmbBeat->currentText(), QStringLiteral("2/2"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica"));
    // Apply after the deletion: the settings go to the temporary lesson.
    PickItem(dialog->cmbPitch2, QStringLiteral("g1"));
    Click(dialog->btnOk);
  });
  MenuEntry(window, QStringLiteral("甲"))->trigger();
  // Runs events still queued after the dialog closes, before the checks below.
  QApplication::processEvents();

  EXPECT_TRUE(no.Shown);
  EXPECT_EQ(no.Caption, QStringLiteral("询问"));
  EXPECT_EQ(no.Text, QStringLiteral("确定要删除“甲”课程吗？"));
  EXPECT_EQ(no.Icon, QMessageBox::Question);
  EXPECT_EQ(fileAfterNo, Gb18030(first + temporary + second));
  // After the deletion the file keeps the temporary and the remaining blocks in their order, and
  // OK then writes only into the temporary block.
  EXPECT_EQ(fileAfterYes, Gb18030(temporary + second));
  EXPECT_EQ(menuAfterYes, QStringList{QStringLiteral("乙")});
  const QString applied =
      Block(QStringLiteral("临时设定的课程"), 2, 2, QStringLiteral("a2"), QStringLiteral("g1"), 9999, 0, 0, 0, 2);
  EXPECT_EQ(LessonFile(), Gb18030(applied + second));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica"));
  EXPECT_EQ(window.GetCurrentLesson().Pitch2, QStringLiteral("g1"));
  EXPECT_EQ(MenuCaptions(window), QStringList{QStringLiteral("乙")});
}

TEST_F(LessonCommands, SavingANewLessonFromAMenuEntryThenApplyingUpdatesBoth) {
  const QString temporary = TemporaryBlock();
  const QString first =
      Block(QStringLiteral("甲"), 2, 4, QStringLiteral("e2"), QStringLiteral("c1"), 3, 0, 1, 2, 4 + 8);
  Program.WriteBytes(QStringLiteral("storage/lesson.dat"), Gb18030(temporary + first));
  TfrmMain& window = Program.Start();
  // Saving as from an edited menu entry adds 丙 with the edited values. The dialog stays on 甲, so
  // OK then writes the same values into 甲 as well.
  OnModal<TdlgLessonInfo>([&](TdlgLessonInfo* dialog) {
    Click(dialog->cb16);
    OnModal<TDlgSaveAs>([](TDlgSaveAs* saveAs) {
      TypeText(saveAs->edtName, QStringLiteral("丙"));
      Click(saveAs->btnOk);
    });
    Click(dialog->btnSaveAs);
    EXPECT_EQ(dialog->pnlName->text(), QStringLiteral("甲"));
    Click(dialog->btnOk);
  });
  MenuEntry(window, QStringLiteral("甲"))->trigger();
  const QString first2 =
      Block(QStringLiteral("甲"), 2, 4, QStringLiteral("e2"), QStringLiteral("c1"), 3, 0, 1, 2, 4 + 8 + 16);
  const QString third =
      Block(QStringLiteral("丙"), 2, 4, QStringLiteral("e2"), QStringLiteral("c1"), 3, 0, 1, 2, 4 + 8 + 16);
  EXPECT_EQ(LessonFile(), Gb18030(temporary + first2 + third));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quibra Harmonica - 甲"));
  EXPECT_EQ(MenuCaptions(window), (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
}

TEST_F(LessonCommands, AFailedWriteIsToldAndTheLessonStaysInTheMenu) {
  TfrmMain& window = Program.Start();
  // A folder where lesson.dat belongs: the file cannot be replaced.
  QFile::remove(Program.Path(QStringLiteral("storage/lesson.dat")));
  ASSERT_TRUE(QDir().mkpath(Program.Path(QStringLiteral("storage/lesson.dat"))));
  TShownBox shown;
  OnModal<TdlgLessonInfo>([&](TdlgLessonInfo* dialog) {
    Click(dialog->cb4);
    OnModal<TDlgSaveAs>([&](TDlgSaveAs* saveAs) {
      TypeText(saveAs->edtName, QStringLiteral("丁"));
      // The failure box is armed inside the Save As handler, because it opens while the Save As OK
      // click is still being handled.
      AnswerMessageBox(shown, QMessageBox::Ok);
      Click(saveAs->btnOk);
    });
    Click(dialog->btnSaveAs);
    Click(dialog->btnClose);
  });
  window.btnLessonClick();
  EXPECT_TRUE(shown.Shown);
  EXPECT_EQ(shown.Caption, QStringLiteral("提示"));
  EXPECT_TRUE(shown.Text.startsWith(LibraryResultText(TLibraryResult::WriteFailed, QStringLiteral("丁"))))
      << shown.Text.toStdString();
  EXPECT_TRUE(shown.Text.contains(QStringLiteral("lesson.dat"))) << "the box names the file";
  // The test expects the new lesson to be listed in the menu even though the file could not be
  // written.
  EXPECT_EQ(MenuCaptions(window), QStringList{QStringLiteral("丁")});
}

TEST_F(LessonCommands, AfterADeletionTheBoxesFollowTheTemporaryLessonsTimeSignature) {
  struct TCase {
    const char* Beat;  // picked in the dialog before the deletion, which locks boxes
    int Beats, BeatLength, Types;
  };
  // Each lesson that is deleted is stored with a signature that locks boxes when it is picked.
  // After the deletion the dialog must return to the temporary 4/4 lesson with half and quarter,
  // and every plain box must be enabled again.
  const TCase cases[] = {
      {"3/4", 3, 4, 4},  // the quarter locked on
      {"3/8", 3, 8, 8},  // the half locked off, the eighth on
      {"6/8", 6, 8, 4 + 8},
  };
  for (const TCase& c : cases) {
    TMainFormFixture program;
    const QString temporary =
        Block(QStringLiteral("临时设定的课程"), 4, 4, QStringLiteral("a2"), QStringLiteral("c1"), 9999, 0, 0, 0, 2 + 4);
    const QString deleted = Block(QStringLiteral("丙"), c.Beats, c.BeatLength, QStringLiteral("e2"),
                                  QStringLiteral("c1"), 9999, 0, 0, 0, c.Types);
    program.WriteBytes(QStringLiteral("storage/lesson.dat"), Gb18030(temporary + deleted));
    TfrmMain& window = program.Start();
    TShownBox yes;
    bool quarterLocked = false;
    OnModal<TdlgLessonInfo>([&](TdlgLessonInfo* dialog) {
      PickItem(dialog->cmbBeat, QString::fromLatin1(c.Beat));
      // Records whether the half, the quarter or the eighth was disabled before the deletion, so
      // that the checks after it prove a release and not a box that was never locked.
      quarterLocked = !dialog->cb4->isEnabled() || !dialog->cb2->isEnabled() || !dialog->cb8->isEnabled();
      AnswerMessageBox(yes, QMessageBox::Yes);
      Click(dialog->btnDelete);
      EXPECT_EQ(dialog->cmbBeat->currentText(), QStringLiteral("4/4")) << c.Beat;
      for (QCheckBox* box : {dialog->cb2, dialog->cb4, dialog->cb8, dialog->cb16, dialog->cb32})
        EXPECT_TRUE(box->isEnabled()) << c.Beat << ": " << qPrintable(box->objectName());
      EXPECT_TRUE(dialog->cb2->isChecked()) << c.Beat;
      EXPECT_TRUE(dialog->cb4->isChecked()) << c.Beat;
      EXPECT_FALSE(dialog->cb8->isChecked()) << c.Beat;
      Click(dialog->btnClose);
    });
    MenuEntry(window, QStringLiteral("丙"))->trigger();
    // Runs events still queued after the dialog closes, before the checks below.
    QApplication::processEvents();
    EXPECT_TRUE(quarterLocked) << c.Beat << ": the deleted lesson locked a box";
    EXPECT_TRUE(yes.Shown) << c.Beat;
  }
}
