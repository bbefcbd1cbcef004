/*
 * Turns note tokens into TScoreNote records and numbers them by measure. ParseScoreNote accepts a
 * token only if ParseToken does, then fills the texts, pitch and length in 32nds. ParseScoreNotes
 * fails as a whole on any bad token, then hands the list to PlaceInMeasures.
 */
#include "score/ScoreNote.h"

namespace qh {

std::optional<TScoreNote> ParseScoreNote(QStringView token) {
  TNoteInfo info;
  if (ParseToken(token, info) != ParseOk) return std::nullopt;
  TScoreNote note;
  note.Token = token.toString();
  SplitToken(token, note.PitchText, note.DurationText);
  note.IsRest = !info.IsNote;
  if (!note.IsRest) note.Pitch = *ParsePitch(note.PitchText);
  note.Denominator = info.Denominator;
  note.Dotted = info.Dotted;
  note.Length32 = *DurationTo32nds(note.DurationText);
  return note;
}

TNoteInfo ToNoteInfo(const TScoreNote& note) {
  TNoteInfo info;
  info.Denominator = note.Denominator;
  info.Dotted = note.Dotted;
  if (note.IsRest) return info;
  info.IsNote = true;
  info.Accidental = note.Pitch.Accidental;
  info.StaffStep = StaffStepOf(note.Pitch);
  return info;
}

std::optional<std::vector<TScoreNote>> ParseScoreNotes(const QStringList& tokens, int measureLength) {
  std::vector<TScoreNote> notes;
  notes.reserve(static_cast<std::size_t>(tokens.size()));
  for (const QString& token : tokens) {
    std::optional<TScoreNote> note = ParseScoreNote(token);
    if (!note) return std::nullopt;
    notes.push_back(std::move(*note));
  }
  PlaceInMeasures(notes, measureLength);
  return notes;
}

void PlaceInMeasures(std::vector<TScoreNote>& notes, int measureLength) {
  // Every note is reset first, so placing again with another measure length leaves no stale
  // numbers.
  for (TScoreNote& note : notes) note.Measure = note.Position = note.Count = 0;
  if (measureLength < 1) return;
  int sum = 0;
  std::size_t first = 0;
  int measure = 1;
  for (std::size_t k = 0; k < notes.size(); ++k) {
    sum += notes[k].Length32;
    if (sum < measureLength) continue;
    if (sum == measureLength) {
      // With measureLength 32 and lengths 8, 8, 16, the sum first reaches 32 at k = 2 with first =
      // 0: count 3, positions 1 to 3, all in measure 1.
      const int count = static_cast<int>(k + 1 - first);
      for (std::size_t j = first; j <= k; ++j) {
        notes[j].Measure = measure;
        notes[j].Position = static_cast<int>(j - first) + 1;
        notes[j].Count = count;
      }
      ++measure;
    }
    // A run that overshoots the measure is left unplaced, like everything after it.
    if (sum > measureLength) return;
    // The next measure's run starts just after the note that closed this one.
    sum = 0;
    first = k + 1;
  }
}

}  // namespace qh
