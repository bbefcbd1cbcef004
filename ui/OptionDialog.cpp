/*
 * Builds the options dialog at fixed pixel positions: a label and a list for each option in the
 * left column, and the highlight colour, key signature and volume on the right. Most lists start
 * with nothing selected, so every value has to be set through the setters, which turn option
 * values into item indexes; the getters turn them back. FillHarmonicas has to come before
 * SelectHarmonica, which can only choose among items already in the list. The key signature is
 * fifteen stacked pictures, and the scroll bar's position decides which one is shown.
 */
#include "ui/OptionDialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>

#include "render/Canvas.h"
#include "score/PubUtil.h"
#include "settings/ExtraOptions.h"
#include "settings/Option.h"
#include "ui/DialogParts.h"
#include "ui/DialogPictures.h"

namespace qh {

namespace {

// The spacing of the lists' rows.
constexpr int RowHeight = 27;

// Every list's box. Only the top differs from row to row, and each list sits four or five pixels
// above its label's top.
constexpr int ListLeft = 109;
constexpr int ListWidth = 150;
constexpr int ListHeight = 20;
constexpr int LabelLeft = 32;

// The harmonica list's first item. GetHarmonica reads it as empty, and SelectHarmonica falls back
// to it.
QString NoHarmonicaItem() { return QCoreApplication::translate("qh::TDlgOption", "不显示"); }

struct TTimbreItem {
  const char* Text;
  int Program;
};
// The voices in the list's order; "口琴" stands for every program not listed.
constexpr TTimbreItem TimbreItems[] = {{QT_TRANSLATE_NOOP("qh::TDlgOption", "口琴"), 22},
                                       {QT_TRANSLATE_NOOP("qh::TDlgOption", "钢琴"), 0},
                                       {QT_TRANSLATE_NOOP("qh::TDlgOption", "小提琴"), 40},
                                       {QT_TRANSLATE_NOOP("qh::TDlgOption", "吉他"), 25}};
// What GetTimbre returns when no item is selected: the first item's program, which SetTimbre also
// chooses for an unlisted program.
constexpr int DefaultTimbre = 22;

QComboBox* AddList(QWidget* parent, const char* name, const QStringList& items, int top) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(false);
  list->addItems(items);
  list->setMaxVisibleItems(12);
  list->setGeometry(ListLeft, top, ListWidth, ListHeight);
  return list;
}

}  // namespace

