/*
 * Grades a take by aligning written notes with heard notes. WrittenNotes turns score tokens into
 * notes timed in samples. GradeTake sorts the heard notes and fixes the tuning and origin. It then
 * fills a dynamic-programming table of the cheapest alignment over misses, extra notes and matches
 * within MaxMatchMillis, walks the table back to pair the notes, and marks each pair.
 * TTuningTracker pools heard notes across takes to estimate the tuning, and SummarizeGrades and
 * SummaryText count and print the marks.
 */
#include "listening/TakeGrader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "playback/MidiUtil.h"
#include "score/PubUtil.h"

namespace qh {

namespace {

// Alignment costs: a match costs its timing error in units of MatchTimingScale plus
// WrongPitchCost when the pitch is wrong; leaving a note unmatched costs UnmatchedCost,
// so a wrong note on its beat or a late right note (< 2 x UnmatchedCost) is a match, never
// a miss plus an extra note.
constexpr double MatchTimingScaleMillis = 200.0;
// Worked example: a note 100 ms off at the wrong pitch costs 100/200 + 0.8 = 1.3, below the 2.0 of
// a miss plus an extra note.
constexpr double WrongPitchCost = 0.8;
constexpr double UnmatchedCost = 1.0;

double Millis(std::int64_t samples, int rate) { return 1000.0 * static_cast<double>(samples) / rate; }

}  // namespace

QString NoteMarkName(TNoteMark mark) {
  switch (mark) {
    case TNoteMark::Right: return QStringLiteral("right");
    case TNoteMark::OutOfTune: return QStringLiteral("out of tune");
    case TNoteMark::Early: return QStringLiteral("early");
    case TNoteMark::Late: return QStringLiteral("late");
    case TNoteMark::Wrong: return QStringLiteral("wrong");
    case TNoteMark::Missed: return QStringLiteral("missed");
  }
  // Reached only for a value outside the listed enumerators, and gives an empty string.
  return {};
}

std::vector<TWrittenNote> WrittenNotes(const QStringList& tokens, const TScoreTimelineSettings& settings,
                                       int sampleRate, int first, std::optional<int> last) {
  std::vector<TWrittenNote> notes;
  const auto samplesOf = [sampleRate](TPlayTime t) {
    // Treats the time's count as microseconds and rounds to the nearest sample: 1.5 s at 44100 Hz
    // gives (1500000 * 44100 + 500000) / 1000000 = 66150.
    return (static_cast<std::int64_t>(t.count()) * sampleRate + 500000) / 1000000;
  };
  for (const TPlayEvent& e : ScoreTimeline(tokens, settings, first, last).Events) {
    // Only note events on ScoreChannel that have both a key and a tag become written notes.
    if (e.Kind != TPlayEventKind::Note || e.Channel != ScoreChannel || !e.Key || e.Tag == NoTag) continue;
    notes.push_back({e.Tag, samplesOf(e.Onset), samplesOf(e.Length), *e.Key});
  }
  // The alignment in GradeTake relies on written notes in onset order.
  std::sort(notes.begin(), notes.end(), [](const TWrittenNote& a, const TWrittenNote& b) { return a.Onset < b.Onset; });
  return notes;
}

TTakeGrade GradeTake(const std::vector<TWrittenNote>& written, const std::vector<TDetectedNote>& heardIn,
                     const TGradeSettings& settings) {
  // Copied so it can be sorted by onset, which the alignment needs, without touching the caller's
  // vector.
  std::vector<TDetectedNote> heard = heardIn;
  std::sort(heard.begin(), heard.end(),
            [](const TDetectedNote& a, const TDetectedNote& b) { return a.Onset < b.Onset; });
  TTakeGrade grade;
  // A TuningCents given in the settings wins; otherwise the tuning is estimated from this take's
  // own notes.
  grade.TuningCents = settings.TuningCents.value_or(TuningOffsetCents(heard));
  // Tuning converted to semitones, so it can be subtracted from the fractional MIDI of each heard
  // note.
  const double tuning = grade.TuningCents / 100.0;
  const int rate = settings.SampleRate;

  std::int64_t origin = settings.Origin + settings.LatencySamples;
  // FromFirstNote pins the first heard onset to the first written one and ignores the configured
  // origin and latency.
  if (settings.FromFirstNote && !written.empty() && !heard.empty())
    origin = heard.front().Onset - written.front().Onset;

  const std::size_t n = written.size(), m = heard.size();
  const auto timing = [&](std::size_t i, std::size_t j) {
    return Millis(heard[j].Onset - (origin + written[i].Onset), rate);
  };
  const auto cents = [&](std::size_t i, std::size_t j) { return (heard[j].Midi - tuning - written[i].Midi) * 100.0; };
  const auto matchCost = [&](std::size_t i, std::size_t j) -> std::optional<double> {
    const double t = timing(i, j);
    // A pair further apart than MaxMatchMillis can never be matched, so those notes can only count
    // as a miss and an extra note.
    if (std::abs(t) > MaxMatchMillis) return std::nullopt;
    return std::abs(t) / MatchTimingScaleMillis + (std::abs(cents(i, j)) > RightNoteCents ? WrongPitchCost : 0.0);
  };

  // cost[i][j]: the best alignment of the first i written with the first j heard notes.
  constexpr double Infinite = std::numeric_limits<double>::infinity();
  enum class TStep : unsigned char { None, Miss, Extra, Match };
  std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, Infinite));
  std::vector<std::vector<TStep>> step(n + 1, std::vector<TStep>(m + 1, TStep::None));
  cost[0][0] = 0;
  // Row by row, so the three cells each step reads are already final. A match replaces a Miss or
  // Extra only when strictly cheaper.
  for (std::size_t i = 0; i <= n; ++i) {
    for (std::size_t j = 0; j <= m; ++j) {
      if (i > 0 && cost[i - 1][j] + UnmatchedCost < cost[i][j]) {
        cost[i][j] = cost[i - 1][j] + UnmatchedCost;
        step[i][j] = TStep::Miss;
      }
      if (j > 0 && cost[i][j - 1] + UnmatchedCost < cost[i][j]) {
        cost[i][j] = cost[i][j - 1] + UnmatchedCost;
        step[i][j] = TStep::Extra;
      }
      if (i > 0 && j > 0) {
        if (const auto c = matchCost(i - 1, j - 1); c && cost[i - 1][j - 1] + *c < cost[i][j]) {
          cost[i][j] = cost[i - 1][j - 1] + *c;
          step[i][j] = TStep::Match;
        }
      }
    }
  }

  std::vector<std::optional<std::size_t>> match(n);
  // Walks back from the full table. Every cell except [0][0] has a step, so None ends the walk at
  // the origin.
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    switch (step[i][j]) {
      // Pairs written note i-1 with heard note j-1.
      case TStep::Match: match[--i] = --j; break;
      case TStep::Miss: --i; break;
      case TStep::Extra:
        --j;
        ++grade.ExtraNotes;
        break;
      case TStep::None: i = j = 0; break;
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    TNoteGrade g;
    g.Written = written[i];
    if (match[i]) {
      const std::size_t j = *match[i];
      g.Heard = heard[j];
      // Nearest semitone of the heard pitch after removing the instrument's tuning.
      g.HeardMidi = static_cast<int>(std::lround(heard[j].Midi - tuning));
      g.Cents = cents(i, j);
      g.TimingMillis = timing(i, j);
      const bool rightNote = std::abs(g.Cents) <= RightNoteCents;
      g.InTune = rightNote && std::abs(g.Cents) <= InTuneCents;
      g.OnTime = std::abs(g.TimingMillis) <= OnTimeMillis;
      // The checks run in a fixed order: wrong pitch first, then out of tune, then early or late,
      // so a mistuned late note is marked out of tune.
      if (!rightNote) g.Mark = TNoteMark::Wrong;
      else if (!g.InTune) g.Mark = TNoteMark::OutOfTune;
      else if (g.TimingMillis < -EarlyLateMillis) g.Mark = TNoteMark::Early;
      else if (g.TimingMillis > EarlyLateMillis) g.Mark = TNoteMark::Late;
      else g.Mark = TNoteMark::Right;
    }
    grade.Notes.push_back(g);
  }
  return grade;
}

