/*
 * Makes a random line of notes for a lesson and keeps it both as "pitch,duration" tokens and as
 * parsed score notes. The constructors all lead to one, which checks every argument with
 * CheckArguments, builds cumulative pitch weights when weights are given, and then calls Generate.
 * Generate fills each measure exactly with drawn durations and picks every pitch through
 * ChoosePitch, ChooseAlteration and AdjustToKey. It then aligns accidentals inside each measure
 * using the packed measure index. All draws come from one TRandomSource, seeded by the caller or
 * by the clock, so the same seed and arguments give the same notes.
 */
#include "score/NotesGenerator.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace qh {

namespace {

// MeasureIndex packs measure x 65536 + position x 256 + count into one 32-bit number.
constexpr int MeasureShift = 16;
// Example of the packing: the 3rd of 5 notes in measure 2 is 2 × 65536 + 3 × 256 + 5 = 131845;
// ByteMask takes the count back out of the low byte.
constexpr int PositionShift = 8;
constexpr int ByteMask = 0xFF;
// Largest measure length the packing allows: every note lasts at least one 32nd, so a
// measure never holds more notes than it has 32nds, and position and count have 8 bits.
constexpr int MaxMeasureLength = ByteMask;
// Largest measure number the packing allows in a signed 32-bit entry.
constexpr int MaxMeasureCount = std::numeric_limits<std::int32_t>::max() >> MeasureShift;
// These limits are checked before MeasureLength is called, so that function only ever sees meter
// values inside them.
constexpr int MaxBeatsInSect = 255;
constexpr int MaxOneBeatLength = 32;

// The natural pitch names of the range walk, rising: C2 .. B2, C1 .. B1, C .. B, c .. b,
// c1 .. b1, c2 .. b2, c3 .. b3, c4 .. b4.
const QStringList& WalkNames() {
  // Built once, on the first call. The 56 names rise in pitch, so a name's place in the list gives
  // its order against the others.
  static const QStringList names = [] {
    QStringList list;
    const QString letters = QStringLiteral("CDEFGAB");
    // Capital letters with the marks "2", "1" and none give the three lowest octaves, lowest
    // first.
    for (const char* mark : {"2", "1", ""})
      for (QChar letter : letters) list << QString(letter) + QLatin1String(mark);
    for (const char* mark : {"", "1", "2", "3", "4"})
      for (QChar letter : letters) list << QString(letter.toLower()) + QLatin1String(mark);
    return list;
  }();
  return names;
}

// '.' counts as a sign here, like '+' and '-', because SignOf writes it for any accidental that is
// neither sharp nor flat.
bool HasSign(QStringView pitch) {
  return !pitch.isEmpty() && (pitch[0] == u'+' || pitch[0] == u'-' || pitch[0] == u'.');
}

QChar SignOf(int accidental) {
  switch (accidental) {
    case AccSharp: return u'+';
    case AccFlat: return u'-';
    default: return u'.';
  }
}

// Length of a token's duration in 32nds; 0 when the token has none.
int TokenLength(const QString& token) {
  // A token whose split fails adds 0, so BuildMeasureIndex never completes a measure from it.
  QString pitch, duration;
  if (SplitToken(token, pitch, duration)) return 0;
  return DurationTo32nds(duration).value_or(0);
}

enum class TAlteration { Rest, Sharp, Flat };

// The order in which the three kinds are tried, chosen by one draw of 3.
constexpr std::array<std::array<TAlteration, 3>, 3> AlterationOrders{{
    {TAlteration::Rest, TAlteration::Sharp, TAlteration::Flat},
    {TAlteration::Flat, TAlteration::Rest, TAlteration::Sharp},
    {TAlteration::Sharp, TAlteration::Flat, TAlteration::Rest},
}};

// 32-bit mix of a 64-bit value (the finaliser of SplitMix64).
std::uint32_t Mix(std::uint64_t x) {
  // Shift, xor and multiply rounds spread every input bit over the 64-bit value; the two halves
  // are then folded into 32 bits.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  return static_cast<std::uint32_t>(x ^ (x >> 32));
}

}  // namespace

// ---------------------------------------------------------------- TRandomSource

std::uint32_t TRandomSource::ClockSeed() {
  // The atomic counter changes the mixed input on every call, so two seeds taken within one clock
  // tick still differ.
  static std::atomic<std::uint64_t> calls{0};
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return Mix(static_cast<std::uint64_t>(now) + 0x632BE59BD9B4E019ull * ++calls);
}

