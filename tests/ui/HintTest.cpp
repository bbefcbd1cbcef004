/*
 * GetShortHint and StatusBarText split a hint at its first '|'. The part before the bar becomes
 * the tool tip; the part after becomes the status bar text, with a leading space. A hint without a
 * bar supplies both whole, and later bars stay in the status text.
 */
#include <gtest/gtest.h>

#include <QString>

#include "ui/Hint.h"

using namespace qh;

TEST(Hint, SplitsAtTheFirstBarIntoToolTipAndStatusBarText) {
  struct TCase {
    const char* Hint;
    const char* Short;
    const char* StatusBar;
  };
  const TCase cases[] = {
      {"生成乐谱|根据当前选择的课程选项，随机生成乐谱", "生成乐谱", " 根据当前选择的课程选项，随机生成乐谱"},
      {"|鼠标在五线谱上移动", "", " 鼠标在五线谱上移动"},  // no tool tip
      {"退出程序", "退出程序", " 退出程序"},               // no bar: the whole hint, both ways
      {"a|b|c", "a", " b|c"},                              // only the first bar splits
      {"", "", " "},
      {"a|", "a", " "},
  };
  for (const TCase& c : cases) {
    const QString hint = QString::fromUtf8(c.Hint);
    EXPECT_EQ(GetShortHint(hint), QString::fromUtf8(c.Short)) << c.Hint;
    EXPECT_EQ(StatusBarText(hint), QString::fromUtf8(c.StatusBar)) << c.Hint;
  }
}
