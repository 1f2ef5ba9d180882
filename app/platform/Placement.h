// Where the top-level windows stand on a desktop whose window manager frames them.
#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace placement {

// The top-left corner of a frame of `frame` size centred on `screen`, each
// coordinate with the fraction dropped and never left of or above the screen.
QPoint Centred(const QRect& screen, QSize frame);

// The screen's work area (without panels and docks), in Qt's pixels. At a
// fractional scale one pixel less to the right and below: rounding to the screen's
// own pixels could otherwise put a window's last row past the area.
QRect UsableArea(const QScreen& screen);

// Where a window's frame asked for as `frame` (its outer rectangle) lies inside the
// work area `area`: moved just as far as it must, and shrunk to the area only where
// it cannot fit.
QRect FitInside(const QRect& area, const QRect& frame);

// Where a window's frame `frame` stays reachable: unchanged where one of the work
// areas `areas` holds it whole, else fitted into the one it overlaps most (the first,
// where it overlaps none).
QRect Reachable(const QList<QRect>& areas, const QRect& frame);

// The margins of the window manager's frame around `window`, once known: on X11 as
// the manager states them in _NET_FRAME_EXTENTS (Qt measures the frame window until
// then, which for a moment after mapping may still be 1 x 1 or include invisible
// borders); elsewhere as Qt reports them, once they are neither empty nor negative.
std::optional<QMargins> KnownFrame(const QWidget* window);

// Where the top-left corner of the window manager's frame stands, once the frame is known.
std::optional<QPoint> FramePosition(const QWidget* window);

// Puts a top-level window's frame at `at`. Once the frame is known this asks for
// the frame's place, with north-west gravity; QWidget::move on a created window
// places the client and makes Qt ask for static gravity, and metacity and mutter
// then put the window back one title bar higher each time it is shown again.
// Until the frame is known, `expected` stands for it and the client is placed.
void MoveFrame(QWidget* window, QPoint at, const QMargins& expected = {});

// Runs `then` as soon as the window manager's frame around `window` is known (its
// frame margins are no longer empty), during the showing that has begun, and again
// on each later move or resize of that showing until it returns true (a few times
// at most); never where the window has no known frame. Call after the native
// window exists.
void WhenFrameKnown(QWidget* window, std::function<bool()> then);

// How a top-level window stands at its first show: run then, with the frame that stands
// for the window's own until the window manager has framed it, and again with the
// window's own frame as the manager reports it, until it returns true (the window then
// stands as that frame needs).
using FirstPlace = std::function<bool(const QMargins& frame)>;

// Places `window` by `first` at its first show; at each later show brings its frame back
// to where it was when the window was last hidden (some window managers, xfwm4, let Qt
// put the client where the frame was, one frame's width off). Whenever a screen is added,
// removed or changes its size or work area, and at each later show, a frame that no work
// area holds whole is brought inside one (see Reachable); a place the user chose stays
// while it is reachable. `expectedFrame` gives the frame that stands for the window's
// own at first (empty: none). Install before the window is first shown.
void PlaceWindow(QWidget* window, FirstPlace first, std::function<QMargins()> expectedFrame = {});

// The frame of `window` centred on its screen; true if it already stood there.
bool CentreOnScreen(QWidget* window, const QMargins& frame);

// The frame of `window` at `frameAt` with the outer size `outer` (its client that much
// less `frame`), limited to its screen's work area (see FitInside); true if it already
// stood so.
bool FitToWorkArea(QWidget* window, QPoint frameAt, QSize outer, const QMargins& frame);

}  // namespace placement
