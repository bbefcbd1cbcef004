// How often the listening mode marks a note as a teacher would, on takes rendered by the
// synthesizer from six scores (tests/listening's TakeScores), each changed the way a
// learner's recording is: a note left out of the MIDI, lead-in silence and noise, pitch
// vibrato, breath dips, a harmonica tuned sharp, two microphones in opposite polarity or
// spaced apart, noise. Each take goes through quibra-sheet's path (a WAV file, its clearest
// channel, the take found where it begins, graded whole); the sharp harmonica also through
// the window's path (measure by measure on the listening thread, the tuning carried).
//   bench_listening_accuracy            the table: notes marked as the teacher would, by case
//   bench_listening_accuracy --verbose  and every note that is not
//   bench_listening_accuracy --case TEXT  only the cases whose name contains TEXT
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>

#include <cstdio>
#include <map>

#include "listening/ListeningSession.h"
#include "listening/RecordingGrader.h"
#include "tests/listening/ListeningTestUtil.h"

using namespace qh;

namespace {

// Built once on the first call and shared by every later call; each Name is what `--case` matches,
// and fields left out keep TTakeVariant's defaults, so "faithful" changes nothing.
const std::vector<TTakeVariant>& Variants() {
  static const std::vector<TTakeVariant> variants{
      {.Name = "faithful"},
      {.Name = "note left out", .LeftOut = true},
      {.Name = "lead-in 0.25 s", .LeadInSeconds = 0.25},
      {.Name = "lead-in 0.5 s", .LeadInSeconds = 0.5},
      {.Name = "lead-in 2 s, noise", .LeadInSeconds = 2.0, .LeadInNoise = true},
      {.Name = "lead-in 1.3 s, note left out", .LeftOut = true, .LeadInSeconds = 1.3},
      {.Name = "vibrato 25 c 6 Hz", .VibratoCents = 25, .VibratoHz = 6},
      {.Name = "vibrato 50 c 6 Hz", .VibratoCents = 50, .VibratoHz = 6},
      {.Name = "vibrato 60 c 4 Hz", .VibratoCents = 60, .VibratoHz = 4},
      {.Name = "vibrato 60 c 7 Hz", .VibratoCents = 60, .VibratoHz = 7},
      {.Name = "breath dips 6 dB", .BreathDipDb = 6},
      {.Name = "breath dips 10 dB", .BreathDipDb = 10},
      {.Name = "30 c sharp", .SharpCents = 30},
      {.Name = "opposite polarity", .Stereo = TStereo::OppositePolarity},
      {.Name = "spaced pair 0.6 ms", .Stereo = TStereo::SpacedPair},
      {.Name = "noise 20 dB", .NoiseSnrDb = 20},
      {.Name = "noise 20 dB, note left out", .LeftOut = true, .NoiseSnrDb = 20},
  };
  return variants;
}

// Counts for one case, summed over its takes: Notes are positions that have both a grade and an
// expected mark, AsTeacher those whose marks agree, LeftOut those expected as Missed, and
// LeftOutMissed those among them graded Missed.
struct TTally {
  int Notes = 0;
  int AsTeacher = 0;
  int Extra = 0;
  int LeftOut = 0;
  int LeftOutMissed = 0;
  int Takes = 0;
  // Adds field by field; main uses it to fold each take into its row and each row into the total.
  TTally& operator+=(const TTally& o) {
    Notes += o.Notes;
    AsTeacher += o.AsTeacher;
    Extra += o.Extra;
    LeftOut += o.LeftOut;
    LeftOutMissed += o.LeftOutMissed;
    Takes += o.Takes;
    return *this;
  }
};

// Compares the grades with the expected marks pair by pair, up to the shorter of the two, so
// entries beyond it are not counted: 10 grades against 9 expected marks give Notes 9. Each call
// stands for one take.
TTally Count(const std::vector<TNoteGrade>& grades, const std::vector<TNoteMark>& expected, int extra, bool verbose,
             const QString& label) {
  TTally t;
  t.Takes = 1;
  t.Extra = extra;
  for (std::size_t i = 0; i < grades.size() && i < expected.size(); ++i) {
    ++t.Notes;
    const bool ok = grades[i].Mark == expected[i];
    t.AsTeacher += ok;
    // An expected Missed is the note left out of the MIDI; ok there means the grader also found it
    // missing.
    if (expected[i] == TNoteMark::Missed) {
      ++t.LeftOut;
      t.LeftOutMissed += ok;
    }
    if (!ok && verbose)
      std::printf("  %s: note %zu written %s: %s (expected %s), %+.0f cents, %+.0f ms\n", qPrintable(label), i,
                  qPrintable(MidiPitchText(grades[i].Written.Midi, 0)), qPrintable(NoteMarkName(grades[i].Mark)),
                  qPrintable(NoteMarkName(expected[i])), grades[i].Cents, grades[i].TimingMillis);
  }
  if (extra > 0 && verbose) std::printf("  %s: %d extra notes\n", qPrintable(label), extra);
  return t;
}

// The window's path: the take heard on the listening thread, graded measure by measure.
std::optional<std::vector<TNoteGrade>> GradeByMeasure(const TTakeScore& score, const TMadeTake& take, int& extra) {
  const TPerformance p = TakePerformance(score);
  const TScoreTimelineSettings grid = TakeGrid(p);
  TAudioBuffer buffer;
  // Only the first channel goes to the session.
  buffer.Samples = take.Channels[0];
  // The lambda holds its own copy of the buffer, and each input the factory makes is built from
  // that copy.
  TListeningSession session([buffer] { return std::make_unique<TBufferAudioInput>(buffer); });
  std::map<int, TTakeGrade> grades;
  // Keyed by measure tag, so the later loop reads measures in order whatever order they arrive in;
  // a second grade for the same tag replaces the first.
  QObject::connect(&session, &TListeningSession::MeasureGraded, [&](int tag, const TTakeGrade& g) { grades[tag] = g; });
  const auto measures = MeasureTokens(score);
  for (std::size_t m = 0; m < measures.size(); ++m) {
    const auto [first, last] = measures[m];
    const auto written = WrittenNotes(score.Tokens, grid, SynthSampleRate, first, last);
    // The lead-in in samples plus the score time before the measure's first token: End's count
    // times the sample rate over a million, rounded to the nearest by adding half a million first.
    // A count of 1,500,000 at 44100 gives 66150.
    const std::int64_t begin =
        take.LeadIn + (ScoreTimeline(score.Tokens, grid, 0, first).End.count() * SynthSampleRate + 500000) / 1000000;
    const std::int64_t length =
        (ScoreTimeline(score.Tokens, grid, first, last).End.count() * SynthSampleRate + 500000) / 1000000;
    // Every measure is queued before Start, each with its sample range in the take.
    session.GradeMeasureAt(static_cast<int>(m), written, begin, length);
  }
  session.Start();
  // Events are handled in 10 ms slices until every measure has a grade or 30 s have passed.
  QDeadlineTimer deadline(30000);
  while (grades.size() < measures.size() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // One ungraded measure leaves the whole take ungraded.
  if (grades.size() < measures.size()) return std::nullopt;
  std::vector<TNoteGrade> all;
  extra = 0;
  // Notes are concatenated measure by measure and extra notes summed over all measures.
  for (const auto& [tag, g] : grades) {
    all.insert(all.end(), g.Notes.begin(), g.Notes.end());
    extra += g.ExtraNotes;
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool verbose = app.arguments().contains(QStringLiteral("--verbose"));
  const qsizetype caseAt = app.arguments().indexOf(QStringLiteral("--case"));
  // `--case` without a following argument leaves `only` empty, and then every case is wanted.
  const QString only = caseAt >= 0 && caseAt + 1 < app.arguments().size() ? app.arguments()[caseAt + 1] : QString();
  const auto wanted = [&only](const QString& name) { return only.isEmpty() || name.contains(only); };
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  // Without this SoundFont no take can be rendered, so the program exits with 1.
  if (!synth) {
    std::fprintf(stderr, "the MuseScore_General SoundFont is not installed\n");
    return 1;
  }
  std::vector<std::pair<QString, TTally>> rows;
  TTally total;
  // leadInChanged counts lead-in takes whose marks differ from the same take rendered without the
  // lead-in; leadInTakes counts all such comparisons.
  int leadInChanged = 0, leadInTakes = 0;
  for (const TTakeVariant& variant : Variants()) {
    if (!wanted(QLatin1String(variant.Name))) continue;
    TTally row;
    // Each variant is rendered from every score, and their counts are summed into one row.
    for (const TTakeScore& score : TakeScores()) {
      const TMadeTake take = MakeTake(*synth, score, variant);
      auto device = std::make_unique<QBuffer>();
      // The take is turned into WAV bytes in memory, so grading reads it through the WAV path
      // without touching the disk.
      device->setData(WavBytes(take.Channels));
      device->open(QIODevice::ReadOnly);
      QString error;
      auto recording = TWavRecording::Open(std::move(device), error);
      const TPerformance p = TakePerformance(score);
      const TRecordingGrade graded = GradeRecording(*recording, {score.Tokens, TakeGrid(p), false});
      const QString label = QStringLiteral("%1 / %2").arg(QLatin1String(variant.Name), QLatin1String(score.Name));
      // A take that cannot be graded is printed with its error and left out of the row.
      if (!graded.Grade) {
        std::printf("%s: %s\n", qPrintable(label), qPrintable(graded.Error));
        continue;
      }
      if (verbose && variant.LeadInSeconds > 0)
        std::printf("  %s: first beat found at %lld ms (lead-in %lld ms)\n", qPrintable(label),
                    static_cast<long long>(graded.FirstBeat * 1000 / SynthSampleRate),
                    static_cast<long long>(take.LeadIn * 1000 / SynthSampleRate));
      row += Count(graded.Grade->Notes, take.Expected, graded.Grade->ExtraNotes, verbose, label);
      if (variant.LeadInSeconds > 0) {
        // The same take without the lead-in: every mark the same.
        TTakeVariant plain = variant;
        plain.LeadInSeconds = 0;
        plain.LeadInNoise = false;
        const TMadeTake without = MakeTake(*synth, score, plain);
        // The plain take's first channel is graded from a buffer directly, not through WAV bytes.
        TAudioBuffer buffer{SynthSampleRate, without.Channels[0]};
        TBufferRecording plainRecording(buffer);
        const TRecordingGrade plainGrade = GradeRecording(plainRecording, {score.Tokens, TakeGrid(p), false});
        ++leadInTakes;
        // A plain take that cannot be graded counts as changed.
        bool same = plainGrade.Grade.has_value();
        for (std::size_t i = 0; same && i < graded.Grade->Notes.size(); ++i)
          same = graded.Grade->Notes[i].Mark == plainGrade.Grade->Notes[i].Mark;
        leadInChanged += !same;
      }
    }
    rows.emplace_back(QLatin1String(variant.Name), row);
    total += row;
  }
  // The window's path for a harmonica tuned sharp in 2/4 (and all six scores).
  for (const TTakeVariant& variant : {TTakeVariant{.Name = "30 c sharp"}, TTakeVariant{.Name = "faithful"}}) {
    // These rows are named "window: …", so `--case window` selects only them.
    if (!wanted(QStringLiteral("window: %1").arg(QLatin1String(variant.Name)))) continue;
    TTakeVariant v = variant;
    // SharpCents comes from the name alone: 30 for the sharp take, 0 for the faithful one.
    v.SharpCents = QLatin1String(variant.Name) == QLatin1String("30 c sharp") ? 30 : 0;
    v.LeadInSeconds = 0.5;
    TTally row;
    for (const TTakeScore& score : TakeScores()) {
      const TMadeTake take = MakeTake(*synth, score, v);
      int extra = 0;
      const auto grades = GradeByMeasure(score, take, extra);
      const QString label =
          QStringLiteral("window, %1 / %2").arg(QLatin1String(variant.Name), QLatin1String(score.Name));
      if (!grades) {
        std::printf("%s: not graded\n", qPrintable(label));
        continue;
      }
      row += Count(*grades, take.Expected, extra, verbose, label);
    }
    rows.emplace_back(QStringLiteral("window: %1").arg(QLatin1String(variant.Name)), row);
    total += row;
  }
  std::printf("%-32s %6s %6s %8s %6s %9s\n", "case", "takes", "notes", "teacher", "extra", "left out");
  const auto print = [](const QString& name, const TTally& t) {
    // The teacher share is 0 when no note was counted; the last column is left-out notes graded
    // Missed over all left-out notes.
    std::printf("%-32s %6d %6d %7.1f%% %6d %4d/%-4d\n", qPrintable(name), t.Takes, t.Notes,
                t.Notes > 0 ? 100.0 * t.AsTeacher / t.Notes : 0.0, t.Extra, t.LeftOutMissed, t.LeftOut);
  };
  for (const auto& [name, t] : rows) print(name, t);
  print(QStringLiteral("all"), total);
  // A count of 0 here means every lead-in take kept the marks of its plain take.
  std::printf("lead-in takes whose marks differ from the same take without it: %d of %d\n", leadInChanged, leadInTakes);
  return 0;
}
