// Where the main window opens: the stored (or default) placement fitted into the part of a
// screen that windows may use, so that the title bar, the tool bar and the status bar are
// on the screen whatever screen the placement was stored on.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace qh {

// A placement as the window takes it: the top-left of its frame (what move() and pos() use)
// and the size of its client area (what resize() and size() use).
//
// `frame` is the window manager's frame around the client area (empty before the window is
// first shown, and where there is none). `screens` are the available geometries of the
// screens (the first is the primary one); `minimum` the smallest client size the window may
// take: on a screen at least that large the frame is taken out of it, on a smaller screen
// it wins over the screen.
//
// The screen is the one that shows the most of the placement; when none shows any of it,
// the primary screen, and the window is centred there. The client size shrinks to what the
// screen leaves beside the frame, and the window then moves (as little as it can) so that
// its frame lies on that screen; a window still larger than the screen starts at the
// screen's left and top edges. Without screens the placement stays as it is.
QRect FitWindowGeometry(const QRect& placement, const QMargins& frame, const QList<QRect>& screens,
                        const QSize& minimum);

}  // namespace qh
