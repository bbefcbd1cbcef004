/*
 * Grades a recording of the sheet's score against the generated tokens and prints the result. The
 * beat grid comes from the same performance the sheet demonstrates, so tempo, time signature, tune
 * and clicks match what was played along to. The grading overload for an audio buffer wraps the
 * buffer in a TBufferRecording and falls back to an empty grade when none results. The writers map
 * each graded note's Tag, the index of its written token, to a measure and a place before printing
 * a mark line per note and a summary.
 */
#include "tools/sheet/SheetGrade.h"

#include <cmath>

#include "listening/NoteListener.h"
#include "playback/Player.h"
#include "score/PubUtil.h"

namespace qh {

namespace {

TScoreTimelineSettings SheetGrid(const TSheet& sheet) {
  const TPerformance p = SheetPerformance(sheet);
  // The beat length in milliseconds is cast to the unsigned 32-bit field the timeline expects.
  return {.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)),
          .BeatsInSect = p.BeatsInSect,
          .BeatUnit = p.BeatUnit,
          .Tune = p.Tune,
          .Click = p.Click};
}

QString Signed(double value) {
  // Rounds to the nearest integer and prefixes a plus only above zero, so 2.6 gives "+3" and -0.4
  // gives "0".
  const long rounded = std::lround(value);
  return rounded > 0 ? QStringLiteral("+%1").arg(rounded) : QString::number(rounded);
}

}  // namespace

TRecordingGrade GradeSheetRecording(const TSheet& sheet, TRecording& recording, bool countIn) {
  return GradeRecording(recording, {sheet.Generator->GetNotes(), SheetGrid(sheet), countIn});
}

TTakeGrade GradeSheetRecording(const TSheet& sheet, const TAudioBuffer& recording, bool countIn) {
  TBufferRecording buffer(recording);
  // When the recording yields no grade, a default TTakeGrade is returned instead.
  return GradeSheetRecording(sheet, buffer, countIn).Grade.value_or(TTakeGrade{});
}

void WriteSheetGrade(const TSheet& sheet, const TTakeGrade& grade, QTextStream& out) {
  const QStringList& tokens = sheet.Generator->GetNotes();
  // Measure and place of every token, counted in 32nds.
  const int unit = sheet.Generator->GetOneBeatLength();
  // A measure in 32nds: 3 beats of quarters (unit 4) give 3*32/4 = 24. A zero unit falls back to
  // 32.
  const int measure32 = unit > 0 ? sheet.Generator->GetBeatsInSect() * 32 / unit : 32;
  std::vector<std::pair<int, int>> places;
  int at = 0, measure = 1, place = 0, measureStart = 0;
  for (const QString& token : tokens) {
    // A loop rather than an if, so a token longer than a measure skips every measure it covers;
    // the place restarts at 1 in each new measure.
    while (at >= measureStart + measure32) {
      measureStart += measure32;
      ++measure;
      place = 0;
    }
    places.emplace_back(measure, ++place);
    QString pitch, duration;
    SplitToken(token, pitch, duration);
    // A duration that cannot be read counts as zero length.
    at += DurationTo32nds(duration).value_or(0);
  }
  for (const TNoteGrade& g : grade.Notes) {
    // The index feeds places.at and tokens.at, which throw when it is out of range.
    const auto index = static_cast<std::size_t>(g.Written.Tag);
    QString line = QStringLiteral("%1.%2 %3")
                       .arg(places.at(index).first)
                       .arg(places.at(index).second)
                       .arg(tokens.at(g.Written.Tag));
    // The hole is shown only when the tablature has an entry for this token.
    if (index < sheet.Tablature.size()) line += QStringLiteral(" [%1]").arg(sheet.Tablature[index].Symbol);
    line += QStringLiteral(": ") + NoteMarkName(g.Mark);
    if (g.Heard)
      line += QStringLiteral(", heard %1, %2 cents, %3 ms")
                  .arg(MidiPitchText(g.HeardMidi, sheet.Option.tune), Signed(g.Cents), Signed(g.TimingMillis));
    out << line << '\n';
  }
  out << "summary: " << SummaryText(SummarizeGrades(grade.Notes))
      << QStringLiteral("; tuning %1 cents, %2 extra notes").arg(Signed(grade.TuningCents)).arg(grade.ExtraNotes)
      << '\n';
}

void WriteSheetGrade(const TSheet& sheet, const TRecordingGrade& grade, QTextStream& out) {
  // Frames to milliseconds, truncated: 22050 frames at 44100 Hz give 500 ms.
  const auto millis = [&grade](std::int64_t frames) { return frames * 1000 / grade.SampleRate; };
  const QString channel = grade.Channel == AverageChannels
                              ? QStringLiteral("the average of %1 channels").arg(grade.Channels)
                              : QStringLiteral("channel %1 of %2").arg(grade.Channel + 1).arg(grade.Channels);
  out << QStringLiteral("start: first beat at %1 ms of the recording (expected at %2 ms), %3")
             .arg(millis(grade.FirstBeat))
             .arg(millis(grade.ExpectedFirstBeat))
             .arg(channel)
      << '\n';
  // Without a grade, only the start line is written.
  if (grade.Grade) WriteSheetGrade(sheet, *grade.Grade, out);
}

}  // namespace qh
