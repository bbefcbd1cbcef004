// The listening mode's marks on the score page: a graded note drawn in its mark's colour,
// with a short label (the note played instead, the cents off, early or late) above it. The
// labels of a measure share one strip just above the highest symbol of the measure (and
// never lower than a little above the staff), cleared as a whole when its marks change.
#pragma once

#include <QRect>
#include <QString>

#include <span>

#include "render/Canvas.h"
#include "render/PageLayout.h"
#include "score/ScoreNote.h"

namespace qh {

inline constexpr int GradeLabelPoints = 8;
inline constexpr int GradeLabelHeight = StaffRowPixels;

// The strip of measure m's labels (m as TScoreNote::Measure).
QRect GradeLabelStrip(const TPageLayout& layout, std::span<const TScoreNote> notes, int measure);
// Paints the strip of measure m white.
void ClearGradeLabels(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int measure);
// Note i in `colour` and, unless empty, `label` centred above it in the strip.
void DrawGradeMark(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int i, int colour,
                   const QString& label);

}  // namespace qh
