#include "Appearance.h"

#include "X11.h"

#include <xcb/xcb.h>

#include <QBackingStore>
#include <QColor>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace appearance {
namespace {

// The pixel value of `colour` in the colormap of the X window `id`.
std::optional<uint32_t> PixelOf(xcb_connection_t* c, xcb_window_t id, QColor colour) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  if (!attributes) return std::nullopt;
  const xcb_colormap_t colormap = attributes->colormap;
  std::free(attributes);
  const auto channel = [](int v) { return static_cast<uint16_t>(v * 0x101); };
  xcb_alloc_color_reply_t* allocated = xcb_alloc_color_reply(
      c, xcb_alloc_color(c, colormap, channel(colour.red()), channel(colour.green()), channel(colour.blue())),
      nullptr);
  if (!allocated) return std::nullopt;
  const uint32_t pixel = allocated->pixel;
  std::free(allocated);
  return pixel;
}

// Qt 6.4 creates every X window with no background (QXcbWindow::create sets
// XCB_CW_BACK_PIXMAP to None), so a window's contents are undefined from its mapping
// until its first paint. Given a background pixel instead, at each show, before the
// map: Qt sets that attribute only when it creates the window, which it may do again.
class BackgroundPixel final : public QObject {
 public:
  BackgroundPixel(QWidget* window, xcb_connection_t* c) : QObject(window), window_(window), c_(c) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    const auto id = static_cast<xcb_window_t>(window_->internalWinId());
    const QColor colour = window_->palette().color(window_->backgroundRole());
    if (id == 0 || (id == set_ && colour == colour_)) return false;
    if (const std::optional<uint32_t> pixel = PixelOf(c_, id, colour)) {
      xcb_change_window_attributes(c_, id, XCB_CW_BACK_PIXEL, &*pixel);
      set_ = id;
      colour_ = colour;
    }
    return false;
  }

 private:
  QWidget* window_;
  xcb_connection_t* c_;
  xcb_window_t set_ = 0;  // the X window last given its background, and the colour
  QColor colour_;
};

// mutter 43 (GNOME 43 on X11), on a busy machine, now and then drops the repaints of
// the screen that a window's drawing asks for in the first moments after its map, up to
// and past its activation: the screen keeps the window's background, or its look before
// the activation, although the window holds its picture, until something is drawn there
// again. Beside a CPU load on every core, the sheet's road of three shows under mutter 43
// (Debian 12) failed so in 6 of 12 runs, alternating with runs that hand the picture over
// again half a second after each activation: none of those failed, nor any of 21 more.
// It goes again as Qt hands it over at an exposure (QBackingStore::flush of the whole
// window): what the window holds, with no paint. Other managers lose nothing and get the
// same picture once more. Relies on Qt's X11 backing store putting the flushed region to
// the window even where nothing changed (QXcbBackingStore::flush, Qt 6.4 and 6.8), which
// e2e.desktops checks on the sheet's second show.
class PictureAgain final : public QObject {
 public:
  explicit PictureAgain(QWidget* window) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setInterval(After);
    connect(&timer_, &QTimer::timeout, this, &PictureAgain::Flush);
    window->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:  // opened, or mapped again (restored from a minimise)
        waiting_ = true;
        break;
      case QEvent::WindowActivate:
        if (waiting_) {
          waiting_ = false;
          timer_.start();
        }
        break;
      case QEvent::Hide:
        waiting_ = false;
        timer_.stop();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr std::chrono::milliseconds After{500};

  void Flush() {
    QWindow* handle = window_->windowHandle();
    QBackingStore* store = window_->backingStore();
    if (!window_->isVisible() || !handle || !handle->isExposed() || !store) return;
    store->flush(QRect(QPoint(), window_->size()), handle);
  }

  QWidget* window_;
  QTimer timer_;
  bool waiting_ = false;  // shown, its activation not yet come
};

}  // namespace

void FillBeforeFirstPaint(QWidget* window) {
  if (xcb_connection_t* c = x11::Connection()) new BackgroundPixel(window, c);
}

void ShowPictureAgain(QWidget* window) {
  if (x11::Connection()) new PictureAgain(window);
}

}  // namespace appearance
