// Scores shared by the tests and the benchmarks.
#pragma once

#include <QStringList>

#include <iterator>

namespace qh {

// Measures of 4/4 holding every note value (dotted ones too), rests and an accidental: six
// different measures, repeated until there are `measures` of them.
inline QStringList EveryNoteValueScore(int measures) {
  const QStringList pattern[] = {
      {"c1,4", "d1,8", "e1,8", "f1,4", "g1,4"},
      {"a1,8.", "b1,16", "c2,2", "0,4"},
      {"g1,16", "a1,16", "b1,16", "c2,16", "d2,8", "e2,8", "f2,2"},
      {"c1,32", "d1,32", "e1,16", "f1,8", "g1,4", "a1,2"},
      {"e2,2.", "0,4"},
      {"+f1,8", "g1,8", "0,16", "a1,16", "b1,8", "c2,4.", "d2,8"},
  };
  QStringList score;
  for (int m = 0; m < measures; ++m) score << pattern[m % std::size(pattern)];
  return score;
}

}  // namespace qh
