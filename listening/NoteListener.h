// What the learner plays, heard from a stream of samples: the pitch of every analysis
// frame with its confidence (the live display), the note onsets, and on request the notes
// of a span of the stream with their onset and body pitch. Pure computation: samples in,
// frames and notes out; no clock, no thread, no device.
//
// Pitch is aubio's `yinfast` (buffer 1024, hop 256 at 44.1 kHz, scaled with the rate: down
// to 86 Hz, below the lowest harmonica; half the cost of 2048 and the pitch shows 15 ms
// sooner, with the same results on the synthesized takes); its
// confidence decides whether a frame is voiced, and aubio's `mcomb` run on the same hops
// settles the octave where the two differ by one (yin alone jumps an octave on reeds with
// a strong second harmonic). Onsets are aubio's `specdiff` (buffer 512, threshold 0.3, at
// least 50 ms apart): on the synthesized harmonica it dated every onset of a legato phrase
// within 3 ms and kept them in white noise at 20 dB SNR, where `specflux`, `hfc` and
// `complex` found none and `energy` and `kl` came 30 ms late. A note starts where a voiced, stable pitch begins after
// silence, at an onset followed by voiced sound with a new attack or a pitch outside the band the note swept before
// (a repeated note played legato), or where the pitch moves away from the note's centre and its median stays more
// than 75 cents off for a period of the slowest vibrato, from the frame halfway to where it stays (a slow bend and a
// vibrato of up to +-60 cents at 4-7 Hz do not split, nor does a vibrato's swing toward the next note). Its pitch is
// the centre of its body, skipping the flat attack and the release.
//
// The program's own metronome clicks are pitched and sharp: onsets within IgnoreMillis of
// a registered click never split a note, and the frames under a click neither start nor
// end one.
#pragma once

#include "listening/AudioInput.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qh {

// Decisions of the analysis.
inline constexpr double VoicedConfidence = 0.8;   // yinfast confidence of a voiced frame
inline constexpr double SilenceDb = -60.0;        // frames quieter than this are unvoiced, ...
inline constexpr double BelowLoudestDb = 40.0;    // ... and in a span, those this far below its loudest voiced frame
inline constexpr double OnsetThreshold = 0.3;     // specdiff peak-picking threshold
inline constexpr int StableMillis = 50;           // a note needs this much steady voiced pitch
inline constexpr double SplitCents = 50.0;        // a pitch move of more than this starts a note ...
inline constexpr double SplitMedianCents = 75.0;  // ... held this far in its median over HoldMillis
inline constexpr int HoldMillis = 250;            // (a period of the slowest vibrato, 4 Hz) ...
inline constexpr int MinHoldMillis = 120;         // ... or at least this long up to the next onset
inline constexpr double HeldShare = 0.6;          // ... and beyond SplitCents in this share of it
inline constexpr int CentreMillis = 300;          // a note's centre: the median pitch of its last 300 ms
inline constexpr double VibratoCents = 70.0;      // a steady start: every frame of StableMillis this near their median
inline constexpr int EndSilenceMillis = 30;       // unvoiced this long ends a note
inline constexpr int AttackSkipMillis = 120;      // body pitch: the attack is skipped ...
inline constexpr int ReleaseSkipMillis = 50;      // ... and the release ...
inline constexpr int MinBodyMillis = 100;         // ... when this much is left, else only the first and last frames
inline constexpr double VibratoLowHz = 4.0;       // a vibrato's rate ...
inline constexpr double VibratoHighHz = 7.5;
inline constexpr double VibratoMinCents = 15.0;      // ... its least depth ...
inline constexpr double VibratoResidualShare = 0.3;  // ... and the share of the spread a sine leaves
inline constexpr int AfterOnsetMillis = 100;         // the pitch after an onset: its band over this span
inline constexpr int MinNoteMillis = 50;             // shorter sounds are not notes
inline constexpr int IgnoreMillis = 40;              // onsets this near a click of the program's own
inline constexpr int ClickSoundMillis = 90;          // frames after a click that hear the click
inline constexpr double RepeatDipDb = 1.0;           // a repeated note's onset: the level dips at least this ...
inline constexpr double RepeatRiseDb = 4.0;          // ... and rises this much from the dip within 100 ms ...
inline constexpr double RepeatPeakDb = 6.0;          // ... to no more than this below the level before the dip
inline constexpr double AttackRiseDb = 6.0;          // a note from silence: its level rises at least this ...
inline constexpr double AttackStartDb = 3.0;         // ... and it began where the level first rose this much

