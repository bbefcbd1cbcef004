/*
 * Turns the listening session's signals into the window's signals and keeps the bookkeeping around
 * them. ExpectRepetition gives each measure a tag and files it in FRequests with its run number.
 * Graded or Dropped later removes that request; Graded also sets marks, updates the tuning, stores
 * a results line and adds to the run totals. FinishRun parks the run's totals in FFinishing, and
 * CompleteRun reports them once no request of that run is pending. AbandonRequests forgets every
 * pending request and flushes each waiting run; it runs on stop, on a failed start and on a new
 * score.
 */
#include "listening/ListeningControl.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "listening/ListeningResults.h"
#include "score/PubUtil.h"

namespace qh {

// Only stable voiced frames are shown. The tuning is subtracted in semitones: Midi 60.3 with
// tuning 10 cents gives 60.2, Nearest 60 and Cents 20.
TLivePitch LivePitchOf(const TPitchFrame& frame, double tuningCents) {
  TLivePitch live;
  live.Voiced = frame.Voiced && frame.Stable;
  if (!live.Voiced) return live;
  live.Midi = frame.Midi - tuningCents / 100.0;
  live.Nearest = static_cast<int>(std::lround(live.Midi));
  live.Cents = (live.Midi - live.Nearest) * 100.0;
  return live;
}

QString ListeningSummaryText(const TGradeSummary& s) {
  return QCoreApplication::translate("qh::Listening", "听音：音符正确 %1/%4，音准 %2/%4，节奏准 %3/%4")
      .arg(s.Right)
      .arg(s.InTune)
      .arg(s.OnTime)
      .arg(s.Notes);
}

QString RunSummaryText(const TGradeSummary& s) {
  const auto share = [&s](int count) {
    return QCoreApplication::translate("qh::Listening", "%1/%2（%3%）")
        .arg(count)
        .arg(s.Notes)
        .arg((200 * count + s.Notes) / (2 * s.Notes));
  };
  return QCoreApplication::translate("qh::Listening", "听音总结：音符正确 %1，音准 %2，节奏准 %3")
      .arg(share(s.Right), share(s.InTune), share(s.OnTime));
}

TListeningControl::TListeningControl(TListeningSession::TInputFactory inputFactory, QObject* parent)
    : QObject(parent), FSession(std::move(inputFactory)) {
  connect(&FSession, &TListeningSession::MeasureGraded, this, &TListeningControl::Graded);
  connect(&FSession, &TListeningSession::MeasureDropped, this, &TListeningControl::Dropped);
  connect(&FSession, &TListeningSession::StoreFailed, this, &TListeningControl::SaveFailed);
  connect(&FSession, &TListeningSession::Started, this, [this](std::optional<QString> error) {
    if (!error) {
      emit ListeningStarted();
      return;
    }
    // A failed start means no grade will arrive, so pending requests go and waiting runs give
    // their summaries.
    AbandonRequests();
    emit StatusText(*error);
    emit ListeningFailed();
  });
  connect(&FSession, &TListeningSession::LatencyMeasured, this,
          [this](std::optional<std::chrono::microseconds> latency) {
            // Only a measured latency changes the session's; the signal goes out either way, with
            // nothing meaning the calibration failed.
            if (latency) FSession.SetLatency(*latency);
            emit LatencyMeasured(latency);
          });
  connect(&FSession, &TListeningSession::PitchesHeard, this, [this](const std::vector<TPitchFrame>& frames) {
    // Only the newest frame of a batch reaches the display.
    if (!frames.empty()) emit LivePitch(LivePitchOf(frames.back(), FTuningCents));
  });
}

bool TListeningControl::SetListening(bool on) {
  if (!on) {
    FSession.Stop();
    // Grades arriving after this find no request and are ignored by Graded.
    AbandonRequests();
    return false;
  }
  FSession.Start();
  return true;
}

void TListeningControl::SetScore(TListeningScore score) {
  FScore = std::move(score);
  FMarks.clear();
  AbandonRequests();
  // The run number stays, so a new run starts on the same number with empty totals.
  FRun = {};
}

void TListeningControl::SetTempo(int beatSpeed, const TScoreTimelineSettings& grid) {
  FScore.BeatSpeed = beatSpeed;
  FScore.Grid = grid;
}

void TListeningControl::AbandonRequests() {
  FRequests.clear();
  while (!FFinishing.empty()) CompleteRun(FFinishing.begin()->first);
}

void TListeningControl::SetTuning(std::optional<double> cents) {
  FTuningKnown = cents;
  FTuningNotes = 0;
  if (cents) FTuningCents = *cents;
  FSession.SetTuning(cents);
}

void TListeningControl::AddIgnoredClick(TPlayInstant when) {
  if (FSession.IsListening()) FSession.AddIgnoredClick(when);
}

void TListeningControl::ExpectRepetition(int first, int last, TPlayInstant start, bool fromFirstNote) {
  // Ignored when not listening, or when the range is empty or runs past the tokens.
  if (!FSession.IsListening() || first < 0 || last <= first || last > FScore.Tokens.size()) return;
  ClearMarks(first, last);
  constexpr int MicrosecondsPerSecond = 1000000;  // the written notes in microseconds
  auto written = WrittenNotes(FScore.Tokens, FScore.Grid, MicrosecondsPerSecond, first, last);
  const TPlayTime length = ScoreTimeline(FScore.Tokens, FScore.Grid, first, last).End;
  const int tag = FNextTag++;
  // End is set only for repetitions on the grid; DropUnfinished compares it with the stop instant.
  FRequests[tag] = {first, last, FRunNumber,
                    fromFirstNote ? std::nullopt : std::optional<TPlayInstant>(start + length)};
  FSession.GradeMeasure(tag, std::move(written), start, length, fromFirstNote);
}

void TListeningControl::EndRepetitions(TPlayInstant when) {
  if (FSession.IsListening()) FSession.EndRepetitions(when);
}

void TListeningControl::DropUnfinished(TPlayInstant when) {
  // Requests timed from the first note have no End and are never dropped here; a dropped request's
  // later grade is ignored.
  std::erase_if(FRequests, [when](const auto& request) { return request.second.End && *request.second.End > when; });
}

void TListeningControl::FinishRun() {
  // The number is advanced so that late grades of this run find its totals in FFinishing.
  FFinishing[FRunNumber] = FRun;
  FRun = {};
  CompleteRun(FRunNumber++);
}

void TListeningControl::CompleteRun(int run) {
  const auto finishing = FFinishing.find(run);
  if (finishing == FFinishing.end()) return;
  // Still waiting: the next Graded or Dropped of this run calls CompleteRun again.
  if (std::any_of(FRequests.begin(), FRequests.end(), [run](const auto& r) { return r.second.Run == run; })) return;
  const TGradeSummary summary = finishing->second;
  FFinishing.erase(finishing);
  if (summary.Notes > 0) emit StatusText(RunSummaryText(summary));
}

void TListeningControl::Dropped(int tag) {
  const auto request = FRequests.find(tag);
  if (request == FRequests.end()) return;
  const int run = request->second.Run;
  FRequests.erase(request);
  CompleteRun(run);
}

void TListeningControl::ClearMarks(int first, int last) {
  bool any = false;
  for (int token = first; token < last; ++token) any |= FMarks.erase(token) > 0;
  if (any) emit MarksChanged(first, last);
}

int TListeningControl::MeasureOf(int token) const {
  const int unit = FScore.Grid.BeatUnit > 0 ? FScore.Grid.BeatUnit : 4;
  // The measure's length in 32nds, e.g. 4 beats of 4 gives 32 and 6 of 8 gives 24; an unset unit
  // counts as 4, and the length is at least 1.
  const int measure32 = std::max(1, FScore.Grid.BeatsInSect * 32 / unit);
  int at = 0;
  for (int i = 0; i < token && i < FScore.Tokens.size(); ++i) {
    QString pitch, duration;
    SplitToken(FScore.Tokens[i], pitch, duration);
    // Tokens whose duration cannot be read add nothing.
    at += DurationTo32nds(duration).value_or(0);
  }
  return at / measure32;
}

void TListeningControl::Graded(int tag, const TTakeGrade& grade) {
  const auto request = FRequests.find(tag);
  if (request == FRequests.end()) return;  // a score or run that is gone
  const auto [first, last, run, end] = request->second;
  FRequests.erase(request);
  // The live display follows every take; FTuningKnown changes only after three notes heard since
  // SetTuning.
  FTuningCents = grade.TuningCents;
  for (const TNoteGrade& g : grade.Notes) FTuningNotes += g.Heard.has_value();
  constexpr int MinTuningNotes = 3;
  if (FTuningNotes >= MinTuningNotes) {
    FTuningKnown = grade.TuningCents;
    emit TuningMeasured(grade.TuningCents);
  }
  for (const TNoteGrade& g : grade.Notes) FMarks[g.Written.Tag] = g;
  const auto finishing = FFinishing.find(run);
  // Grades of a finished run add to its waiting totals; others add to the current run.
  TGradeSummary& runTotals = finishing != FFinishing.end() ? finishing->second : FRun;
  runTotals += SummarizeGrades(grade.Notes);
  // A copy, because a slot of MarksChanged may call SetScore, which resets FRun.
  const TGradeSummary totals = runTotals;  // the slots below may start a new score
  emit MarksChanged(first, last);
  // Results are stored only when a program folder is known.
  if (!FScore.ProgramFolder.isEmpty()) {
    const TResultMeasure record = MeasureResult(QDateTime::currentDateTime(), FScore.Lesson, FScore.Tune,
                                                FScore.BeatSpeed, MeasureOf(first), FScore.Tokens, FScore.Holes, grade);
    FSession.StoreResult(FScore.ProgramFolder, record);
  }
  emit StatusText(ListeningSummaryText(totals));
  CompleteRun(run);
}

}  // namespace qh
