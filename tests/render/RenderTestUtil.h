// Shared pieces of the drawing tests: a fixture that resets the layout values and the
// options they read, a hand-made score, and painting into a fresh image.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <functional>
#include <vector>

#include "render/DrawUtil.h"
#include "score/PubUtil.h"
#include "tests/common/TestUtil.h"

// The highlight colour of the tests, 0x00BBGGRR (pure red), and the pixel it gives.
inline constexpr int Red = 0x0000FF;
inline constexpr QRgb RedPixel = 0xFF0000;
inline constexpr QRgb BlackPixel = 0x000000;

class TLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedOption = GlobalOption;
    FillSpacingWeights();
    ASSERT_TRUE(LoadClefGraphic());
    GlobalOption.sectH = 3;
    GlobalOption.sectV = 2;
    GlobalOption.tune = 0;
    GlobalOption.showNotation = 0;
    PageWidth = DefaultPageWidth;
    RowsAboveStaff = 9;
    RowsBelowStaff = 7;
    NotationBandHeight = 0;
  }
  void TearDown() override { GlobalOption = FSavedOption; }

  void ShowNotation(bool on) {
    GlobalOption.showNotation = on ? 1 : 0;
    NotationBandHeight = on ? NotationBandPixels : 0;
  }

 private:
  TGlobalOption FSavedOption;
};

// A white image of the given size with whatever `draw` paints on it.
inline QImage Painted(int width, int height, const std::function<void(TCanvas&)>& draw) {
  QImage image = WhiteImage(width, height);
  {
    TCanvas canvas(image);
    draw(canvas);
  }
  return image;
}

// A score written by hand: tokens grouped into measures of `measureLength` 32nds.
struct TTestScore {
  QStringList Notes;
  std::vector<int> Measure, Position, Count;

  TTestScore(const QStringList& notes, int measureLength) : Notes(notes) {
    int sum = 0, first = 0, measure = 1;
    for (int i = 0; i < notes.size(); ++i) {
      QString pitch, duration;
      SplitToken(notes[i], pitch, duration);
      sum += DurationTo32nds(duration).value_or(0);
      if (sum < measureLength && i + 1 < notes.size()) continue;
      for (int j = first; j <= i; ++j) {
        Measure.push_back(measure);
        Position.push_back(j - first + 1);
        Count.push_back(i - first + 1);
      }
      first = i + 1;
      sum = 0;
      ++measure;
    }
  }
  const QStringList& GetNotes() const { return Notes; }
  int MeasureOf(int i) const { return Measure[static_cast<std::size_t>(i)]; }
  int PositionInMeasure(int i) const { return Position[static_cast<std::size_t>(i)]; }
  int NotesInMeasure(int i) const { return Count[static_cast<std::size_t>(i)]; }
};
