#include "Placement.h"

#include "System.h"
#include "X11.h"

#include <xcb/xcb.h>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace placement {
namespace {

// The frame's margins as the X11 window manager states them in _NET_FRAME_EXTENTS, in
// Qt's pixels; none until it has set them. Qt's own margins are measured from the
// frame window until then, and for a moment include invisible borders: a window
// centred by them stands that much up and left, and Qt's frame position agrees.
std::optional<QMargins> NetFrameExtents(const QWidget* window, xcb_connection_t* c, qreal dpr) {
  static const xcb_atom_t atom = x11::Atom(c, "_NET_FRAME_EXTENTS");
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  std::optional<QMargins> margins;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));  // left, right, top, bottom
    auto px = [dpr](uint32_t n) { return qRound(n / dpr); };
    margins = QMargins(px(v[0]), px(v[2]), px(v[1]), px(v[3]));
  }
  std::free(reply);
  return margins;
}

// Whether the X11 window manager takes a place asked for `window` as its client's
// (static gravity) rather than its frame's, by the window's WM_NORMAL_HINTS.
bool ClientPlaceAsked(const QWidget* window, xcb_connection_t* c) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, xcb_window_t(window->winId()), XCB_ATOM_WM_NORMAL_HINTS,
                                              XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                             nullptr);
  bool client = false;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 18 * 4) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));  // flags first, gravity last
    constexpr uint32_t PWinGravity = 1u << 9;
    client = (v[0] & PWinGravity) && v[17] == XCB_GRAVITY_STATIC;
  }
  std::free(reply);
  return client;
}

}  // namespace

namespace system {

std::optional<QMargins> FrameMargins(const QWidget* window) {
  if (xcb_connection_t* c = x11::Connection()) return NetFrameExtents(window, c, window->devicePixelRatioF());
  return window->windowHandle()->frameMargins();
}

// Qt asks for the frame's place with the margins the manager states.
bool MoveFrameTo(QWidget*, QPoint) { return false; }

bool PutFrameAtOnce(QWidget* window, const QRect& to, QSize client) {
  xcb_connection_t* c = x11::Connection();
  if (!c) return false;
  // Place and size in one request, with the gravity the window already has: Qt 6.4 asks
  // for them one by one (QWindow::resize with the client's place and static gravity,
  // QWindow::setFramePosition with the size last configured), and after a resize the
  // move lands one title bar and border off under openbox.
  // In the screen's pixels, with the frame's margins as the manager states them: at a
  // fractional scale, margins rounded to Qt's pixels would put the window a pixel off.
  const qreal dpr = window->devicePixelRatioF();
  QPoint at(qRound(to.x() * dpr), qRound(to.y() * dpr));
  if (ClientPlaceAsked(window, c)) {
    const QMargins native = NetFrameExtents(window, c, 1).value_or(QMargins());
    at += QPoint(native.left(), native.top());
  }
  const int32_t values[] = {at.x(), at.y(), qRound(client.width() * dpr), qRound(client.height() * dpr)};
  xcb_configure_window(
      c, xcb_window_t(window->winId()),
      XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(c);
  return true;
}

}  // namespace system
}  // namespace placement
