#include "playback/NoteChain.h"

#include "score/LessonInfo.h"
#include "score/PubUtil.h"

#include <QRandomGenerator>

#include <chrono>

namespace {

// Play ids are random numbers below this bound, as the main window draws them.
constexpr int PlayIdBound = 1000000;

}  // namespace

TNoteChain::TNoteChain(QStringList tokens, TSettings settings, QObject* parent)
    : QObject(parent),
      FTokens(std::move(tokens)),
      FSettings(std::move(settings)),
      FPlayId(static_cast<int>(QRandomGenerator::global()->bounded(PlayIdBound))) {
  // A token starts a measure when the lengths before it fill whole measures.
  const int measure32nds = MeasureLength(FSettings.BeatsInSect, FSettings.BeatUnit);
  int position = 0;
  for (const QString& token : FTokens) {
    FMeasureStart.push_back(measure32nds > 0 && position % measure32nds == 0);
    QString pitch, duration;
    SplitToken(token, pitch, duration);
    position += DurationTo32nds(duration).value_or(0);
  }
}

void TNoteChain::Start() {
  FNext = 0;
  FFinished = false;
  FGridOnsets.clear();
  FMeasureOnsets.clear();
  PlayNext(TMidiClock::now());
}

void TNoteChain::PlayNext(TMidiClock::time_point idealOnset) {
  if (FNext >= FTokens.size()) {
    FFinished = true;
    if (OnFinished) OnFinished();
    return;
  }
  QString pitch, duration;
  SplitToken(FTokens[FNext], pitch, duration);
  FGridOnsets.push_back(idealOnset);
  const auto onset = FSettings.IdealOnsets ? TNoteThread::TOnset(idealOnset) : std::nullopt;
  if (FMeasureStart[FNext]) {
    FMeasureOnsets.push_back(idealOnset);
    if (FSettings.Metronome)
      TMetronomeThread::Create(FSettings.MidiOut, MetronomeChannel, FSettings.BeatMillis, FSettings.BeatsInSect,
                               FSettings.BeatUnit, ClickVelocity, onset);
  }
  ++FNext;
  TNoteThread::Create(FSettings.MidiOut, ScoreChannel, FSettings.BeatMillis, FSettings.Tune, pitch, duration,
                      ScoreVelocity, FLink.Target(), FPlayId, onset);
}

void TNoteChain::customEvent(QEvent* event) {
  if (event->type() != TNoteDoneEvent::EventType) return;
  const auto* report = static_cast<TNoteDoneEvent*>(event);
  if (report->PlayId() != FPlayId || FFinished) return;
  // The next note's ideal onset is the end of this one on the tempo grid, whichever way the
  // thread counted.
  QString pitch, duration;
  SplitToken(FTokens[FNext - 1], pitch, duration);
  const auto gridEnd = FGridOnsets.back() + std::chrono::milliseconds(TNoteThread::NoteMillis(duration, 0, FSettings.BeatMillis));
  PlayNext(FSettings.IdealOnsets ? report->IdealEnd() : gridEnd);
}
