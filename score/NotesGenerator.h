// The random score generator: one practice score made from a lesson's rules.
//
// A score is a flat list of note tokens in playing order ("c2,4", "+f2,8", "0,2" for a
// rest). Measures are not marked in it; they follow from the durations, and the generator
// keeps for every note its measure, its position in that measure and the measure's note
// count. The whole score is made in the constructor.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "score/LessonInfo.h"
#include "score/PubUtil.h"
#include "score/ScoreNote.h"

namespace qh {

// The uniform source every draw of a score comes from. The same seed gives the same
// draws on every platform (the engine is fully specified and Draw does its own
// reduction to a range, unlike std::uniform_int_distribution).
class TRandomSource {
 public:
  explicit TRandomSource(std::uint32_t seed) : FSeed(seed), FEngine(seed) {}
  // A seed taken from the clock; two calls in a row give different seeds.
  static std::uint32_t ClockSeed();
  // A uniform value from 0 to n - 1 (0 when n < 1).
  int Draw(int n);
  std::uint32_t Seed() const { return FSeed; }

 private:
  std::uint32_t FSeed;
  std::mt19937 FEngine;
};

// The weights of a weak-spot score's pitches. The generator draws each next pitch among
// the natural pitch names of the lesson's range (the candidates) before it applies the step
// limit, the preference for the current direction and the random signs; with weights a
// candidate is drawn with a chance proportional to its weight instead of uniformly. So
// every rule of the lesson still holds and only how often each pitch comes changes.
// Weights are whole numbers, so that the same seed gives the same score everywhere.
struct TPitchWeights {
  // By the MIDI note a candidate sounds in the score's key ("f1" in G major is f sharp).
  std::map<int, int> ByMidi;
  // The weight of a candidate the map does not name.
  int Otherwise = 1;
};
// Weights are taken from 1 (so that every pitch of the range can still occur, and the
// generation always ends) to MaxPitchWeight (so that their sum fits a draw).
inline constexpr int MaxPitchWeight = 1 << 20;

class TNotesGenerator {
 public:
  // Makes a score of MeasureCount measures. The durations are the lesson's
  // AllowedDurations; `tune` is the key signature (-7..7) the random signs are fitted to;
  // without a seed the generator takes one from the clock, so every score is new.
  //
  // Arguments the generation cannot work with (see CheckArguments) make no score: the
  // note list stays empty and GetError says why. The generation always ends.
  TNotesGenerator(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1, const QString& Pitch2,
                  int PitchSpace, const QStringList& Durations, int RandomPause, int RandomAscend, int RandomDescend,
                  int tune, std::optional<std::uint32_t> seed = std::nullopt);

  // The lesson's values as arguments; the lesson should have passed CheckLesson.
  TNotesGenerator(const TLessonInfo& lesson, int MeasureCount, int tune,
                  std::optional<std::uint32_t> seed = std::nullopt);

  // The same with weighted pitches (a weak-spot score). Weights that are all equal give
  // the score the plain generator gives for the seed.
  TNotesGenerator(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1, const QString& Pitch2,
                  int PitchSpace, const QStringList& Durations, int RandomPause, int RandomAscend, int RandomDescend,
                  int tune, const TPitchWeights& weights, std::optional<std::uint32_t> seed = std::nullopt);
  TNotesGenerator(const TLessonInfo& lesson, int MeasureCount, int tune, const TPitchWeights& weights,
                  std::optional<std::uint32_t> seed = std::nullopt);

  // The note tokens of the score, in playing order.
  const QStringList& GetNotes() const { return Notes; }
  // The same notes parsed, each with its measure, position and the measure's note count.
  const std::vector<TScoreNote>& GetScoreNotes() const { return FScoreNotes; }
  // Measure number (1-based) of note i.
  int MeasureOf(int i) const;
  // 1-based position of note i in its measure; 1 marks the first note of a measure.
  int PositionInMeasure(int i) const;
  // Number of notes in the measure of note i.
  int NotesInMeasure(int i) const;
  int GetBeatsInSect() const { return BeatsInSect; }
  int GetOneBeatLength() const { return OneBeatLength; }
  int GetMeasureCount() const { return MeasureCount; }
  // The seed the score was made from: the same arguments and seed give the same score.
  std::uint32_t GetSeed() const { return FSeed; }
  // Empty when the score was made; otherwise why no score was made.
  const QString& GetError() const { return FError; }

