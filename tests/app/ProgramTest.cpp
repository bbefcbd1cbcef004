// The composition root: the whole program in a temporary folder, with a synthesizer that
// takes its time to open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>

#include "app/Program.h"
#include "playback/MidiOutput.h"
#include "ui/PaintBox.h"

using namespace qh;

// The opener blocks on the shared future until release is set, so the window's first events are
// processed while no synthesizer exists.
TEST(Program, TheFirstScoreIsPaintedBeforeTheSynthesizerIsReadyAndItsVoicesFollow) {
  QTemporaryDir folder;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto synth = std::make_shared<TRecordingMidiOutput>();
  std::atomic<bool> opened{false};
  {
    TProgram program(folder.path(), [&](const QString&) -> TMidiOutHandle {
      released.wait();
      opened = true;
      return synth;
    });
    TfrmMain& window = program.MainWindow();
    window.show();
    QApplication::processEvents();
    ASSERT_NE(window.Score(), nullptr) << "a score without waiting for the synthesizer";
    // The constructor has returned while the opener still waits, so opening must not run on this
    // thread, or the test would hang here.
    EXPECT_FALSE(opened);
    release.set_value();
    // This polls at most 500 times with 2 ms sleeps, about one second, until three messages have
    // been recorded.
    for (int i = 0; i < 500 && synth->Messages().size() < 3; ++i) QThread::msleep(2);
    std::vector<std::uint32_t> programs;
    for (const TRecordedMidiMessage& message : synth->Messages()) programs.push_back(message.Message);
    // The expected messages are one program change on each of channels 0, 1 and 2, in that order.
    EXPECT_EQ(programs, (std::vector<std::uint32_t>{PackShortMsg(0xC0, 22, 0), PackShortMsg(0xC1, 115, 0),
                                                    PackShortMsg(0xC2, 22, 0)}));
  }
  // The program is destroyed at the end of the block, while the shared_ptr keeps the recorder
  // alive so its closed state can still be read.
  EXPECT_TRUE(synth->IsClosed()) << "the shutdown closes the real output";
}

TEST(Program, QuittingBeforeTheSynthesizerIsReadyClosesItWhenItArrives) {
  QTemporaryDir folder;
  auto synth = std::make_shared<TRecordingMidiOutput>();
  std::promise<void> closed;
  {
    // The synthesizer arrives only once the window has been closed.
    TProgram program(folder.path(), [&, ready = closed.get_future().share()](const QString&) -> TMidiOutHandle {
      ready.wait();
      return synth;
    });
    program.MainWindow().close();
    closed.set_value();
  }
  EXPECT_TRUE(synth->IsClosed());
  // No messages at all shows that an output arriving after the window closed receives no program
  // changes.
  EXPECT_TRUE(synth->Messages().empty());
}

TEST(Program, ASilentOutputLeavesTheNoSoundMarkInTheStatusBar) {
  QTemporaryDir folder;
  TProgram program(folder.path(), [](const QString&) -> TMidiOutHandle { return std::make_shared<TNullMidiOutput>(); });
  TfrmMain& window = program.MainWindow();
  window.show();
  // The mark is set from an event once opening finishes, so events are pumped between sleeps, up
  // to about one second.
  for (int i = 0; i < 500 && !window.IsSoundMissing(); ++i) {
    QApplication::processEvents();
    QThread::msleep(2);
  }
  EXPECT_TRUE(window.IsSoundMissing());
}

namespace {

// An output that makes sound, as far as the program can tell.
class TSoundingOutput final : public TMidiOutput {
 public:
  QString Description() const override { return QStringLiteral("sounding"); }
  // Reporting itself as not silent is what separates this output from TNullMidiOutput, while
  // DoShortMsg drops every message.
  bool IsSilent() const override { return false; }

 protected:
  void DoShortMsg(std::uint32_t) override {}
};

}  // namespace

TEST(Program, AnOutputWithSoundLeavesNoMark) {
  QTemporaryDir folder;
  std::atomic<bool> opened{false};
  TProgram program(folder.path(), [&](const QString&) -> TMidiOutHandle {
    opened = true;
    return std::make_shared<TSoundingOutput>();
  });
  TfrmMain& window = program.MainWindow();
  window.show();
  // This first waits for the opener to run, then pumps events a few times, so a mark the program
  // might set has time to appear before the negative check.
  for (int i = 0; i < 500 && !opened; ++i) QThread::msleep(2);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_FALSE(window.IsSoundMissing());
}

TEST(Program, TheApplicationHasNoDisplayNameThatWouldBeAppendedToEveryTitle) {
  // SetApplicationIdentity changes process-wide names, so the test's own names are kept and
  // restored at the end for later tests.
  const QString testName = QCoreApplication::applicationName();
  const QString testDesktopName = QGuiApplication::desktopFileName();
  SetApplicationIdentity();
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("QuibraHarmonica")) << "the data folder's name";
  // Without a display name of its own, Qt's is the application name and no window title
  // gets a suffix.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.quibra.QuibraHarmonica"));
  QCoreApplication::setApplicationName(testName);
  QGuiApplication::setDesktopFileName(testDesktopName);
}
