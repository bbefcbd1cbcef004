#include "listening/ListeningSession.h"

#include "listening/ListeningResults.h"
#include "listening/MicrophoneInput.h"

#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <variant>

namespace qh {

namespace {

constexpr int FirstNoteLookMillis = 50;

}  // namespace

// Everything below runs on the listening thread.
class TListeningWorker : public QObject {
  Q_OBJECT

 public:
  explicit TListeningWorker(TListeningSession::TInputFactory factory) : FFactory(std::move(factory)) {}

  std::optional<QString> Start() {
    if (FInput) FInput->Stop();
    FInput = FFactory ? FFactory() : nullptr;
    if (!FInput) return NoMicrophoneText();
    FListener = std::make_unique<TNoteListener>(FInput->SampleRate());
    FEarliest = std::numeric_limits<std::int64_t>::max();
    FStarted = true;
    if (auto error = FInput->Start([this](const TAudioBlock& block) { Hear(block); })) {
      FInput.reset();
      FListener.reset();
      FStarted = false;
      return error;
    }
    return std::nullopt;
  }

  void Stop() {
    if (FInput) FInput->Stop();
    FInput.reset();
    FStarted = false;
    FPending.clear();  // their instants mean nothing to the next stream
    FCalibration.reset();
  }

  void SetLatency(std::chrono::microseconds latency) { FLatency = latency; }
  void SetTuning(std::optional<double> prior) { FTuning.Reset(prior); }

  void Store(const QString& programFolder, const TResultMeasure& record) {
    if (const TAppendResult appended = AppendListeningResult(programFolder, record); !appended.Saved)
      emit StoreFailed(appended.Failure);
  }

  void AddClick(TPlayInstant when) {
    if (FListener && FEarliest != std::numeric_limits<std::int64_t>::max())
      FListener->AddIgnoredClick(PositionOf(when));
  }

  // An instant of the program's, or a stream position once the stream has begun.
  using TStreamTime = std::variant<TPlayInstant, std::int64_t>;

  struct TRequest {
    int Tag = 0;
    std::vector<TWrittenNote> Written;
    std::optional<TPlayInstant> FirstBeat;
    std::int64_t FirstBeatPosition = 0;
    std::variant<TPlayTime, std::int64_t> Length;
    bool FromFirstNote = false;
    std::optional<TStreamTime> Cut;          // the program sounds again here
    std::optional<std::int64_t> FirstOnset;  // of the learner's first note, once heard
    std::int64_t NextLook = 0;               // the stream position of the next look for it
  };

  void Request(TRequest request) {
    FPending.push_back(std::move(request));
    Serve();
  }

  void EndRepetitions(TStreamTime when) {
    // An earlier end stands: the program sounded again then.
    for (TRequest& r : FPending)
      if (!r.Cut) r.Cut = when;
    Serve();
  }

  void Calibrate(std::vector<TPlayInstant> instants, std::vector<std::int64_t> positions) {
    FCalibration = {std::move(instants), std::move(positions)};
    Serve();
  }

 signals:
  // The answer to a start: empty when the input runs, else why it does not.
  void StartAnswered(int serial, const QString& error);
  void StoreFailed(const qh::TFileResult& failure);
  void LatencyMeasured(std::optional<std::chrono::microseconds> latency);
  void PitchesHeard(const std::vector<qh::TPitchFrame>& frames);
  void MeasureGraded(int tag, const qh::TTakeGrade& grade);
  void MeasureDropped(int tag);

 private:
  std::int64_t Rate() const { return FListener ? FListener->SampleRate() : 44100; }

  // Steady-clock microseconds of stream position 0: the smallest (arrival - duration) seen.
  std::int64_t PositionOf(TPlayInstant when) const {
    const std::int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count() -
                                FEarliest + FLatency.count();
    return micros * Rate() / 1000000;
  }

