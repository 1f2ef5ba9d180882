#include "Placement.h"

#include "System.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace placement {

QPoint Centred(const QRect& screen, QSize frame) {
  return {screen.x() + std::max(0, (screen.width() - frame.width()) / 2),
          screen.y() + std::max(0, (screen.height() - frame.height()) / 2)};
}

QRect UsableArea(const QScreen& screen) {
  const QRect area = screen.availableGeometry();
  const qreal scale = screen.devicePixelRatio();
  return scale == std::floor(scale) ? area : area.adjusted(0, 0, -1, -1);
}

QRect FitInside(const QRect& area, const QRect& frame) {
  const QSize size = frame.size().boundedTo(area.size());
  // Back by the far edges first, and never past the near ones.
  const int x = std::max(area.left(), std::min(frame.x(), area.right() + 1 - size.width()));
  const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - size.height()));
  return {QPoint(x, y), size};
}

QRect Reachable(const QList<QRect>& areas, const QRect& frame) {
  const QRect* best = nullptr;
  qint64 most = 0;
  for (const QRect& area : areas) {
    if (area.isEmpty()) continue;
    if (area.contains(frame)) return frame;
    const QRect common = area.intersected(frame);
    const qint64 overlap = qint64(common.width()) * common.height();
    if (!best || overlap > most) {
      best = &area;
      most = overlap;
    }
  }
  return best ? FitInside(*best, frame) : frame;
}

std::optional<QMargins> KnownFrame(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (!handle) return std::nullopt;
  const std::optional<QMargins> stated = system::FrameMargins(window);
  if (!stated) return std::nullopt;
  const QMargins m = *stated;
  if (m.isNull() || m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) return std::nullopt;
  return m;
}

std::optional<QPoint> FramePosition(const QWidget* window) {
  const std::optional<QMargins> m = KnownFrame(window);
  if (!m) return std::nullopt;
  return window->windowHandle()->geometry().topLeft() - QPoint(m->left(), m->top());
}

void MoveFrame(QWidget* window, QPoint at, const QMargins& expected) {
  QWindow* handle = window->windowHandle();
  if (!handle) {
    window->move(at);  // before the native window exists a top-level's position is its frame's
  } else if (KnownFrame(window)) {
    if (!system::MoveFrameTo(window, at)) handle->setFramePosition(at);
  } else {
    // The frame still unknown: the client's place, as far as the expected frame tells.
    window->move(at + QPoint(expected.left(), expected.top()));
  }
}

