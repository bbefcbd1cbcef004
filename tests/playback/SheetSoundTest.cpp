// quibra-sheet's --tempo, --voice, --click, --midi and --wav: the flags, the performance
// they describe, and the files the executable writes, measured.
#include "PlaybackTestUtil.h"

#include "playback/MidiExport.h"
#include "score/PubUtil.h"
#include "tests/common/TestUtil.h"
#include "tools/sheet/Sheet.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qh;

TEST(SheetSound, FlagsSetTempoVoiceAndClick) {
  const auto parsed =
      ParseSheetArguments({"--tempo", "208", "--voice=40", "--no-click", "--midi", "a.mid", "--wav", "b.wav"});
  ASSERT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
  EXPECT_EQ(parsed.Options.BeatSpeed, 208);
  EXPECT_EQ(parsed.Options.Timbre, 40);
  EXPECT_EQ(parsed.Options.Click, false);
  EXPECT_EQ(parsed.Options.MidiFile, QStringLiteral("a.mid"));
  EXPECT_EQ(parsed.Options.WavFile, QStringLiteral("b.wav"));
  // Parsing runs left to right, so a later --click overrides an earlier --no-click.
  EXPECT_EQ(ParseSheetArguments({"--no-click", "--click"}).Options.Click, true);  // the last one counts
}

TEST(SheetSound, BadValuesNameTheFlag) {
  // Every case is invalid: a value out of range, not a plain integer, padded with a space,
  // missing, empty, or attached to a flag that takes none.
  const std::vector<QStringList> cases = {
      {"--tempo", "100"}, {"--tempo", "0"},   {"--tempo", "88.0"}, {"--tempo", " 88"}, {"--tempo"},   {"--voice", "1"},
      {"--voice", "22x"}, {"--voice", "-22"}, {"--midi", ""},      {"--wav", ""},      {"--click=1"}, {"--no-click=0"},
  };
  for (const QStringList& arguments : cases) {
    const auto parsed = ParseSheetArguments(arguments);
    // The error must begin with the flag's own name. section() cuts at '=', so for "--click=1" the
    // expected prefix is "--click", not the whole argument.
    EXPECT_TRUE(parsed.Error.startsWith(arguments[0].section(QLatin1Char('='), 0, 0)))
        << arguments.join(' ').toStdString() << ": " << parsed.Error.toStdString();
  }
}

TEST(SheetSound, PerformanceTakesTheScoreAndThePlayingOptions) {
  const auto parsed =
      ParseSheetArguments({"--seed", "3", "--time", "6/8", "--key", "2", "--tempo", "132", "--voice", "25"});
  ASSERT_TRUE(parsed.Error.isEmpty());
  const TPreparedSheet prepared = PrepareSheet(parsed.Options);
  ASSERT_TRUE(prepared.Sheet) << prepared.Error.toStdString();
  const TSheet& sheet = *prepared.Sheet;
  // 454 is 60000 / 132 = 454.5 with the fraction dropped, so the milliseconds per beat come from
  // --tempo.
  EXPECT_EQ(sheet.Option.beatMillis, 454);
  const TPerformance p = SheetPerformance(sheet);
  // The performance takes the generator's own tokens, so playback follows exactly the notes the
  // sheet shows.
  EXPECT_EQ(p.Tokens, sheet.Generator->GetNotes());
  EXPECT_EQ(p.BeatsInSect, 6);
  EXPECT_EQ(p.BeatUnit, 8);
  EXPECT_EQ(p.Tune, 2);
  EXPECT_EQ(p.BeatSpeed, 132);
  EXPECT_EQ(p.Timbre, 25);
  EXPECT_TRUE(p.Click);  // the options' default: the metronome is on

  // Without the flags, the options' own tempo and voice.
  const TPreparedSheet plain = PrepareSheet(ParseSheetArguments({"--seed", "3"}).Options);
  ASSERT_TRUE(plain.Sheet);
  // With no --tempo or --voice given, the prepared options supply 88 and 22.
  EXPECT_EQ(SheetPerformance(*plain.Sheet).BeatSpeed, 88);
  EXPECT_EQ(SheetPerformance(*plain.Sheet).Timbre, 22);
}

// ---------------------------------------------------------------- the executable

TProcessRun RunSheet(const QStringList& arguments) { return RunProgram(QStringLiteral(QH_SHEET_EXE), arguments); }

