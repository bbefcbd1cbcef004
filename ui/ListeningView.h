// The main window's listening mode: the tool-bar toggle after the practice-mode buttons
// (remembered in optionex.dat) with a menu for the latency calibration, the heard note live
// on the explorer staff and the diagram, the run's summary in the status bar, the repetition after each demonstrated measure graded on the grid of the
// pause (practice mode two) or from the learner's first note (mode one), and a mark on the
// page for every graded note: its head recoloured (right green, out of tune orange, early
// or late purple, wrong red, missed grey) until the measure is demonstrated again or a new
// score is made. The logic is TListeningControl's; this class only connects it to the window.
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

#include "listening/ListeningControl.h"
#include "playback/Player.h"
#include "render/Canvas.h"

class QMenu;
class QAction;
class QToolButton;

namespace qh {

class TfrmMain;
struct TProgramState;

// The mark colours on the page (0x00BBGGRR).
int ListeningMarkColor(TNoteMark mark);
// The label above a graded note: nothing when right, the cents when out of tune ("+38"),
// "早" or "晚", the note played instead when wrong (spelt in the key, as the diagram spells
// it: "#f2"), "漏" when missed.
QString ListeningMarkLabel(const TNoteGrade& grade, int tune);

class TListeningView : public QObject {
  Q_OBJECT

 public:
  // Adds the toggle to the window's tool bar and follows the player's reports. The input
  // factory makes the microphone (tests pass their own).
  TListeningView(TfrmMain& form, TProgramState& state, TPlayer& player,
                 TListeningSession::TInputFactory inputFactory = nullptr, QObject* parent = nullptr);
  ~TListeningView() override;

  // The toggle's command.
  void btnListenClick();
  // The menu's calibration command: with the microphone on and nothing playing, plays
  // CalibrationClicks clicks and measures how late they are heard; the result is used
  // from then on and stored in optionex.dat.
  void miCalibrateClick();
  static constexpr int CalibrationClicks = 8;
  static constexpr std::uint32_t CalibrationBeatMillis = 500;
  // A token of the practice run begins or ends (called by the window after it drew it).
  void TokenShown(int token, bool sounding);
  // The practice controller set the transport buttons: a run that went back to the score's
  // start without playing on (its end, or a stop) is over, and its summary follows.
  void TransportChanged();

  // Draws every mark again (the page was painted afresh).
  void RepaintMarks(TCanvas& canvas) const;

  QToolButton* btnListen = nullptr;
  QMenu* pmListen = nullptr;
  QAction* miCalibrate = nullptr;
  TListeningControl& Control() { return FControl; }

 private:
  void SyncScore();
  void DrawMarks(int first, int last);
  void PaintMarks(TCanvas& canvas, int first, int last) const;
  void SaveListening(bool on);
  void ShowLivePitch(const TLivePitch& live);
  void HideLivePitch();
  static constexpr int LiveHoldMillis = 120;  // the heard note stays this long after the sound stops
  void LatencyMeasured(std::optional<std::chrono::microseconds> latency);
  std::pair<int, int> MeasureOf(int token) const;

  TfrmMain& FForm;
  TProgramState& FState;
  TPlayer& FPlayer;
  TListeningControl FControl;
  QStringList FScoreTokens;  // the score the control has, to notice a new one
  std::optional<int> FEndedToken;  // a token whose end the player is about to report
  bool FStartedNote = false;       // a note whose start the player is reporting
  std::optional<TRunId> FCalibrationRun;  // the clicks of a calibration under way
  bool FCalibrationStartedListening = false;  // the calibration turned the microphone on
  std::optional<TLivePitch> FShown;  // the live pitch on show
  QTimer FHideTimer;                 // takes it away once the sound has stopped
  bool FRunActive = false;  // a practice run has played since the last summary
};

}  // namespace qh