// Example for n = 3: 2^32 mod 3 = 1, so bound is 2^32 − 1 and only that one value is drawn again;
// every other value maps to 0, 1 or 2 equally often.
int TRandomSource::Draw(int n) {
  if (n < 1) return 0;
  // Rejection keeps every value equally likely: only whole multiples of n are used.
  const std::uint64_t range = std::uint64_t{1} << 32;
  const std::uint64_t bound = range - range % static_cast<std::uint64_t>(n);
  std::uint64_t x;
  do {
    x = FEngine();
  } while (x >= bound);
  return static_cast<int>(x % static_cast<std::uint64_t>(n));
}

// ---------------------------------------------------------------- construction

TNotesGenerator::TNotesGenerator(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1,
                                 const QString& Pitch2, int PitchSpace, const QStringList& Durations, int RandomPause,
                                 int RandomAscend, int RandomDescend, int tune, std::optional<std::uint32_t> seed)
    : TNotesGenerator(BeatsInSect, OneBeatLength, MeasureCount, Pitch1, Pitch2, PitchSpace, Durations, RandomPause,
                      RandomAscend, RandomDescend, tune, TWeighting{}, seed) {}

// Passes the address of `weights` on, so the weights only need to live for the length of the
// constructor call.
TNotesGenerator::TNotesGenerator(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1,
                                 const QString& Pitch2, int PitchSpace, const QStringList& Durations, int RandomPause,
                                 int RandomAscend, int RandomDescend, int tune, const TPitchWeights& weights,
                                 std::optional<std::uint32_t> seed)
    : TNotesGenerator(BeatsInSect, OneBeatLength, MeasureCount, Pitch1, Pitch2, PitchSpace, Durations, RandomPause,
                      RandomAscend, RandomDescend, tune, TWeighting{&weights}, seed) {}

// The constructor that does the work. When a check fails, FError holds the reason and no notes are
// generated.
TNotesGenerator::TNotesGenerator(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1,
                                 const QString& Pitch2, int PitchSpace, const QStringList& Durations, int RandomPause,
                                 int RandomAscend, int RandomDescend, int tune, TWeighting weighting,
                                 std::optional<std::uint32_t> seed)
    : MeasureCount(MeasureCount),
      BeatsInSect(BeatsInSect),
      OneBeatLength(OneBeatLength),
      FTune(tune),
      FSeed(seed ? *seed : TRandomSource::ClockSeed()),
      FRandom(FSeed) {
  FError = CheckArguments(BeatsInSect, OneBeatLength, MeasureCount, Pitch1, Pitch2, PitchSpace, Durations, RandomPause,
                          RandomAscend, RandomDescend, tune);
  if (!FError.isEmpty()) return;
  // FillCandidates gets the same bounds here as in Generate, so the weight list has one entry for
  // each candidate. DrawCandidate relies on that.
  if (weighting.Weights) {
    const std::vector<int> weights = CandidateWeights(FillCandidates(Pitch1, Pitch2), tune, *weighting.Weights);
    FCumulativeWeights.resize(weights.size());
    // Example: weights 1, 3, 2 become cumulative sums 1, 4, 6.
    std::partial_sum(weights.begin(), weights.end(), FCumulativeWeights.begin());
  }
  Generate(Pitch1, Pitch2, PitchSpace, Durations, RandomPause, RandomAscend, RandomDescend);
}

// The lesson's length types become the list of allowed durations; the rest of the work is the same
// as with separate arguments.
TNotesGenerator::TNotesGenerator(const TLessonInfo& lesson, int MeasureCount, int tune,
                                 std::optional<std::uint32_t> seed)
    : TNotesGenerator(lesson.BeatsInSect, lesson.OneBeatLength, MeasureCount, lesson.Pitch1, lesson.Pitch2,
                      lesson.PitchSpace, AllowedDurations(lesson.LengthTypes), lesson.RandomPause, lesson.RandomAscend,
                      lesson.RandomDescend, tune, seed) {}

TNotesGenerator::TNotesGenerator(const TLessonInfo& lesson, int MeasureCount, int tune, const TPitchWeights& weights,
                                 std::optional<std::uint32_t> seed)
    : TNotesGenerator(lesson.BeatsInSect, lesson.OneBeatLength, MeasureCount, lesson.Pitch1, lesson.Pitch2,
                      lesson.PitchSpace, AllowedDurations(lesson.LengthTypes), lesson.RandomPause, lesson.RandomAscend,
                      lesson.RandomDescend, tune, weights, seed) {}