  void Hear(const TAudioBlock& block) {
    if (!FListener) return;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(TMidiClock::now().time_since_epoch()).count();
    const auto end = block.Position + static_cast<std::int64_t>(block.Samples.size());
    FEarliest = std::min(FEarliest, now - end * 1000000 / Rate());
    const std::size_t before = FListener->Frames().size();
    FListener->Feed(block);
    const auto& frames = FListener->Frames();
    if (frames.size() > before)
      emit PitchesHeard(std::vector<TPitchFrame>(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end()));
    Serve();
  }

  void ServeCalibration() {
    if (!FCalibration || !FListener) return;
    auto& [instants, positions] = *FCalibration;
    if (!instants.empty()) {
      if (FEarliest == std::numeric_limits<std::int64_t>::max()) return;
      // Where the clicks would be heard if sound took no time.
      for (TPlayInstant when : instants) positions.push_back(PositionOf(when) - FLatency.count() * Rate() / 1000000);
      instants.clear();
    }
    if (positions.empty()) {
      FCalibration.reset();
      emit LatencyMeasured(std::nullopt);
      return;
    }
    const std::int64_t last = *std::max_element(positions.begin(), positions.end());
    if (FStarted && FListener->Position() < last + Rate() * (MaxLatencyMillis + 100) / 1000) return;
    std::vector<std::int64_t> onsets = FListener->Onsets();
    // Nothing here is one of the program's clicks to be ignored: every onset counts.
    const auto& clickOnsets = FListener->ClickOnsets();
    onsets.insert(onsets.end(), clickOnsets.begin(), clickOnsets.end());
    std::sort(onsets.begin(), onsets.end());
    std::sort(positions.begin(), positions.end());
    const auto latency = EstimateLatency(positions, onsets, static_cast<int>(Rate()));
    FCalibration.reset();
    emit LatencyMeasured(latency ? std::optional(std::chrono::microseconds(*latency * 1000000 / Rate()))
                                 : std::nullopt);
  }

  void Serve() {
    if (!FListener) return;
    ServeCalibration();
    const std::int64_t rate = Rate();
    const std::int64_t tolerance = rate * MaxMatchMillis / 1000;
    for (TRequest& r : FPending) Place(r);
    while (!FPending.empty()) {
      TRequest& r = FPending.front();
      if (!Placed(r)) return;  // nothing heard yet
      const std::int64_t length = std::get<std::int64_t>(r.Length);
      std::int64_t origin = r.FirstBeatPosition;
      std::int64_t from = origin - tolerance;
      std::int64_t end = origin + length + tolerance;
      // What the program sounds from the cut on is not the learner's (the next measure's
      // demonstration right after a pause, through loudspeakers).
      if (!r.FromFirstNote && r.Cut) end = std::clamp(std::get<std::int64_t>(*r.Cut), origin, end);
      if (r.FromFirstNote && !r.Written.empty()) {
        const std::int64_t cut = r.Cut ? std::get<std::int64_t>(*r.Cut) : std::numeric_limits<std::int64_t>::max();
        if (!r.FirstOnset) {
          // Looking means segmenting up to ten seconds of notes: every 50 ms of stream is
          // soon enough for a grade that waits 400 ms past the measure anyway.
          if (FStarted && FListener->Position() < r.NextLook) return;
          r.NextLook = FListener->Position() + rate * FirstNoteLookMillis / 1000;
          const auto anchor = FirstNoteAfter(r.FirstBeatPosition, cut);
          if (!anchor) return;
          if (!*anchor) {
            emit MeasureDropped(r.Tag);
            FinishRequest(r.FirstBeatPosition);
            continue;
          }
          r.FirstOnset = **anchor;
        }
        if (*r.FirstOnset >= cut) {  // the program sounded again before the learner began
          emit MeasureDropped(r.Tag);
          FinishRequest(r.FirstBeatPosition);
          continue;
        }
        // The learner's first note plays the measure's first written note; nothing before the
        // start (the demonstration's tail) belongs to the take. The notes are segmented from
        // the start, as when the first note was found, so that it is dated the same.
        from = r.FirstBeatPosition;
        origin = *r.FirstOnset - r.Written.front().Onset;
        end = std::min(origin + length + tolerance, cut);
      }
      // Wait until the stream holds the measure and what may still be dated into it.
      if (FListener->Position() < end + tolerance && FStarted) return;
      const auto heard = FListener->Notes(from, end);
      TGradeSettings settings;
      settings.SampleRate = static_cast<int>(rate);
      settings.Origin = origin;
      settings.FromFirstNote = r.FromFirstNote;
      // The tuning of the whole run so far, this measure's notes with it.
      settings.TuningCents = FTuning.Estimate(heard);
      FTuning.Add(heard);
      emit MeasureGraded(r.Tag, GradeTake(r.Written, heard, settings));
      FinishRequest(origin);
    }
  }

