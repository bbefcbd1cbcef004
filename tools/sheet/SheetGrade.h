// quibra-sheet --grade: a recording of the sheet's score, made with any recorder and played
// on a harmonica, graded note by note as the program's listening mode grades a measure.
// The recording starts at the score's first beat, or one measure earlier with a count-in,
// give or take MaxLeadInMillis of silence or noise before the learner begins.
#pragma once

#include <QString>
#include <QTextStream>

#include "listening/AudioInput.h"
#include "listening/RecordingGrader.h"
#include "listening/TakeGrader.h"
#include "tools/sheet/Sheet.h"

namespace qh {

// The whole score graded against the recording. The metronome's beats (when the sheet's
// clicks are on) are treated as the program's own clicks: a recording made next to the
// metronome does not hear them as notes.
TRecordingGrade GradeSheetRecording(const TSheet& sheet, TRecording& recording, bool countIn);
TTakeGrade GradeSheetRecording(const TSheet& sheet, const TAudioBuffer& recording, bool countIn);

// One line per written note: "<measure>.<place> <token> [<hole>]: <mark>, heard <pitch>,
// <cents> cents, <ms> ms" (the hole with the tablature; missed notes end after the mark),
// then "summary: " and SummaryText with the tuning and the extra notes.
void WriteSheetGrade(const TSheet& sheet, const TTakeGrade& grade, QTextStream& out);
// The same after a first line that says where the take was found and on which channel:
// "start: first beat at 512 ms of the recording (expected at 0 ms), channel 2 of 2" (or
// "the average of 2 channels" when they carry the same sound).
void WriteSheetGrade(const TSheet& sheet, const TRecordingGrade& grade, QTextStream& out);

}  // namespace qh