// Returns an empty text when every argument is usable, else a translated reason for the first one
// found wrong, in the order of the checks below.
QString TNotesGenerator::CheckArguments(int BeatsInSect, int OneBeatLength, int MeasureCount, const QString& Pitch1,
                                        const QString& Pitch2, int PitchSpace, const QStringList& Durations,
                                        int RandomPause, int RandomAscend, int RandomDescend, int tune) {
  if (BeatsInSect < 1 || BeatsInSect > MaxBeatsInSect || OneBeatLength < 1 || OneBeatLength > MaxOneBeatLength)
    return QCoreApplication::translate("qh::NotesGenerator", "节拍类型 %1/%2 无效。")
        .arg(BeatsInSect)
        .arg(OneBeatLength);
  const int measureLength = MeasureLength(BeatsInSect, OneBeatLength);
  // The measure length must fit in the 8-bit position and count fields of the packed index.
  if (measureLength < 1 || measureLength > MaxMeasureLength)
    return QCoreApplication::translate("qh::NotesGenerator", "节拍类型 %1/%2 的小节长度无效。")
        .arg(BeatsInSect)
        .arg(OneBeatLength);
  if (MeasureCount < 0 || MeasureCount > MaxMeasureCount)
    return QCoreApplication::translate("qh::NotesGenerator", "小节数 %1 超出 0 到 %2。")
        .arg(MeasureCount)
        .arg(MaxMeasureCount);
  if (Durations.isEmpty()) return QCoreApplication::translate("qh::NotesGenerator", "没有可用的时值。");

  std::vector<int> lengths;
  for (const QString& duration : Durations) {
    const std::optional<int> length = DurationTo32nds(duration);
    // A duration must parse and last at least one 32nd; a zero length could never fill a measure.
    if (!length || *length < 1)
      return QCoreApplication::translate("qh::NotesGenerator", "“%1”不是时值。").arg(duration);
    lengths.push_back(*length);
  }
  // Every part of a measure the values can reach must leave nothing or room for a value;
  // otherwise the generator would draw forever at that point.
  std::vector<bool> reachable(static_cast<std::size_t>(measureLength) + 1, false);
  reachable[0] = true;
  for (int filled = 0; filled < measureLength; ++filled) {
    if (!reachable[static_cast<std::size_t>(filled)]) continue;
    bool fits = false;
    for (int length : lengths)
      if (filled + length <= measureLength) {
        fits = true;
        reachable[static_cast<std::size_t>(filled + length)] = true;
      }
    // Only points that can be reached are tested, which are exactly the points Generate can stand
    // at partway through a measure.
    if (!fits)
      return QCoreApplication::translate("qh::NotesGenerator", "时值 %1 不能把 %2/%3 拍的小节恰好填满。")
          .arg(Durations.join(QLatin1Char(' ')), QString::number(BeatsInSect), QString::number(OneBeatLength));
  }

  // Both bounds must be natural names from the walk. FillCandidates finds its range only by
  // matching these names.
  for (const QString* bound : {&Pitch1, &Pitch2})
    if (!WalkNames().contains(*bound))
      return QCoreApplication::translate("qh::NotesGenerator", "音高边界“%1”不是 C2 到 b4 之间的音名。").arg(*bound);
  if (PitchSpace < 0)
    return QCoreApplication::translate("qh::NotesGenerator", "相邻音差max %1 不能小于 0。").arg(PitchSpace);
  // Each level picks one chance in AlterationHappens; 0 turns that alteration off.
  for (int level : {RandomPause, RandomAscend, RandomDescend})
    if (level < 0 || level > MaxRandomLevel)
      return QCoreApplication::translate("qh::NotesGenerator", "概率等级 %1 超出 0 到 3。").arg(level);
  if (tune < MinTune || tune > MaxTune)
    return QCoreApplication::translate("qh::NotesGenerator", "调号 %1 超出 -7 到 7。").arg(tune);
  return {};
}

// ---------------------------------------------------------------- generation

