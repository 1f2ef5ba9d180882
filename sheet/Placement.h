// Where the top-level windows stand on a desktop whose window manager frames them.
#pragma once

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

// A window's first place and size: its frame starts at `frameAt`, its client has
// `client` size.
struct Fit {
  QPoint frameAt;
  QSize client;
};

// The first place and size of a window asked for at `frameAt` with a client of
// `client` size, so that its whole frame (the client plus `frame`) lies inside the
// work area `area`: the client shrinks to the area less the frame, and the window
// moves up and left just as far as it must.
Fit FitInside(const QRect& area, const QMargins& frame, QPoint frameAt, QSize client);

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

// Brings a top-level window's frame back to where it was when the window was last
// hidden, each time it is shown again: some window managers (xfwm4) let Qt put
// the client where the frame was, one frame's width off. Install on the window.
class KeepPlace final : public QObject {
 public:
  explicit KeepPlace(QWidget* window);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::optional<QPoint> hiddenAt_;
};

}  // namespace placement
