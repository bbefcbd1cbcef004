#include "listening/NoteListener.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace qh {

namespace {

// Analysis sizes at 44.1 kHz, scaled by powers of two with the rate.
constexpr int BaseHop = 256;
constexpr int BasePitchBuffer = 1024;
constexpr int BaseOnsetBuffer = 512;
constexpr int BaseRate = 44100;
constexpr int OnsetMinIoiMillis = 50;
constexpr std::size_t LevelHops = 3;
constexpr double CentsPerSemitone = 100.0;

// A size given at 44.1 kHz for another rate: the power of two nearest the same duration.
int Scaled(int base, int sampleRate) {
  const double wanted = static_cast<double>(base) * sampleRate / BaseRate;
  int size = 16;
  while (size * 3 < wanted * 2) size *= 2;  // stops at the power of two nearest `wanted` (in ratio)
  return size;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  if (values.size() % 2 == 1) return *mid;
  const double upper = *mid;
  const double lower = *std::max_element(values.begin(), mid);
  return (lower + upper) / 2;
}

}  // namespace

struct TNoteListener::TAubio {
  aubio_pitch_t* Yin = nullptr;
  aubio_pitch_t* Comb = nullptr;
  aubio_onset_t* Onset = nullptr;
  fvec_t* In = nullptr;
  fvec_t* YinOut = nullptr;
  fvec_t* CombOut = nullptr;
  fvec_t* OnsetOut = nullptr;
  ~TAubio() {
    if (Yin) del_aubio_pitch(Yin);
    if (Comb) del_aubio_pitch(Comb);
    if (Onset) del_aubio_onset(Onset);
    for (fvec_t* v : {In, YinOut, CombOut, OnsetOut})
      if (v) del_fvec(v);
  }
};

TNoteListener::TNoteListener(int sampleRate)
    : FSampleRate(std::clamp(sampleRate, MinListeningRate, MaxListeningRate)), FAubio(std::make_unique<TAubio>()) {
  FHop = AnalysisHop(FSampleRate);
  FBuffer = Scaled(BasePitchBuffer, FSampleRate);
  const auto rate = static_cast<uint_t>(FSampleRate);
  const auto hop = static_cast<uint_t>(FHop);
  FAubio->Yin = new_aubio_pitch("yinfast", static_cast<uint_t>(FBuffer), hop, rate);
  FAubio->Comb = new_aubio_pitch("mcomb", static_cast<uint_t>(FBuffer), hop, rate);
  FAubio->Onset = new_aubio_onset("specdiff", static_cast<uint_t>(Scaled(BaseOnsetBuffer, FSampleRate)), hop, rate);
  for (aubio_pitch_t* p : {FAubio->Yin, FAubio->Comb}) {
    aubio_pitch_set_unit(p, "midi");
    aubio_pitch_set_silence(p, -100);  // the level gate is ours
  }
  aubio_onset_set_threshold(FAubio->Onset, static_cast<smpl_t>(OnsetThreshold));
  aubio_onset_set_minioi_ms(FAubio->Onset, OnsetMinIoiMillis);
  FAubio->In = new_fvec(hop);
  FAubio->YinOut = new_fvec(1);
  FAubio->CombOut = new_fvec(1);
  FAubio->OnsetOut = new_fvec(1);
  FHopSamples.reserve(static_cast<std::size_t>(FHop));
}

TNoteListener::~TNoteListener() = default;

void TNoteListener::Feed(const TAudioBlock& block) { Feed(block.Position, block.Samples.data(), block.Samples.size()); }

void TNoteListener::Feed(std::int64_t position, const float* samples, std::size_t count) {
  if (!FOrigin) {
    FOrigin = position;
    FPosition = position;
  }
  // Samples already taken in are skipped; a gap is silence (at most a second of it is analysed).
  std::size_t skip = 0;
  if (position < FPosition) {
    const auto overlap = static_cast<std::size_t>(FPosition - position);
    if (overlap >= count) return;
    skip = overlap;
  } else if (position > FPosition) {
    std::int64_t gap = position - FPosition;
    if (gap > FSampleRate) {
      FHopSamples.clear();
      FPosition = position - FSampleRate;
      gap = FSampleRate;
    }
    for (std::int64_t i = 0; i < gap; ++i) {
      FHopSamples.push_back(0.0f);
      ++FPosition;
      if (static_cast<int>(FHopSamples.size()) == FHop) AnalyseHop(FPosition - FHop);
    }
  }
  for (std::size_t i = skip; i < count; ++i) {
    const float s = samples[i];
    FHopSamples.push_back(std::isfinite(s) ? s : 0.0f);
    ++FPosition;
    if (static_cast<int>(FHopSamples.size()) == FHop) AnalyseHop(FPosition - FHop);
  }
}