void TTuningTracker::Reset(std::optional<double> prior) {
  FNotes.clear();
  // The prior is clamped to the same range that TuningOffsetCents keeps.
  FPrior = prior ? std::optional(std::clamp(*prior, -MaxTuningCents, MaxTuningCents)) : std::nullopt;
}

double TTuningTracker::Estimate(const std::vector<TDetectedNote>& take) const {
  // Pools the stored notes with this take; with fewer than three notes it falls back to the prior,
  // or 0.
  std::vector<TDetectedNote> notes = FNotes;
  notes.insert(notes.end(), take.begin(), take.end());
  constexpr std::size_t MinNotes = 3;
  if (notes.size() >= MinNotes) return TuningOffsetCents(notes);
  return FPrior.value_or(0.0);
}

void TTuningTracker::Add(const std::vector<TDetectedNote>& take) {
  FNotes.insert(FNotes.end(), take.begin(), take.end());
  // Keeps only the newest MaxTuningNotes, dropping the oldest from the front.
  if (FNotes.size() > MaxTuningNotes)
    FNotes.erase(FNotes.begin(), FNotes.begin() + static_cast<std::ptrdiff_t>(FNotes.size() - MaxTuningNotes));
}

std::optional<double> TTuningTracker::Current() const {
  constexpr std::size_t MinNotes = 3;
  if (FNotes.size() >= MinNotes) return TuningOffsetCents(FNotes);
  // Unlike Estimate, this stays empty when there is neither enough notes nor a prior.
  return FPrior;
}

