#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "practice/LoopChoice.h"

using namespace qh;

namespace {

// Clicks on measures (shift-clicks extend) and the choice after each.
TEST(LoopChoice, AClickChoosesOneMeasureAndShiftClickExtendsFromTheAnchor) {
  struct TClick {
    int Measure;
    bool Shift;
    TMeasureRange After;
  };
  const std::vector<TClick> clicks = {
      {3, true, {3, 3}},   // a shift-click with nothing chosen chooses that measure
      {5, true, {3, 5}},   // extended forwards
      {1, true, {1, 3}},   // and backwards: from the anchor, not from the last extension
      {2, false, {2, 2}},  // a plain click starts anew
      {6, true, {2, 6}},  {2, true, {2, 2}},
  };
  TLoopChoice choice;
  EXPECT_FALSE(choice.Range().has_value());
  for (const TClick& c : clicks) {
    SCOPED_TRACE(testing::Message() << c.Measure << (c.Shift ? " shift" : ""));
    EXPECT_EQ(choice.Click(c.Measure, c.Shift), std::optional<TMeasureRange>(c.After));
    EXPECT_EQ(choice.Range(), std::optional<TMeasureRange>(c.After));
  }
  choice.Clear();
  EXPECT_FALSE(choice.Range().has_value());
  EXPECT_EQ(choice.Click(4, true), std::optional<TMeasureRange>(TMeasureRange{4, 4})) << "the anchor went too";
}

}  // namespace