void TNoteListener::AnalyseHop(std::int64_t hopStart) {
  double energy = 0;
  for (int i = 0; i < FHop; ++i) {
    FAubio->In->data[i] = FHopSamples[static_cast<std::size_t>(i)];
    energy += double{FHopSamples[static_cast<std::size_t>(i)]} * FHopSamples[static_cast<std::size_t>(i)];
  }
  FHopSamples.clear();
  aubio_pitch_do(FAubio->Yin, FAubio->In, FAubio->YinOut);
  aubio_pitch_do(FAubio->Comb, FAubio->In, FAubio->CombOut);
  aubio_onset_do(FAubio->Onset, FAubio->In, FAubio->OnsetOut);

  TPitchFrame frame;
  frame.Position = hopStart + FHop - FBuffer / 2;
  // The level over the last LevelHops hops: one hop is less than a period of the lowest
  // notes, and a sine's power over a part of its period swings by a decibel or more.
  FHopEnergies.push_back(energy);
  if (FHopEnergies.size() > LevelHops) FHopEnergies.erase(FHopEnergies.begin());
  double levelEnergy = 0;
  for (double e : FHopEnergies) levelEnergy += e;
  levelEnergy /= static_cast<double>(FHopEnergies.size() * static_cast<std::size_t>(FHop));
  frame.LevelDb = levelEnergy > 0 ? 10 * std::log10(levelEnergy) : -120.0;
  frame.HopPosition = hopStart;
  frame.Confidence = aubio_pitch_get_confidence(FAubio->Yin);
  double midi = FAubio->YinOut->data[0];
  const double comb = FAubio->CombOut->data[0];
  if (midi > 0 && comb > 0) {
    // mcomb settles the octave: where the two differ by about an octave, yin's fine pitch
    // is moved to mcomb's octave.
    const double octaves = std::round((comb - midi) / 12.0);
    if (octaves != 0 && std::abs(comb - midi - 12.0 * octaves) < 1.0) midi += 12.0 * octaves;
  }
  frame.Midi = midi > 0 ? midi : 0;
  frame.Masked = NearClick(frame.Position, FSampleRate * IgnoreMillis / 1000, FSampleRate * ClickSoundMillis / 1000);
  frame.Voiced = !frame.Masked && frame.Midi > 0 && frame.Confidence >= VoicedConfidence && frame.LevelDb >= SilenceDb;
  if (frame.Voiced) {
    int agreeing = 0;
    for (auto it = FFrames.rbegin(); it != FFrames.rend() && agreeing < 2; ++it) {
      if (it->Masked) continue;
      if (!it->Voiced || std::abs(it->Midi - frame.Midi) * CentsPerSemitone > SplitCents) break;
      ++agreeing;
    }
    frame.Stable = agreeing == 2;
    ++FVoicedFrames;
  }
  FFrames.push_back(frame);

  if (FAubio->OnsetOut->data[0] != 0) {
    const std::int64_t onset = *FOrigin + static_cast<std::int64_t>(aubio_onset_get_last(FAubio->Onset));
    const std::int64_t window = std::int64_t{FSampleRate} * IgnoreMillis / 1000;
    (NearClick(onset, window, window) ? FClickOnsets : FOnsets).push_back(onset);
  }
}

bool TNoteListener::NearClick(std::int64_t position, std::int64_t before, std::int64_t after) const {
  return std::any_of(FClicks.begin(), FClicks.end(),
                     [&](std::int64_t click) { return position >= click - before && position <= click + after; });
}

