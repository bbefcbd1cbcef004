// Fuzz target: the score generator on the lessons of a lesson.dat.
//
// The input ends with the generation's settings (taken from its last bytes: measure
// count 1..MaxMeasures, key -7..7, seed); the rest is lesson.dat text. Every block (at
// most MaxBlocks; without a name line the lines are read as one block) is read and
// checked; every message of the check names the lesson as it is. A lesson CheckLesson
// accepts must give a score; the lesson as read, unchecked, may be refused by the
// generator but must give a sound score when it is not. A score is sound when:
// - every token parses and its duration is one of the lesson's values;
// - the notes fill exactly the measure count, every measure's lengths summing to the
//   measure length, and MeasureOf, PositionInMeasure and NotesInMeasure agree;
// - every pitch lies within the bounds (its sign aside), rests only with a rest level,
//   sharps and flats only with their levels, fitted to the key (in C "+" and "-", in
//   other keys only "." on a letter the key alters);
// - within a measure, from the first note that carries a sign on a staff position,
//   every later note on that position carries the same sign;
// - neighbouring sounding notes (rests skipped) lie at most the step limit apart;
// - the same arguments and seed give the same score.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "FuzzSupport.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"
#include "score/PubUtil.h"
#include "settings/LessonLibrary.h"
#include "settings/TextFile.h"

