// The ten-hole blues harmonica: blow and draw with their bends, overblow and overdraw.
#pragma once

#include "harmonica/Harmonica.h"

namespace qh {

class THarmonicaBruce : public THarmonica {
 public:
  THarmonicaBruce();
  int LastRow() const override;
  int NumberRow() const override;
  int CellFontColor(int row, int state) const override;
  int CellColor(int row, int state) const override;
  QString RowCaption(int row) const override;
};

}  // namespace qh