void TNoteListener::AddIgnoredClick(std::int64_t position) {
  FClicks.push_back(position);
  FBodyPitches.clear();
  // A click registered after its sound was analysed still masks what it touched.
  const std::int64_t before = std::int64_t{FSampleRate} * IgnoreMillis / 1000;
  const std::int64_t after = std::int64_t{FSampleRate} * ClickSoundMillis / 1000;
  for (TPitchFrame& frame : FFrames) {
    if (frame.Position >= position - before && frame.Position <= position + after) {
      frame.Masked = true;
      frame.Voiced = false;
      frame.Stable = false;
    }
  }
  const auto moved = std::stable_partition(FOnsets.begin(), FOnsets.end(),
                                           [&](std::int64_t o) { return std::abs(o - position) > before; });
  FClickOnsets.insert(FClickOnsets.end(), moved, FOnsets.end());
  FOnsets.erase(moved, FOnsets.end());
  std::sort(FClickOnsets.begin(), FClickOnsets.end());
}

void TNoteListener::Forget(std::int64_t position) {
  std::erase_if(FFrames, [position](const TPitchFrame& f) { return f.Position < position; });
  std::erase_if(FOnsets, [position](std::int64_t o) { return o < position; });
  std::erase_if(FClickOnsets, [position](std::int64_t o) { return o < position; });
  const std::int64_t reach = std::int64_t{FSampleRate} * ClickSoundMillis / 1000;
  std::erase_if(FClicks, [&](std::int64_t c) { return c + reach < position; });
  std::erase_if(FBodyPitches, [position](const auto& entry) { return entry.first[0] < position; });
}

// ---------------------------------------------------------------- segmentation

namespace {

class TSegmenter {
 public:
  using TBodyPitches = std::map<std::array<std::int64_t, 4>, std::pair<double, double>>;
  TSegmenter(const std::vector<TPitchFrame>& frames, const std::vector<std::int64_t>& onsets,
             const std::vector<std::int64_t>& clickOnsets, int sampleRate, TBodyPitches& bodyPitches)
      : F(frames), Onsets(onsets), ClickOnsets(clickOnsets), Rate(sampleRate), BodyPitches(bodyPitches) {
    std::int64_t hop = 256;
    if (F.size() > 1) hop = std::max<std::int64_t>(1, F[1].Position - F[0].Position);
    StableFrames = static_cast<int>((std::int64_t{Rate} * StableMillis / 1000 + hop - 1) / hop);
    EndFrames = static_cast<int>((std::int64_t{Rate} * EndSilenceMillis / 1000 + hop - 1) / hop);
  }

  std::vector<TDetectedNote> Run(std::int64_t from, std::int64_t to) {
    std::vector<TDetectedNote> notes;
    std::optional<std::size_t> start;  // first frame of the note being heard
    std::int64_t onset = 0;
    std::int64_t lastEnd = from - Ms(200);
    int unvoiced = 0;
    std::size_t firstUnvoiced = 0;
    const auto close = [&](std::size_t endFrame, std::int64_t endPosition) {
      if (start && endPosition - onset >= Ms(MinNoteMillis) && onset >= from && onset < to)
        notes.push_back({onset, endPosition, KnownBodyPitch(*start, endFrame, onset, endPosition)});
      lastEnd = endPosition;
      start.reset();
    };
    // The pitches the note has swept so far (past the frames that still hear the note
    // before): a frame within SplitCents of both ends of them cannot have moved away from
    // any centre of a part of them, and needs no closer look.
    TSwept swept;
    const auto sweep = [&](const TPitchFrame& f) {
      if (f.Position >= onset + Ms(30)) swept.Add(f.Midi);
    };
    std::size_t i = FirstFrame(from - Ms(200));
    // The quietest frame that counts is set by the loudest of the span: how long a release
    // stays above a fixed floor depends on how loud the take is, its distance from the
    // take's own level does not. What sounds after the span (the program's next
    // demonstration) does not raise it.
    Floor = SilenceDb;
    for (std::size_t j = i; j < F.size() && F[j].Position < to; ++j)
      if (F[j].Voiced) Floor = std::max(Floor, F[j].LevelDb - BelowLoudestDb);
    for (; i < F.size(); ++i) {
      const TPitchFrame& f = F[i];
      if (!start) {
        if (f.Position >= to) break;
        if (!Heard(f) || !SteadyFrom(i)) continue;
        start = i;
        onset = DatedStart(f.Position - MaskedBefore(i), lastEnd);
        unvoiced = 0;
        swept = {};
        sweep(f);
        continue;
      }
      if (f.Masked) continue;
      if (!Heard(f)) {
        if (unvoiced++ == 0) firstUnvoiced = i;
        if (unvoiced >= EndFrames) close(firstUnvoiced, F[firstUnvoiced].Position);
        continue;
      }
      unvoiced = 0;
      // A repeated note played legato: an onset followed by voiced sound. The onsets since
      // the last voiced frame count: the frames of a change of note are often unvoiced.
      std::size_t lastVoiced = i;
      while (lastVoiced > *start && (F[lastVoiced - 1].Masked || !Heard(F[lastVoiced - 1]))) --lastVoiced;
      if (const auto split = OnsetSplit(i, lastVoiced, onset)) {
        close(i, *split);
        start = i;
        onset = *split;
        swept = {};
        sweep(f);
        continue;
      }
      // A new pitch held for StableMillis.
      if (!swept.Around(f.Midi) && PitchMoves(*start, i, onset)) {
        const std::int64_t at = DatedSplit(f.Position, MaskedBefore(i), onset);
        close(i, at);
        start = i;
        onset = at;
        swept = {};
      }
      sweep(f);
    }
    if (start) close(F.size(), std::min(F.empty() ? to : F.back().Position, std::max(to, onset)));
    return notes;
  }

