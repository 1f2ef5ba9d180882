/*
 * Computes where a top-level window's frame should sit and moves it there, although its margins
 * are known only once the window system has framed it. Centred and FitInside are plain arithmetic;
 * MoveFrame applies a position by whichever call suits the window's state. KeepPlace records the
 * frame's position on hide and, on the next show, has a FrameWatch retry the move as window events
 * arrive.
 */
#include "Placement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace placement {

// A frame larger than the screen starts at the screen's near edge: 1200 on 1000 gives 0, not -100.
QPoint Centred(const QRect& screen, QSize frame) {
  return {screen.x() + std::max(0, (screen.width() - frame.width()) / 2),
          screen.y() + std::max(0, (screen.height() - frame.height()) / 2)};
}

Fit FitInside(const QRect& area, const QMargins& frame, QPoint frameAt, QSize client) {
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // At least 1 by 1, even where the margins alone fill the area.
  const QSize fitted(std::max(1, std::min(client.width(), area.width() - frameWidth)),
                     std::max(1, std::min(client.height(), area.height() - frameHeight)));
  // Up and left just enough for the far edges, never past the area's near edges.
  const int x = std::max(area.left(), std::min(frameAt.x(), area.right() + 1 - fitted.width() - frameWidth));
  // QRect::bottom() is top + height - 1, hence the + 1.
  const int y =
      std::max(area.top(), std::min(frameAt.y(), area.bottom() + 1 - fitted.height() - frameHeight));
  return {{x, y}, fitted};
}

void MoveFrame(QWidget* window, QPoint at, const QMargins& expected) {
  QWindow* handle = window->windowHandle();
  if (handle && !handle->frameMargins().isNull())
    handle->setFramePosition(at);
  else if (handle)
    window->move(at +
                 QPoint(expected.left(), expected.top()));  // the client's place, the frame still unknown
  else
    window->move(at);  // before the native window exists a top-level's position is its frame's
}

namespace {

class FrameWatch final : public QObject {
 public:
  FrameWatch(QWindow* window, std::function<bool()> then) : QObject(window), then_(std::move(then)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWindow*>(watched);
    switch (event->type()) {
      case QEvent::Expose:
      case QEvent::Move:
      case QEvent::Resize:
        // Only a false answer counts as a try, so the fifth one ends the watch.
        if (!done_ && !window->frameMargins().isNull() && (then_() || ++tries_ == MaxTries)) {
          // deleteLater waits for the event loop; until then done_ keeps further events from
          // calling then_.
          done_ = true;
          deleteLater();
        }
        break;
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
  static constexpr int MaxTries = 5;
  std::function<bool()> then_;
  int tries_ = 0;
  bool done_ = false;
};

}  // namespace

void WhenFrameKnown(QWidget* window, std::function<bool()> then) {
  if (QWindow* handle = window->windowHandle()) new FrameWatch(handle, std::move(then));
}

KeepPlace::KeepPlace(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

bool KeepPlace::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous events come from the window system, such as minimising, and leave the recorded
  // place alone.
  if (watched != window_ || event->spontaneous()) return false;
  const QWindow* handle = window_->windowHandle();
  if (event->type() == QEvent::Hide && handle && !handle->frameMargins().isNull()) {
    hiddenAt_ = handle->framePosition();
  } else if (event->type() == QEvent::Show && hiddenAt_) {
    WhenFrameKnown(window_, [this, at = *hiddenAt_] {
      if (window_->windowHandle()->framePosition() == at) return true;
      MoveFrame(window_, at);
      // False even after moving: the next event checks whether the move held.
      return false;
    });
  }
  return false;
}

}  // namespace placement
