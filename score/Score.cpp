/*
 * Builds the shared score value. MakeScore stores the settings and parses the tokens into notes
 * placed in measures of the time signature's length. MeasureRange later finds the notes that share
 * a measure from those placements.
 */
#include "score/Score.h"

namespace qh {

// At the default tempo 60000 / 88 gives 681 (integer division); at 120 it gives 500.
int BeatMillisFor(int beatSpeed) { return 60000 / (beatSpeed > 0 ? beatSpeed : DefaultBeatSpeed); }

std::pair<int, int> TScore::MeasureRange(int token) const {
  if (!HasToken(token)) return {token, token + 1};
  const int measure = Notes[static_cast<std::size_t>(token)].Measure;
  // Measure 0 marks a note that is not placed in any measure.
  if (measure == 0) return {token, token + 1};
  // The walk widens outwards while neighbours share the measure number. With measures 1,1,2,2,2,
  // token 3 gives {2, 5}.
  int first = token, last = token + 1;
  while (first > 0 && Notes[static_cast<std::size_t>(first - 1)].Measure == measure) --first;
  while (last < TokenCount() && Notes[static_cast<std::size_t>(last)].Measure == measure) ++last;
  return {first, last};
}

TScorePtr MakeScore(const QStringList& tokens, int beatsInSect, int beatUnit, int tune, int beatSpeed, int timbre,
                    bool metronome, const QString& lesson, std::uint32_t seed) {
  auto score = std::make_shared<TScore>();
  score->Lesson = lesson;
  score->BeatsInSect = beatsInSect;
  score->BeatUnit = beatUnit;
  score->Tune = tune;
  score->BeatSpeed = beatSpeed;
  score->Timbre = timbre;
  score->Metronome = metronome;
  score->Seed = seed;
  // Measure length in 32nds: 3/4 gives 3 x 32 / 4 = 24, and 6/8 gives 6 x 32 / 8 = 24. A beat unit
  // of 0 or less gives 0.
  const int measureLength = beatUnit > 0 ? beatsInSect * 32 / beatUnit : 0;
  // Malformed tokens make no notes: what is kept is what plays and draws.
  if (auto notes = ParseScoreNotes(tokens, measureLength)) {
    score->Notes = std::move(*notes);
    // Tokens are stored only together with the parsed notes, so a refused list leaves both empty
    // while the settings stay.
    score->Tokens = tokens;
  }
  return score;
}

}  // namespace qh