TDlgOption::TDlgOption(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DlgOption"));
  // Two rows taller than the classic dialog: the tablature list stands under the notation's,
  // the score style's, the interface language's and the count-in's under the harmonica's.
  SetFixedDialog(*this, tr("选项设置"), 434, 299 + 4 * RowHeight, DialogFont());
  AddFrame(this, 16, 16, 401, 225 + 4 * RowHeight);

  // Untranslated texts and their tops, marked with this class's context so that tr in the loop
  // below finds their translations.
  const std::pair<const char*, int> labels[] = {{QT_TRANSLATE_NOOP("qh::TDlgOption", "练习谱行数："), 44},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "每行小节数："), 71},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "节拍速度："), 98},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "节拍器："), 125},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "简谱："), 151},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "口琴谱："), 178},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "示范音色："), 205},
                                                {QT_TRANSLATE_NOOP("qh::TDlgOption", "口琴："), 232}};
  for (const auto& [text, top] : labels) AddLabel(this, tr(text), LabelLeft, top);
  AddLabel(this, tr("乐谱样式："), LabelLeft, 232 + RowHeight);
  AddLabel(this, tr("界面语言："), LabelLeft, 232 + 2 * RowHeight);
  AddLabel(this, tr("预备拍："), LabelLeft, 232 + 3 * RowHeight);

  // The tempo items come from TempoItems so that TempoOfItem can read the tempo back out of them.
  QStringList lines, sects, tempos, timbres;
  for (int i = 1; i <= 10; ++i) lines << QString::number(i);
  for (int i = 1; i <= 3; ++i) sects << QString::number(i);
  tempos = TempoItems();
  for (const TTimbreItem& item : TimbreItems) timbres << tr(item.Text);
  cmbLines = AddList(this, "cmbLines", lines, 40);
  cmbSects = AddList(this, "cmbSects", sects, 67);
  cmbBeatSpeed = AddList(this, "cmbBeatSpeed", tempos, 93);
  cmbMetronome = AddList(this, "cmbMetronome", {tr("启用"), tr("不启用")}, 120);
  cmbNotation = AddList(this, "cmbNotation", {tr("不显示"), tr("显示")}, 147);
  cmbTablature = AddList(this, "cmbTablature", {tr("不显示"), tr("显示")}, 173);
  cmbTimbre = AddList(this, "cmbTimbre", timbres, 173 + RowHeight);
  cmbHarmonica = AddList(this, "cmbHarmonica", {}, 200 + RowHeight);
  // The items' order is the option's value: 0 the traditional page, 1 the modern engraving.
  cmbScoreStyle = AddList(this, "cmbScoreStyle", {tr("传统"), tr("现代")}, 227 + RowHeight);
  // Each language under its own name, so that it can be found whatever the interface speaks.
  cmbLanguage = AddList(this, "cmbLanguage", {tr("自动"), QStringLiteral("中文"), QStringLiteral("English")},
                        227 + 2 * RowHeight);
  cmbCountIn = AddList(this, "cmbCountIn", {tr("启用"), tr("不启用")}, 227 + 3 * RowHeight);
  AddLabel(this, tr("重新启动后生效"), ListLeft + ListWidth + 8, 232 + 2 * RowHeight);
  // Starts with no selection, and each getter reads index -1 its own way: GetNotation as 0,
  // GetCountIn as 1 (on), GetTimbre as DefaultTimbre.
  for (QComboBox* list : {cmbLines, cmbSects, cmbBeatSpeed, cmbMetronome, cmbNotation, cmbTablature, cmbTimbre,
                          cmbScoreStyle, cmbCountIn})
    list->setCurrentIndex(-1);

  AddLabel(this, tr("高亮音符颜色："), 304, 40);
  AddLine(this, 304, 56, 81, 0);
  // A label painted with its palette's window colour. It takes keyboard focus and passes its
  // clicks and keys to eventFilter.
  pnlColor = new QLabel(this);
  pnlColor->setObjectName(QStringLiteral("pnlColor"));
  pnlColor->setGeometry(304, 72, 95, 33);
  pnlColor->setAutoFillBackground(true);
  pnlColor->setFocusPolicy(Qt::StrongFocus);
  pnlColor->setCursor(Qt::PointingHandCursor);
  pnlColor->installEventFilter(this);

  AddLabel(this, tr("调号："), 304, 135);
  AddLine(this, 304, 151, 81, 0);
  auto* keyFrame = new QFrame(this);
  keyFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
  keyFrame->setGeometry(304, 168, KeyPictureWidth, KeyPictureHeight);
  // Pictures for keys -7 to 7, named Image1 to Image15, all placed on one spot and hidden.
  for (int n = 1; n <= 15; ++n) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image%1").arg(n));
    image->setGeometry(304, 168, KeyPictureWidth, KeyPictureHeight);
    image->setPixmap(QPixmap::fromImage(KeySignaturePicture(n - 8, devicePixelRatioF())));
    image->hide();
    Image[static_cast<std::size_t>(n - 1)] = image;
  }
  sbTune = new QScrollBar(Qt::Vertical, this);
  sbTune->setObjectName(QStringLiteral("sbTune"));
  sbTune->setGeometry(382, 168, 17, 52);
  sbTune->setRange(MinTune, MaxTune);
  sbTune->setSingleStep(1);
  sbTune->setPageStep(0);
  sbTune->setFocusPolicy(Qt::StrongFocus);
  connect(sbTune, &QScrollBar::valueChanged, this, &TDlgOption::sbTuneChange);

  // The volume beside the harmonica's row, under the key signature.
  AddLabel(this, tr("音量："), 304, 232);
  tbVolume = new QSlider(Qt::Horizontal, this);
  tbVolume->setObjectName(QStringLiteral("tbVolume"));
  tbVolume->setGeometry(344, 230, 55, 20);
  tbVolume->setRange(0, TExtraOptions::MaxVolume);
  tbVolume->setSingleStep(5);
  tbVolume->setPageStep(10);
  tbVolume->setValue(TExtraOptions::DefaultVolume);
  tbVolume->setToolTip(tr("示范、节拍器和音符浏览的音量"));

  btnOk = AddButton(this, "btnOk", tr("确定(&O)"), 256, 256 + 4 * RowHeight);
  btnCancel = AddButton(this, "btnCancel", tr("取消(&C)"), 344, 256 + 4 * RowHeight);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Tab moves through the controls in this list's order. The colour panel is in it because it
  // takes strong focus.
  QWidget* order[] = {cmbLines,  cmbSects,     cmbBeatSpeed,  cmbMetronome, cmbNotation, cmbTablature,
                      cmbTimbre, cmbHarmonica, cmbScoreStyle, cmbLanguage,  cmbCountIn,  pnlColor,
                      sbTune,    tbVolume,     btnOk,         btnCancel};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  ShowKeyImage(0);
}

