// A quiet start on a machine without sound: the sound libraries' messages reach the
// program's logging categories instead of the terminal, and the window says once, in its
// status bar, that it plays silently.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <functional>
#include <future>
#include <utility>
#include <vector>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include "app/DeferredMidiOutput.h"
#include "app/Program.h"
#include "playback/FluidSynthOutput.h"
#include "playback/MidiOutput.h"
#include "playback/SoundLog.h"

using namespace qh;

namespace {

std::vector<std::pair<QString, QString>> Logged;  // category, message

void Collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
  Logged.emplace_back(QString::fromLatin1(context.category), message);
}

bool WasLogged(const char* category, const char* part) {
  for (const auto& [c, m] : Logged)
    if (c == QLatin1String(category) && m.contains(QLatin1String(part))) return true;
  return false;
}

// While alive, everything written to the standard error stream goes into a file.
class TStderrCapture {
 public:
  TStderrCapture() {
    FFile.open();
    std::fflush(stderr);
    FSaved = dup(STDERR_FILENO);
    dup2(FFile.handle(), STDERR_FILENO);
  }
  QByteArray Finish() {
    std::fflush(stderr);
    dup2(FSaved, STDERR_FILENO);
    close(FSaved);
    FFile.seek(0);
    return FFile.readAll();
  }

 private:
  QTemporaryFile FFile;
  int FSaved = -1;
};

// An output that makes sound, as a working synthesizer does.
class TAudibleOutput final : public TMidiOutput {
 public:
  QString Description() const override { return QStringLiteral("audible"); }
  bool IsSilent() const override { return IsClosed(); }

 protected:
  void DoShortMsg(std::uint32_t) override {}
};

const QString SilentNotice = QStringLiteral("静音");

// The status bar's text once the output has been opened on its thread and what the opening
// thread posted has had time to arrive.
QString StatusOnceOpened(TProgram& program) {
  const auto deferred = std::dynamic_pointer_cast<TDeferredMidiOutput>(program.State().MidiOut);
  EXPECT_NE(deferred, nullptr);
  for (int i = 0; i < 400 && deferred && !deferred->IsAttached(); ++i) QThread::msleep(5);
  EXPECT_TRUE(deferred && deferred->IsAttached());
  // The notice is posted just after the output is attached: give it a moment to arrive.
  QString text;
  for (int i = 0; i < 40 && !text.contains(SilentNotice); ++i) {
    QThread::msleep(5);
    QApplication::processEvents();
    text = program.MainWindow().StatusPanel->text();
  }
  return text;
}

}  // namespace

TEST(QuietStart, AlsaLibInstPatchAndFluidSynthMessagesGoToTheLoggingCategoriesNotTheTerminal) {
  QTemporaryDir folder;
  const QString notAFont = folder.filePath(QStringLiteral("broken.sf2"));
  {
    QFile file(notAFont);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a RIFF file\n");
  }
  Logged.clear();
  QLoggingCategory::setFilterRules(QStringLiteral("qh.sound*=true"));
  const QtMessageHandler previous = qInstallMessageHandler(Collect);
  TStderrCapture capture;

  // FluidSynth tries libinstpatch's DLS reader on a file that is no SoundFont, which fails a
  // GLib assertion; an unknown ALSA device makes ALSA complain as a missing sound card does.
  QString error;
  EXPECT_EQ(TFluidSynth::Create(notAFont, &error), nullptr);
  snd_pcm_t* pcm = nullptr;
  EXPECT_LT(snd_pcm_open(&pcm, "quibra_no_such_device", SND_PCM_STREAM_PLAYBACK, 0), 0);

  const QByteArray printed = capture.Finish();
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  EXPECT_EQ(printed, QByteArray()) << "nothing reaches the terminal";
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(WasLogged("qh.sound", "Not a RIFF file"));
  EXPECT_TRUE(WasLogged("qh.sound.glib", "ipatch_"));
  EXPECT_TRUE(WasLogged("qh.sound.alsa", "quibra_no_such_device"));
}

// The output opens after the window is shown, as the synthesizer does (it takes longer than
// the first score).
TEST(QuietStart, TheStatusBarSaysThatThePlayingIsSilentWhenNoSoundOutputWasFoundAndNothingElseWhenItWas) {
  struct TCase {
    const char* Name;
    std::function<TMidiOutHandle()> Output;
    bool Notice;
  };
  const TCase cases[] = {
      {"no sound output", [] { return std::make_shared<TNullMidiOutput>(); }, true},
      {"a synthesizer that plays", [] { return std::make_shared<TAudibleOutput>(); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir folder;
    std::promise<void> shown;
    std::shared_future<void> whenShown = shown.get_future().share();
    TProgram program(folder.path(), [&](const QString&) {
      whenShown.wait();
      return c.Output();
    });
    program.MainWindow().show();
    QApplication::processEvents();
    shown.set_value();
    const QString text = StatusOnceOpened(program);
    EXPECT_EQ(text.contains(SilentNotice), c.Notice) << qPrintable(text);
  }
}
