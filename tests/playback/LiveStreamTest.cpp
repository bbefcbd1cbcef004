// The live output on a sound server of the test's own (PulseAudio with one null sink, whose
// monitor parec records): timed messages sound at their instants, withdrawn ones never.
#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qh {
namespace {

using namespace std::chrono_literals;

// A private PulseAudio server whose only sink ("test") is a null sink, reached through the
// environment of this process while it lives.
class TPrivateSoundServer {
 public:
  TPrivateSoundServer() {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
      return;
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) FSaved.push_back(qgetenv(name));
    const QString socket = FRuntime.filePath(QStringLiteral("native"));
    qputenv("PULSE_RUNTIME_PATH", FRuntime.path().toLocal8Bit());
    qputenv("PULSE_STATE_PATH", FRuntime.path().toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    FServer.setProcessChannelMode(QProcess::MergedChannels);
    FServer.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"),
                   QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket),
                   QStringLiteral("--load=module-null-sink sink_name=test rate=44100")});
    for (int i = 0; i < 100 && !FUp; ++i) {
      QThread::msleep(50);
      FUp = QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("info")}) == 0;
    }
    if (FUp) QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("test")});
  }
  ~TPrivateSoundServer() {
    FServer.kill();
    FServer.waitForFinished();
    if (FSaved.empty()) return;
    int k = 0;
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
      if (FSaved[k].isNull()) qunsetenv(name);
      else qputenv(name, FSaved[k]);
      ++k;
    }
  }
  bool IsUp() const { return FUp; }

 private:
  QTemporaryDir FRuntime;
  QProcess FServer;
  std::vector<QByteArray> FSaved;
  bool FUp = false;
};

// Onsets (in frames of the capture) on the left channel: the first sample above a quarter of
// the loudest after 100 ms below it.
std::vector<qint64> ClickOnsets(const QByteArray& capture) {
  const auto* samples = reinterpret_cast<const std::int16_t*>(capture.constData());
  const qint64 frames = capture.size() / 4;
  int loudest = 0;
  for (qint64 f = 0; f < frames; ++f) loudest = std::max(loudest, std::abs(static_cast<int>(samples[2 * f])));
  std::vector<qint64> onsets;
  if (loudest < 100) return onsets;
  const qint64 quiet = SynthSampleRate / 10;
  qint64 lastLoud = -quiet;
  for (qint64 f = 0; f < frames; ++f)
    if (std::abs(static_cast<int>(samples[2 * f])) > loudest / 4) {
      if (f - lastLoud >= quiet) onsets.push_back(f);
      lastLoud = f;
    }
  return onsets;
}

TEST(LiveStream, TimedClicksSoundAtTheirSpacingOnTheOwnStreamAndWithdrawnOnesNever) {
  TPrivateSoundServer server;
  if (!server.IsUp()) GTEST_SKIP() << "no PulseAudio server could be started here";
  auto synth = CreateProgramSynth({});
  if (!synth) GTEST_SKIP() << "no SoundFont installed";
  QString error;
  auto output = TFluidSynthOutput::Open(std::move(synth), &error);
  ASSERT_TRUE(output) << qPrintable(error);
  EXPECT_TRUE(output->Description().contains(QLatin1String("PulseAudio stream"))) << qPrintable(output->Description());
  // Heard at their instants: no delay for the views, and messages come before the frame
  // rendered now is heard.
  EXPECT_EQ(output->Latency(), std::chrono::microseconds{});
  EXPECT_GE(output->LookAhead(), std::chrono::microseconds(250ms));

  QTemporaryDir folder;
  folder.setAutoRemove(qEnvironmentVariableIsEmpty("QH_KEEP"));
  QProcess parec;
  parec.setStandardOutputFile(folder.filePath(QStringLiteral("capture.raw")));
  parec.start(QStringLiteral("parec"),
              {QStringLiteral("--device=test.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
               QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=10")});
  ASSERT_TRUE(parec.waitForStarted());
  output->ShortMsg(PackShortMsg(ProgramChangeStatus + MetronomeChannel, WoodblockProgram, 0));
  output->ShortMsg(PackShortMsg(0xB0 + MetronomeChannel, 10, 0));  // clicks hard left
  // The program change loads the woodblock's samples (decoded from the SoundFont) while the
  // synthesizer waits; the stream and the capture settle meanwhile.
  QThread::msleep(2000);

  // Between demonstrations the stream is shallow, so that notes played at once come soon.
  const std::chrono::microseconds idle = output->ImmediateLatency();

  // Four clicks 300 ms apart, and a fifth that is withdrawn before it is due.
  constexpr auto Spacing = 300ms;
  constexpr std::uint64_t Run = 7;
  const TMidiClock::time_point first = TMidiClock::now() + 400ms;
  for (int k = 0; k < 5; ++k) {
    const TMidiClock::time_point at = first + k * Spacing;
    output->ShortMsgAt(PackShortMsg(NoteOnStatus + MetronomeChannel, 76, 127), at, Run);
    output->ShortMsgAt(PackShortMsg(NoteOnStatus + MetronomeChannel, 76, 0), at + 60ms, Run);
  }
  output->Withdraw(Run, first + 4 * Spacing - 10ms);
  // With timed sound coming it keeps more queued, so that it does not break up.
  std::this_thread::sleep_until(first + 2 * Spacing);
  const std::chrono::microseconds playing = output->ImmediateLatency();
  EXPECT_GT(idle, std::chrono::microseconds{});
  EXPECT_GT(playing, idle + std::chrono::microseconds(10ms)) << idle.count() << " us idle";
  std::this_thread::sleep_until(first + 7 * Spacing);
  parec.terminate();
  parec.waitForFinished();
  output->Close();

  QFile file(folder.filePath(QStringLiteral("capture.raw")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  if (!qEnvironmentVariableIsEmpty("QH_KEEP")) std::fprintf(stderr, "kept %s\n", qPrintable(file.fileName()));
  const std::vector<qint64> onsets = ClickOnsets(file.readAll());
  ASSERT_EQ(onsets.size(), 4u) << "the four clicks, and not the withdrawn one";
  // On the sample clock each click lands on the synthesizer's block nearest its instant
  // (1.45 ms blocks), so neighbours are a spacing apart within two half blocks.
  for (std::size_t k = 1; k < onsets.size(); ++k) {
    const double millis = (onsets[k] - onsets[k - 1]) * 1000.0 / SynthSampleRate;
    EXPECT_NEAR(millis, 300.0, 1.5) << "between click " << k - 1 << " and " << k;
  }
}

}  // namespace
}  // namespace qh
