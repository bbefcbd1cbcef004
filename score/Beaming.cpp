/*
 * Splits a score into beam groups, one measure at a time. BeamGroups walks the notes and, at each
 * measure's first note (Position 1), hands that measure's index range, taken from the note's
 * Count, to MeasureGroups. MeasureGroups keeps a running onset in 32nds and extends a run while
 * consecutive beamable notes start and end in the same beat. BeamGroupOf runs the same pass over
 * only the measure that holds note i and returns the group containing it. BeamBeatLength gives
 * both of them the beat in 32nds.
 */
#include "score/Beaming.h"

namespace qh {

namespace {

// The groups of the measure whose notes are notes[first .. first + count - 1].
void MeasureGroups(std::span<const TScoreNote> notes, int first, int count, int beat, std::vector<TBeamGroup>& out) {
  const int size = static_cast<int>(notes.size());
  int onset = 0;
  int runFirst = -1, runLast = -1, runBeat = -1;
  // Ends the current run; a run of a single note is dropped, since a group needs First < Last.
  const auto close = [&] {
    if (runFirst >= 0 && runLast > runFirst) out.push_back({runFirst, runLast});
    runFirst = runLast = runBeat = -1;
  };
  for (int j = first; j < first + count && j < size; ++j) {
    const TScoreNote& note = notes[static_cast<std::size_t>(j)];
    const int length = note.Length32;
    // With beat 8 (a quarter), a note at onset 4 of length 8 gives startBeat 0 and endBeat 11 / 8
    // = 1, so it crosses a beat and breaks the run. With beat 0, every note falls in beat 0.
    const int startBeat = beat > 0 ? onset / beat : 0;
    const int endBeat = beat > 0 && length > 0 ? (onset + length - 1) / beat : startBeat;
    onset += length;
    // A rest, a note longer than an eighth or a note across a beat closes the run; onset has
    // already moved past it.
    if (!IsBeamable(note) || startBeat != endBeat) {
      close();
      continue;
    }
    // A beamable note that starts a new beat ends the previous run and begins its own.
    if (runFirst >= 0 && runBeat != startBeat) close();
    if (runFirst < 0) {
      runFirst = j;
      runBeat = startBeat;
    }
    runLast = j;
  }
  close();
}

}  // namespace

int BeamBeatLength(int beatsInSect, int oneBeatLength) {
  if (oneBeatLength <= 0) return 0;
  // Compound time: three eighths make one beat.
  if (oneBeatLength == 8 && beatsInSect % 3 == 0) return 12;
  // For example, 4 gives 8 and 2 gives 16; a lower number above 32 gives 0.
  return 32 / oneBeatLength;
}

bool IsBeamable(const TScoreNote& note) { return !note.IsRest && note.Denominator >= 8; }

int BeamCount(const TScoreNote& note) {
  if (note.IsRest) return 0;
  switch (note.Denominator) {
    case 8: return 1;
    case 16: return 2;
    case 32: return 3;
    default: return 0;
  }
}

std::vector<TBeamGroup> BeamGroups(std::span<const TScoreNote> notes, int beatsInSect, int oneBeatLength) {
  std::vector<TBeamGroup> groups;
  const int beat = BeamBeatLength(beatsInSect, oneBeatLength);
  const int size = static_cast<int>(notes.size());
  int i = 0;
  while (i < size) {
    const TScoreNote& note = notes[static_cast<std::size_t>(i)];
    // Only a measure's first note opens a measure; notes outside measures, or without a count, are
    // stepped over one by one.
    if (note.Measure < 1 || note.Position != 1 || note.Count < 1) {
      ++i;
      continue;
    }
    MeasureGroups(notes, i, note.Count, beat, groups);
    i += note.Count;
  }
  return groups;
}

std::optional<TBeamGroup> BeamGroupOf(std::span<const TScoreNote> notes, int i, int beatsInSect, int oneBeatLength) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return std::nullopt;
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  if (note.Measure < 1 || !IsBeamable(note)) return std::nullopt;
  std::vector<TBeamGroup> groups;
  // i - Position + 1 is the index of the measure's first note: note 10 at Position 3 gives 8.
  MeasureGroups(notes, i - note.Position + 1, note.Count, BeamBeatLength(beatsInSect, oneBeatLength), groups);
  for (const TBeamGroup& g : groups)
    if (g.First <= i && i <= g.Last) return g;
  return std::nullopt;
}

}  // namespace qh
