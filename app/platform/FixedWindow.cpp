#include "FixedWindow.h"

#include "System.h"

#include <QEvent>
#include <QWidget>

namespace fixedwindow {

namespace {

class MoveAndClose final : public QObject {
 public:
  explicit MoveAndClose(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      if (window_->windowHandle()) system::BeforeMapping(window_);
    } else if (event->type() == QEvent::WindowStateChange && (window_->windowState() & Qt::WindowMinimized)) {
      // Mapped again, the window is back as it was: its state without the minimising,
      // and active, its focus where it was. The manager maps it again without activating
      // it (kwin_x11, openbox), and the keys would go nowhere; Qt asks for the activation
      // once the window is mapped (QXcbWindow::requestActivate).
      window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
      window_->activateWindow();
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void OnlyMoveAndClose(QWidget* window) {
  system::Prepare(window);
  new MoveAndClose(window);
}

}  // namespace fixedwindow