namespace qh {
namespace {

using fuzz::Numbered;

constexpr int MaxMeasures = 32;
constexpr int MaxBlocks = 4;
// Unchecked lessons may have long measures; their scores are cut to about this many 32nds.
constexpr int MaxUncheckedLength = 1024;

struct TSettings {
  int Measures = 1;
  int Tune = 0;
  std::uint32_t Seed = 0;
};

QString Describe(const TLessonInfo& l, const TSettings& s) {
  return "lesson " + fuzz::LessonText(l) + "; measures " + QString::number(s.Measures) + " key " +
         QString::number(s.Tune) + " seed " + QString::number(s.Seed) + u'\n';
}

QChar SignOf(const QString& pitch) {
  return !pitch.isEmpty() && (pitch[0] == u'+' || pitch[0] == u'-' || pitch[0] == u'.') ? pitch[0] : QChar();
}

void CheckScore(const TNotesGenerator& generator, const TLessonInfo& lesson, const TSettings& settings) {
  const QStringList& notes = generator.GetNotes();
  const auto seen = [&] { return Describe(lesson, settings) + "score:\n" + Numbered(notes); };
  QH_REQUIRE(generator.GetError().isEmpty(), generator.GetError() + u'\n' + seen());
  QH_REQUIRE(generator.GetMeasureCount() == settings.Measures && generator.GetSeed() == settings.Seed, seen());

  const int measureLength = MeasureLength(lesson.BeatsInSect, lesson.OneBeatLength);
  const QStringList durations = AllowedDurations(lesson.LengthTypes);
  const int step1 = *DiatonicStep(lesson.Pitch1);
  const int step2 = *DiatonicStep(lesson.Pitch2);
  const int low = std::min(step1, step2);
  const int high = std::max(step1, step2);

  int measure = 1;
  int filled = 0;
  int first = 0;  // index of the current measure's first note
  std::optional<int> previousStep;
  std::map<std::pair<char, int>, QChar> signs;  // the measure's sign per staff position
  for (int i = 0; i < notes.size(); ++i) {
    const auto at = [&] { return QStringLiteral("note %1 [%2]\n").arg(QString::number(i + 1), notes[i]) + seen(); };
    QString pitch, duration;
    QH_REQUIRE(!SplitToken(notes[i], pitch, duration), at());
    TNoteInfo info;
    QH_REQUIRE(ParseToken(notes[i], info) == ParseOk, at());
    QH_REQUIRE(durations.contains(duration), at());
    const int length = *DurationTo32nds(duration);

    QH_REQUIRE(measure <= settings.Measures && filled + length <= measureLength, at());
    QH_REQUIRE(generator.MeasureOf(i) == measure && generator.PositionInMeasure(i) == i - first + 1, at());

    if (pitch == QLatin1String("0")) {
      QH_REQUIRE(lesson.RandomPause > 0, at());
    } else {
      const std::optional<TPitch> parsed = ParsePitch(pitch);
      QH_REQUIRE(parsed.has_value(), at());
      const int step = *DiatonicStep(pitch);
      QH_REQUIRE(step >= low && step <= high, at());
      const QChar sign = SignOf(pitch);
      if (settings.Tune == 0) {
        QH_REQUIRE(
            sign.isNull() || (sign == u'+' && lesson.RandomAscend > 0) || (sign == u'-' && lesson.RandomDescend > 0),
            at());
      } else {
        const int letter = LetterIndex(QChar::fromLatin1(parsed->Letter));
        QH_REQUIRE(sign.isNull() || (sign == u'.' && (lesson.RandomAscend > 0 || lesson.RandomDescend > 0) &&
                                     KeyAlteration[settings.Tune][static_cast<std::size_t>(letter)] != 0),
                   at());
      }
      const auto position = std::make_pair(parsed->Letter, parsed->Octave);
      const auto carried = signs.find(position);
      if (carried != signs.end()) QH_REQUIRE(sign == carried->second, at());
      else if (!sign.isNull()) signs[position] = sign;
      if (previousStep) QH_REQUIRE(std::abs(step - *previousStep) <= lesson.PitchSpace, at());
      previousStep = step;
    }

    filled += length;
    if (filled == measureLength) {
      for (int k = first; k <= i; ++k) QH_REQUIRE(generator.NotesInMeasure(k) == i - first + 1, at());
      ++measure;
      filled = 0;
      first = i + 1;
      signs.clear();
    }
  }
  QH_REQUIRE(filled == 0 && measure == settings.Measures + 1, "the score ends inside a measure or early\n" + seen());
  QH_REQUIRE(generator.MeasureOf(static_cast<int>(notes.size())) == 0, seen());

  const TNotesGenerator again(lesson, settings.Measures, settings.Tune, settings.Seed);
  QH_REQUIRE(again.GetNotes() == notes,
             "the same seed gave another score\n" + seen() + "again:\n" + Numbered(again.GetNotes()));
}

void CheckLessonScores(const TLessonInfo& read, TSettings settings) {
  const TLessonCheck check = CheckLesson(read);
  // Every message names the lesson as it is: a name is never read as a format.
  const QString quoted = u'“' + read.LessonName + u'”';
  QStringList messages = check.Repairs;
  if (check.Refused()) messages << check.Refusal;
  for (const QString& message : messages)
    QH_REQUIRE(message.contains(quoted), "message: " + message + "\n" + Describe(read, settings));
  if (check.Lesson) {
    const TLessonScore score = GenerateLessonScore(read, settings.Measures, settings.Tune, settings.Seed);
    QH_REQUIRE(score.Generator.has_value() && score.Check.Lesson == check.Lesson, Describe(read, settings));
    CheckScore(*score.Generator, *check.Lesson, settings);
  }
  // The lesson as read, for the generator's own argument check; long measures get fewer
  // measures. Its values are unchecked here, so the measure length is reckoned in 64 bits.
  if (read.OneBeatLength > 0 && read.BeatsInSect > 0) {
    const std::int64_t measureLength = std::int64_t{read.BeatsInSect} * 32 / read.OneBeatLength;
    if (measureLength > 0)
      settings.Measures =
          static_cast<int>(std::clamp<std::int64_t>(MaxUncheckedLength / measureLength, 1, settings.Measures));
  }
  const TNotesGenerator unchecked(read, settings.Measures, settings.Tune, settings.Seed);
  if (unchecked.GetError().isEmpty()) {
    CheckScore(unchecked, read, settings);
  } else {
    QH_REQUIRE(unchecked.GetNotes().isEmpty(), Describe(read, settings));
  }
}

}  // namespace
}  // namespace qh

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qh;
  FuzzedDataProvider provider(data, size);
  TSettings settings;
  settings.Measures = provider.ConsumeIntegralInRange(1, MaxMeasures);
  settings.Tune = provider.ConsumeIntegralInRange(MinTune, MaxTune);
  settings.Seed = provider.ConsumeIntegral<std::uint32_t>();
  const std::string text = provider.ConsumeRemainingBytesAsString();
  QStringList lines = DecodeTextLines(QByteArray::fromStdString(text)).Lines;

  std::vector<int> blocks;
  for (int i = 0; i < lines.size() && static_cast<int>(blocks.size()) < MaxBlocks; ++i)
    if (IsLessonNameLine(lines[i])) blocks.push_back(i);
  if (blocks.empty()) {
    lines.prepend(LessonKeys[0]);
    blocks.push_back(0);
  }
  for (int index : blocks) CheckLessonScores(ReadLesson(lines, index).Lesson, settings);
  return 0;
}
