// quibra-sheet --grade: its own demonstration graded right, a count-in, and bad recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "listening/AudioInput.h"
#include "playback/FluidSynthOutput.h"
#include "tests/common/TestUtil.h"
#include "tools/sheet/SheetGrade.h"

using namespace qh;

namespace {

const QStringList ScoreArguments{"--seed", "7", "--lines", "1", "--measures", "2", "--tab"};

// The 16-bit samples of a WAV file (its "data" chunk) and where they start.
std::pair<QByteArray, qsizetype> WavSamples(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const qsizetype data = bytes.indexOf("data");
  return {bytes, data < 0 ? -1 : data + 8};
}

std::int16_t SampleAt(const QByteArray& bytes, qsizetype i) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                   (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
}

// The largest sample magnitude of a WAV file.
int PeakOf(const QString& path) {
  const auto [bytes, start] = WavSamples(path);
  int peak = 0;
  for (qsizetype i = start; start > 0 && i + 1 < bytes.size(); i += 2)
    peak = std::max(peak, std::abs(int{SampleAt(bytes, i)}));
  return peak;
}

// A copy of a WAV file with its samples scaled by `gain` (none may clip).
void ScaledWav(const QString& from, const QString& to, double gain) {
  auto [bytes, start] = WavSamples(from);
  ASSERT_GT(start, 0);
  for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
    const long scaled = std::lround(SampleAt(bytes, i) * gain);
    ASSERT_LE(std::abs(scaled), 32767) << "clipped";
    bytes[i] = static_cast<char>(scaled & 0xff);
    bytes[i + 1] = static_cast<char>((scaled >> 8) & 0xff);
  }
  QFile file(to);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The grade's lines without each note's cents and milliseconds, which move by one or two
// with the rounding of quiet samples.
QString MarksOnly(QString out) { return out.remove(QRegularExpression(R"(, [-+]?\d+ cents, [-+]?\d+ ms)")); }

}  // namespace

TEST(SheetGrade, ItsOwnDemonstrationWithClicksIsGradedRight) {
  QTemporaryDir dir;
  const QString wav = dir.filePath("take.wav");
  const TProcessRun render = RunProgram(QH_SHEET_EXE, ScoreArguments + QStringList{"--click", "--wav", wav});
  ASSERT_EQ(render.Status, 0) << render.Err.toStdString();
  const TProcessRun run = RunProgram(QH_SHEET_EXE, ScoreArguments + QStringList{"--grade", wav});
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  QStringList lines = run.Out.split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.takeFirst(),
            QStringLiteral("start: first beat at 0 ms of the recording (expected at 0 ms), the average of 2 channels"));
  for (const QString& line : lines.mid(0, lines.size() - 1))
    EXPECT_TRUE(
        line.contains(QRegularExpression(R"(^\d\.\d \S+,\S+ \[\S+\]: right, heard \S+, [-+]?\d+ cents, [-+]?\d+ ms$)")))
        << line.toStdString();
  const int notes = static_cast<int>(lines.size()) - 1;
  EXPECT_EQ(lines.last(), QStringLiteral("summary: right %1/%1 (100%), in tune %1/%1 (100%), on time %1/%1 (100%); "
                                         "tuning 0 cents, 0 extra notes")
                              .arg(notes))
      << run.Out.toStdString();
}

// The piano's release falls away after every note-off: however loud the take, its tail is
// no new note and every mark stays as it is at the demonstration's own level.
TEST(SheetGrade, TheSameTakeAtAnyLevelGetsTheSameMarks) {
  QTemporaryDir dir;
  const QString wav = dir.filePath("take.wav");
  const TProcessRun render = RunProgram(QH_SHEET_EXE, ScoreArguments + QStringList{"--click", "--wav", wav});
  ASSERT_EQ(render.Status, 0) << render.Err.toStdString();
  const TProcessRun own = RunProgram(QH_SHEET_EXE, ScoreArguments + QStringList{"--grade", wav});
  ASSERT_EQ(own.Status, 0) << own.Err.toStdString();
  ASSERT_TRUE(own.Out.contains("; tuning 0 cents, 0 extra notes")) << own.Out.toStdString();
  const int peak = PeakOf(wav);
  ASSERT_GT(peak, 0);
  // From a quiet microphone (-20 dB) to just below full scale.
  for (const double gain : {0.1, 0.25, 0.5, 2.0, 32000.0 / peak}) {
    SCOPED_TRACE(gain);
    const QString scaled = dir.filePath(QStringLiteral("take-%1.wav").arg(gain));
    ScaledWav(wav, scaled, gain);
    const TProcessRun run = RunProgram(QH_SHEET_EXE, ScoreArguments + QStringList{"--grade", scaled});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(MarksOnly(run.Out).toStdString(), MarksOnly(own.Out).toStdString());
  }
}

