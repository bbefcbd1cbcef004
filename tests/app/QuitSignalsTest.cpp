// The system's requests to end (SIGTERM at logout, SIGINT, SIGHUP) through the real event
// loop, and a shutdown that does not wait for a sound server that stopped answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <future>

#include "app/DeferredMidiOutput.h"
#include "app/Program.h"
#include "app/QuitSignals.h"
#include "playback/MidiOutput.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

TMidiOpener Recording() {
  return [](const QString&) -> TMidiOutHandle { return std::make_shared<TRecordingMidiOutput>(); };
}

QStringList OptionLines(const QTemporaryDir& folder) {
  return ReadTextLines(folder.filePath(QStringLiteral("storage/option.dat"))).Lines;
}

// An output whose close waits until the test lets it go, like one whose sound server was stopped.
class TStuckOutput final : public TMidiOutput {
 public:
  explicit TStuckOutput(std::shared_future<void> release) : FRelease(std::move(release)) {}
  QString Description() const override { return QStringLiteral("stuck"); }
  std::atomic<bool> Closed{false};

 protected:
  void DoShortMsg(std::uint32_t) override {}
  void DoClose() override {
    FRelease.wait();
    Closed = true;
  }

 private:
  std::shared_future<void> FRelease;
};

}  // namespace

// Each signal ends the program as the exit button does: the window closes, and what only
// the exit saves (mode two's pause length, the window's placement) is in option.dat.
TEST(QuitSignals, EachSignalEndsTheProgramAsTheExitButtonDoes) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    QTemporaryDir folder;
    TQuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.IsInstalled());
    TProgram program(folder.path(), Recording());
    program.ListenForEndRequests(quitSignals);
    TfrmMain& window = program.MainWindow();
    window.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.isVisible(); }));
    window.miPause2Click();
    ASSERT_FALSE(OptionLines(folder).contains(QStringLiteral("auto2Pause:2"))) << "saved only at the exit";
    ASSERT_EQ(std::raise(signal), 0);  // the handler only writes to the socket; the loop does the rest
    EXPECT_TRUE(ProcessEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(OptionLines(folder).contains(QStringLiteral("auto2Pause:2")));
    EXPECT_FALSE(window.Session().IsPlaying()) << "every run stopped";
  }
}

// A dialog in front of the window is cancelled first, and the window then closes.
TEST(QuitSignals, ADialogInFrontIsCancelledAndTheProgramEnds) {
  QTemporaryDir folder;
  TQuitSignals quitSignals;
  TProgram program(folder.path(), Recording());
  program.ListenForEndRequests(quitSignals);
  TfrmMain& window = program.MainWindow();
  window.show();
  window.miPause2Click();
  bool optionDialogReturned = false;
  QTimer::singleShot(0, &window, [&] {
    window.btnOptionClick();  // runs the dialog's own loop until it is closed
    optionDialogReturned = true;
  });
  // From inside the dialog's own loop, as a signal arrives at any moment.
  bool sawDialog = false;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll.stop();
    sawDialog = true;
    std::raise(SIGTERM);
  });
  poll.start();
  EXPECT_TRUE(ProcessEventsUntil([&] { return optionDialogReturned && !window.isVisible(); }));
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(OptionLines(folder).contains(QStringLiteral("auto2Pause:2")));
}

// The shutdown does not wait for an opening thread stuck in the sound server: the program
// is gone while the thread still waits, and the thread ends by itself later.
TEST(QuitSignals, TheShutdownLeavesAStuckSynthesizerBehind) {
  QTemporaryDir folder;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto synth = std::make_shared<TRecordingMidiOutput>();
  std::atomic<bool> openerReturned{false};
  {
    TProgram program(folder.path(), [&, released](const QString&) -> TMidiOutHandle {
      released.wait();
      openerReturned = true;
      return synth;
    });
    program.MainWindow().close();
  }
  EXPECT_FALSE(openerReturned) << "the shutdown waited for the synthesizer";
  EXPECT_TRUE(TProgram::LeftThreadsBehind());
  release.set_value();
  // The thread attaches the late output and closes it at once.
  EXPECT_TRUE(ProcessEventsUntil([&] { return synth->IsClosed(); }));
  QThread::msleep(50);  // lets the thread's last lines run before the test ends
}

// Closing the output does not wait for a real output whose close hangs.
TEST(QuitSignals, ClosingDoesNotWaitForAnOutputThatHangs) {
  std::promise<void> release;
  auto stuck = std::make_shared<TStuckOutput>(release.get_future().share());
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  deferred->Attach(stuck);
  deferred->Close();
  EXPECT_TRUE(deferred->IsClosed());
  EXPECT_FALSE(stuck->Closed) << "the close waited for the output";
  release.set_value();
  EXPECT_TRUE(ProcessEventsUntil([&] { return stuck->Closed.load(); }));
  QThread::msleep(50);
}
