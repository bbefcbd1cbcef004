// Listening while the program plays: the audio input and the analysis run on a thread of
// their own (the input opens and closes there, so the window never waits for a sound
// server), and what they hear reaches the user-interface thread in order, as signals.
//
// The window asks for what it needs in its own terms: the live pitch (PitchesHeard, every
// frame of each block), and the grade of a measure (GradeMeasure with the measure's
// written notes and the steady-clock instant of its first beat; MeasureGraded arrives once
// the stream has reached the end of the measure). A repetition timed from the learner's
// first note waits for that note and then takes the measure's length from it; it ends early
// where the program sounds again (EndRepetitions), and one the learner never began is
// dropped (MeasureDropped) instead of graded. The stream's sample positions are tied
// to the steady clock by the earliest arrival of the blocks (a block can come late, never
// early), plus the latency measured by the calibration, which also places the program's
// own clicks (AddIgnoredClick) in the stream.
#pragma once

#include "listening/AudioInput.h"
#include "listening/ListeningResults.h"
#include "listening/NoteListener.h"
#include "listening/TakeGrader.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "playback/Player.h"

namespace qh {

class TListeningWorker;

// A repetition timed from the learner's first note that has heard no note this long after
// its start is dropped: the learner did not play.
inline constexpr int FirstNoteWaitMillis = 10000;

class TListeningSession : public QObject {
  Q_OBJECT

 public:
  // Makes the input on the listening thread (a QAudioSource belongs to the thread it is used on).
  using TInputFactory = std::function<std::unique_ptr<TAudioInput>()>;
  explicit TListeningSession(TInputFactory inputFactory, QObject* parent = nullptr);
  // Stops the input and joins the thread.
  ~TListeningSession() override;
  TListeningSession(const TListeningSession&) = delete;
  TListeningSession& operator=(const TListeningSession&) = delete;

  // Starts the input on the listening thread without waiting for it: Started follows, with
  // the reason (NoMicrophoneText for want of a microphone) when it could not start. Requests
  // made meanwhile are served once the input runs.
  void Start();
  // Stops the input without waiting for it; nothing of the stream before is heard any more.
  void Stop();
  // On, or starting.
  bool IsListening() const { return FListening; }

  // From a sound the program makes to its being heard (the latency calibration).
  void SetLatency(std::chrono::microseconds latency);
  // The harmonica's tuning from an earlier run (nothing: unknown), and a new start for the
  // tuning heard: a harmonica changed. Otherwise the tuning heard is carried from measure to
  // measure, across stops and scores (TTuningTracker); each grade says the one it used.
  void SetTuning(std::optional<double> priorCents);
  // One of the program's own clicks sounds at this instant.
  void AddIgnoredClick(TPlayInstant when);
  // Grades the notes heard from `firstBeat` (for `length`, plus the tolerance) against
  // `written`, whose onsets and lengths count microseconds from the first beat
  // (WrittenNotes with a rate of 1000000); MeasureGraded(tag, ...) follows.
  // With `fromFirstNote`, `firstBeat` is only the earliest the learner may begin: the
  // request waits for the first note heard after it, and the measure's first written note
  // falls on that note's onset; the window is the measure's length from there (plus the
  // tolerance), cut where EndRepetitions says the program sounds again. Such a request
  // that hears no note before the cut or within FirstNoteWaitMillis is dropped:
  // MeasureDropped(tag) follows instead of MeasureGraded.
  void GradeMeasure(int tag, std::vector<TWrittenNote> written, TPlayInstant firstBeat, TPlayTime length,
                    bool fromFirstNote = false);
  // The same with the measure's first beat given as a stream position (tests, recordings).
  void GradeMeasureAt(int tag, std::vector<TWrittenNote> written, std::int64_t firstBeat, std::int64_t length,
                      bool fromFirstNote = false);
  // The program sounds again from `when` (the next demonstration): every pending request
  // ends there (one on the grid keeps its window up to that instant; one timed from the
  // learner's first note is cut, or dropped when the learner had not begun).
  void EndRepetitions(TPlayInstant when);
  void EndRepetitionsAt(std::int64_t position);

  // Appends a graded measure to the results file on the listening thread; StoreFailed
  // follows when it could not be written (the file left as it was).
  void StoreResult(const QString& programFolder, const TResultMeasure& record);

  // The latency calibration: the program plays clicks at these instants; LatencyMeasured
  // follows once the stream has passed the last of them (EstimateLatency).
  void CalibrateLatency(const std::vector<TPlayInstant>& clicks);
  void CalibrateLatencyAt(const std::vector<std::int64_t>& clicks);

 signals:
  void Started(std::optional<QString> error);
  void StoreFailed(const qh::TFileResult& failure);
  void LatencyMeasured(std::optional<std::chrono::microseconds> latency);
  void PitchesHeard(const std::vector<qh::TPitchFrame>& frames);
  void MeasureGraded(int tag, const qh::TTakeGrade& grade);
  void MeasureDropped(int tag);

 private:
  QThread FThread;
  void StartAnswered(int serial, const QString& error);

  TListeningWorker* FWorker = nullptr;  // lives on FThread, deleted there when it finishes
  bool FListening = false;
  int FStartSerial = 0;  // the start whose answer is awaited
};

}  // namespace qh
