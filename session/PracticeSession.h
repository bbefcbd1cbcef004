// The practice session: what the learner practises and everything that acts on it.
//
// It owns the current score (one shared, read-only value made per generate command), the
// player, the practice controller over it and the listening control, and tells the views
// what happened through typed signals. The views never talk to the player or to the
// listening control themselves, and listening learns of the demonstration from here, by
// run and with the report's ideal instants, never from the order in which slots were
// connected to the player.
//
//   window commands ──► TPracticeSession ──► TStatusControl ──► TPracticePlayer ──► TPlayer
//                            ▲   │                                     │ reports (run, token, instant)
//                            │   └──► TListeningControl ◄──────────────┘ (through the session)
//   views ◄── TokenShown, TransportChanged, MarksChanged, StatusText, LivePitch, ListeningChanged
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "listening/ListeningControl.h"
#include "playback/MidiUtil.h"
#include "playback/Player.h"
#include "practice/LoopChoice.h"
#include "practice/PracticePlayer.h"
#include "practice/StatusControl.h"
#include "score/Score.h"

namespace qh {

class TPracticeSession : public QObject {
  Q_OBJECT

 public:
  // Plays into `midiOut`; `clock` (tests) replaces the steady clock; `listeningInput` makes
  // what the listening mode hears (the microphone when empty); the results file goes to
  // `programFolder`'s storage/.
  TPracticeSession(TMidiOutHandle midiOut, QString programFolder, TListeningSession::TInputFactory listeningInput,
                   std::shared_ptr<TPlayerClock> clock = nullptr, QObject* parent = nullptr);
  // Stops every run (sounding notes get their note-off) and the microphone.
  ~TPracticeSession() override;

  // ---- what is practised
  // A new score (null: none) and the tab symbol of each of its tokens (empty without a
  // harmonica). Ends whatever runs; the marks go.
  void SetScore(TScorePtr score, QStringList holes = {});
  const TScorePtr& Score() const { return FScore; }
  // The current score at another tempo (quarters per minute), without a new score: while a
  // demonstration runs it takes effect at the next measure boundary. The marks stay.
  void SetBeatSpeed(int beatSpeed);
  void SetSettings(const TPracticeSettings& settings);
  const TPracticeSettings& Settings() const { return FPractice.Settings(); }
  // A new practice mode abandons the demonstration.
  void SwitchMode(TTrainMode mode);
  // A click on a measure of the page (shift-click: `extend`) chooses the measures to loop;
  // ClearLoop (Esc) goes back to the whole score. Either abandons the demonstration.
  void ChooseMeasure(int measure, bool extend);
  void ClearLoop();
  const std::optional<TMeasureRange>& Loop() const { return FPractice.Loop(); }

  // ---- the transport
  void Play() { FPractice.btnPlayClick(); }
  void Pause() { FPractice.btnPauseClick(); }
  // Stops the demonstration; a repetition of mode two whose pause is cut short is not graded.
  void Stop();
  void First() { FPractice.btnFirstClick(); }
  void Next() { FPractice.btnNextClick(); }
  void Current() { FPractice.btnCurrentClick(); }
  bool SpaceKey() { return FPractice.SpaceKey(); }
  bool EnterKey() { return FPractice.EnterKey(); }
  const TTransportButtons& Buttons() const { return FPractice.Buttons(); }
  int CurrentNote() const { return FPractice.CurrentNote(); }
  bool IsPlaying() const { return FPractice.IsPlaying(); }
  int PauseMeasures() const { return FPractice.PauseMeasures(); }

  // A single note (an explorer or diagram click) on the explorer channel: a quarter note at
  // the score's tempo, the pitch text under the key `tune`.
  void PlayNote(const QString& pitch, int tune);

  // ---- listening
  // Turns the microphone on or off without waiting for it; answers whether it is on (or
  // starting) afterwards. ListeningChanged follows once it runs, or has failed (StatusText
  // then says why).
  bool SetListening(bool on);
  bool IsListening() const { return FListening.IsListening(); }
  void SetLatency(std::chrono::milliseconds latency) { FListening.SetLatency(latency); }
  // The latency calibration: with nothing playing, clicks CalibrationClicks times and
  // measures how late they are heard (LatencyCalibrated, StatusText).
  void Calibrate();
  static constexpr int CalibrationClicks = 8;
  static constexpr std::uint32_t CalibrationBeatMillis = 500;
  const std::map<int, TNoteGrade>& Marks() const { return FListening.Marks(); }

  TPlayer& Player() { return FPlayer; }
  TListeningControl& Listening() { return FListening; }
  TStatusControl& Practice() { return FPractice; }

 signals:
  // A token of the score begins sounding (highlight it and scroll to it) or ends.
  void TokenShown(int token, bool sounding);
  void TransportChanged(const qh::TTransportButtons& buttons);
  // The grade marks of tokens [first, last) changed.
  void MarksChanged(int first, int last);
  void StatusText(const QString& text);
  void LivePitch(const qh::TLivePitch& pitch);
  // The microphone runs, or went off (also when a start failed, and when the calibration
  // turned it on and off again).
  void ListeningChanged(bool on);
  // A graded measure could not be appended to the results file (the file left as it was).
  void SaveFailed(const qh::TFileResult& failure);
  // A calibration measured the latency, in milliseconds (store it with the options).
  void LatencyCalibrated(int millis);
  // The measures looped changed (none: the whole score is played).
  void LoopChanged(const std::optional<qh::TMeasureRange>& loop);

 private:
  void DemonstrationToken(TRunId run, int token, bool sounding, TPlayInstant ideal);
  // Tells the views of the tokens whose sound has been heard by now, in order.
  void ShowHeardTokens(bool all = false);
  void ListenToDemonstration(int token, bool sounding, TPlayInstant ideal);
  void PracticeTransport(const TTransportButtons& buttons);
  void LatencyMeasured(std::optional<std::chrono::microseconds> latency);
  TListeningScore ListeningScore() const;

  QString FProgramFolder;
  TPlayer FPlayer;
  TPracticePlayer FHost;
  TStatusControl FPractice;
  TListeningControl FListening;
  TScorePtr FScore;
  TLoopChoice FLoopChoice;
  QStringList FHoles;
  std::optional<TRunId> FCalibrationRun;      // the clicks of a calibration under way
  bool FCalibrationStartedListening = false;  // the calibration turned the microphone on
  bool FRunActive = false;                    // a practice run has played since the last summary
  bool FFailureShown = false;                 // the status bar says the microphone failed
  // The demonstration's tokens shown when their sound is heard: the player reports an
  // instant on the grid, the synthesizer sounds it the output's latency later.
  struct THeardToken {
    TPlayInstant Heard;
    int Token;
    bool Sounding;
  };
  std::deque<THeardToken> FHeardTokens;
  QTimer FHeardTimer;
};

// The grid a score is demonstrated and graded on.
TScoreTimelineSettings ScoreGrid(const TScore& score);

}  // namespace qh
