#include "Warmup.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace warmup {
namespace {

class FirstFrameWatch final : public QObject {
 public:
  FirstFrameWatch(QWidget* window, QObject* owner, std::function<void()> action)
      : QObject(owner), window_(window), action_(std::move(action)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) {
      window_->removeEventFilter(this);
      QTimer::singleShot(0, parent(), std::move(action_));
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> action_;
};

}  // namespace

void AfterFirstFrame(QWidget* window, QObject* owner, std::function<void()> action) {
  new FirstFrameWatch(window, owner, std::move(action));
}

void PaintWhileHidden(QWidget& window, QScrollArea& scroll) {
  // The native window first, unmapped, and its backing store: the system provides a
  // store's fresh pages only as they are first written, which the whole paint below
  // does here instead of on the user's press. A hidden window is listed to no screen
  // reader (see desktop::Identify).
  window.winId();
  QBackingStore* store = window.backingStore();
  store->resize(window.size());
  // Laid out first as the show lays it out: placed by its layout, the scroll area gets
  // its size with the resize events that rendering delivers, and sets its ranges and
  // decides which scroll bars it shows in calls it queues (QScrollArea::resizeEvent
  // through QAbstractScrollAreaPrivate::layoutChildren, Qt 6.4), taken here at once.
  const qreal dpr = window.devicePixelRatioF();
  QImage scratch(QSize(1, 1) * dpr, QImage::Format_RGB32);
  scratch.setDevicePixelRatio(dpr);
  window.layout()->activate();
  window.render(&scratch, QPoint(), QRegion(0, 0, 1, 1), QWidget::DrawChildren);
  QCoreApplication::sendPostedEvents(&scroll, QEvent::MetaCall);
  // The whole window, as its first show paints it again: the style's pictures, the
  // glyphs and the widgets' layouts made, and every page of the store written. Qt 6.4
  // paints a hidden widget through QWidget::render into any paint device.
  const QRegion whole(window.rect());
  store->beginPaint(whole);
  window.render(store->paintDevice(), QPoint(), whole);
  store->endPaint();
}

ChoicesOpaqueBetweenShows::ChoicesOpaqueBetweenShows(QWidget* window, std::vector<QWidget*> boxes)
    : QObject(window), window_(window), boxes_(std::move(boxes)) {}

void ChoicesOpaqueBetweenShows::Showing() {
  // The whole window is painted on the first exposure that follows.
  SetOpaque(false);
  if (QWindow* handle = window_->windowHandle()) handle->installEventFilter(this);
}

bool ChoicesOpaqueBetweenShows::eventFilter(QObject* watched, QEvent* event) {
  // The exposure's paint runs once this filter returns; opaque again after it.
  if (watched == window_->windowHandle() && event->type() == QEvent::Expose && !opaque_)
    QTimer::singleShot(0, this, [this] { SetOpaque(true); });
  return false;
}

void ChoicesOpaqueBetweenShows::SetOpaque(bool opaque) {
  if (opaque_ == opaque) return;
  opaque_ = opaque;
  for (QWidget* box : boxes_) box->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

}  // namespace warmup
