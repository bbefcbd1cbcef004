// Takes the listening tests make themselves: a score played by the offline synthesizer on
// the harmonica voice, changed the way a learner might change it, with noise and clicks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "listening/NoteListener.h"
#include "listening/TakeGrader.h"
#include "playback/FluidSynthOutput.h"
#include "playback/MidiExport.h"

namespace qh {

// The synthesizer with a SoundFont of the system whose file name contains `name`
// ("MuseScore_General", "TimGM6mb"); empty when there is none.
std::unique_ptr<TFluidSynth> SynthWithFont(const QString& name);

struct TTakeEvent {
  std::int64_t Frame = 0;
  std::uint32_t Message = 0;
};

// The performance's MIDI events at sample frames (44.1 kHz), exactly as the WAV export places them.
std::vector<TTakeEvent> TakeEvents(const TPerformance& performance);
// The frames of the metronome's clicks among the events.
std::vector<std::int64_t> ClickFrames(const std::vector<TTakeEvent>& events);

// Pitch-bend message on `channel` bending by `cents` (the synthesizer's range is 200 cents).
std::uint32_t PitchBendMessage(std::uint8_t channel, double cents);

// Renders the events (sorted by frame) to mono samples, `frames` long.
std::vector<float> RenderTake(TFluidSynth& synth, std::vector<TTakeEvent> events, std::int64_t frames);

// Adds white noise whose RMS is `snrDb` below the RMS of the take's sounding part.
void AddWhiteNoise(std::vector<float>& samples, double snrDb, unsigned seed);

// Analyses a whole take in blocks of 2205 samples (the microphone's 50 ms), with the clicks
// registered before their sound.
std::unique_ptr<TNoteListener> ListenTo(const std::vector<float>& samples,
                                        const std::vector<std::int64_t>& clicks = {});

// A score the takes of the tables are played from, on the harmonica voice without clicks.
struct TTakeScore {
  const char* Name;
  QStringList Tokens;
  int BeatsInSect = 4;
  int BeatUnit = 4;
  int Tune = 0;
  int BeatSpeed = 88;
};
// Six scores: legato repeats, leaps, 3/4 and 2/4, 66 to 152 quarters a minute, keys with
// flats and with six sharps, the high d2 a spaced pair of microphones comb-filters.
const std::vector<TTakeScore>& TakeScores();
TPerformance TakePerformance(const TTakeScore& score);
TScoreTimelineSettings TakeGrid(const TPerformance& performance);

// How a take departs from the written score, the way a learner's recording does.
enum class TStereo { Mono, OppositePolarity, SpacedPair };
struct TTakeVariant {
  const char* Name;
  bool LeftOut = false;      // the middle note is removed from the MIDI (not silenced in the audio)
  double LeadInSeconds = 0;  // silence (or noise) before the first beat
  bool LeadInNoise = false;  // room noise 30 dB below the take, over the whole recording
  double VibratoCents = 0;   // pitch vibrato: +-cents at VibratoHz, from the first note to the end
  double VibratoHz = 0;
  double SharpCents = 0;   // the whole harmonica tuned this sharp
  double BreathDipDb = 0;  // a dip of the breath in the middle of every note of a quarter or more
  TStereo Stereo = TStereo::Mono;
  double NoiseSnrDb = 0;  // white noise at this SNR (0: none)
};

struct TMadeTake {
  std::vector<std::vector<float>> Channels;  // one, or two for the stereo variants
  std::vector<TNoteMark> Expected;           // the teacher's mark of every written note
  std::int64_t LeadIn = 0;                   // frames before the first beat
};
// The take of `score` changed as `variant` says, rendered by the synthesizer, with a second
// after its last measure.
TMadeTake MakeTake(TFluidSynth& synth, const TTakeScore& score, const TTakeVariant& variant);

// The tokens [first, last) of every measure.
std::vector<std::pair<int, int>> MeasureTokens(const TTakeScore& score);

// A 16-bit PCM WAV file of the channels (44.1 kHz).
QByteArray WavBytes(const std::vector<std::vector<float>>& channels);

// The indices of the note-on and note-off of the n-th note on the score's channel.
std::optional<std::pair<std::size_t, std::size_t>> NoteEventsAt(const std::vector<TTakeEvent>& events, int n);

// A mark by its name in failure messages.
void PrintTo(TNoteMark mark, std::ostream* out);

// One line per grade, for failure messages.
QString DescribeGrade(const TTakeGrade& grade, const std::vector<TDetectedNote>& heard);

}  // namespace qh
