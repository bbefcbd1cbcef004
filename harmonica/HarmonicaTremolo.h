// The tremolo harmonica: one blow and one draw row.
#pragma once

#include "harmonica/Harmonica.h"

namespace qh {

class THarmonicaTremolo : public THarmonica {
 public:
  THarmonicaTremolo();
  int LastRow() const override;
  int NumberRow() const override;
  int CellFontColor(int row, int state) const override;
  int CellColor(int row, int state) const override;
  QString RowCaption(int row) const override;
};

}  // namespace qh