namespace {

class FrameWatch final : public QObject {
 public:
  FrameWatch(QWidget* widget, std::function<bool()> then)
      : QObject(widget->windowHandle()), widget_(widget), then_(std::move(then)) {
    widget->windowHandle()->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Expose:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange: {
        // Maximised or full-screen, the window's place is the manager's now. Minimised, it
        // is waited for: mutter 48, mapping a window again, states it minimised for a
        // moment (Qt 6.4 and 6.8 alike report it so, then normal), and its place matters
        // once it shows. The native window's state: the widget learns of it only later.
        const Qt::WindowStates state = widget_->windowHandle()->windowStates();
        if (!done_ && (state & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
          done_ = true;
          deleteLater();
        } else if (!done_ && !(state & Qt::WindowMinimized) && KnownFrame(widget_) &&
                   (then_() || ++tries_ == MaxTries)) {
          done_ = true;
          deleteLater();
        }
        break;
      }
      case QEvent::Hide:
        done_ = true;
        deleteLater();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Qt reports a frame place from the place asked for until the window manager
  // confirms it: a few tries are needed, and more would only fight the manager.
  static constexpr int MaxTries = 10;
  QWidget* widget_;
  std::function<bool()> then_;
  int tries_ = 0;
  bool done_ = false;
};

// A Wayland compositor places windows itself and answers no request for a place; a
// size asked for again would fight its configure (a maximised one ends the connection).
bool CompositorPlaces() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

void WhenFrameKnown(QWidget* window, std::function<bool()> then) {
  if (CompositorPlaces()) return;
  if (window->windowHandle()) new FrameWatch(window, std::move(then));
}

namespace {

QList<QRect> WorkAreas() {
  QList<QRect> areas;
  for (const QScreen* s : QGuiApplication::screens()) areas << UsableArea(*s);
  return areas;
}

// Puts the frame of `window` (of margins `frame`) at `to`, its outer rectangle, the
// client as large as the window may be; true if it already stood so.
bool PutFrame(QWidget* window, const QRect& to, const QMargins& frame) {
  const QSize client =
      to.size().shrunkBy(frame).expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
  if (FramePosition(window) == to.topLeft() && window->size() == client) return true;
  if (!window->isVisible() || !KnownFrame(window) || !system::PutFrameAtOnce(window, to, client)) {
    window->resize(client);
    MoveFrame(window, to.topLeft(), frame);
  }
  return false;
}

// Brings the frame of a shown `window` inside a work area (see Reachable); true if it
// stood inside one already, or where its place is not the program's to choose.
bool BringInside(QWidget* window) {
  if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return true;
  const std::optional<QMargins> frame = KnownFrame(window);
  const std::optional<QPoint> at = FramePosition(window);
  if (!frame || !at) return true;
  return PutFrame(window, Reachable(WorkAreas(), QRect(*at, window->size().grownBy(*frame))), *frame);
}

class WindowPlace final : public QObject {
 public:
  WindowPlace(QWidget* window, FirstPlace first, std::function<QMargins()> expectedFrame)
      : QObject(window), window_(window), first_(std::move(first)), expected_(std::move(expectedFrame)) {
    window->installEventFilter(this);
    // Queued: a screen's geometry and its work area change one after the other, and the
    // window manager may move the window meanwhile.
    auto watch = [this](QScreen* s) {
      connect(s, &QScreen::geometryChanged, this, &WindowPlace::ScreensChanged, Qt::QueuedConnection);
      connect(s, &QScreen::availableGeometryChanged, this, &WindowPlace::ScreensChanged,
              Qt::QueuedConnection);
    };
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* s) {
      watch(s);
      ScreensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WindowPlace::ScreensChanged,
            Qt::QueuedConnection);
  }

  // Runs on the window's moves, show and hide events, before the window's own handlers.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    // Where the frame stands, kept while the window is shown: at its hide the window is
    // unmapped already, and a manager may withdraw its frame extents at any moment
    // (openbox, slowed by a loaded machine, between two reads of them).
    if (event->type() == QEvent::Move && window_->isVisible() && window_->windowHandle())
      if (const std::optional<QPoint> at = FramePosition(window_)) shownAt_ = at;
    if (event->spontaneous()) return false;
    if (event->type() == QEvent::Hide && window_->windowHandle()) {
      const std::optional<QPoint> at = FramePosition(window_);
      if (at || shownAt_) hiddenAt_ = at ? at : shownAt_;
      shownAt_.reset();
    } else if (event->type() == QEvent::Show && !placed_) {
      placed_ = true;
      first_(expected_ ? expected_() : QMargins());
      WhenFrameKnown(window_, [this] { return first_(KnownFrame(window_).value_or(QMargins())); });
    } else if (event->type() == QEvent::Show && hiddenAt_) {
      WhenFrameKnown(window_, [this, at = *hiddenAt_] {
        const QMargins frame = *KnownFrame(window_);
        return PutFrame(window_, Reachable(WorkAreas(), QRect(at, window_->size().grownBy(frame))), frame);
      });
    }
    return false;
  }

 private:
  void ScreensChanged() {
    if (!placed_ || !window_->isVisible() || CompositorPlaces()) return;
    if (!BringInside(window_)) WhenFrameKnown(window_, [this] { return BringInside(window_); });
  }

  QWidget* window_;
  FirstPlace first_;
  std::function<QMargins()> expected_;
  bool placed_ = false;
  std::optional<QPoint> shownAt_, hiddenAt_;
};

}  // namespace

void PlaceWindow(QWidget* window, FirstPlace first, std::function<QMargins()> expectedFrame) {
  new WindowPlace(window, std::move(first), std::move(expectedFrame));
}

bool CentreOnScreen(QWidget* window, const QMargins& frame) {
  const QScreen* s = window->screen();
  if (!s) return true;
  // The fixed client size with the frame's margins: while the window manager maps the
  // window, the native window's own geometry may for a moment be empty.
  const QPoint at = Centred(s->geometry(), window->size().grownBy(frame));
  if (FramePosition(window) == at) return true;
  MoveFrame(window, at);
  return false;
}

bool FitToWorkArea(QWidget* window, QPoint frameAt, QSize outer, const QMargins& frame) {
  const QScreen* s = window->screen();
  if (!s) return true;
  return PutFrame(window, FitInside(UsableArea(*s), QRect(frameAt, outer)), frame);
}

}  // namespace placement
