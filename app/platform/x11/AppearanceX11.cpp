#include "Appearance.h"

#include "X11.h"

#include <xcb/xcb.h>

#include <QColor>
#include <QEvent>
#include <QWidget>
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

}  // namespace

void FillBeforeFirstPaint(QWidget* window) {
  if (xcb_connection_t* c = x11::Connection()) new BackgroundPixel(window, c);
}

}  // namespace appearance
