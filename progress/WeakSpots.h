// Weak-spot scores: the weights that make the generator favour the pitches the learner
// gets wrong, within the current lesson's rules.
//
// A pitch weighs WeakSpotFloor plus its share missed (every mark but right). The share is
// taken over the last 30 days when the pitch was graded then, else over all time (recent
// playing tells more than old, but a pitch not played lately is still known), and drawn
// towards one half by one right and one missed grade that every pitch starts with, so that
// a single grade does not decide: a pitch never graded weighs the floor plus one half, a
// pitch always missed nearly the floor plus one. The floor keeps every pitch of the range
// in the scores: with 0.25, a pitch played right every time still comes about a fifth as
// often as one always missed.
#pragma once

#include "progress/ProgressModel.h"
#include "score/NotesGenerator.h"

#include <optional>

namespace qh {

inline constexpr double WeakSpotFloor = 0.25;
// The generator takes whole weights: a weight is the one above times this.
inline constexpr int WeakSpotScale = 1000;

// The share of a pitch's grades that were not right, with the starting grades above.
double WeakSpotMissedShare(const TProgressModel& progress, int midi);

// The weights of every MIDI note for TNotesGenerator.
TPitchWeights WeakSpotWeights(const TProgressModel& progress);

// A weak-spot score: the lesson's rules, the pitches weighted by the learner's progress.
TLessonScore GenerateWeakSpotScore(const TLessonInfo& lesson, int MeasureCount, int tune,
                                   const TProgressModel& progress, std::optional<std::uint32_t> seed = std::nullopt);

}  // namespace qh
