// Beaming by the beat: which notes of a score share a beam when the page is engraved in the
// modern style, and the MusicXML export writes the same groups.
//
// A beat is the time signature's lower value, except in 3/8 and 6/8, where it is a dotted
// quarter. Eighths and shorter notes (dotted ones too) that lie wholly inside one beat and
// follow each other without a rest between them share a beam; a group needs two notes.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "score/ScoreNote.h"

namespace qh {

// Length of one beat in 32nds: 12 for 3/8 and 6/8, else 32 div the lower number (0 when
// the lower number is not positive).
int BeamBeatLength(int beatsInSect, int oneBeatLength);

// A run of notes that share a beam: indices into the score, First < Last.
struct TBeamGroup {
  int First = 0;
  int Last = 0;
  friend bool operator==(const TBeamGroup&, const TBeamGroup&) = default;
};

// Whether a note takes part in beaming at all: a sounding eighth or shorter.
bool IsBeamable(const TScoreNote& note);
// Beams of a note's value: 1 for an eighth, 2 for a sixteenth, 3 for a thirty-second (dots
// do not count), 0 for longer notes and rests.
int BeamCount(const TScoreNote& note);

// Every beam group of the score, in order. Notes not placed in a measure are never beamed.
std::vector<TBeamGroup> BeamGroups(std::span<const TScoreNote> notes, int beatsInSect, int oneBeatLength);
// The group of note i, if it has one (only its measure is looked at).
std::optional<TBeamGroup> BeamGroupOf(std::span<const TScoreNote> notes, int i, int beatsInSect, int oneBeatLength);

}  // namespace qh
