// Shared pieces of the drawing tests: a fixture holding the page layout, a hand-made
// score, and painting into a fresh image.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "render/DrawUtil.h"
#include "score/PubUtil.h"
#include "score/ScoreNote.h"
#include "tests/common/TestUtil.h"

using namespace qh;

// The highlight colour of the tests, 0x00BBGGRR (pure red), and the pixel it gives.
inline constexpr int Red = 0x0000FF;
inline constexpr QRgb RedPixel = 0xFF0000;
inline constexpr QRgb BlackPixel = 0x000000;

class TLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Layout.ClefGraphic = qh::LoadClefGraphic();
    ASSERT_FALSE(Layout.ClefGraphic.isNull());
    Layout.sectH = 3;
    Layout.sectV = 2;
    Layout.tune = 0;
    Layout.showNotation = 0;
    Layout.PageWidth = qh::DefaultPageWidth;
    Layout.RowsAboveStaff = 9;
    Layout.RowsBelowStaff = 7;
    Layout.NotationBandHeight = 0;
  }

  void ShowNotation(bool on) {
    Layout.showNotation = on ? 1 : 0;
    Layout.NotationBandHeight = on ? qh::NotationBandPixels : 0;
  }

  qh::TPageLayout Layout;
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

// A score written by hand: tokens placed in measures of `measureLength` 32nds. Every
// token must parse and the tokens must fill their measures exactly.
inline std::vector<qh::TScoreNote> TestScore(const QStringList& tokens, int measureLength) {
  std::optional<std::vector<qh::TScoreNote>> notes = qh::ParseScoreNotes(tokens, measureLength);
  EXPECT_TRUE(notes.has_value());
  if (!notes) return {};
  for (const qh::TScoreNote& note : *notes) EXPECT_GE(note.Measure, 1) << note.Token.toStdString();
  return *notes;
}