  // A request's instants become stream positions as soon as the stream has begun, with the
  // clock as it is known then.
  void Place(TRequest& r) const {
    if (FEarliest == std::numeric_limits<std::int64_t>::max()) return;
    const std::int64_t rate = Rate();
    if (r.FirstBeat) {
      r.FirstBeatPosition = PositionOf(*r.FirstBeat);
      r.FirstBeat.reset();
      if (const auto* time = std::get_if<TPlayTime>(&r.Length)) r.Length = time->count() * rate / 1000000;
      for (TWrittenNote& w : r.Written) {
        w.Onset = w.Onset * rate / 1000000;
        w.Length = w.Length * rate / 1000000;
      }
    }
    if (r.Cut && std::holds_alternative<TPlayInstant>(*r.Cut)) r.Cut = PositionOf(std::get<TPlayInstant>(*r.Cut));
  }
  static bool Placed(const TRequest& r) {
    return !r.FirstBeat && (!r.Cut || std::holds_alternative<std::int64_t>(*r.Cut));
  }

  // The onset of the first note heard in [start, cut) and within FirstNoteWaitMillis of
  // `start`, once the stream is far enough past it for its start to be settled; an empty
  // inner value when the stream has passed that span without a note; nothing while it may
  // still come.
  std::optional<std::optional<std::int64_t>> FirstNoteAfter(std::int64_t start, std::int64_t cut) const {
    const std::int64_t rate = Rate();
    const std::int64_t settled = rate * MaxMatchMillis / 1000;
    const std::int64_t limit = std::min(cut, start + rate * FirstNoteWaitMillis / 1000);
    const std::int64_t position = FListener->Position();
    const auto heard = FListener->Notes(start, std::min(limit, position));
    if (!heard.empty()) {
      if (heard.front().Onset + settled > position) return std::nullopt;
      return std::optional<std::int64_t>(heard.front().Onset);
    }
    if (position < limit + settled) return std::nullopt;
    return std::optional<std::int64_t>();
  }

  void FinishRequest(std::int64_t origin) {
    FPending.erase(FPending.begin());
    // A long session keeps only what a later measure may still need.
    FListener->Forget(origin - Rate() * 2);
  }

