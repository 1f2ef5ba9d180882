#include "Placement.h"

#include <windows.h>

#include "System.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace placement::system {
namespace {

HWND Handle(const QWidget* window) { return reinterpret_cast<HWND>(window->windowHandle()->winId()); }

// On Qt's windows platform; the offscreen one of the window tests has no Windows window.
bool Native() { return QGuiApplication::platformName() == QLatin1String("windows"); }

}  // namespace

// The frame is the window's rectangle less its client area, as Windows itself measures a
// window's outer size and place (what the design's centring and places are in). Qt 6.4
// takes the resize borders that Windows 10 draws invisibly off every frame, a dialog
// frame's too, which leaves a dialog frame's margins negative.
std::optional<QMargins> FrameMargins(const QWidget* window) {
  if (!Native()) return window->windowHandle()->frameMargins();
  const HWND hwnd = Handle(window);
  RECT outer, client;
  POINT origin{0, 0};
  if (!GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin))
    return std::nullopt;
  const qreal dpr = window->devicePixelRatioF();
  const auto px = [dpr](LONG n) { return qRound(n / dpr); };
  return QMargins(px(origin.x - outer.left), px(origin.y - outer.top),
                  px(outer.right - origin.x - client.right), px(outer.bottom - origin.y - client.bottom));
}

// Qt's frame position leaves the invisible borders out: the window's rectangle is placed
// instead, in the screen's pixels.
bool MoveFrameTo(QWidget* window, QPoint at) {
  if (!Native()) return false;
  const qreal dpr = window->devicePixelRatioF();
  return SetWindowPos(Handle(window), nullptr, qRound(at.x() * dpr), qRound(at.y() * dpr), 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Qt resizes the client as asked, and the frame is placed as above.
bool PutFrameAtOnce(QWidget*, const QRect&, QSize) { return false; }

}  // namespace placement::system
