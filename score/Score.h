// The score being practised, as one value: the parsed notes with their measures, the time
// signature, the key, the tempo, the voice and whether the metronome clicks.
//
// It is made once per generate command and shared read-only (TScorePtr) by everything that
// draws, plays, grades or exports it, so that the page, the demonstration, the listening grid
// and the tablature always agree on what is practised and at which tempo.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "score/ScoreNote.h"

namespace qh {

// Milliseconds per quarter note at a tempo: 60000 div beatSpeed (a tempo of 0 or less gives
// the default tempo's).
inline constexpr int DefaultBeatSpeed = 88;
int BeatMillisFor(int beatSpeed);

struct TScore {
  QString Lesson;                    // the lesson's name ("" for none)
  std::vector<TScoreNote> Notes;     // in playing order, each placed in its measure
  QStringList Tokens;                // the same notes as tokens ("g2,8.")
  int BeatsInSect = 4;               // time signature: beats per measure
  int BeatUnit = 4;                  // time signature: the beat's note value (2, 4 or 8)
  int Tune = 0;                      // key signature, -7..7
  int BeatSpeed = DefaultBeatSpeed;  // quarters per minute
  int Timbre = 22;                   // General MIDI program of the demonstration voice
  bool Metronome = true;             // the metronome clicks with the demonstration
  std::uint32_t Seed = 0;            // what the generator drew it from

  // Milliseconds per quarter note, from BeatSpeed.
  std::uint32_t BeatMillis() const { return static_cast<std::uint32_t>(BeatMillisFor(BeatSpeed)); }
  int TokenCount() const { return static_cast<int>(Notes.size()); }
  bool HasToken(int token) const { return token >= 0 && token < TokenCount(); }
  // Tokens [first, last) of the measure of `token`; {token, token + 1} for a token outside
  // the score or not placed in a measure.
  std::pair<int, int> MeasureRange(int token) const;
};

using TScorePtr = std::shared_ptr<const TScore>;

// A score of these notes (placed in measures of the time signature) and settings.
TScorePtr MakeScore(const QStringList& tokens, int beatsInSect, int beatUnit, int tune, int beatSpeed, int timbre = 22,
                    bool metronome = true, const QString& lesson = {}, std::uint32_t seed = 0);

}  // namespace qh
