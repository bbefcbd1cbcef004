// The listening mode's tool-bar toggle after the practice-mode buttons (remembered in
// optionex.dat) with a menu for the latency calibration, and the live display's timing: the
// note heard stays shown 120 ms after the sound stops, so that a breath's dip inside a note
// does not make it blink. Grading and marks are the practice session's; this class only
// connects the toggle to it and says which note to show as heard.
#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

#include "listening/ListeningControl.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace qh {

class TPracticeSession;
struct TProgramState;

class TListeningView : public QObject {
  Q_OBJECT

 public:
  // Puts the toggle into `toolBar` after the widget `after`, sized like `sizeLike`.
  TListeningView(TPracticeSession& session, TProgramState& state, QToolBar& toolBar, QWidget* after, QWidget* sizeLike,
                 QObject* parent = nullptr);
  ~TListeningView() override;

  // Turns listening on as remembered in optionex.dat, with the stored latency (once the
  // start-up has read it). Without a microphone now the toggle stays off, and the choice stays
  // remembered for the next start.
  void Restore();
  // The tuning stored for the selected harmonica becomes what listening starts from; for
  // another harmonica listening starts from nothing. Called again when the harmonica changes.
  void UseStoredTuning();
  // The toggle's command.
  void btnListenClick();
  // The menu's calibration command.
  void miCalibrateClick();

  static constexpr int LiveHoldMillis = 120;  // the heard note stays this long after the sound stops

  QToolButton* btnListen = nullptr;
  QMenu* pmListen = nullptr;
  QAction* miCalibrate = nullptr;

 signals:
  // The note to show as heard (a MIDI note and its cents), or none.
  void HeardNote(std::optional<int> midi, double cents);

 private:
  void SaveListening(bool on);
  void SaveTuning(double cents);
  void ShowLivePitch(const TLivePitch& live);
  void HideLivePitch();

  TPracticeSession& FSession;
  TProgramState& FState;
  bool FWanted = false;              // the learner asked for listening (not the calibration)
  std::optional<TLivePitch> FShown;  // the live pitch on show
  QTimer FHideTimer;                 // takes it away once the sound has stopped
};

}  // namespace qh
