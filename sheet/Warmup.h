// What makes the sheet's shows fast besides its controls' pictures (Pictures.h).
//
// - The components are built in the idle time after the selection window's first frame
//   (AfterFirstFrame), quietly for screen readers (QuietBuild): built at start, they
//   would cost the start half again.
// - PaintWhileHidden paints the hidden window once into its own backing store: its
//   native window, the store's pages, the layout, the style's pictures and the glyphs
//   are then made before the user presses start, not on the press.
// - ChoicesOpaqueBetweenShows lets Qt paint each question box in one piece under its
//   choice boxes for the whole repaint of a show, and a tick repaint its box alone.
//
// Relies on Qt 6.4: QAccessible::installUpdateHandler (internal, but exported); that
// QWidget::render onto a backing store's paint device paints a hidden window as its
// show would; that QScrollArea lays itself out in queued meta-calls; and that a widget
// with Qt::WA_OpaquePaintEvent is cut out of its parent's paint region.
#pragma once

#include <QAccessible>
#include <QObject>
#include <functional>
#include <vector>

class QScrollArea;
class QWidget;

namespace warmup {

// Holds back what building tells assistive technology: names and parents of widgets in
// a hidden window that no screen reader has seen, and that it reads afresh once the
// window is shown.
class QuietBuild {
 public:
  QuietBuild() : previous_(QAccessible::installUpdateHandler([](QAccessibleEvent*) {})) {}
  ~QuietBuild() { QAccessible::installUpdateHandler(previous_); }
  QuietBuild(const QuietBuild&) = delete;
  QuietBuild& operator=(const QuietBuild&) = delete;

 private:
  QAccessible::UpdateHandler previous_;
};

// Runs `action` once, in the event loop's next round after `window`'s first paint (by
// then that paint's frame has been flushed), unless `owner` is gone.
void AfterFirstFrame(QWidget* window, QObject* owner, std::function<void()> action);

// Makes the hidden top-level `window`'s native window (unmapped) and backing store, and
// paints the window into that store as its first show will, `scroll` laid out first.
// Nothing is shown, flushed or announced.
void PaintWhileHidden(QWidget& window, QScrollArea& scroll);

// Keeps `boxes` opaque, but not for the paint of `window`'s exposure after a show.
class ChoicesOpaqueBetweenShows final : public QObject {
 public:
  ChoicesOpaqueBetweenShows(QWidget* window, std::vector<QWidget*> boxes);

  void Showing();  // from the window's showEvent

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SetOpaque(bool opaque);

  QWidget* window_;
  std::vector<QWidget*> boxes_;
  bool opaque_ = true;
};

}  // namespace warmup
