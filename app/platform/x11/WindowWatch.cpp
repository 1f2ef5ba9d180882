#include "WindowWatch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>

#include "Startup.h"

WindowWatch::WindowWatch(std::initializer_list<QWidget*> windows) : windows_(windows.begin(), windows.end()) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowWatch::~WindowWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool WindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  // A native window that Qt replaced itself no longer belongs to its widget when the
  // notice arrives; only a window still in use was destroyed from outside.
  for (const QWidget* window : windows_)
    if (window && window->internalWinId() == destroyed->window)
      startup::Fail(
          QStringLiteral("the window \"%1\" was destroyed by another program; start the program again")
              .arg(window->windowTitle()));
  return false;
}
