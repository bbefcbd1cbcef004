// The chromatic harmonica: blow and draw, each also with the slide button pressed.
#pragma once

#include "harmonica/Harmonica.h"

namespace qh {

class THarmonicaChromatic : public THarmonica {
 public:
  THarmonicaChromatic();
  int LastRow() const override;
  int NumberRow() const override;
  int CellFontColor(int row, int state) const override;
  int CellColor(int row, int state) const override;
  QString RowCaption(int row) const override;
};

}  // namespace qh