struct TPitchFrame {
  std::int64_t Position = 0;     // stream position of the middle of the analysed samples
  double Midi = 0;               // fractional MIDI pitch (69 = 440 Hz); 0 when nothing was found
  double Confidence = 0;         // yinfast's confidence, 0..1
  double LevelDb = -120;         // RMS level of the last three hops, dB below full scale, ...
  std::int64_t HopPosition = 0;  // ... the newest of which starts here
  bool Voiced = false;           // confident, loud enough and not under a click
  bool Masked = false;           // under one of the program's own clicks
  bool Stable = false;           // voiced and agreeing with the two voiced frames before it (the live display)
};

// The samples between two analysis frames at this rate (256 at 44.1 kHz): a block of a
// whole number of hops hands every frame over as soon as its hop is complete.
int AnalysisHop(int sampleRate);

struct TDetectedNote {
  std::int64_t Onset = 0;  // stream positions
  std::int64_t End = 0;
  double Midi = 0;  // body pitch (median), fractional MIDI
};

class TNoteListener {
 public:
  explicit TNoteListener(int sampleRate);
  ~TNoteListener();
  TNoteListener(const TNoteListener&) = delete;
  TNoteListener& operator=(const TNoteListener&) = delete;

  int SampleRate() const { return FSampleRate; }
  int HopSize() const { return FHop; }
  // Samples of the stream taken in so far (the stream position the next block starts at).
  std::int64_t Position() const { return FPosition; }

  // Analyses a block. Blocks come in stream order; a gap is heard as silence and samples
  // already taken in are skipped.
  void Feed(const TAudioBlock& block);
  void Feed(std::int64_t position, const float* samples, std::size_t count);

  // One of the program's own clicks sounds at this stream position (latency included).
  void AddIgnoredClick(std::int64_t position);

  const std::vector<TPitchFrame>& Frames() const { return FFrames; }
  const std::vector<std::int64_t>& Onsets() const { return FOnsets; }
  const std::vector<std::int64_t>& ClickOnsets() const { return FClickOnsets; }  // near a registered click
  // Voiced frames analysed since the listener was made (Forget keeps counting them).
  std::int64_t VoicedFrames() const { return FVoicedFrames; }

  // The notes that begin within [from, to), from the frames kept.
  std::vector<TDetectedNote> Notes(std::int64_t from, std::int64_t to) const;
  // Drops frames, onsets and clicks before `position` (a long session keeps its memory flat).
  void Forget(std::int64_t position);

 private:
  struct TAubio;
  void AnalyseHop(std::int64_t hopStart);
  bool NearClick(std::int64_t position, std::int64_t before, std::int64_t after) const;

  int FSampleRate;
  int FHop;
  int FBuffer;
  std::unique_ptr<TAubio> FAubio;
  std::int64_t FPosition = 0;
  std::optional<std::int64_t> FOrigin;  // stream position of the first sample analysed
  std::vector<float> FHopSamples;
  std::vector<double> FHopEnergies;  // of the last few hops
  std::vector<TPitchFrame> FFrames;
  std::vector<std::int64_t> FOnsets;       // onsets that may split notes
  std::vector<std::int64_t> FClickOnsets;  // onsets near a click: they only date a note's start
  std::vector<std::int64_t> FClicks;
  // The body pitch of every closed note segmented so far (with the floor it was heard with),
  // by the positions of its first and end frames, its onset and its end: the window segments
  // the last seconds again and again, and fitting a vibrato is the costly part.
  mutable std::map<std::array<std::int64_t, 4>, std::pair<double, double>> FBodyPitches;
  std::int64_t FVoicedFrames = 0;
};

// The latency calibration: the program plays clicks (at stream positions `clicks`, as if
// sound took no time) and hears them back; the delay is the median from each click to the
// first onset heard within MaxLatencyMillis after it. Empty when fewer than
// MinCalibrationClicks were heard or they disagree by more than CalibrationSpreadMillis
// (median distance from the median): the learner should try again, or tap along.
inline constexpr int MaxLatencyMillis = 400;
inline constexpr std::size_t MinCalibrationClicks = 3;
inline constexpr int CalibrationSpreadMillis = 15;
std::optional<std::int64_t> EstimateLatency(const std::vector<std::int64_t>& clicks,
                                            const std::vector<std::int64_t>& onsets, int sampleRate);

// The tuning of the instrument in cents against A = 440 Hz, from the notes of a take: the
// median distance of their body pitches from the nearest semitone. Zero with fewer than
// three notes; limited to +-MaxTuningCents (a reed further off reads as another note).
inline constexpr double MaxTuningCents = 35.0;
double TuningOffsetCents(const std::vector<TDetectedNote>& notes);

}  // namespace qh
