#include "WindowName.h"

#include "X11.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

// After Qt: Xlib defines macros (Bool, Status, CursorShape) that Qt's headers name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace windowname {
namespace {

void WriteName(const QWidget* window) {
  xcb_connection_t* c = x11::Connection();
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!c || !display || !window->internalWinId()) return;
  QByteArray title = window->windowTitle().toUtf8();
  char* list[] = {title.data()};
  XTextProperty text{};
  // Xlib's converter from UTF-8 to compound text works in every locale, C and POSIX
  // among them; a character without a set in compound text becomes a default one.
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &text) < Success) return;
  // Through Qt's own connection, after what Qt wrote there itself.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->internalWinId()),
                      XCB_ATOM_WM_NAME, static_cast<xcb_atom_t>(text.encoding), 8,
                      static_cast<std::uint32_t>(text.nitems), text.value);
  xcb_flush(c);
  XFree(text.value);
}

}  // namespace

Keeper::Keeper(std::initializer_list<QWidget*> windows) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  for (QWidget* window : windows) {
    window->installEventFilter(this);
    WriteName(window);
  }
}

bool Keeper::eventFilter(QObject* watched, QEvent* event) {
  // Qt writes WM_NAME when it makes the native window, on every new title and again
  // as the window is shown (seen with the xcb plugin of Qt 6.4), each before the widget hears of it.
  const QEvent::Type type = event->type();
  if (type == QEvent::WinIdChange || type == QEvent::WindowTitleChange || type == QEvent::Show)
    WriteName(static_cast<QWidget*>(watched));
  return false;
}

}  // namespace windowname
