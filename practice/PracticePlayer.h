// The practice controller's sounds on the player: the score's notes, rests and pauses go
// into one run on the tempo grid (appended as the controller decides them, started anew at
// the grid time when the run has ended), each metronome into a run of its own so that it
// can be stopped alone. The player's reports of this host's runs are handed to the
// controller; what the controller shows and sets comes out as signals that carry the run
// and the report's ideal instant, so a listener never depends on the order in which slots
// were connected to the player.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "playback/Player.h"
#include "practice/StatusControl.h"

namespace qh {

// The first click of a count-in: higher and louder than the others, so that the learner
// hears where the measure begins.
inline constexpr std::uint8_t AccentClickNote = 77;
inline constexpr std::uint8_t AccentClickVelocity = 127;

class TPracticePlayer : public QObject, public TPracticeHost {
  Q_OBJECT

 public:
  TPracticePlayer(TPlayer& player, QObject* parent = nullptr);
  // The controller that receives the reports (set once, before anything plays); its score
  // is the one played.
  void SetControl(TStatusControl* control) { FControl = control; }

  TPracticeTime Now() const override;
  void QueueSound(const TPracticeSound& sound) override;
  bool WithdrawSounds(TPracticeTime from) override;
  int StartMetronome(TPracticeTime onset, int beats, int beatUnit) override;
  int StartCountIn(TPracticeTime onset, int beats, int beatUnit) override;
  void StopMetronome(int metronome) override;
  void SetTransport(const TTransportButtons& buttons) override;
  void ShowToken(int token, bool sounding) override;

 signals:
  void TransportChanged(const qh::TTransportButtons& buttons);
  // A score token began (its ideal onset) or ended (its ideal end) in the practice run `run`.
  void TokenShown(qh::TRunId run, int token, bool sounding, qh::TPlayInstant ideal);
  // A count-in of `beats` clicks, one every `period`, begins at `onset` (the program sounds,
  // and its clicks are no notes of the learner).
  void CountInStarted(qh::TPlayInstant onset, int beats, qh::TPlayTime period);

 private:
  // The player's report being handed to the controller.
  struct TReport {
    TRunId Run = 0;
    TPlayInstant Ideal;
    std::vector<std::pair<int, bool>> Shown;  // the tokens the controller showed meanwhile
  };
  void Report(TRunId run, TPlayInstant ideal, const std::function<void()>& handle);

  TPlayer& FPlayer;
  TStatusControl* FControl = nullptr;
  TRunId FRun = 0;  // the run of the score's sounds
  TPlayInstant FOrigin{};
  std::set<TRunId> FSoundRuns;  // every run of this host whose reports go to the controller
  std::optional<TReport> FReport;
  std::uint32_t BeatMillis() const;
};

}  // namespace qh
