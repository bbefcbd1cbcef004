// The measures the learner chose to loop, as chosen on the page: a click chooses the measure
// clicked alone; a shift-click extends the choice from the measure clicked last without shift
// (the anchor) to the one clicked, in either direction.
#pragma once

#include <optional>

#include "practice/StatusControl.h"

namespace qh {

class TLoopChoice {
 public:
  // The choice after a click on `measure` (1-based), with shift when `extend`.
  const std::optional<TMeasureRange>& Click(int measure, bool extend);
  void Clear();
  const std::optional<TMeasureRange>& Range() const { return FRange; }

 private:
  std::optional<int> FAnchor;
  std::optional<TMeasureRange> FRange;
};

}  // namespace qh
