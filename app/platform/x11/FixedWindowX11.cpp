#include "FixedWindow.h"

#include "System.h"
#include "X11.h"

#include <xcb/xcb.h>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace fixedwindow {
namespace {

// The functions field of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t HintsFunctions = 1u << 0;
constexpr uint32_t FuncMove = 1u << 2, FuncClose = 1u << 5;

// Qt 6.4 writes the hints from the window flags (QXcbWindow::setMotifWmHints) and always
// adds resizing to the functions; the decorations it chose are kept.
void AskOnlyMoveAndClose(const QWidget* window, xcb_connection_t* c) {
  static const xcb_atom_t atom = x11::Atom(c, "_MOTIF_WM_HINTS");
  if (atom == XCB_ATOM_NONE) return;
  const auto id = xcb_window_t(window->winId());
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom, atom, 0, 5), nullptr);
  uint32_t hints[5] = {};
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == sizeof hints)
    std::copy_n(static_cast<const uint32_t*>(xcb_get_property_value(reply)), 5, hints);
  std::free(reply);
  hints[0] |= HintsFunctions;
  hints[1] = FuncMove | FuncClose;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom, atom, 32, 5, hints);
  xcb_flush(c);
}

}  // namespace

namespace system {

// The window's flags already ask for a title bar with a close box alone.
void Prepare(QWidget*) {}

void BeforeMapping(QWidget* window) {
  // Before the native window is mapped: the manager reads the hints as it frames it.
  if (xcb_connection_t* c = x11::Connection()) AskOnlyMoveAndClose(window, c);
}

}  // namespace system
}  // namespace fixedwindow
