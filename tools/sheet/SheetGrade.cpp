#include "tools/sheet/SheetGrade.h"

#include <cmath>

#include "listening/NoteListener.h"
#include "playback/Player.h"
#include "score/PubUtil.h"

namespace qh {

namespace {

TScoreTimelineSettings SheetGrid(const TSheet& sheet) {
  const TPerformance p = SheetPerformance(sheet);
  return {.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)), .BeatsInSect = p.BeatsInSect,
          .BeatUnit = p.BeatUnit, .Tune = p.Tune, .Click = p.Click};
}

std::int64_t Samples(TPlayTime time, int rate) {
  return (static_cast<std::int64_t>(time.count()) * rate + 500000) / 1000000;
}

QString Signed(double value) {
  const long rounded = std::lround(value);
  return rounded > 0 ? QStringLiteral("+%1").arg(rounded) : QString::number(rounded);
}

}  // namespace

TTakeGrade GradeSheetRecording(const TSheet& sheet, const TAudioBuffer& recording, bool countIn) {
  const TScoreTimelineSettings grid = SheetGrid(sheet);
  const int rate = recording.SampleRate;
  const TPlayTime beat = ClickPeriod(grid.BeatMillis, grid.BeatUnit);
  const std::int64_t origin = countIn ? Samples(beat * grid.BeatsInSect, rate) : 0;
  TNoteListener listener(rate);
  if (grid.Click) {
    const QStringList& tokens = sheet.Generator->GetNotes();
    const TPlayTime end = ScoreTimeline(tokens, grid).End + (countIn ? beat * grid.BeatsInSect : TPlayTime::zero());
    for (TPlayTime at = TPlayTime::zero(); beat > TPlayTime::zero() && at < end; at += beat)
      listener.AddIgnoredClick(Samples(at, rate));
  }
  listener.Feed(0, recording.Samples.data(), recording.Samples.size());
  const auto written = WrittenNotes(sheet.Generator->GetNotes(), grid, rate);
  const auto heard = listener.Notes(origin - static_cast<std::int64_t>(rate) * MaxMatchMillis / 1000, listener.Position());
  TGradeSettings settings;
  settings.SampleRate = rate;
  settings.Origin = origin;
  return GradeTake(written, heard, settings);
}

void WriteSheetGrade(const TSheet& sheet, const TTakeGrade& grade, QTextStream& out) {
  const QStringList& tokens = sheet.Generator->GetNotes();
  // Measure and place of every token, counted in 32nds.
  const int unit = sheet.Generator->GetOneBeatLength();
  const int measure32 = unit > 0 ? sheet.Generator->GetBeatsInSect() * 32 / unit : 32;
  std::vector<std::pair<int, int>> places;
  int at = 0, measure = 1, place = 0, measureStart = 0;
  for (const QString& token : tokens) {
    while (at >= measureStart + measure32) {
      measureStart += measure32;
      ++measure;
      place = 0;
    }
    places.emplace_back(measure, ++place);
    QString pitch, duration;
    SplitToken(token, pitch, duration);
    at += DurationTo32nds(duration).value_or(0);
  }
  for (const TNoteGrade& g : grade.Notes) {
    const auto index = static_cast<std::size_t>(g.Written.Tag);
    QString line = QStringLiteral("%1.%2 %3").arg(places.at(index).first).arg(places.at(index).second).arg(tokens.at(g.Written.Tag));
    if (index < sheet.Tablature.size()) line += QStringLiteral(" [%1]").arg(sheet.Tablature[index].Symbol);
    line += QStringLiteral(": ") + NoteMarkName(g.Mark);
    if (g.Heard)
      line += QStringLiteral(", heard %1, %2 cents, %3 ms")
                  .arg(MidiPitchText(g.HeardMidi, sheet.Option.tune), Signed(g.Cents), Signed(g.TimingMillis));
    out << line << '\n';
  }
  out << "summary: " << SummaryText(SummarizeGrades(grade.Notes))
      << QStringLiteral("; tuning %1 cents, %2 extra notes").arg(Signed(grade.TuningCents)).arg(grade.ExtraNotes) << '\n';
}

}  // namespace qh