void TNotesGenerator::Generate(const QString& Pitch1, const QString& Pitch2, int PitchSpace,
                               const QStringList& Durations, int RandomPause, int RandomAscend, int RandomDescend) {
  const QStringList candidates = FillCandidates(Pitch1, Pitch2);
  std::vector<int> candidateSteps;
  candidateSteps.reserve(static_cast<std::size_t>(candidates.size()));
  // The checked bounds make every candidate a known name, so the fallback of 0 is never used as a
  // step.
  for (const QString& candidate : candidates) candidateSteps.push_back(DiatonicStep(candidate).value_or(0));
  std::vector<int> lengths;
  for (const QString& duration : Durations) lengths.push_back(DurationTo32nds(duration).value_or(0));

  const int measureLength = MeasureLength(BeatsInSect, OneBeatLength);
  // Clears any earlier result, and forgets the previous pitch so the first note may be any
  // candidate.
  Notes.clear();
  FPreviousStep.reset();
  // The starting direction is down, none or up (−1, 0 or 1), drawn once for the whole line.
  FDirection = FRandom.Draw(3) - 1;

  for (int measure = 0; measure < MeasureCount; ++measure) {
    int filled = 0;
    for (;;) {
      // Durations are drawn uniformly. A draw that overruns the measure is drawn again, and
      // CheckArguments has made sure some value always fits.
      const int choice = FRandom.Draw(static_cast<int>(Durations.size()));
      const int length = lengths[static_cast<std::size_t>(choice)];
      if (filled + length > measureLength) continue;

      // A pitch is chosen even when the alteration then turns the note into a rest.
      const int index = ChoosePitch(candidateSteps, PitchSpace);
      QString pitch = ChooseAlteration(candidates[index], RandomPause, RandomAscend, RandomDescend, FRandom);
      pitch = AdjustToKey(pitch, FTune);
      // A rest leaves the last sounding pitch as it was: the next note's step is measured
      // against the note before the rests.
      if (pitch != RestPitch) FPreviousStep = candidateSteps[static_cast<std::size_t>(index)];
      // Each token is the pitch text, a comma, then the duration text exactly as given.
      Notes << pitch + u',' + Durations[choice];

      // A measure ends only on an exact fill, so each measure's lengths sum to measureLength.
      if (filled + length == measureLength) break;
      filled += length;
    }
  }
  CarryAccidentals(Notes, BuildMeasureIndex(Notes, measureLength));
  // Every token was made from the candidates and the durations, so every one parses.
  FScoreNotes = ParseScoreNotes(Notes, measureLength).value_or(std::vector<TScoreNote>{});
}

// Draws uniformly when there are no weights or their count differs from the candidates. Otherwise
// it draws by weight. Example: with sums 1, 4, 6, a draw of 0 gives index 0, draws of 1 to 3 give
// 1, and 4 or 5 give 2.
int TNotesGenerator::DrawCandidate(int count) {
  if (FCumulativeWeights.size() != static_cast<std::size_t>(count)) return FRandom.Draw(count);
  const int x = FRandom.Draw(FCumulativeWeights.back());
  return static_cast<int>(std::upper_bound(FCumulativeWeights.begin(), FCumulativeWeights.end(), x) -
                          FCumulativeWeights.begin());
}

// After the first note, a candidate more than PitchSpace steps from the previous sounding note is
// drawn again. Repeating the previous pitch is always within reach and every candidate has a
// weight of at least 1, so the loop ends.
int TNotesGenerator::ChoosePitch(const std::vector<int>& candidateSteps, int PitchSpace) {
  const int count = static_cast<int>(candidateSteps.size());
  if (!FPreviousStep) return DrawCandidate(count);
  for (;;) {
    const int index = DrawCandidate(count);
    const int d = candidateSteps[static_cast<std::size_t>(index)] - *FPreviousStep;
    if (std::abs(d) > PitchSpace) continue;
    // A repeat or a turn against the current direction is accepted half the time.
    const bool turns = d == 0 || (d > 0 && FDirection < 0) || (d < 0 && FDirection > 0);
    if (turns && FRandom.Draw(2) != 0) continue;
    // The direction takes the sign of the step just made; after a repeat it is 0, and then only
    // another repeat counts as turning.
    FDirection = d;
    return index;
  }
}

// Returns the walk names from whichever bound comes first up to the other one, both included.
// Example: "e" and "C" give C D E F G A B c d e.
QStringList TNotesGenerator::FillCandidates(const QString& Pitch1, const QString& Pitch2) {
  if (Pitch1 == Pitch2) return {Pitch1};
  QStringList candidates;
  int boundsMet = 0;
  for (const QString& name : WalkNames()) {
    if (name == Pitch1 || name == Pitch2) ++boundsMet;
    if (boundsMet > 0) candidates << name;
    if (boundsMet == 2) break;
  }
  return candidates;
}

