#include "HandOver.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>
#include <cstdlib>

HandOverGuard::HandOverGuard(std::initializer_list<QWidget*> windows)
    : windows_(windows.begin(), windows.end()) {
  QCoreApplication::instance()->installEventFilter(this);
}

HandOverGuard::~HandOverGuard() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool HandOverGuard::Ours(const QObject* target) const {
  for (const QWidget* window : windows_) {
    if (!window) continue;
    if (const auto* widget = qobject_cast<const QWidget*>(target); widget && widget->window() == window)
      return true;
    if (target->isWindowType() && window->windowHandle() == target) return true;
  }
  return false;
}

bool HandOverGuard::IsHandOver(const QObject* shown) const {
  bool ours = false, otherShown = false;
  for (const QWidget* window : windows_) {
    if (!window) continue;
    if (window == shown)
      ours = true;
    else
      otherShown = otherShown || window->isVisible();
  }
  return ours && otherShown;
}

void HandOverGuard::HandOver() {
  since_.start();
  gestureTime_ = lastInput_;
  // Where the gesture's next click would land; on X11 this asks the server, as the
  // gesture may have begun on a window manager's frame that the program never saw.
  pointer_ = QCursor::pos();
  gestureKey_ = lastKey_;
  gestureKeyHeld_ = lastKey_ && lastKeyDown_;
  // A key seen within the double-click interval made it; a key seen before that did
  // not, and the hand-over is one that no input of the program's made (a window
  // manager's close box, whose click the program never saw).
  byKey_ = lastKey_ && lastInputSeen_.isValid() &&
           lastInputSeen_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
  droppedButtons_.clear();
  droppedKeys_.clear();
}

bool HandOverGuard::Within(quint64 timestamp) const {
  const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  // By the input's own time stamp, however late it is handled; and by the clock, for
  // a hand-over that no input of the program's made (a window manager's close box), and
  // for keys without a time stamp: Qt's AT-SPI bridge hands each key on as a copy
  // stamped 0 while a screen reader listens to the keyboard (Qt 6.4).
  const bool stamped = timestamp != 0 && gestureTime_ && *gestureTime_ != 0;
  return (stamped && timestamp >= *gestureTime_ && timestamp - *gestureTime_ < interval) ||
         (since_.isValid() && static_cast<quint64>(since_.elapsed()) < interval);
}

bool HandOverGuard::DropMouse(const QMouseEvent& event) {
  const int button = static_cast<int>(event.button());
  // A release goes with its press; a press anew means the last release went elsewhere.
  if (droppedButtons_.erase(button) > 0 && event.type() == QEvent::MouseButtonRelease) return true;
  if (event.type() == QEvent::MouseButtonRelease || byKey_) return false;
  // A press, or the double-click that follows one: the gesture's next click stands
  // where its first one did, as Qt measures a double-click.
  const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
  const QPoint at = event.globalPosition().toPoint();
  if (!Within(event.timestamp()) || std::abs(at.x() - pointer_.x()) > distance ||
      std::abs(at.y() - pointer_.y()) > distance)
    return false;
  droppedButtons_.insert(button);
  return true;
}

bool HandOverGuard::DropKey(const QKeyEvent& event) {
  const int key = event.key();
  const bool press = event.type() == QEvent::KeyPress, repeat = event.isAutoRepeat();
  // The key that made the hand-over, held on, and a key dropped while pressed: their
  // repeats and release go too. Pressed anew, its last release went elsewhere.
  const bool held = (gestureKeyHeld_ && key == gestureKey_) || droppedKeys_.count(key) > 0;
  if (held) {
    if (!repeat) {  // released, or pressed anew
      gestureKeyHeld_ = gestureKeyHeld_ && key != gestureKey_;
      droppedKeys_.erase(key);
    }
    if (repeat || !press) return true;
  }
  if (press && key == gestureKey_ && Within(event.timestamp())) {
    droppedKeys_.insert(key);
    return true;
  }
  return false;
}

bool HandOverGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (!event->spontaneous() && IsHandOver(watched)) HandOver();
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      if (!Ours(watched)) return false;
      const auto& mouse = static_cast<const QMouseEvent&>(*event);
      if (DropMouse(mouse)) return true;
      lastInput_ = mouse.timestamp();
      lastInputSeen_.start();
      lastKey_.reset();
      return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (!Ours(watched)) return false;
      const auto& key = static_cast<const QKeyEvent&>(*event);
      if (DropKey(key)) return true;
      lastInput_ = key.timestamp();
      lastInputSeen_.start();
      lastKey_ = key.key();
      lastKeyDown_ = event->type() == QEvent::KeyPress;
      return false;
    }
    default:
      return false;
  }
}
