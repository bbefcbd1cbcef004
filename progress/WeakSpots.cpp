/*
 * Turns the progress model into whole-number pitch weights: each MIDI note weighs the floor plus
 * its smoothed missed share, scaled, and those weights drive the lesson's score generator.
 */
#include "progress/WeakSpots.h"

#include <cmath>

namespace qh {

namespace {

constexpr int MaxMidi = 127;
// The grades every pitch starts with: one right, one missed.
constexpr double StartingRight = 1;
constexpr double StartingMissed = 1;

}  // namespace

double WeakSpotMissedShare(const TProgressModel& progress, int midi) {
  int graded = 0, right = 0;
  if (const TPitchProgress* pitch = progress.Pitch(midi)) {
    const TProgressStats& recent = pitch->Stats[TProgressPeriod::Last30Days];
    // Falls back to all time only when nothing was graded in the last 30 days.
    const TProgressStats& counted = recent.Graded > 0 ? recent : pitch->Stats[TProgressPeriod::AllTime];
    graded = counted.Graded;
    right = counted.Right;
  }
  // Example: 3 graded, 1 right gives (2+1)/(3+2) = 0.6; never graded gives 1/2.
  return (graded - right + StartingMissed) / (graded + StartingRight + StartingMissed);
}

TPitchWeights WeakSpotWeights(const TProgressModel& progress) {
  TPitchWeights weights;
  // Notes outside 0..127 weigh as never graded: lround(1000 × 0.75) = 750.
  weights.Otherwise = static_cast<int>(std::lround(WeakSpotScale * (WeakSpotFloor + 0.5)));
  // A share of 0.6 gives lround(1000 × 0.85) = 850.
  for (int midi = 0; midi <= MaxMidi; ++midi)
    weights.ByMidi[midi] =
        static_cast<int>(std::lround(WeakSpotScale * (WeakSpotFloor + WeakSpotMissedShare(progress, midi))));
  return weights;
}

TLessonScore GenerateWeakSpotScore(const TLessonInfo& lesson, int MeasureCount, int tune,
                                   const TProgressModel& progress, std::optional<std::uint32_t> seed) {
  return GenerateLessonScore(lesson, MeasureCount, tune, WeakSpotWeights(progress), seed);
}

}  // namespace qh