// Each candidate takes its weight from ByMidi, looked up by its MIDI number in the key; when there
// is no entry, or no MIDI number, it takes Otherwise. The weight is clamped to 1..MaxPitchWeight
// and all weights are divided by their common divisor. Example: 2, 6, 4 become 1, 3, 2.
std::vector<int> TNotesGenerator::CandidateWeights(const QStringList& candidates, int tune,
                                                   const TPitchWeights& weights) {
  std::vector<int> result;
  result.reserve(static_cast<std::size_t>(candidates.size()));
  int divisor = 0;
  for (const QString& candidate : candidates) {
    int weight = weights.Otherwise;
    if (const std::optional<int> midi = PitchTextToMidi(candidate, tune))
      if (const auto found = weights.ByMidi.find(*midi); found != weights.ByMidi.end()) weight = found->second;
    weight = std::clamp(weight, 1, MaxPitchWeight);
    divisor = std::gcd(divisor, weight);
    result.push_back(weight);
  }
  for (int& weight : result) weight /= divisor;
  return result;
}

// Chance of one alteration kind at each level: 1 in 13, 1 in 8, 1 in 3; any other level never
// happens.
bool TNotesGenerator::AlterationHappens(int level, TRandomSource& random) {
  switch (level) {
    case 1: return random.Draw(13) == 0;
    case 2: return random.Draw(8) == 0;
    case 3: return random.Draw(3) == 0;
    default: return false;
  }
}

// One draw of 3 fixes the order; the first kind whose own draw hits decides the note. A kind at
// level 0 uses no draw, so the levels change how many draws a note takes.
QString TNotesGenerator::ChooseAlteration(const QString& pitch, int RandomPause, int RandomAscend, int RandomDescend,
                                          TRandomSource& random) {
  for (TAlteration kind : AlterationOrders[static_cast<std::size_t>(random.Draw(3))]) {
    const int level = kind == TAlteration::Rest    ? RandomPause
                      : kind == TAlteration::Sharp ? RandomAscend
                                                   : RandomDescend;
    if (level == 0 || !AlterationHappens(level, random)) continue;
    switch (kind) {
      case TAlteration::Rest: return RestPitch.toString();
      case TAlteration::Sharp: return u'+' + pitch;
      case TAlteration::Flat: return u'-' + pitch;
    }
  }
  return pitch;
}

// A '+' or '-' on a letter the key signature alters becomes the '.' sign; on any other letter the
// sign is dropped. Unsigned pitches, rests and the key of 0 are returned unchanged.
QString TNotesGenerator::AdjustToKey(const QString& pitch, int tune) {
  // The size check keeps withoutSign[0] in range for a sign with nothing after it.
  if (pitch == RestPitch || tune == 0 || tune < MinTune || tune > MaxTune || pitch.size() < 2) return pitch;
  if (pitch[0] != u'+' && pitch[0] != u'-') return pitch;
  const QString withoutSign = pitch.mid(1);
  if (KeyAlteration[tune][static_cast<std::size_t>(LetterIndex(withoutSign[0]))] != 0) return u'.' + withoutSign;
  return withoutSign;
}

// Measures and positions count from 1. Tokens after the last group that fills a measure exactly
// get no entry, so the index can be shorter than the notes.
std::vector<int> TNotesGenerator::BuildMeasureIndex(const QStringList& notes, int measureLength) {
  std::vector<int> index;
  index.reserve(static_cast<std::size_t>(notes.size()));
  if (measureLength < 1) return index;
  int sum = 0;
  int groupSize = 0;
  int measure = 1;
  for (const QString& token : notes) {
    sum += TokenLength(token);
    ++groupSize;
    if (sum == measureLength) {
      for (int position = 1; position <= groupSize; ++position)
        index.push_back((measure << MeasureShift) + (position << PositionShift) + groupSize);
      sum = 0;
      groupSize = 0;
      ++measure;
    }
  }
  return index;
}

