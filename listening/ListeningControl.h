// The window's listening mode without its widgets: the tool-bar toggle's state, the live
// pitch for the explorer staff and the diagram, the repetition the learner plays after each
// demonstrated measure, its grade as a mark per written note, the results file and the
// run's summary for the status bar. The window forwards the practice controller's moments
// and draws what the signals say; everything here is testable with a recorded input.
#pragma once

#include "listening/ListeningSession.h"
#include "settings/TextFile.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

namespace qh {

// The score being practised, as the grading and the results file need it.
struct TListeningScore {
  QString ProgramFolder;  // the results file goes to its storage/
  QString Lesson;
  int Tune = 0;
  int BeatSpeed = 88;
  QStringList Tokens;
  QStringList Holes;  // tab symbol of every token, when a harmonica is chosen
  TScoreTimelineSettings Grid;
};

// What the live display shows: the note heard, the nearest note of the written key and
// the distance from it in cents (the bend needle).
struct TLivePitch {
  bool Voiced = false;
  double Midi = 0;   // tuning applied
  int Nearest = 0;   // MIDI note nearest to it
  double Cents = 0;  // from Nearest, -50..50
};
TLivePitch LivePitchOf(const TPitchFrame& frame, double tuningCents);

// The status bar's totals after each graded measure: "听音：音符正确 7/8，音准 6/8，节奏准 8/8".
QString ListeningSummaryText(const TGradeSummary& summary);
// The status bar's summary of a finished run, in shares rounded half up:
// "听音总结：音符正确 7/8（88%），音准 6/8（75%），节奏准 8/8（100%）".
QString RunSummaryText(const TGradeSummary& summary);

class TListeningControl : public QObject {
  Q_OBJECT

 public:
  explicit TListeningControl(TListeningSession::TInputFactory inputFactory, QObject* parent = nullptr);

  // The tool-bar toggle. Turning it on starts the microphone without waiting for it
  // (ListeningStarted follows; without a microphone ListeningFailed, and StatusText with
  // NoMicrophoneText tells why). Answers whether listening is on (or starting) afterwards.
  bool SetListening(bool on);
  bool IsListening() const { return FSession.IsListening(); }

  // A new score: every mark is cleared and a new run begins.
  void SetScore(TListeningScore score);
  // The same score at another tempo: repetitions expected from now on are graded on this
  // grid, and the results name this tempo; the marks and the run stay.
  void SetTempo(int beatSpeed, const TScoreTimelineSettings& grid);
  void SetLatency(std::chrono::microseconds latency) { FSession.SetLatency(latency); }
  // The latency calibration: the program plays clicks at these instants while listening;
  // the measured latency is used from then on and announced (LatencyMeasured) so that the
  // window can store it with the options; a failed one leaves the latency as it was.
  void CalibrateLatency(const std::vector<TPlayInstant>& clicks) { FSession.CalibrateLatency(clicks); }
  // The tuning of the harmonica now in use as an earlier run measured it (nothing when
  // unknown or another harmonica): the grades start from it, and the notes heard from now
  // on replace it. Call it when the harmonica changes; the tuning heard is otherwise carried
  // across measures, runs and scores. TuningMeasured says what to store for the next start.
  void SetTuning(std::optional<double> cents);
  std::optional<double> TuningCents() const { return FTuningKnown; }
  // One of the metronome's clicks, so that it is not heard as a note.
  void AddIgnoredClick(TPlayInstant when);

  // The measure of tokens [first, last) has been demonstrated; the learner repeats it from
  // `start` (mode two: the first beat of the pause, on its grid; mode one: any time after,
  // with `fromFirstNote`: the measure is timed from the learner's first note after `start`
  // and lasts until EndRepetitions at most). The measure's marks are cleared now and set
  // when the grade arrives (MarksChanged), and the measure is appended to the results file.
  // A repetition the learner never began (no note before EndRepetitions or within
  // FirstNoteWaitMillis) leaves no marks, no results line and nothing in the run's totals.
  void ExpectRepetition(int first, int last, TPlayInstant start, bool fromFirstNote);
  // The program sounds again from `when` (the next demonstration begins): every repetition
  // still listened to ends there.
  void EndRepetitions(TPlayInstant when);
  // The demonstration was stopped at `when`: a repetition on the grid whose measure had not
  // ended yet (mode two's pause cut short) is never graded, stored or counted.
  void DropUnfinished(TPlayInstant when);
  // The practice run is over (the end of the score, or stopped). Once every pending grade of
  // the run has arrived (at once when none is pending) StatusText gives the run's summary
  // (RunSummaryText; nothing when no note was graded); a new run's totals start now.
  void FinishRun();

  // The marks of the tokens graded so far (token index -> grade).
  const std::map<int, TNoteGrade>& Marks() const { return FMarks; }
  // The measure is played again: its marks go.
  void ClearMarks(int first, int last);
  // Totals of the current run: since the score was set, ResetRun or FinishRun.
  const TGradeSummary& RunSummary() const { return FRun; }
  void ResetRun() { FRun = {}; }

 signals:
  void ListeningStarted();
  void ListeningFailed();
  void LatencyMeasured(std::optional<std::chrono::microseconds> latency);
  void StatusText(const QString& text);
  // results.dat (or its damaged copy) could not be written; the file is as it was.
  void SaveFailed(const TFileResult& failure);
  void LivePitch(const qh::TLivePitch& pitch);
  void MarksChanged(int first, int last);
  // The harmonica's tuning after a graded measure (from three notes heard on), to be stored
  // with the options for this harmonica.
  void TuningMeasured(double cents);

 private:
  struct TPendingMeasure {
    int First = 0;
    int Last = 0;  // tokens [First, Last)
    int Run = 0;
    std::optional<TPlayInstant> End;  // where the measure ends on the grid (none: from the first note)
  };

  void Graded(int tag, const TTakeGrade& grade);
  void Dropped(int tag);
  // Requests that can no longer be answered are forgotten; finished runs say what they got.
  void AbandonRequests();
  // A finished run whose grades have all arrived gives its summary.
  void CompleteRun(int run);
  int MeasureOf(int token) const;  // 0-based measure of a token

  TListeningSession FSession;
  TListeningScore FScore;
  std::map<int, TNoteGrade> FMarks;
  std::map<int, TPendingMeasure> FRequests;  // by tag
  int FNextTag = 1;
  double FTuningCents = 0;             // the last take's, for the live display
  std::optional<double> FTuningKnown;  // the prior, then what the grades used
  int FTuningNotes = 0;                // notes heard since SetTuning
  TGradeSummary FRun;
  int FRunNumber = 0;
  std::map<int, TGradeSummary> FFinishing;  // finished runs waiting for grades, by number
};

}  // namespace qh