void TDlgOption::SetVolume(int volume) { tbVolume->setValue(volume); }

int TDlgOption::GetVolume() const { return tbVolume->value(); }

// Only 1 shows the notation; any other value selects the first item.
void TDlgOption::SetNotation(int value) { cmbNotation->setCurrentIndex(value == 1 ? 1 : 0); }

int TDlgOption::GetNotation() const { return cmbNotation->currentIndex() > 0 ? 1 : 0; }

void TDlgOption::SetTablature(int value) { cmbTablature->setCurrentIndex(value == 1 ? 1 : 0); }

int TDlgOption::GetTablature() const { return cmbTablature->currentIndex() > 0 ? 1 : 0; }

void TDlgOption::SetScoreStyle(int value) {
  cmbScoreStyle->setCurrentIndex(value == TExtraOptions::ScoreStyleModern ? 1 : 0);
}

int TDlgOption::GetScoreStyle() const {
  return cmbScoreStyle->currentIndex() == 1 ? TExtraOptions::ScoreStyleModern : TExtraOptions::ScoreStyleTraditional;
}

// A value outside the items, such as -1 or 3, selects the first item.
void TDlgOption::SetLanguage(int value) {
  cmbLanguage->setCurrentIndex(value >= 0 && value < cmbLanguage->count() ? value : 0);
}

int TDlgOption::GetLanguage() const { return std::max(cmbLanguage->currentIndex(), 0); }

// The items run opposite to the value: item 0 turns the count-in on. So a value of 0 selects item
// 1, and any other value selects item 0.
void TDlgOption::SetCountIn(int value) { cmbCountIn->setCurrentIndex(value == 0 ? 1 : 0); }

// Item 1 means off (0). Item 0, or no selection, reads as on (1).
int TDlgOption::GetCountIn() const { return cmbCountIn->currentIndex() == 1 ? 0 : 1; }

// The bar holds minus the key, so tune 3 sets position -3. If the bar is already there, setValue
// emits no change, so the picture is shown directly.
void TDlgOption::SetTune(int tune) {
  const int position = -tune;
  if (sbTune->value() == position) ShowKeyImage(tune);
  else sbTune->setValue(position);
}

int TDlgOption::GetTune() const { return -sbTune->value(); }

void TDlgOption::sbTuneChange(int position) { ShowKeyImage(-position); }

// Tune -7 shows Image1 and tune 0 shows Image8. A tune outside -7 to 7 finds no picture, so every
// picture stays hidden.
void TDlgOption::ShowKeyImage(int tune) {
  for (QLabel* image : Image) image->hide();
  const int n = tune + 8;
  if (auto* image = findChild<QLabel*>(QStringLiteral("Image%1").arg(n))) image->show();
}

// Appends to whatever the list already holds, so a second call adds the items again.
void TDlgOption::FillHarmonicas(const QStringList& names) {
  cmbHarmonica->addItem(NoHarmonicaItem());
  cmbHarmonica->addItems(names);
}

// An empty or unknown name leaves the first item selected. The first exact match wins.
void TDlgOption::SelectHarmonica(const QString& name) {
  cmbHarmonica->setCurrentIndex(0);
  for (int i = 1; i < cmbHarmonica->count(); ++i) {
    if (cmbHarmonica->itemText(i) == name) {
      cmbHarmonica->setCurrentIndex(i);
      return;
    }
  }
}