 private:
  std::int64_t Ms(int millis) const { return std::int64_t{Rate} * millis / 1000; }
  struct TSwept {
    double Low = 1e9, High = -1e9;
    void Add(double midi) {
      Low = std::min(Low, midi);
      High = std::max(High, midi);
    }
    // Nothing swept yet is nothing to move from.
    bool Around(double midi) const {
      return Low > High || (Cents(midi, Low) <= SplitCents && Cents(High, midi) <= SplitCents);
    }
  };
  // A voiced frame within BelowLoudestDb of the loudest of the span.
  bool Heard(const TPitchFrame& f) const { return f.Voiced && f.LevelDb >= Floor; }
  static double Cents(double a, double b) { return (a - b) * CentsPerSemitone; }

  // The next StableFrames unmasked frames from `i` are voiced and within VibratoCents of their median.
  bool SteadyFrom(std::size_t i) const {
    std::vector<double>& pitches = Scratch;
    pitches.clear();
    for (std::size_t j = i; j < F.size() && static_cast<int>(pitches.size()) < StableFrames; ++j) {
      if (F[j].Masked) continue;
      if (!Heard(F[j])) return false;
      pitches.push_back(F[j].Midi);
    }
    if (static_cast<int>(pitches.size()) < StableFrames) return false;
    const double median = Median(pitches);
    return std::all_of(pitches.begin(), pitches.end(),
                       [median](double p) { return std::abs(Cents(p, median)) <= VibratoCents; });
  }

  // A note heard from silence began at the onset just before its first steady frame.
  std::int64_t DatedStart(std::int64_t position, std::int64_t lastEnd) const {
    std::optional<std::int64_t> best;
    for (const auto* list : {&Onsets, &ClickOnsets})
      for (std::int64_t o : *list)
        if (o > lastEnd && o >= position - Ms(100) && o <= position + Ms(20) && (!best || o > *best)) best = o;
    return AttackStart(best.value_or(position), lastEnd);
  }

  // Onsets of a note from silence come late when the note is soft or follows a release; the
  // level says better where it began: the first hop that rose AttackStartDb above the floor
  // before it, when the level rose by AttackRiseDb at all.
  std::int64_t AttackStart(std::int64_t dated, std::int64_t lastEnd) const {
    const std::int64_t from = std::max(lastEnd, dated - Ms(80));
    std::optional<std::size_t> floorAt;
    double peak = -1e9;
    for (std::size_t j = FirstHop(from); j < F.size() && F[j].HopPosition <= dated + Ms(50); ++j) {
      const std::int64_t at = F[j].HopPosition;
      if (F[j].Masked) continue;
      if (at <= dated && (!floorAt || F[j].LevelDb < F[*floorAt].LevelDb)) floorAt = j;
      if (at >= dated) peak = std::max(peak, F[j].LevelDb);
    }
    if (!floorAt || peak - F[*floorAt].LevelDb < AttackRiseDb) return dated;
    for (std::size_t j = *floorAt; j < F.size() && F[j].HopPosition <= dated; ++j)
      if (!F[j].Masked && F[j].LevelDb >= F[*floorAt].LevelDb + AttackStartDb) return F[j].HopPosition;
    return dated;
  }

