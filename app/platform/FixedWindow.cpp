#include "FixedWindow.h"

#include <xcb/xcb.h>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>

namespace fixedwindow {

namespace {

// The functions field of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t HintsFunctions = 1u << 0;
constexpr uint32_t FuncMove = 1u << 2, FuncClose = 1u << 5;

xcb_atom_t Atom(xcb_connection_t* c, const char* name, std::size_t length) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(length), name), nullptr);
  const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return a;
}

// Qt 6.4 writes the hints from the window flags (QXcbWindow::setMotifWmHints) and always
// adds resizing to the functions; the decorations it chose are kept.
void AskOnlyMoveAndClose(const QWidget* window, xcb_connection_t* c) {
  static const xcb_atom_t atom = [c] {
    const char name[] = "_MOTIF_WM_HINTS";
    return Atom(c, name, sizeof name - 1);
  }();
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

class MoveAndClose final : public QObject {
 public:
  explicit MoveAndClose(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      // Before the native window is mapped: the manager reads the hints as it frames it.
      auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                      ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                      : nullptr;
      if (x11 && x11->connection() && window_->windowHandle())
        AskOnlyMoveAndClose(window_, x11->connection());
    } else if (event->type() == QEvent::WindowStateChange && (window_->windowState() & Qt::WindowMinimized)) {
      // Mapped again, the window is back as it was: its state without the minimising.
      window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void OnlyMoveAndClose(QWidget* window) { new MoveAndClose(window); }

}  // namespace fixedwindow
