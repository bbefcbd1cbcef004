// Without a sound server there is no microphone: listening says so at once and hears nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "listening/ListeningControl.h"
#include "listening/MicrophoneInput.h"
#include "tests/common/TestUtil.h"

using namespace qh;

TEST(MicrophoneInput, NoSoundServerMeansNoMicrophone) {
  // Set before Qt Multimedia first looks for devices (nothing in this program did yet).
  qputenv("PULSE_SERVER", "unix:/nonexistent/quibra-test/native");
  qputenv("PULSE_RUNTIME_PATH", "/nonexistent/quibra-test");
  EXPECT_FALSE(TMicrophoneInput::HasMicrophone());
  TMicrophoneInput input;
  int blocks = 0;
  const auto error = input.Start([&](const TAudioBlock&) { ++blocks; });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, NoMicrophoneText());
  QCoreApplication::processEvents();
  input.Stop();
  input.Stop();  // harmless twice
  EXPECT_EQ(blocks, 0);
}

// The tool-bar toggle without a microphone: it stays off and the status bar says why.
TEST(MicrophoneInput, ListeningWithoutAMicrophoneStaysOff) {
  qputenv("PULSE_SERVER", "unix:/nonexistent/quibra-test/native");
  TListeningControl control([] { return std::make_unique<TMicrophoneInput>(); });
  QStringList status;
  QObject::connect(&control, &TListeningControl::StatusText, [&](const QString& s) { status << s; });
  bool failed = false;
  QObject::connect(&control, &TListeningControl::ListeningFailed, [&] { failed = true; });
  control.SetListening(true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return failed; }));
  EXPECT_FALSE(control.IsListening());
  EXPECT_EQ(status, QStringList{NoMicrophoneText()});
  control.ExpectRepetition(0, 1, TMidiClock::now(), false);  // ignored while off
  EXPECT_TRUE(control.Marks().empty());
}
