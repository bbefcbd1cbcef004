// Takes the listening tests make themselves: a score played by the offline synthesizer on
// the harmonica voice, changed the way a learner might change it, with noise and clicks.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <ostream>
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
std::unique_ptr<TNoteListener> ListenTo(const std::vector<float>& samples, const std::vector<std::int64_t>& clicks = {});

// A mark by its name in failure messages.
void PrintTo(TNoteMark mark, std::ostream* out);

// One line per grade, for failure messages.
QString DescribeGrade(const TTakeGrade& grade, const std::vector<TDetectedNote>& heard);

}  // namespace qh
