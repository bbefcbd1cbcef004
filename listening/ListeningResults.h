// The results file storage/results.dat: every graded measure appended, so that progress
// per note and per hole can be shown later. Same encoding and line style as the other data
// files (GB18030, CR LF after every line). A measure is appended in one write; a file whose
// last record a crash cut short is repaired (copied aside, rewritten atomically) first.
//
// One line per measure, then one line per written note, fields separated by tabs:
//   measure <date yyyy-MM-ddTHH:mm:ss> <lesson> <key -7..7> <tempo> <measure index> <tuning cents>
//   note    <written pitch> <hole and action> <mark> <heard pitch> <cents> <timing ms>
// The hole is the tab symbol ("-4", "3'"), empty when no cell plays the note; the heard
// pitch is empty for a missed note.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "listening/TakeGrader.h"
#include "settings/TextFile.h"

namespace qh {

struct TResultNote {
  QString Written;
  QString Hole;
  QString Mark;  // NoteMarkName
  QString Heard;
  int Cents = 0;
  int TimingMillis = 0;
  friend bool operator==(const TResultNote&, const TResultNote&) = default;
};

struct TResultMeasure {
  QDateTime When;
  QString Lesson;
  int Tune = 0;
  int BeatSpeed = 88;
  int Measure = 0;
  int TuningCents = 0;
  std::vector<TResultNote> Notes;
  friend bool operator==(const TResultMeasure&, const TResultMeasure&) = default;
};

QString ListeningResultsPath(const QString& programFolder);

// The record of a graded measure: the written pitches as the score's tokens spell them,
// the tab symbols (`holes`, one per token of the score, may be empty) and the grades.
TResultMeasure MeasureResult(const QDateTime& when, const QString& lesson, int tune, int beatSpeed, int measure,
                             const QStringList& tokens, const QStringList& holes, const TTakeGrade& grade);

QStringList ResultLines(const TResultMeasure& measure);

struct TParsedResults {
  std::vector<TResultMeasure> Measures;
  QStringList Faults;  // the lines that could not be read (empty for a sound file)
};

// How a measure's date is given. Local: as QDateTime::fromString reads the written local
// time. DayOffset: the same instant, spelt with the offset from UTC the local time has on
// that day (Qt::OffsetFromUTC), for readers of years of results that only count by day:
// resolving a local time costs microseconds each, a day's offset is resolved once. The two
// take the same measures and refuse the same ones; only QDateTime::timeSpec differs.
enum class TResultTimes { Local, DayOffset };

// Reads the lines of a results file; the faults name lines by their 1-based numbers.
TParsedResults ParseResultLines(const QStringList& lines, TResultTimes times = TResultTimes::Local);
// The same for a whole decoded file, its lines ended as ReadTextLines ends them.
TParsedResults ParseResultText(QStringView text, TResultTimes times = TResultTimes::Local);
// Reads a whole decoded file as ParseResultText does, but hands each measure to `measure`
// as soon as it is complete instead of keeping them all (the measure handed on is reused
// for the next one, so that reading years of results allocates next to nothing); gives
// the faults.
QStringList ReadResultText(QStringView text, TResultTimes times,
                           const std::function<void(const TResultMeasure&)>& measure);

struct TAppendResult {
  bool Saved = false;
  TFileResult Failure;  // why it was not saved (results.dat, or the damaged copy)
  QString DamagedCopy;  // where a damaged file was copied before it was rewritten
  QStringList Faults;
};
// Appends one measure: in one write at the end of a file whose last line is whole (the
// history is never read back for it). Otherwise the file is read: a damaged one (cut short
// by a crash, unreadable, not GB18030, lines that do not read) is first copied aside and
// rewritten with the measures that read, then the measure; when the copy fails the file
// is left as it is and nothing is saved. When the append itself fails (a full disk), the
// file is left ending on its last whole record, as it was.
TAppendResult AppendListeningResult(const QString& programFolder, const TResultMeasure& measure);

}  // namespace qh