TEST(SheetGrade, CountInShiftsTheFirstBeatByOneMeasure) {
  TSheetOptions options = ParseSheetArguments(ScoreArguments + QStringList{"--no-click"}).Options;
  const TPreparedSheet prepared = PrepareSheet(options);
  ASSERT_TRUE(prepared.Sheet) << prepared.Error.toStdString();
  const auto synth = CreateProgramSynth(QString());
  ASSERT_TRUE(synth);
  const auto wav = WavFileBytes(SheetPerformance(*prepared.Sheet), *synth);
  ASSERT_TRUE(wav);
  TWavReadResult read = DecodeWav(*wav);
  ASSERT_TRUE(read.Audio);
  const TPerformance p = SheetPerformance(*prepared.Sheet);
  const auto measure =
      static_cast<std::size_t>(std::int64_t{PerformanceBeatMillis(p)} * 4 / p.BeatUnit * p.BeatsInSect * 441 / 10);
  TAudioBuffer counted = *read.Audio;
  counted.Samples.insert(counted.Samples.begin(), measure, 0.0f);
  const auto marks = [](const TTakeGrade& g) {
    int right = 0;
    for (const TNoteGrade& n : g.Notes) right += n.Mark == TNoteMark::Right;
    return right;
  };
  const TTakeGrade withCountIn = GradeSheetRecording(*prepared.Sheet, counted, true);
  EXPECT_EQ(marks(withCountIn), static_cast<int>(withCountIn.Notes.size()));
  // Taken as starting at the first beat, the take is a measure late: at most a note that
  // the second measure repeats at the same place can be right.
  EXPECT_LE(marks(GradeSheetRecording(*prepared.Sheet, counted, false)), 1);
  EXPECT_EQ(marks(GradeSheetRecording(*prepared.Sheet, *read.Audio, false)),
            static_cast<int>(withCountIn.Notes.size()));
}

TEST(SheetGrade, BadRecordingsExitWithOneLine) {
  QTemporaryDir dir;
  const QString text = dir.filePath("notes.wav");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a recording\n");
  file.close();
  const QString png = dir.filePath("page.png");
  for (const QStringList& extra : {QStringList{"--grade", dir.filePath("missing.wav")}, QStringList{"--grade", text},
                                   QStringList{"--grade", dir.path()}, QStringList{"--count-in"}}) {
    SCOPED_TRACE(extra.join(' ').toStdString());
    const TProcessRun run = RunProgram(QH_SHEET_EXE, ScoreArguments + extra + QStringList{"--png", png});
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
  }
}

// An empty recording, and one in the extensible format with an 18-byte format block.
TEST(SheetGrade, EmptyRecordingIsRefusedAndAShortExtensibleHeaderIsRead) {
  QTemporaryDir dir;
  const auto header = [](int formatSize, int frames) {
    QByteArray b("RIFF");
    const auto put = [&b](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(static_cast<std::uint32_t>(20 + formatSize + frames * 2), 4);
    b.append("WAVEfmt ");
    put(static_cast<std::uint32_t>(formatSize), 4);
    put(0xFFFE, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    put(static_cast<std::uint32_t>(formatSize - 18), 2);
    b.append(QByteArray(formatSize - 18, '\0'));
    b.append("data");
    put(static_cast<std::uint32_t>(frames * 2), 4);
    b.append(QByteArray(frames * 2, '\0'));
    return b;
  };
  const TWavReadResult extensible = DecodeWav(header(18, 10));
  ASSERT_TRUE(extensible.Audio) << extensible.Error.toStdString();
  EXPECT_EQ(extensible.Audio->Samples.size(), 10u);

  const QString empty = dir.filePath("empty.wav");
  QFile file(empty);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(header(18, 0));
  file.close();
  const TProcessRun run = RunProgram(QH_SHEET_EXE, ScoreArguments + QStringList{"--grade", empty});
  EXPECT_EQ(run.Status, 2);
  EXPECT_TRUE(run.Out.isEmpty());
  EXPECT_TRUE(run.Err.contains("the recording is empty")) << run.Err.toStdString();
}
