/*
 * Puts a checkable microphone button, with a calibration menu, into the tool bar after a given
 * widget and ties it to the practice session's listening mode. The learner's choice is kept in
 * ExtraOptions.listening. Turning it off is saved at once; turning it on is saved only when the
 * session reports listening started while FWanted is set. The measured tuning and the calibrated
 * latency are stored there too, and each save is reported through SaveNotices. Live pitches become
 * HeardNote signals, and a hold timer clears the shown note after an unvoiced stretch.
 */
#include "ui/ListeningView.h"

#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "session/PracticeSession.h"
#include "settings/ExtraOptions.h"
#include "ui/Hint.h"
#include "ui/ProgramState.h"

namespace qh {

namespace {

// The toggle's picture: a microphone, `size` pixels wide.
QPixmap MicrophonePixmap(int size) {
  // The microphone is drawn on a 32-unit grid scaled by u = size / 32. The arc's angles are in
  // sixteenths of a degree: it starts at 180° and spans 180°, giving the holder's lower half.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double u = size / 32.0;
  p.setPen(QPen(QColor(40, 40, 40), 2 * u));
  p.setBrush(QColor(90, 140, 200));
  p.drawRoundedRect(QRectF(11 * u, 3 * u, 10 * u, 16 * u), 5 * u, 5 * u);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(7 * u, 9 * u, 18 * u, 15 * u), 180 * 16, 180 * 16);
  p.drawLine(QPointF(16 * u, 24 * u), QPointF(16 * u, 28 * u));
  p.drawLine(QPointF(11 * u, 28 * u), QPointF(21 * u, 28 * u));
  p.end();
  return pixmap;
}

// The toggle's icon at `size` and at twice that for screens of two device pixels a pixel,
// as the tool bar's other pictures (PictureIcon).
QIcon MicrophoneIcon(int size) {
  // QIcon picks whichever of the two pixmaps suits the requested size.
  QIcon icon;
  for (const int pixels : {size, 2 * size}) icon.addPixmap(MicrophonePixmap(pixels));
  return icon;
}

}  // namespace

TListeningView::TListeningView(TPracticeSession& session, TProgramState& state, QToolBar& toolBar, QWidget* after,
                               QWidget* sizeLike, QObject* parent)
    : QObject(parent), FSession(session), FState(state) {
  btnListen = new QToolButton(&toolBar);
  btnListen->setObjectName(QStringLiteral("btnListen"));
  btnListen->setCheckable(true);
  const QSize icons = toolBar.iconSize();
  btnListen->setIcon(MicrophoneIcon(icons.width()));
  btnListen->setIconSize(icons);
  btnListen->setAutoRaise(true);
  btnListen->setFocusPolicy(Qt::NoFocus);
  SetHint(*btnListen, tr("听音模式|听音模式：示范后听你吹奏这一小节，显示听到的音并评分"));
  // Right after `after`.
  const QList<QAction*> actions = toolBar.actions();
  QAction* before = nullptr;
  for (int i = 0; i + 1 < actions.size(); ++i)
    if (toolBar.widgetForAction(actions[i]) == after) before = actions[i + 1];
  if (before) toolBar.insertWidget(before, btnListen);
  else toolBar.addWidget(btnListen);
  connect(btnListen, &QToolButton::clicked, this, &TListeningView::btnListenClick);
  pmListen = new QMenu(btnListen);
  pmListen->setObjectName(QStringLiteral("pmListen"));
  miCalibrate = pmListen->addAction(tr("校准延迟..."));
  miCalibrate->setStatusTip(tr("校准延迟：程序发出几下节拍声并听回来，量出声音从发出到听到要多久"));
  connect(miCalibrate, &QAction::triggered, this, &TListeningView::miCalibrateClick);
  btnListen->setMenu(pmListen);
  // Clicking the main part toggles listening; the arrow opens the calibration menu.
  btnListen->setPopupMode(QToolButton::MenuButtonPopup);
  if (sizeLike) btnListen->setFixedSize(sizeLike->size());

  // Unvoiced input starts the timer and voiced input stops it, so the note is cleared only after
  // LiveHoldMillis without voice.
  FHideTimer.setSingleShot(true);
  FHideTimer.setInterval(LiveHoldMillis);
  connect(&FHideTimer, &QTimer::timeout, this, &TListeningView::HideLivePitch);
  connect(&session, &TPracticeSession::LivePitch, this, &TListeningView::ShowLivePitch);
  // Listening turned on without FWanted, not asked for by this view, is not stored.
  connect(&session, &TPracticeSession::ListeningChanged, this, [this](bool on) {
    btnListen->setChecked(on);
    if (!on) HideLivePitch();
    // The learner's choice is stored once it holds; a failed start leaves the file as it was.
    if (on && FWanted) SaveListening(true);
    if (!on) FWanted = false;
  });
  connect(&session.Listening(), &TListeningControl::TuningMeasured, this, &TListeningView::SaveTuning);
  // The calibrated latency is stored in milliseconds, and Restore gives it back to the session.
  connect(&session, &TPracticeSession::LatencyCalibrated, this, [this](int millis) {
    FState.ExtraOptions.listeningLatency = millis;
    FState.SaveNotices.Report(btnListen->window(), SaveExtraOptions(FState.ExtraOptions, FState.ProgramFolder));
  });
}

