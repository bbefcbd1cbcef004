// The practice controller's sounds on the player: the score's notes, rests and pauses go
// into one run on the tempo grid (appended as the controller decides them, started anew at
// the grid time when the run has ended), each metronome into a run of its own so that it
// can be stopped alone. The player's reports of this host's runs are handed to the
// controller; the window's part (buttons, highlight) is given as two callbacks.
#pragma once

#include <QObject>

#include <functional>
#include <set>
#include <vector>

#include "playback/Player.h"
#include "practice/StatusControl.h"

namespace qh {

class TPracticePlayer : public QObject, public TPracticeHost {
  Q_OBJECT

 public:
  TPracticePlayer(TPlayer& player, QObject* parent = nullptr);
  // The controller that receives the reports (set once, before anything plays).
  void SetControl(TStatusControl* control) { FControl = control; }
  // The score whose tokens are queued by index, the key they sound in and the tempo.
  void SetScore(const std::vector<TScoreNote>* notes, int tune, int beatMillis);

  std::function<void(const TTransportButtons&)> OnTransport;
  std::function<void(int token, bool sounding)> OnShowToken;

  TPracticeTime Now() const override;
  void QueueSound(const TPracticeSound& sound) override;
  bool WithdrawSounds(TPracticeTime from) override;
  int StartMetronome(TPracticeTime onset, int beats, int beatUnit) override;
  void StopMetronome(int metronome) override;
  void SetTransport(const TTransportButtons& buttons) override;
  void ShowToken(int token, bool sounding) override;

 private:
  TPlayer& FPlayer;
  TStatusControl* FControl = nullptr;
  const std::vector<TScoreNote>* FNotes = nullptr;
  int FTune = 0;
  int FBeatMillis = 681;
  TRunId FRun = 0;  // the run of the score's sounds
  TPlayInstant FOrigin{};
  std::set<TRunId> FSoundRuns;  // every run of this host whose reports go to the controller
};

}  // namespace qh
