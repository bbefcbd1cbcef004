// Without a sound server there is no microphone: listening says so at once and hears nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "listening/MicrophoneInput.h"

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
  EXPECT_EQ(*error, NoMicrophoneText.toString());
  QCoreApplication::processEvents();
  input.Stop();
  input.Stop();  // harmless twice
  EXPECT_EQ(blocks, 0);
}