  // Why the generation could not work with these arguments (empty when it can): a time
  // signature or measure count out of range, a duration list that is empty, holds a text
  // that is no duration or cannot fill every measure exactly, a bound that is not one of
  // the natural pitch names C2 .. b4, a negative step limit, a level outside 0..3 or a key
  // outside -7..7.
  static QString CheckArguments(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1,
                                const QString& Pitch2, int PitchSpace, const QStringList& Durations, int RandomPause,
                                int RandomAscend, int RandomDescend, int tune);

  // The steps of the generation, open so that each can be checked on its own.

  // The natural pitch names from one bound to the other, rising, both included; the order
  // of the bounds does not matter; equal bounds give that one name.
  static QStringList FillCandidates(const QString& Pitch1, const QString& Pitch2);
  // The weight of every candidate in the key `tune` (each from 1 to MaxPitchWeight),
  // divided by their greatest common divisor: equal weights become all ones.
  static std::vector<int> CandidateWeights(const QStringList& candidates, int tune, const TPitchWeights& weights);
  // Whether an alteration of this level (1 .. 3) happens: one draw of 13, 8 or 3 gives 0.
  static bool AlterationHappens(int level, TRandomSource& random);
  // Turns a plain pitch into a rest, a sharp or a flat with the three levels' chances.
  static QString ChooseAlteration(const QString& pitch, int RandomPause, int RandomAscend, int RandomDescend,
                                  TRandomSource& random);
  // Fits a random sign to the key: in keys other than C a sharp or flat becomes a natural
  // on a letter the key alters and is dropped on the others.
  static QString AdjustToKey(const QString& pitch, int tune);
  // One packed entry per note of every measure that is filled exactly:
  // measure x 65536 + position x 256 + count.
  static std::vector<int> BuildMeasureIndex(const QStringList& notes, int measureLength);
  // Carries every accidental to the later notes of its measure on the same letter and octave.
  static void CarryAccidentals(QStringList& notes, const std::vector<int>& measureIndex);
  // The later token with the earlier token's sign when both lie on the same letter and
  // octave and the earlier carries a different sign; otherwise the later token unchanged.
  static QString CarryAccidental(const QString& earlier, const QString& later);

 private:
  // The constructors' common part; no weights for a plain score.
  struct TWeighting {
    const TPitchWeights* Weights = nullptr;
  };
  TNotesGenerator(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1, const QString& Pitch2,
                  int PitchSpace, const QStringList& Durations, int RandomPause, int RandomAscend, int RandomDescend,
                  int tune, TWeighting weighting, std::optional<std::uint32_t> seed);
  void Generate(const QString& Pitch1, const QString& Pitch2, int PitchSpace, const QStringList& Durations,
                int RandomPause, int RandomAscend, int RandomDescend);
  // Draws the index of the next pitch among the candidates (given by their diatonic steps)
  // under the step limit and the preference for the current direction; updates the direction.
  int ChoosePitch(const std::vector<int>& candidateSteps, int PitchSpace);
  // One candidate's index: uniform for a plain score, by the weights for a weighted one.
  int DrawCandidate(int count);

  QStringList Notes;
  std::vector<TScoreNote> FScoreNotes;
  int MeasureCount = 0;
  int BeatsInSect = 0;
  int OneBeatLength = 0;

  int FTune = 0;
  std::uint32_t FSeed = 0;
  TRandomSource FRandom{0};
  QString FError;
  // The generation's running state: the last sounding pitch (no sign) and the direction.
  std::optional<int> FPreviousStep;
  int FDirection = 0;
  // A weighted score: the candidates' running sums of weights (empty for a plain score).
  std::vector<int> FCumulativeWeights;
};

// A score made from a lesson, after CheckLesson: the check's repairs or refusal, and the
// generator when the lesson was (made) sound.
struct TLessonScore {
  TLessonCheck Check;
  std::optional<TNotesGenerator> Generator;
};

// Checks the lesson and, unless it is refused, generates a score of MeasureCount measures
// from its sound form.
TLessonScore GenerateLessonScore(const TLessonInfo& lesson, int MeasureCount, int tune,
                                 std::optional<std::uint32_t> seed = std::nullopt);
// The same with weighted pitches: a weak-spot score within the lesson's rules; the lesson
// itself is not changed.
TLessonScore GenerateLessonScore(const TLessonInfo& lesson, int MeasureCount, int tune, const TPitchWeights& weights,
                                 std::optional<std::uint32_t> seed = std::nullopt);

}  // namespace qh