  // The first frame at or after a position, and the first whose hop starts at or after one
  // (the frames are in stream order).
  std::size_t FirstFrame(std::int64_t position) const {
    return static_cast<std::size_t>(
        std::partition_point(F.begin(), F.end(), [position](const TPitchFrame& f) { return f.Position < position; }) -
        F.begin());
  }
  std::size_t FirstHop(std::int64_t position) const {
    return static_cast<std::size_t>(
        std::partition_point(F.begin(), F.end(),
                             [position](const TPitchFrame& f) { return f.HopPosition < position; }) -
        F.begin());
  }

  // The quietest hop of a span and where it starts.
  std::pair<double, std::int64_t> LowestHop(std::int64_t from, std::int64_t to) const {
    std::pair<double, std::int64_t> lowest{1e9, from};
    for (std::size_t j = FirstHop(from); j < F.size() && F[j].HopPosition <= to; ++j)
      if (!F[j].Masked && F[j].LevelDb < lowest.first) lowest = {F[j].LevelDb, F[j].HopPosition};
    return lowest;
  }

  double HopLevel(std::int64_t from, std::int64_t to, bool highest) const {
    double level = highest ? -1e9 : 1e9;
    for (std::size_t j = FirstHop(from); j < F.size() && F[j].HopPosition <= to; ++j)
      if (!F[j].Masked) level = highest ? std::max(level, F[j].LevelDb) : std::min(level, F[j].LevelDb);
    return level;
  }

  std::optional<double> MedianPitch(std::int64_t from, std::int64_t to) const {
    std::vector<double> pitches;
    for (std::size_t j = FirstFrame(from); j < F.size() && F[j].Position <= to; ++j)
      if (Heard(F[j])) pitches.push_back(F[j].Midi);
    if (pitches.size() < 3) return std::nullopt;
    return Median(pitches);
  }

  // The pitches a span of the note swept: the range between its 10th and 90th percentiles
  // and the median.
  struct TBand {
    double Low = 0, Centre = 0, High = 0;
    double Middle() const { return (Low + High) / 2; }
  };
  std::optional<TBand> PitchBand(std::int64_t from, std::int64_t to) const {
    std::vector<double> pitches;
    for (std::size_t j = FirstFrame(from); j < F.size() && F[j].Position <= to; ++j)
      if (Heard(F[j])) pitches.push_back(F[j].Midi);
    if (pitches.size() < 3) return std::nullopt;
    std::sort(pitches.begin(), pitches.end());
    const std::size_t trim = pitches.size() / 10;
    return TBand{pitches[trim], Median(pitches), pitches[pitches.size() - 1 - trim]};
  }

  // How long the frames just before frame i were under a click: a note that began under
  // a click is first heard after it, and its onset is looked for that much earlier.
  std::int64_t MaskedBefore(std::size_t i) const {
    std::size_t j = i;
    while (j > 0 && F[j - 1].Masked) --j;
    return F[i].Position - F[j].Position;
  }

  // A pitch change is dated by an onset close to it, if any.
  std::int64_t DatedSplit(std::int64_t position, std::int64_t masked, std::int64_t noteOnset) const {
    std::optional<std::int64_t> best;
    for (const auto* list : {&Onsets, &ClickOnsets})
      for (std::int64_t o : *list)
        if (o > noteOnset + Ms(MinNoteMillis) && o >= position - masked - Ms(60) && o <= position + Ms(20) &&
            (!best || std::abs(o - position) < std::abs(*best - position)))
          best = o;
    return best.value_or(position);
  }

