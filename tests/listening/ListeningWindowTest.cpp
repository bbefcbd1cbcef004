// The listening toggle in the real window, offscreen, with no sound server: it sits after
// the practice-mode buttons, stays off and says so, and changes nothing on file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include "listening/MicrophoneInput.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/ListeningView.h"

using namespace qh;

namespace {

void NoSoundServer() {
  qputenv("PULSE_SERVER", "unix:/nonexistent/quibra-test/native");
  qputenv("PULSE_RUNTIME_PATH", "/nonexistent/quibra-test");
}

}  // namespace

TEST(ListeningWindow, TheToggleFollowsThePracticeModesAndStaysOffWithoutAMicrophone) {
  NoSoundServer();
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  ASSERT_TRUE(window.Listening());
  QToolButton* toggle = window.Listening()->btnListen;
  ASSERT_TRUE(toggle);
  const QList<QAction*> actions = window.ToolBar1->actions();
  int modeAt = -1, toggleAt = -1;
  for (int i = 0; i < actions.size(); ++i) {
    if (window.ToolBar1->widgetForAction(actions[i]) == window.btnModeAuto1) modeAt = i;
    if (window.ToolBar1->widgetForAction(actions[i]) == toggle) toggleAt = i;
  }
  EXPECT_EQ(toggleAt, modeAt + 1);
  EXPECT_FALSE(toggle->toolTip().isEmpty());
  EXPECT_FALSE(toggle->icon().isNull());

  const QByteArray optionsBefore = program.ReadBytes("storage/optionex.dat");
  toggle->click();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(window.StatusPanel->text(), NoMicrophoneText.toString());
  EXPECT_EQ(program.ReadBytes("storage/optionex.dat"), optionsBefore);
}

TEST(ListeningWindow, ARememberedToggleStaysRememberedWhenTheMicrophoneIsGone) {
  NoSoundServer();
  TMainFormFixture program;
  program.WriteBytes("storage/optionex.dat", "showTablature:0\r\nlistening:1\r\n");
  TfrmMain& window = program.Start();
  // The toggle is restored once the start-up is over; the failed start must not turn the
  // remembered choice off.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.Listening()->btnListen->isChecked());
  program.Quit();
  EXPECT_TRUE(program.ReadBytes("storage/optionex.dat").contains("listening:1\r\n"));
}
