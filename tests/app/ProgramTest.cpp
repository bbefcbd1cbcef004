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
    EXPECT_FALSE(opened);
    release.set_value();
    for (int i = 0; i < 500 && synth->Messages().size() < 3; ++i) QThread::msleep(2);
    std::vector<std::uint32_t> programs;
    for (const TRecordedMidiMessage& message : synth->Messages()) programs.push_back(message.Message);
    EXPECT_EQ(programs, (std::vector<std::uint32_t>{PackShortMsg(0xC0, 22, 0), PackShortMsg(0xC1, 115, 0),
                                                    PackShortMsg(0xC2, 22, 0)}));
  }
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
  EXPECT_TRUE(synth->Messages().empty());
}