TGradeSummary& TGradeSummary::operator+=(const TGradeSummary& other) {
  Notes += other.Notes;
  Right += other.Right;
  InTune += other.InTune;
  OnTime += other.OnTime;
  return *this;
}

TGradeSummary SummarizeGrades(const std::vector<TNoteGrade>& grades) {
  TGradeSummary s;
  for (const TNoteGrade& g : grades) {
    ++s.Notes;
    // Only a Right mark counts here. InTune and OnTime are counted for any heard note, so a late
    // note in tune still counts as in tune.
    if (g.Mark == TNoteMark::Right) ++s.Right;
    if (g.Heard && g.InTune) ++s.InTune;
    if (g.Heard && g.OnTime) ++s.OnTime;
  }
  return s;
}

QString SummaryText(const TGradeSummary& s) {
  const auto part = [&s](const char* name, int count) {
    // With no notes every percentage is 0, which avoids dividing by zero.
    const int percent = s.Notes > 0 ? static_cast<int>(std::lround(100.0 * count / s.Notes)) : 0;
    return QStringLiteral("%1 %2/%3 (%4%)").arg(QLatin1String(name)).arg(count).arg(s.Notes).arg(percent);
  };
  return QStringLiteral("%1, %2, %3").arg(part("right", s.Right), part("in tune", s.InTune), part("on time", s.OnTime));
}

QString MidiPitchText(int midi, int tune) {
  // Letters and accidentals of the twelve semitones from c, with sharps and with flats.
  static constexpr char SharpLetters[12] = {'c', 'c', 'd', 'd', 'e', 'f', 'f', 'g', 'g', 'a', 'a', 'b'};
  static constexpr char FlatLetters[12] = {'c', 'd', 'd', 'e', 'e', 'f', 'g', 'g', 'a', 'a', 'b', 'b'};
  static constexpr bool Black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
  // Maps negative MIDI numbers into 0..11 as well: -1 gives 11.
  const int semitone = ((midi % 12) + 12) % 12;
  const int octave = (midi - semitone) / 12 - 4;  // c1 = 60 is octave 1, c = 48 octave 0
  TPitch pitch;
  pitch.Octave = octave;
  // A negative tune spells black keys with flats: 61 is a d flat there and a c sharp otherwise.
  pitch.Letter = tune < 0 ? FlatLetters[semitone] : SharpLetters[semitone];
  pitch.Accidental = Black[semitone] ? (tune < 0 ? AccFlat : AccSharp) : AccNone;
  return PitchToText(pitch);
}

}  // namespace qh
