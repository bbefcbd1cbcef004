// One note token of a score, parsed once: its texts, its pitch and duration as values, and
// where it stands in the score's measures.
//
// The token text ("g2,8.", "0,4" for a quarter rest) stays the format of the files and of
// the command line; everything that draws, plays or exports a score reads these records
// instead of splitting the text again.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

#include "score/PubUtil.h"

namespace qh {

// The pitch text of a rest.
inline constexpr QStringView RestPitch = u"0";

struct TScoreNote {
  QString Token;         // "g2,8." as in files and on the command line
  QString PitchText;     // "g2"; "0" for a rest
  QString DurationText;  // "8."
  bool IsRest = true;
  TPitch Pitch;         // meaningful when !IsRest
  int Denominator = 0;  // 1 2 4 8 16 32
  bool Dotted = false;
  int Length32 = 0;  // length in 32nd notes
  int Measure = 0;   // 1-based measure, 0 when not placed in a score
  int Position = 0;  // 1-based position in its measure
  int Count = 0;     // notes in its measure
};

// Parses one token; empty when it is malformed (ParseToken's rules).
std::optional<TScoreNote> ParseScoreNote(QStringView token);

// The note as ParseToken describes it (staff step, accidental, duration).
TNoteInfo ToNoteInfo(const TScoreNote& note);

// Parses every token and places the notes in measures of `measureLength` 32nds: each run
// of notes that fills a measure exactly gets its measure, position and count. Notes after
// the last measure that is filled exactly (and every note when measureLength < 1) stay
// unplaced. Empty when a token is malformed.
std::optional<std::vector<TScoreNote>> ParseScoreNotes(const QStringList& tokens, int measureLength);

// Places parsed notes in measures as ParseScoreNotes does.
void PlaceInMeasures(std::vector<TScoreNote>& notes, int measureLength);

}  // namespace qh