  std::optional<std::int64_t> OnsetSplit(std::size_t i, std::size_t lastVoiced, std::int64_t noteOnset) const {
    const std::int64_t previous = lastVoiced > 0 ? F[lastVoiced - 1].Position : F[i].Position - 1;
    for (auto it = std::upper_bound(Onsets.begin(), Onsets.end(), previous); it != Onsets.end() && *it <= F[i].Position;
         ++it) {
      const std::int64_t o = *it;
      if (o < noteOnset + Ms(60)) continue;
      // Voiced sound for StableMillis after the onset, not the tail of the note (a gap
      // shorter than EndSilenceMillis, where the pitch changes, is no end).
      int voiced = 0, gap = 0;
      for (std::size_t j = i; j < F.size() && voiced < StableFrames; ++j) {
        if (F[j].Masked) continue;
        if (!Heard(F[j])) {
          if (++gap >= EndFrames) return std::nullopt;
          continue;
        }
        gap = 0;
        ++voiced;
      }
      if (voiced < StableFrames) continue;
      // A new attack: the pitch changes across the onset, or the level dips into it and
      // rises again from there (a release, a reverb tail or a breath that fades only dips).
      // The pitch moves when the middle of the band swept after the onset (up to AfterOnsetMillis, or
      // the next onset) is SplitMedianCents from the middle of the band swept before it: a
      // vibrato's swings average out in both, a semitone's step does not.
      const auto next = std::upper_bound(Onsets.begin(), Onsets.end(), o + Ms(60));
      const std::int64_t afterEnd =
          std::min(o + Ms(AfterOnsetMillis), next != Onsets.end() ? *next - Ms(10) : o + Ms(AfterOnsetMillis));
      const auto before = PitchBand(std::max(o - Ms(CentreMillis), noteOnset + Ms(30)), o - Ms(10));
      const auto after = PitchBand(o + Ms(30), afterEnd);
      // The median just after the onset moves as well (a band that reaches into the next
      // note moves alone).
      const auto soon = MedianPitch(o + Ms(30), o + Ms(80));
      // A pitch swinging before the onset (a vibrato seen over part of a period) must be
      // left by more than its half swing on top.
      const bool moves = before && after && soon &&
                         std::abs(Cents(after->Middle(), before->Middle())) >
                             SplitMedianCents + Cents(before->High, before->Low) / 2 &&
                         std::abs(Cents(*soon, before->Centre)) > SplitMedianCents;
      // The rise is counted from the lowest hop on: a release falling through the onset is
      // still louder just after the onset than at its low, and rises from nowhere.
      const auto [low, lowAt] = LowestHop(o - Ms(30), o + Ms(15));
      const double dip = HopLevel(o - Ms(80), o - Ms(20), true) - low;
      const double rise = HopLevel(std::max(o, lowAt + 1), o + Ms(100), true) - low;
      // A new attack comes back to within RepeatPeakDb of the level before the dip; a
      // release's tail that swells a little stays far below it.
      if (moves || (dip >= RepeatDipDb && rise >= RepeatRiseDb && rise >= dip - RepeatPeakDb)) return o;
    }
    return std::nullopt;
  }

  // The pitch moved away from the centre of this note (the middle of the range of its last
  // CentreMillis, so that a vibrato's swings average out) by more than SplitCents in at
  // least HeldShare of the next HoldMillis, and by more than SplitMedianCents in their
  // median. HoldMillis is a whole period of the slowest vibrato, so a vibrato's swing
  // averages out there even when the note is too young to know its centre; a semitone
  // gets that far even with a vibrato of its own. The span ends early at the next onset
  // (the note after comes with an attack), but never before MinHoldMillis, half a period.
  // Frames within 30 ms after the note's onset still hear the note before (the analysis
  // window reaches back).
  bool PitchMoves(std::size_t start, std::size_t i, std::int64_t noteOnset) const {
    std::vector<double>& before = Scratch;
    before.clear();
    for (std::size_t j = i; j > start;) {
      --j;
      if (F[j].Position < noteOnset + Ms(30) || F[j].Position < F[i].Position - Ms(CentreMillis)) break;
      if (Heard(F[j])) before.push_back(F[j].Midi);
    }
    if (before.size() < 3) return false;
    // Within SplitCents of both ends of the range swept, the frame is within it of any middle.
    const auto [lowest, highest] = std::minmax_element(before.begin(), before.end());
    if (Cents(F[i].Midi, *lowest) <= SplitCents && Cents(*highest, F[i].Midi) <= SplitCents) return false;
    // The middle of the range the note has swept (between its quartiles, so that a frame
    // an octave off does not count): a vibrato's centre as soon as the note has swung once,
    // where a median leans to the swing it began with.
    const auto quartile = [&before](std::size_t k) {
      std::nth_element(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(k), before.end());
      return before[k];
    };
    const double reference = (quartile(before.size() / 4) + quartile(before.size() - 1 - before.size() / 4)) / 2;
    const double move = Cents(F[i].Midi, reference);
    if (std::abs(move) <= SplitCents) return false;
    const auto nextOnset = std::upper_bound(Onsets.begin(), Onsets.end(), F[i].Position + Ms(MinHoldMillis));
    const std::int64_t holdEnd = std::min(F[i].Position + Ms(HoldMillis),
                                          nextOnset != Onsets.end() ? *nextOnset : F[i].Position + Ms(HoldMillis));
    std::vector<double> held;
    int beyond = 0;
    std::size_t j = i;
    int gap = 0;
    for (; j < F.size() && F[j].Position < holdEnd; ++j) {
      if (F[j].Masked) continue;
      if (!Heard(F[j])) {
        if (++gap >= EndFrames) return false;
        continue;
      }
      gap = 0;
      const double m = Cents(F[j].Midi, reference);
      if ((m > 0) != (move > 0) && std::abs(m) > SplitCents) return false;  // back across the centre
      held.push_back(m);
      beyond += std::abs(m) > SplitCents;
    }
    if (j == F.size() || held.size() < 3 || beyond < HeldShare * static_cast<double>(held.size())) return false;
    // The note changes where the pitch gets halfway to where it stays: a vibrato's swing
    // toward the next note is still this note.
    const double moved = Median(held);
    return std::abs(moved) > SplitMedianCents && std::abs(move) >= std::abs(moved) / 2;
  }

