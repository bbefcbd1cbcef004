/*
 * Keeps the anchor measure and the chosen range; each click rebuilds the range from the anchor.
 */
#include "practice/LoopChoice.h"

#include <algorithm>

namespace qh {

const std::optional<TMeasureRange>& TLoopChoice::Click(int measure, bool extend) {
  // A shift-click with no anchor yet anchors itself.
  if (!extend || !FAnchor) FAnchor = measure;
  FRange = TMeasureRange{std::min(*FAnchor, measure), std::max(*FAnchor, measure)};
  return FRange;
}

void TLoopChoice::Clear() {
  FAnchor.reset();
  FRange.reset();
}

}  // namespace qh