// The tokens quibra-sheet printed, in order.
QStringList PrintedTokens(const QString& out) {
  // Splitting on any whitespace run and skipping empty parts means a trailing newline or a line
  // break between score lines yields no empty token.
  return out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

TEST(SheetSoundProgram, MidiFileHoldsThePrintedScore) {
  TTempProgramFolder folder;
  const QString midi = folder.File("score.mid");
  const QStringList common{"--seed",  "21", "--key",   "-2",  "--time",  "3/4",
                           "--lines", "2",  "--tempo", "152", "--voice", "0"};
  const TProcessRun run = RunSheet(common + QStringList{"--tokens", "--click", "--midi", midi});
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  const QStringList tokens = PrintedTokens(run.Out);
  ASSERT_FALSE(tokens.isEmpty());
  TPerformance expected;
  expected.Tokens = tokens;
  expected.BeatsInSect = 3;
  expected.BeatUnit = 4;
  expected.Tune = -2;
  expected.BeatSpeed = 152;
  expected.Timbre = 0;
  expected.Click = true;
  // The expected bytes come from exporting the tokens the program printed together with the
  // options passed on its command line. Printing and writing must therefore agree on one score.
  EXPECT_EQ(folder.ReadBytes("score.mid"), MidiFileBytes(expected));
  // The bytes themselves: a format-0 header and the tempo of 394 ms per quarter.
  const QByteArray bytes = folder.ReadBytes("score.mid");
  EXPECT_TRUE(bytes.startsWith(QByteArray("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk", 18)));
  EXPECT_TRUE(bytes.contains(QByteArray("\xFF\x51\x03\x06\x03\x10", 6)));  // 394000 us
  EXPECT_TRUE(bytes.endsWith(QByteArray("\xFF\x2F\x00", 3)));
}

TEST(SheetSoundProgram, WavSoundsThePrintedNotesInTuneOnTheirBeats) {
  TTempProgramFolder folder;
  const QString wav = folder.File("score.wav");
  // Half notes at 108: 1110 ms each, long enough to measure every pitch.
  const TProcessRun run = RunSheet({"--seed", "8", "--key", "3", "--values", "2", "--range", "c1:c3", "--lines", "1",
                                    "--measures", "2", "--tempo", "108", "--no-click", "--tokens", "--wav", wav});
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  const QStringList tokens = PrintedTokens(run.Out);
  // With --values 2 only half notes are drawn, and two measures of them give four tokens.
  ASSERT_EQ(tokens.size(), 4);
  const QByteArray bytes = folder.ReadBytes("score.wav");
  constexpr int HalfFrames = 48951;  // 1110 ms at 44.1 kHz
  // Four half notes, then 44100 more frames, one second at 44.1 kHz.
  const int frames = 4 * HalfFrames + 44100;
  // 44 header bytes, then 4 bytes per frame: two channels of 16 bits each.
  ASSERT_EQ(bytes.size(), 44 + 4 * frames);
  ASSERT_TRUE(bytes.startsWith("RIFF"));
  const std::vector<float> mono = WavMonoSamples(bytes);
  ASSERT_EQ(mono.size(), static_cast<std::size_t>(frames));

  // 4410 + 30870 = 35280 frames, which ends well before 48951. The window skips the note's onset
  // and never reaches the next note.
  constexpr int Skip = 4410, Window = 30870;  // 100 ms in, 700 ms long
  for (int i = 0; i < tokens.size(); ++i) {
    QString pitch, duration;
    SplitToken(tokens[i], pitch, duration);
    SCOPED_TRACE(tokens[i].toStdString());
    // Token i starts at frame i * HalfFrames, since every token lasts exactly one half note.
    const std::span<const float> window(mono.data() + i * HalfFrames + Skip, Window);
    // A pitch of "0" is a rest and has no frequency to measure.
    if (pitch == QLatin1String("0")) continue;
    const auto note = PitchTextToMidi(pitch, 3);
    ASSERT_TRUE(note.has_value());
    // PeakInBand searches only a quarter tone either side, so a wrong note gives no peak at all
    // rather than a large cents error.
    const auto peak = PeakInBand(window, EqualTemperament(*note));
    ASSERT_TRUE(peak.has_value());
    // 10 cents is a tenth of a semitone. The interpolated peak must be that close to equal
    // temperament.
    EXPECT_LE(std::abs(CentsBetween(EqualTemperament(*note), *peak)), 10.0);
  }
}

}  // namespace