// Works measure by measure; the count in the low byte of a measure's first entry gives how many
// notes it holds.
void TNotesGenerator::CarryAccidentals(QStringList& notes, const std::vector<int>& measureIndex) {
  const int indexed = std::min(static_cast<int>(measureIndex.size()), static_cast<int>(notes.size()));
  std::vector<std::optional<TPitch>> pitches;  // the measure's notes parsed once; empty for rests
  int first = 0;
  while (first < indexed) {
    // The count of the first entry of each group is read; min with indexed keeps a group inside
    // both lists.
    const int count = measureIndex[static_cast<std::size_t>(first)] & ByteMask;
    const int last = std::min(first + count, indexed) - 1;
    pitches.clear();
    for (int k = first; k <= last; ++k) {
      QString pitch, duration;
      const bool noComma = SplitToken(notes[k], pitch, duration);
      // Rests and tokens whose split or parse fails hold no pitch here and are passed over on both
      // sides of a pair.
      pitches.push_back(noComma || pitch == RestPitch ? std::nullopt : ParsePitch(pitch));
    }
    // Every pair in order; a rewritten note passes its new sign on to the notes after it.
    for (int x = first; x < last; ++x) {
      const std::optional<TPitch>& e = pitches[static_cast<std::size_t>(x - first)];
      if (!e || e->Accidental == AccNone) continue;
      for (int y = x + 1; y <= last; ++y) {
        std::optional<TPitch>& l = pitches[static_cast<std::size_t>(y - first)];
        // Only a later note of the same letter and octave whose accidental differs is rewritten;
        // one that already matches is left alone.
        if (!l || l->Octave != e->Octave || l->Letter != e->Letter || l->Accidental == e->Accidental) continue;
        notes[y] = CarryAccidental(notes[x], notes[y]);
        // Updating the parsed copy lets later pairs in this measure compare against the new sign
        // without parsing the token again.
        l->Accidental = e->Accidental;
      }
    }
    // Moving on by at least 1 keeps the loop going even when an entry holds a count of 0.
    first += std::max(count, 1);
  }
}

// Gives `later` the sign of `earlier` when both are pitched notes of the same letter and octave
// and `earlier` carries a different accidental. Example: after "+c,…", a later "-c,…" becomes
// "+c,…". In every other case `later` is returned unchanged.
QString TNotesGenerator::CarryAccidental(const QString& earlier, const QString& later) {
  QString earlierPitch, laterPitch, duration;
  if (SplitToken(earlier, earlierPitch, duration) || SplitToken(later, laterPitch, duration)) return later;
  if (earlierPitch == RestPitch || laterPitch == RestPitch) return later;
  const std::optional<TPitch> e = ParsePitch(earlierPitch);
  const std::optional<TPitch> l = ParsePitch(laterPitch);
  if (!e || !l || e->Octave != l->Octave || e->Letter != l->Letter) return later;
  if (e->Accidental == AccNone || e->Accidental == l->Accidental) return later;
  const QChar sign = SignOf(e->Accidental);
  return HasSign(later) ? sign + later.mid(1) : sign + later;
}

// ---------------------------------------------------------------- accessors

int TNotesGenerator::MeasureOf(int i) const {
  // Indices outside the parsed notes give 0. That includes every index after a failed check, when
  // FScoreNotes is empty.
  if (i < 0 || i >= static_cast<int>(FScoreNotes.size())) return 0;
  return FScoreNotes[static_cast<std::size_t>(i)].Measure;
}

int TNotesGenerator::PositionInMeasure(int i) const {
  if (i < 0 || i >= static_cast<int>(FScoreNotes.size())) return 0;
  return FScoreNotes[static_cast<std::size_t>(i)].Position;
}

int TNotesGenerator::NotesInMeasure(int i) const {
  if (i < 0 || i >= static_cast<int>(FScoreNotes.size())) return 0;
  return FScoreNotes[static_cast<std::size_t>(i)].Count;
}

// A generator is built only when CheckLesson returns a lesson. It is built from that checked
// lesson, not the one passed in, and otherwise only Check is filled.
TLessonScore GenerateLessonScore(const TLessonInfo& lesson, int MeasureCount, int tune,
                                 std::optional<std::uint32_t> seed) {
  TLessonScore score;
  score.Check = CheckLesson(lesson);
  if (score.Check.Lesson) score.Generator.emplace(*score.Check.Lesson, MeasureCount, tune, seed);
  return score;
}

// Works the same way, with the pitch weights passed on to the generator.
TLessonScore GenerateLessonScore(const TLessonInfo& lesson, int MeasureCount, int tune, const TPitchWeights& weights,
                                 std::optional<std::uint32_t> seed) {
  TLessonScore score;
  score.Check = CheckLesson(lesson);
  if (score.Check.Lesson) score.Generator.emplace(*score.Check.Lesson, MeasureCount, tune, weights, seed);
  return score;
}

}  // namespace qh