  // The centre of a vibrato over a note too short for its swings to even out: the sine of
  // VibratoLowHz to VibratoHighHz that fits the pitches of frames [first, end) between
  // `from` and `to` best (least squares over its centre, phase and depth), when it swings
  // by VibratoMinCents or more and explains most of the pitch's spread.
  std::optional<double> VibratoCentre(std::size_t first, std::size_t end, std::int64_t from, std::int64_t to) const {
    std::vector<double> t, y;
    for (std::size_t j = first; j < end && j < F.size(); ++j)
      if (Heard(F[j]) && F[j].Position >= from && F[j].Position <= to) {
        t.push_back(static_cast<double>(F[j].Position - from) / Rate);
        y.push_back(F[j].Midi);
      }
    if (y.size() < 8) return std::nullopt;
    // A steady pitch needs no fit (most notes: the fit is the costly part of segmenting).
    const auto [lowest, highest] = std::minmax_element(y.begin(), y.end());
    if ((*highest - *lowest) * CentsPerSemitone < 2 * VibratoMinCents) return std::nullopt;
    const double mean = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
    double spread = 0;
    for (double v : y) spread += (v - mean) * (v - mean);
    if (spread <= 0) return std::nullopt;
    struct TFit {
      double Residual = 0, Centre = 0, Depth = 0;
    };
    std::optional<TFit> best;
    for (double hz = VibratoLowHz; hz <= VibratoHighHz + 1e-9; hz += 0.25) {
      // Normal equations of y = c + a sin + b cos.
      double m[3][4] = {};
      for (std::size_t k = 0; k < y.size(); ++k) {
        const double w = 2 * 3.14159265358979 * hz * t[k];
        const double row[3] = {1.0, std::sin(w), std::cos(w)};
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) m[r][c] += row[r] * row[c];
          m[r][3] += row[r] * (y[k] - mean);
        }
      }
      bool singular = false;
      for (int p = 0; p < 3 && !singular; ++p) {
        if (std::abs(m[p][p]) < 1e-9) singular = true;
        for (int r = 0; r < 3 && !singular; ++r) {
          if (r == p) continue;
          const double f = m[r][p] / m[p][p];
          for (int c = p; c < 4; ++c) m[r][c] -= f * m[p][c];
        }
      }
      if (singular) continue;
      const double c0 = m[0][3] / m[0][0], a = m[1][3] / m[1][1], b = m[2][3] / m[2][2];
      double residual = 0;
      for (std::size_t k = 0; k < y.size(); ++k) {
        const double w = 2 * 3.14159265358979 * hz * t[k];
        const double e = y[k] - mean - (c0 + a * std::sin(w) + b * std::cos(w));
        residual += e * e;
      }
      if (!best || residual < best->Residual) best = TFit{residual, mean + c0, std::hypot(a, b)};
    }
    if (!best || best->Depth * CentsPerSemitone < VibratoMinCents || best->Residual > VibratoResidualShare * spread)
      return std::nullopt;
    return std::clamp(best->Centre, *lowest, *highest);
  }

  // The body pitch of a closed note is looked up when it was found before: its frames have not changed.
  double KnownBodyPitch(std::size_t first, std::size_t end, std::int64_t onset, std::int64_t endPosition) const {
    if (end >= F.size()) return BodyPitch(first, end, onset, endPosition);
    const std::array<std::int64_t, 4> key{F[first].Position, F[end].Position, onset, endPosition};
    const auto known = BodyPitches.find(key);
    if (known != BodyPitches.end() && known->second.first == Floor) return known->second.second;
    const double midi = BodyPitch(first, end, onset, endPosition);
    BodyPitches[key] = {Floor, midi};
    return midi;
  }

  double BodyPitch(std::size_t first, std::size_t end, std::int64_t onset, std::int64_t endPosition) const {
    const auto collect = [&](std::int64_t from, std::int64_t to) {
      std::vector<double> pitches;
      for (std::size_t j = first; j < end && j < F.size(); ++j)
        if (Heard(F[j]) && F[j].Position >= from && F[j].Position <= to) pitches.push_back(F[j].Midi);
      return pitches;
    };
    if (const auto centre = VibratoCentre(first, end, onset + Ms(40), endPosition - Ms(20))) return *centre;
    // A short note's body is all of it but the frames that still hear the note before and
    // the last ones: a vibrato needs as much of a period as there is.
    auto body = collect(onset + Ms(AttackSkipMillis), endPosition - Ms(ReleaseSkipMillis));
    if (body.size() < 3 || endPosition - onset < Ms(AttackSkipMillis + ReleaseSkipMillis + MinBodyMillis))
      body = collect(onset + Ms(40), endPosition - Ms(20));
    if (body.size() < 3) body = collect(onset, endPosition);
    if (body.empty()) return 0;
    // The centre: the middle of the range the pitch swept (between its 10th and 90th
    // percentiles), where a vibrato of part of a period leaves the median on one swing.
    std::sort(body.begin(), body.end());
    const std::size_t trim = body.size() / 10;
    return (body[trim] + body[body.size() - 1 - trim]) / 2;
  }

  const std::vector<TPitchFrame>& F;
  const std::vector<std::int64_t>& Onsets;
  const std::vector<std::int64_t>& ClickOnsets;
  int Rate;
  TBodyPitches& BodyPitches;
  double Floor = SilenceDb;
  mutable std::vector<double> Scratch;  // pitches of the frame being looked at, kept to spare allocations
  int StableFrames = 9;
  int EndFrames = 5;
};

}  // namespace

