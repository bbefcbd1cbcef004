#include "ui/WindowPlacement.h"

#include <algorithm>

namespace qh {

namespace {

qint64 Area(const QRect& rect) { return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height(); }

// The start of a span of `length` inside [start, start + room): moved as little as it can;
// a span longer than the room starts with it (the title bar and the tool bar's first
// buttons stay on the screen).
int FitSpan(int at, int length, int start, int room) {
  if (length > room) return start;
  return std::clamp(at, start, start + room - length);
}

// A client length that leaves room for the frame on a screen `areaLength` long: never below
// `minimum`, but on a screen at least `minimum` long the frame is taken out of the minimum
// (a 1024-wide window on a 1024-wide screen keeps its borders on the screen).
int FitLength(int wanted, int areaLength, int frame, int minimum) {
  const int room = areaLength - frame;
  const int floor = areaLength >= minimum ? std::min(minimum, room) : minimum;
  return std::max(std::min(wanted, room), floor);
}

}  // namespace

QRect FitWindowGeometry(const QRect& placement, const QMargins& frame, const QList<QRect>& screens,
                        const QSize& minimum) {
  if (screens.isEmpty()) return placement;
  const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QRect outer(placement.topLeft(), placement.size() + frameSize);

  const QRect* screen = nullptr;
  qint64 shown = 0;
  for (const QRect& candidate : screens) {
    const qint64 area = Area(candidate.intersected(outer));
    if (area > shown) {
      shown = area;
      screen = &candidate;
    }
  }
  const bool lost = screen == nullptr;
  const QRect& area = lost ? screens.front() : *screen;

  const QSize client(FitLength(placement.width(), area.width(), frameSize.width(), minimum.width()),
                     FitLength(placement.height(), area.height(), frameSize.height(), minimum.height()));
  const QSize outerSize = client + frameSize;
  QPoint at = placement.topLeft();
  if (lost)
    at = QPoint(area.left() + (area.width() - outerSize.width()) / 2,
                area.top() + (area.height() - outerSize.height()) / 2);
  at.setX(FitSpan(at.x(), outerSize.width(), area.left(), area.width()));
  at.setY(FitSpan(at.y(), outerSize.height(), area.top(), area.height()));
  return QRect(at, client);
}

}  // namespace qh