  TListeningSession::TInputFactory FFactory;
  std::unique_ptr<TAudioInput> FInput;
  std::unique_ptr<TNoteListener> FListener;
  std::int64_t FEarliest = std::numeric_limits<std::int64_t>::max();
  std::chrono::microseconds FLatency{0};
  std::vector<TRequest> FPending;
  std::optional<std::pair<std::vector<TPlayInstant>, std::vector<std::int64_t>>> FCalibration;
  bool FStarted = false;
  TTuningTracker FTuning;  // carried across measures, streams and scores until SetTuning
};

TListeningSession::TListeningSession(TInputFactory inputFactory, QObject* parent) : QObject(parent) {
  FWorker = new TListeningWorker(std::move(inputFactory));
  FWorker->moveToThread(&FThread);
  connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
  connect(FWorker, &TListeningWorker::StartAnswered, this, &TListeningSession::StartAnswered, Qt::QueuedConnection);
  connect(FWorker, &TListeningWorker::StoreFailed, this, &TListeningSession::StoreFailed, Qt::QueuedConnection);
  connect(FWorker, &TListeningWorker::PitchesHeard, this, &TListeningSession::PitchesHeard, Qt::QueuedConnection);
  connect(FWorker, &TListeningWorker::MeasureGraded, this, &TListeningSession::MeasureGraded, Qt::QueuedConnection);
  connect(FWorker, &TListeningWorker::MeasureDropped, this, &TListeningSession::MeasureDropped, Qt::QueuedConnection);
  connect(FWorker, &TListeningWorker::LatencyMeasured, this, &TListeningSession::LatencyMeasured, Qt::QueuedConnection);
  FThread.setObjectName(QStringLiteral("listening"));
  FThread.start();
}

TListeningSession::~TListeningSession() {
  // What is queued runs first; then the input stops and the thread ends.
  QMetaObject::invokeMethod(
      FWorker,
      [w = FWorker] {
        w->Stop();
        QThread::currentThread()->quit();
      },
      Qt::QueuedConnection);
  FThread.wait();
}

void TListeningSession::Start() {
  if (FListening) return;
  FListening = true;
  const int serial = ++FStartSerial;
  QMetaObject::invokeMethod(
      FWorker,
      [w = FWorker, serial] {
        const std::optional<QString> error = w->Start();
        emit w->StartAnswered(serial, error.value_or(QString()));
      },
      Qt::QueuedConnection);
}

void TListeningSession::StoreResult(const QString& programFolder, const TResultMeasure& record) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, programFolder, record] { w->Store(programFolder, record); }, Qt::QueuedConnection);
}

void TListeningSession::StartAnswered(int serial, const QString& error) {
  // The answer to a start that a stop (or a later start) has overtaken means nothing now.
  if (serial != FStartSerial || !FListening) return;
  if (!error.isEmpty()) FListening = false;
  emit Started(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
}

void TListeningSession::Stop() {
  ++FStartSerial;
  FListening = false;
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker] { w->Stop(); }, Qt::QueuedConnection);
}

void TListeningSession::SetLatency(std::chrono::microseconds latency) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, latency] { w->SetLatency(latency); }, Qt::QueuedConnection);
}

void TListeningSession::SetTuning(std::optional<double> prior) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, prior] { w->SetTuning(prior); }, Qt::QueuedConnection);
}

void TListeningSession::AddIgnoredClick(TPlayInstant when) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, when] { w->AddClick(when); }, Qt::QueuedConnection);
}

void TListeningSession::CalibrateLatency(const std::vector<TPlayInstant>& clicks) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, clicks] { w->Calibrate(clicks, {}); }, Qt::QueuedConnection);
}

void TListeningSession::CalibrateLatencyAt(const std::vector<std::int64_t>& clicks) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, clicks] { w->Calibrate({}, clicks); }, Qt::QueuedConnection);
}

void TListeningSession::GradeMeasure(int tag, std::vector<TWrittenNote> written, TPlayInstant firstBeat,
                                     TPlayTime length, bool fromFirstNote) {
  TListeningWorker::TRequest r{tag,    std::move(written), firstBeat,    0,
                               length, fromFirstNote,      std::nullopt, std::nullopt};
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, r = std::move(r)]() mutable { w->Request(std::move(r)); }, Qt::QueuedConnection);
}

void TListeningSession::GradeMeasureAt(int tag, std::vector<TWrittenNote> written, std::int64_t firstBeat,
                                       std::int64_t length, bool fromFirstNote) {
  TListeningWorker::TRequest r{tag,    std::move(written), std::nullopt, firstBeat,
                               length, fromFirstNote,      std::nullopt, std::nullopt};
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, r = std::move(r)]() mutable { w->Request(std::move(r)); }, Qt::QueuedConnection);
}

void TListeningSession::EndRepetitions(TPlayInstant when) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, when] { w->EndRepetitions(when); }, Qt::QueuedConnection);
}

void TListeningSession::EndRepetitionsAt(std::int64_t position) {
  QMetaObject::invokeMethod(
      FWorker, [w = FWorker, position] { w->EndRepetitions(position); }, Qt::QueuedConnection);
}

}  // namespace qh

#include "ListeningSession.moc"
