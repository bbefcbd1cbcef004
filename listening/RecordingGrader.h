// A whole recording of a score graded as one take (quibra-sheet --grade): the recording is
// read in pieces and only as far as the take can reach, the channel with the clearest
// pitch is listened to, and the take is found where it begins.
//
// Where the take begins: a recorder leaves some silence or noise before the first note, so
// the first beat is looked for from where it was expected (the start of the recording, or
// one measure later after a count-in) up to MaxLeadInMillis after it. Each way of laying
// a note heard in that span (a noise of the lead-in heard as a note among them) on one of
// the first written notes is tried; the one that
// hears the most written notes at their pitch wins (then the smaller timing errors), and
// the first beat is then moved by the median timing error of those notes, so that the
// learner's own pulse, not a first note played a little late, sets the grid.
#pragma once

#include "listening/AudioInput.h"
#include "listening/TakeGrader.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "playback/Player.h"

namespace qh {

inline constexpr int MaxLeadInMillis = 2000;
// Longer recordings are refused: no practice sheet lasts an hour, and a file that does is
// the wrong one.
inline constexpr int MaxRecordingMinutes = 60;

struct TRecordingTake {
  QStringList Tokens;
  TScoreTimelineSettings Grid;  // with Click, the metronome's clicks sound in the recording
  bool CountIn = false;         // one measure of clicks before the first beat
};

struct TRecordingGrade {
  std::optional<TTakeGrade> Grade;  // empty when the recording could not be graded ...
  QString Error;                    // ... and why (one line)
  int SampleRate = 44100;
  std::int64_t FirstBeat = 0;  // where the take was found to begin, in frames
  std::int64_t ExpectedFirstBeat = 0;
  int Channel = 0;  // the channel listened to (AverageChannels: their average)
  int Channels = 1;
};

TRecordingGrade GradeRecording(TRecording& recording, const TRecordingTake& take);

// The first beat of a take among the notes heard, `expected` the earliest it may be (with
// MaxMatchMillis of slack) and `expected` + MaxLeadInMillis the latest (with OnTimeMillis of slack).
std::int64_t FindFirstBeat(const std::vector<TWrittenNote>& written, const std::vector<TDetectedNote>& heard,
                           std::int64_t expected, std::int64_t length, int sampleRate);

}  // namespace qh
