/*
 * Builds the about box as a fixed 479 x 326 dialog whose picture, labels, bevels and button are
 * placed by pixel, then plays the about tune one note at a time through the player. The
 * constructor lays out the widgets, and FormCreate fills in the three texts and arms the tune.
 * NoteDone starts each note when the player reports that the run in PlayId has ended, with
 * NextNote indexing both TuneNotes and AboutVelocities. The destructor stops the run still
 * recorded. A left-button release on labelURL, caught by the event filter, opens the user guide.
 */
#include "ui/AboutDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "score/PubUtil.h"
#include "ui/DialogParts.h"
#include "ui/DialogPictures.h"
#include "ui/HelpGuide.h"
#include "version/Version.h"

namespace qh {

namespace {

// The handwriting face of the title lines, with the Debian handwriting fonts standing in.
QFont HandwritingFont(int pixels) {
  QFont font;
  // Qt tries these families in order, and the cursive style hint steers the fallback when none of
  // them is installed.
  font.setFamilies({QStringLiteral("Lucida Handwriting"), QStringLiteral("Dancing Script"),
                    QStringLiteral("URW Chancery L"), QStringLiteral("Z003")});
  font.setPixelSize(pixels);
  font.setStyleHint(QFont::Cursive);
  return font;
}

QLabel* AddText(QWidget* parent, const char* name, const QString& text, const QFont& font, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setFont(font);
  // Sizing to the text before moving keeps the top-left corner at (left, top); labels created
  // empty here are sized again in FormCreate once their text is set.
  label->adjustSize();
  label->move(left, top);
  return label;
}

void SetTextColor(QLabel* label, const QColor& color) {
  // A label draws its text in the palette's WindowText role, so only that role is overridden and
  // the rest of the inherited palette is kept.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

const QColor LinkColor(0x00, 0x00, 0x80);     // navy
const QColor VisitedColor(0x80, 0x00, 0x80);  // purple

}  // namespace

// Each token is split by SplitToken into a pitch and a duration in NoteDone; the 21 tokens pair by
// index with the 21 entries of AboutVelocities.
const QStringList AboutTune{QStringLiteral("g2,8"),  QStringLiteral("b2,8."), QStringLiteral("a2,16"),
                            QStringLiteral("d2,4."), QStringLiteral("d2,8"),  QStringLiteral("f2,8."),
                            QStringLiteral("d2,16"), QStringLiteral("g2,4."), QStringLiteral("g2,8"),
                            QStringLiteral("f2,8"),  QStringLiteral("e2,8"),  QStringLiteral("f2,4."),
                            QStringLiteral("f2,8"),  QStringLiteral("e2,8"),  QStringLiteral("d2,8"),
                            QStringLiteral("c2,4."), QStringLiteral("d2,16"), QStringLiteral("c2,16"),
                            QStringLiteral("b1,8"),  QStringLiteral("c2,8"),  QStringLiteral("d2,4.")};

QString GetNoticeText() {
  return QCoreApplication::translate("qh::TDlgAbout", "口琴视奏练习软件 · 许可：GPL-3.0-or-later");
}
QString GetEmailText() { return QCoreApplication::translate("qh::TDlgAbout", "使用说明随程序安装，无需联网即可阅读"); }
QString GetWebAddressText() { return QCoreApplication::translate("qh::TDlgAbout", "打开用户指南 (F1)"); }

TDlgAbout::TDlgAbout(TPlayer* player, QWidget* parent) : QDialog(parent), FPlayer(player) {
  setObjectName(QStringLiteral("DlgAbout"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  SetFixedDialog(*this, tr("关于"), 479, 326, font);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  // The panel is 2 pixels larger than the picture, leaving a 1-pixel border on each side for the
  // sunken frame line; the image label sits at (1, 1) inside it.
  panel->setGeometry(8, 7, AboutPictureWidth + 2, AboutPictureHeight + 2);
  Image = new QLabel(panel);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setGeometry(1, 1, AboutPictureWidth, AboutPictureHeight);
  // Passing the widget's device pixel ratio makes the picture carry that many device pixels per
  // dialog pixel, so it stays sharp.
  Image->setPixmap(QPixmap::fromImage(AboutPicture(devicePixelRatioF())));

  Label4 = AddText(this, "Label4", QStringLiteral("Quibra"), HandwritingFont(48), 224, 15);
  Label5 = AddText(this, "Label5", QStringLiteral("Harmonica"), HandwritingFont(37), 224, 78);
  Label7 = AddText(this, "Label7", QStringLiteral("Version: %1").arg(QLatin1String(ProgramVersion)),
                   HandwritingFont(16), 232, 129);
  // The three lower labels start empty; FormCreate sets their texts and sizes them.
  labelCopyright = AddText(this, "labelCopyright", QString(), DialogFont(), 232, 199);
  labelEmail = AddText(this, "labelEmail", QString(), DialogFont(), 232, 223);
  QFont link = DialogFont();
  link.setUnderline(true);
  labelURL = AddText(this, "labelURL", QString(), link, 232, 247);
  labelURL->setAttribute(Qt::WA_TranslucentBackground);
  labelURL->setCursor(Qt::PointingHandCursor);
  SetTextColor(labelURL, LinkColor);
  // QLabel has no click signal, so the dialog watches the label's mouse events in eventFilter.
  labelURL->installEventFilter(this);

  for (int y : {278, 280}) {
    auto* bevel = new QFrame(this);
    bevel->setObjectName(y == 278 ? QStringLiteral("Bevel1") : QStringLiteral("Bevel2"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(232, y, 233, 2);
  }
  Button1 = AddButton(this, "Button1", tr("确定(&O)"), 392, 290);
  Button1->setFont(DialogFont());
  // AddButton turns autoDefault off, so the button is made the default explicitly, and Enter then
  // accepts the dialog.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  FormCreate();
}

void TDlgAbout::FormCreate() {
  for (auto [label, text] : {std::pair{labelCopyright, GetNoticeText()}, std::pair{labelEmail, GetEmailText()},
                             std::pair{labelURL, GetWebAddressText()}}) {
    label->setText(text);
    label->adjustSize();
  }
  // The note index and run id start at 0, which is the state NoteDone expects for the queued first
  // call.
  TuneNotes = AboutTune;
  NextNote = 0;
  PlayId = 0;
  // Without a player nothing is connected or queued, so no note ever starts and PlayId stays 0.
  if (FPlayer) {
    // With the dialog as receiver, the connection ends when the box is destroyed; only the run id
    // of the report is used.
    connect(FPlayer.data(), &TPlayer::NoteEnded, this, [this](TRunId run, int, TPlayInstant) { NoteDone(run); });
    // The first note starts once the box's event loop runs, as a report of "no run" would.
    QMetaObject::invokeMethod(
        this, [this] { NoteDone(0); }, Qt::QueuedConnection);
  }
}

TDlgAbout::~TDlgAbout() {
  // PlayId 0 means no note was started. After the last note, PlayId still holds that note's run,
  // so Stop is sent for it as well.
  if (FPlayer && PlayId != 0) FPlayer->Stop(PlayId);
}

void TDlgAbout::NoteDone(TRunId run) {
  // The queued NoteDone(0) matches the initial PlayId of 0 and starts note 0; reports for any
  // other run are ignored. FPlayer becomes null if the player object has been destroyed.
  if (run != PlayId || !FPlayer) return;
  // After all 21 tokens have been played, the tune ends and later reports do nothing.
  if (NextNote >= TuneNotes.size()) return;
  QString pitch, duration;
  SplitToken(TuneNotes[NextNote], pitch, duration);
  // NextNote is below TuneNotes.size() here, and AboutVelocities has one entry per token, so the
  // index stays in range.
  const std::uint8_t velocity = AboutVelocities[static_cast<std::size_t>(NextNote)];
  // The run id returned by Start replaces PlayId, so only this note's NoteEnded report starts the
  // following note.
  PlayId =
      FPlayer->Start(NoteTimeline(AboutChannel, AboutBeatMillis, AboutTuneKey, pitch, duration, velocity, NextNote),
                     FPlayer->Clock().Now());
  // The index advances only after the note has started; the next report plays NextNote.
  ++NextNote;
}

void TDlgAbout::labelURLClick() {
  OpenHelpGuide(this);
  // Once opened, the link turns from navy to purple and keeps that colour for the life of the box.
  SetTextColor(labelURL, VisitedColor);
}

bool TDlgAbout::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the link is consumed (returning true); every other event goes to
  // QDialog's filter.
  if (watched == labelURL && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    labelURLClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qh