QString TDlgOption::GetHarmonica() const {
  return cmbHarmonica->currentIndex() <= 0 ? QString() : cmbHarmonica->currentText();
}

// The last item with that program wins; an unlisted program selects item 0. For example, program
// 40 selects item 2.
void TDlgOption::SetTimbre(int program) {
  int index = 0;
  for (std::size_t i = 0; i < std::size(TimbreItems); ++i)
    if (TimbreItems[i].Program == program) index = static_cast<int>(i);
  cmbTimbre->setCurrentIndex(index);
}

int TDlgOption::GetTimbre() const {
  const int index = cmbTimbre->currentIndex();
  return index >= 0 && index < static_cast<int>(std::size(TimbreItems)) ? TimbreItems[index].Program : DefaultTimbre;
}

// Translates each name at call time in the dialog's context and pairs it with the tempo at the
// same index in BeatSpeeds.
QStringList TempoItems() {
  const char* names[] = {QT_TRANSLATE_NOOP("qh::TDlgOption", "庄板"), QT_TRANSLATE_NOOP("qh::TDlgOption", "广板"),
                         QT_TRANSLATE_NOOP("qh::TDlgOption", "慢板"), QT_TRANSLATE_NOOP("qh::TDlgOption", "柔板"),
                         QT_TRANSLATE_NOOP("qh::TDlgOption", "行板"), QT_TRANSLATE_NOOP("qh::TDlgOption", "小行板"),
                         QT_TRANSLATE_NOOP("qh::TDlgOption", "中板"), QT_TRANSLATE_NOOP("qh::TDlgOption", "小快板"),
                         QT_TRANSLATE_NOOP("qh::TDlgOption", "快板"), QT_TRANSLATE_NOOP("qh::TDlgOption", "速板"),
                         QT_TRANSLATE_NOOP("qh::TDlgOption", "急板"), QT_TRANSLATE_NOOP("qh::TDlgOption", "最急板")};
  static_assert(std::size(names) == std::size(BeatSpeeds));
  QStringList items;
  for (std::size_t i = 0; i < std::size(BeatSpeeds); ++i)
    items << QStringLiteral("%1 (1/4 = %2)")
                 .arg(QCoreApplication::translate("qh::TDlgOption", names[i]))
                 .arg(BeatSpeeds[i]);
  return items;
}

// Reads the characters between the last blank and the final one. For "... = 88)", size minus blank
// is 4, so mid takes two characters: "88".
int TDlgOption::TempoOfItem(const QString& text) {
  const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
  if (blank < 0 || text.size() - blank < 3) return 0;
  return text.mid(blank + 1, text.size() - blank - 2).toInt();
}

// Matches on the number, not the translated name, so the tempo is found in any interface language.
void TDlgOption::SetBeatSpeed(int bpm) {
  for (int i = 0; i < cmbBeatSpeed->count(); ++i) {
    if (TempoOfItem(cmbBeatSpeed->itemText(i)) == bpm) {
      cmbBeatSpeed->setCurrentIndex(i);
      return;
    }
  }
}

int TDlgOption::GetBeatSpeed() const {
  return cmbBeatSpeed->currentIndex() < 0 ? 0 : TempoOfItem(cmbBeatSpeed->currentText());
}

// Keeps only the low 24 bits. The panel shows the colour through its window role, which
// autoFillBackground paints.
void TDlgOption::SetColor(int bgr) {
  FColor = bgr & 0xFFFFFF;
  QPalette palette = pnlColor->palette();
  palette.setColor(QPalette::Window, BgrToQColor(FColor));
  pnlColor->setPalette(palette);
}

// The picker returns an invalid colour when cancelled, which leaves the colour unchanged.
void TDlgOption::pnlColorClick() {
  const QColor chosen = QColorDialog::getColor(BgrToQColor(FColor), this);
  if (chosen.isValid()) SetColor(QColorToBgr(chosen));
}

// A left-button release or Space opens the picker and the event is consumed. All other events go
// on to QDialog.
bool TDlgOption::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlColor) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      pnlColorClick();
      return true;
    }
    // The panel takes the focus in the tab order; space opens the picker from the keyboard.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
      pnlColorClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qh
