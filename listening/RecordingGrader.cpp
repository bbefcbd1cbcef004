#include "listening/RecordingGrader.h"

#include <algorithm>
#include <cmath>

#include "listening/NoteListener.h"

namespace qh {

namespace {

constexpr std::int64_t ReadFrames = 16384;
// Candidates for the first beat: each note heard where the take may begin (sounds of the
// lead-in included) on each of the first written notes.
constexpr std::size_t FirstWritten = 4;
// A take found this much later than expected is heard again with the clicks moved as far
// (the clicks mask 40 ms before and 90 ms after their place).
constexpr int ClickShiftMillis = 10;

std::int64_t SamplesOf(TPlayTime time, int rate) {
  return (static_cast<std::int64_t>(time.count()) * rate + 500000) / 1000000;
}

std::vector<TDetectedNote> Within(const std::vector<TDetectedNote>& notes, std::int64_t from, std::int64_t to) {
  std::vector<TDetectedNote> kept;
  for (const TDetectedNote& n : notes)
    if (n.Onset >= from && n.Onset < to) kept.push_back(n);
  return kept;
}

struct TFit {
  int Heard = 0;      // written notes heard at their pitch
  double Timing = 0;  // sum of their absolute timing errors, ms
  double Median = 0;  // median timing error, ms
};

TFit FitAt(const std::vector<TWrittenNote>& written, const std::vector<TDetectedNote>& heard, std::int64_t firstBeat,
           std::int64_t length, int rate, double tuning) {
  const std::int64_t tolerance = std::int64_t{rate} * MaxMatchMillis / 1000;
  TGradeSettings settings;
  settings.SampleRate = rate;
  settings.Origin = firstBeat;
  settings.TuningCents = tuning;
  const TTakeGrade grade =
      GradeTake(written, Within(heard, firstBeat - tolerance, firstBeat + length + tolerance), settings);
  TFit fit;
  std::vector<double> timings;
  for (const TNoteGrade& g : grade.Notes) {
    if (!g.Heard || std::abs(g.Cents) > RightNoteCents) continue;
    ++fit.Heard;
    fit.Timing += std::abs(g.TimingMillis);
    timings.push_back(g.TimingMillis);
  }
  if (!timings.empty()) {
    std::nth_element(timings.begin(), timings.begin() + static_cast<std::ptrdiff_t>(timings.size() / 2), timings.end());
    fit.Median = timings[timings.size() / 2];
  }
  return fit;
}

}  // namespace

std::int64_t FindFirstBeat(const std::vector<TWrittenNote>& written, const std::vector<TDetectedNote>& heard,
                           std::int64_t expected, std::int64_t length, int sampleRate) {
  if (written.empty() || heard.empty()) return expected;
  const std::int64_t tolerance = std::int64_t{sampleRate} * MaxMatchMillis / 1000;
  // A lead-in of exactly MaxLeadInMillis, its first note dated a little late or played a
  // little late, is still found.
  const std::int64_t latest = expected + std::int64_t{sampleRate} * (MaxLeadInMillis + OnTimeMillis) / 1000;
  const double tuning = TuningOffsetCents(heard);
  std::vector<std::int64_t> candidates{expected};
  const std::size_t firstWritten = std::min(FirstWritten, written.size());
  const std::int64_t lastHeard = latest + written[firstWritten - 1].Onset + tolerance;
  for (const TDetectedNote& h : heard) {
    if (h.Onset < expected - tolerance) continue;
    if (h.Onset > lastHeard) break;
    for (std::size_t k = 0; k < firstWritten; ++k) {
      const std::int64_t at = h.Onset - written[k].Onset;
      if (at >= expected - tolerance && at <= latest) candidates.push_back(at);
    }
  }
  std::int64_t best = expected;
  TFit bestFit = FitAt(written, heard, expected, length, sampleRate, tuning);
  for (std::int64_t at : candidates) {
    const TFit fit = FitAt(written, heard, at, length, sampleRate, tuning);
    if (fit.Heard > bestFit.Heard || (fit.Heard == bestFit.Heard && fit.Timing < bestFit.Timing)) {
      best = at;
      bestFit = fit;
    }
  }
  // The learner's pulse: the median timing error of the notes heard moves the grid.
  const std::int64_t moved = best + static_cast<std::int64_t>(std::lround(bestFit.Median * sampleRate / 1000.0));
  if (bestFit.Heard > 0 && FitAt(written, heard, moved, length, sampleRate, tuning).Heard >= bestFit.Heard)
    return moved;
  return best;
}

TRecordingGrade GradeRecording(TRecording& recording, const TRecordingTake& take) {
  TRecordingGrade result;
  const int rate = recording.SampleRate();
  result.SampleRate = rate;
  result.Channels = recording.Channels();
  const std::int64_t frames = recording.Frames();
  if (frames == 0) {
    result.Error = QStringLiteral("the recording is empty");
    return result;
  }
  if (frames > std::int64_t{rate} * 60 * MaxRecordingMinutes) {
    result.Error = QStringLiteral("the recording lasts %1 minutes; at most %2 minutes can be graded")
                       .arg(frames / (std::int64_t{rate} * 60))
                       .arg(MaxRecordingMinutes);
    return result;
  }
  const TScoreTimelineSettings& grid = take.Grid;
  const TPlayTime beat = ClickPeriod(grid.BeatMillis, grid.BeatUnit);
  const std::int64_t expected = take.CountIn ? SamplesOf(beat * grid.BeatsInSect, rate) : 0;
  result.ExpectedFirstBeat = expected;
  const auto written = WrittenNotes(take.Tokens, grid, rate);
  const std::int64_t length = SamplesOf(ScoreTimeline(take.Tokens, grid).End, rate);
  const std::int64_t tolerance = std::int64_t{rate} * MaxMatchMillis / 1000;
  const std::int64_t leadIn = std::int64_t{rate} * MaxLeadInMillis / 1000;
  // Nothing after the latest end of the take is read: memory and time stay bounded
  // however long the recorder ran.
  const std::int64_t span = std::min(frames, expected + leadIn + length + 2 * tolerance);
  result.Channel =
      ClearestChannel(recording, 0, std::min(span, expected + leadIn + std::int64_t{rate} * ClearestChannelSeconds));

  // The metronome's clicks, from the recording's expected start.
  std::vector<std::int64_t> clicks;
  if (grid.Click && beat > TPlayTime::zero()) {
    const TPlayTime end =
        ScoreTimeline(take.Tokens, grid).End + (take.CountIn ? beat * grid.BeatsInSect : TPlayTime::zero());
    for (TPlayTime at = TPlayTime::zero(); at < end; at += beat) clicks.push_back(SamplesOf(at, rate));
  }
  const auto listen = [&](std::int64_t clickShift) -> std::optional<std::vector<TDetectedNote>> {
    TNoteListener listener(rate);
    for (std::int64_t click : clicks) listener.AddIgnoredClick(click + clickShift);
    std::vector<std::vector<float>> channels;
    for (std::int64_t at = 0; at < span; at += ReadFrames) {
      if (!recording.Read(at, std::min(ReadFrames, span - at), channels, result.Error)) return std::nullopt;
      const std::vector<float> samples = ListenedSamples(std::move(channels), result.Channel);
      listener.Feed(at, samples.data(), samples.size());
    }
    return listener.Notes(0, listener.Position());
  };

  auto heard = listen(0);
  if (!heard) return result;
  std::int64_t firstBeat = FindFirstBeat(written, *heard, expected, length, rate);
  if (!clicks.empty() && std::abs(firstBeat - expected) > std::int64_t{rate} * ClickShiftMillis / 1000) {
    // The clicks came as late as the take: heard again with them where they sound.
    heard = listen(firstBeat - expected);
    if (!heard) return result;
    firstBeat = FindFirstBeat(written, *heard, expected, length, rate);
  }
  result.FirstBeat = firstBeat;
  TGradeSettings settings;
  settings.SampleRate = rate;
  settings.Origin = firstBeat;
  result.Grade = GradeTake(written, Within(*heard, firstBeat - tolerance, firstBeat + length + tolerance), settings);
  return result;
}

}  // namespace qh