TListeningView::~TListeningView() = default;

// The latency is applied only when one was stored. Listening is turned on only when stored as 1,
// and the button then shows whether the session accepted it.
void TListeningView::Restore() {
  if (FState.ExtraOptions.listeningLatency != TExtraOptions::NoListeningLatency)
    FSession.SetLatency(std::chrono::milliseconds(FState.ExtraOptions.listeningLatency));
  UseStoredTuning();
  if (FState.ExtraOptions.listening != 1) return;
  FWanted = true;
  btnListen->setChecked(FSession.SetListening(true));
}

// The button shows whether the session accepted the change. Turning on is saved later, through
// ListeningChanged.
void TListeningView::btnListenClick() {
  FWanted = btnListen->isChecked();
  btnListen->setChecked(FSession.SetListening(FWanted));
  if (!FWanted) SaveListening(false);
}

void TListeningView::miCalibrateClick() { FSession.Calibrate(); }

// The stored tuning counts only for the harmonica it was measured on; otherwise the session gets
// none.
void TListeningView::UseStoredTuning() {
  const TExtraOptions& options = FState.ExtraOptions;
  const bool stored = options.listeningTuning != TExtraOptions::NoListeningTuning &&
                      options.listeningTuningHarmonica == FState.GlobalOption.harmonica;
  FSession.Listening().SetTuning(stored ? std::optional<double>(options.listeningTuning) : std::nullopt);
}

void TListeningView::SaveTuning(double cents) {
  // Stored in whole cents, and only when that changes: a run measures it after every measure.
  TExtraOptions& options = FState.ExtraOptions;
  // For example, 12.6 cents is stored as 13, then clamped to ±MaxListeningTuning.
  const int rounded = std::clamp(static_cast<int>(std::lround(cents)), -TExtraOptions::MaxListeningTuning,
                                 TExtraOptions::MaxListeningTuning);
  if (options.listeningTuning == rounded && options.listeningTuningHarmonica == FState.GlobalOption.harmonica) return;
  options.listeningTuning = rounded;
  options.listeningTuningHarmonica = FState.GlobalOption.harmonica;
  FState.SaveNotices.Report(btnListen->window(), SaveExtraOptions(options, FState.ProgramFolder));
}

void TListeningView::SaveListening(bool on) {
  // The file is written only when the stored choice changes.
  if (FState.ExtraOptions.listening == (on ? 1 : 0)) return;
  FState.ExtraOptions.listening = on ? 1 : 0;
  FState.SaveNotices.Report(btnListen->window(), SaveExtraOptions(FState.ExtraOptions, FState.ProgramFolder));
}

void TListeningView::ShowLivePitch(const TLivePitch& live) {
  // A breath's dip of a few blocks inside a note does not make the display blink.
  if (!live.Voiced) {
    if (FShown && !FHideTimer.isActive()) FHideTimer.start();
    return;
  }
  FHideTimer.stop();
  // The same nearest note with cents rounding alike, such as 4.6 and 5.2, emits nothing.
  if (FShown && FShown->Nearest == live.Nearest && std::lround(FShown->Cents) == std::lround(live.Cents)) return;
  FShown = live;
  emit HeardNote(live.Nearest, live.Cents);
}

// The null note is emitted only when a note was shown.
void TListeningView::HideLivePitch() {
  FHideTimer.stop();
  if (FShown) emit HeardNote(std::nullopt, 0);
  FShown.reset();
}

}  // namespace qh