int AnalysisHop(int sampleRate) { return Scaled(BaseHop, sampleRate); }

std::vector<TDetectedNote> TNoteListener::Notes(std::int64_t from, std::int64_t to) const {
  return TSegmenter(FFrames, FOnsets, FClickOnsets, FSampleRate, FBodyPitches).Run(from, to);
}

std::optional<std::int64_t> EstimateLatency(const std::vector<std::int64_t>& clicks,
                                            const std::vector<std::int64_t>& onsets, int sampleRate) {
  std::vector<double> delays;
  const std::int64_t reach = std::int64_t{sampleRate} * MaxLatencyMillis / 1000;
  for (std::int64_t click : clicks) {
    const auto heard = std::lower_bound(onsets.begin(), onsets.end(), click);
    if (heard != onsets.end() && *heard - click <= reach) delays.push_back(static_cast<double>(*heard - click));
  }
  if (delays.size() < MinCalibrationClicks) return std::nullopt;
  const double median = Median(delays);
  std::vector<double> spread;
  for (double d : delays) spread.push_back(std::abs(d - median));
  if (Median(spread) > static_cast<double>(sampleRate) * CalibrationSpreadMillis / 1000) return std::nullopt;
  return static_cast<std::int64_t>(std::lround(median));
}

double TuningOffsetCents(const std::vector<TDetectedNote>& notes) {
  constexpr std::size_t MinNotes = 3;
  if (notes.size() < MinNotes) return 0;
  std::vector<double> deviations;
  for (const TDetectedNote& n : notes) deviations.push_back((n.Midi - std::round(n.Midi)) * CentsPerSemitone);
  return std::clamp(Median(deviations), -MaxTuningCents, MaxTuningCents);
}

}  // namespace qh
