// The grading of a take: the notes heard in the learner's repetition of a measure against
// the measure's written notes on the tempo grid.
//
// Heard and written notes are aligned in order (a note may be missed, an extra note may be
// played) by the cheapest alignment, where matching costs the timing error and a wrong
// pitch, and leaving a note unmatched costs more than any plausible match. Each written note
// then gets one mark:
//   missed      nothing heard for it;
//   wrong       heard more than RightNoteCents from the written pitch (after the tuning
//               offset): the played note is named;
//   out of tune more than InTuneCents from it;
//   early/late  more than EarlyLateMillis before or after its place on the grid;
//   right       otherwise.
// Besides the mark every grade says whether the note was in tune and on time (within
// OnTimeMillis), the numbers the summary counts.
#pragma once

#include "listening/NoteListener.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "playback/Player.h"

namespace qh {

// Tolerances. A harmonica reed sounds the right note within a quarter tone of it, so the
// half-semitone boundary is where a listener hears another note; 25 cents is where a
// trained ear starts to hear a note as off. Onsets are dated within about 10 ms, but a reed
// speaks 20 to 60 ms after the breath starts, so 50 ms counts as on time; only beyond
// 100 ms (more than half a sixteenth at the fastest tempo) is a note marked early or late.
inline constexpr double RightNoteCents = 50.0;
inline constexpr double InTuneCents = 25.0;
inline constexpr int OnTimeMillis = 50;
inline constexpr int EarlyLateMillis = 100;
// A heard note further than this from a written one is never taken for it.
inline constexpr int MaxMatchMillis = 400;

enum class TNoteMark { Right, OutOfTune, Early, Late, Wrong, Missed };

// "right", "out of tune", "early", "late", "wrong", "missed".
QString NoteMarkName(TNoteMark mark);

struct TWrittenNote {
  int Tag = 0;              // the score token's index
  std::int64_t Onset = 0;   // samples from the take's origin (the measure's first beat)
  std::int64_t Length = 0;  // samples
  int Midi = 0;
};

// The notes (not rests) of tokens [first, last) on the grid of `settings`, from the first
// token's beat, in samples at `sampleRate`.
std::vector<TWrittenNote> WrittenNotes(const QStringList& tokens, const TScoreTimelineSettings& settings,
                                       int sampleRate, int first = 0, std::optional<int> last = std::nullopt);

struct TGradeSettings {
  int SampleRate = 44100;
  std::int64_t Origin = 0;            // stream position of the take's first beat
  std::int64_t LatencySamples = 0;    // from a sound made to its being heard (calibration)
  std::optional<double> TuningCents;  // the instrument's tuning; estimated from the take when empty
  bool FromFirstNote = false;         // timing counts from the learner's first note, not the grid
};

struct TNoteGrade {
  TWrittenNote Written;
  TNoteMark Mark = TNoteMark::Missed;
  std::optional<TDetectedNote> Heard;
  int HeardMidi = 0;        // the semitone heard (tuning applied)
  double Cents = 0;         // heard minus written, tuning applied
  double TimingMillis = 0;  // heard onset minus written onset (negative: early)
  bool InTune = false;
  bool OnTime = false;
};

struct TTakeGrade {
  std::vector<TNoteGrade> Notes;
  double TuningCents = 0;
  int ExtraNotes = 0;  // heard notes that belong to no written note
};

TTakeGrade GradeTake(const std::vector<TWrittenNote>& written, const std::vector<TDetectedNote>& heard,
                     const TGradeSettings& settings);

// The instrument's tuning carried across the takes of a run, so that a measure of two
// notes is judged with what the whole run has heard: the median distance from the nearest
// semitone of the last MaxTuningNotes notes heard (TuningOffsetCents), once three are
// known; before that the tuning of an earlier run of the same harmonica (the prior), if any.
inline constexpr std::size_t MaxTuningNotes = 64;
class TTuningTracker {
 public:
  // An earlier run's tuning of this harmonica (nothing: none known); the notes heard go.
  void Reset(std::optional<double> prior);
  // The tuning to grade a take with these notes by (the notes heard so far and these).
  double Estimate(const std::vector<TDetectedNote>& take) const;
  // The take's notes are heard: later takes are graded with them.
  void Add(const std::vector<TDetectedNote>& take);
  // The tuning known now: from three notes on, else the prior.
  std::optional<double> Current() const;

 private:
  std::vector<TDetectedNote> FNotes;
  std::optional<double> FPrior;
};

struct TGradeSummary {
  int Notes = 0;
  int Right = 0;   // marked right
  int InTune = 0;  // right note, within InTuneCents
  int OnTime = 0;  // heard within OnTimeMillis of its place
  TGradeSummary& operator+=(const TGradeSummary& other);
};
TGradeSummary SummarizeGrades(const std::vector<TNoteGrade>& grades);
// "right 7/8 (88%), in tune 6/8 (75%), on time 8/8 (100%)"
QString SummaryText(const TGradeSummary& summary);

// A MIDI note as the program writes pitches ("c1", "+f1", "-b1", "E"), spelt with flats
// in flat keys and sharps otherwise.
QString MidiPitchText(int midi, int tune);

}  // namespace qh
