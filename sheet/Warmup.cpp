#include "Warmup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace warmup {
namespace {

// A window that no manager activates (none runs, or it keeps the focus elsewhere) has
// its complete picture at its first paint; how long to wait for an activation there.
constexpr std::chrono::milliseconds ActivationWait{400};

class FirstPictureWatch final : public QObject {
 public:
  FirstPictureWatch(QWidget* window, QObject* owner, std::function<void()> action)
      : QObject(owner), window_(window), action_(std::move(action)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Paint) return false;
    if (window_->isActiveWindow()) {
      Run();
    } else if (!waiting_) {
      waiting_ = true;
      QTimer::singleShot(ActivationWait, this, &FirstPictureWatch::Run);
    }
    return false;
  }

 private:
  void Run() {
    if (!action_) return;
    window_->removeEventFilter(this);
    QTimer::singleShot(0, parent(), std::move(action_));
    action_ = nullptr;
    deleteLater();
  }

  QWidget* window_;
  std::function<void()> action_;
  bool waiting_ = false;
};

}  // namespace

void AfterFirstPicture(QWidget* window, QObject* owner, std::function<void()> action) {
  new FirstPictureWatch(window, owner, std::move(action));
}

void ReadStylePictures(const QWidget& box) {
  // Read once while no plugin folder is known; the folders are given back at once.
  const QStringList folders = QCoreApplication::libraryPaths();
  QCoreApplication::setLibraryPaths({});
  {
    QImage scratch(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    QStyleOptionFrame frame;
    // In the box's font, which its title has loaded: the style measures the font for
    // the frame's top, and another font would load an engine that nothing shows.
    frame.initFrom(&box);
    frame.rect = scratch.rect();
    box.style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter);
  }
  QCoreApplication::setLibraryPaths(folders);
}

}  // namespace warmup
