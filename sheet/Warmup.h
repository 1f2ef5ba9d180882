// The one speed mechanism of the sheet: its components are built in the idle time after
// the selection window shows its first complete picture, not before that window's first
// frame. Built at start, the sheet's 349 widgets would cost the start half again
// (instructions to the first frame, bench/run).
//
// What invalidates it: a show of the sheet before the idle build runs, which builds at
// once (TForm2::setVisible).
//
// Relies on Qt (6.4 and 6.8): QAccessible::installUpdateHandler (marked internal, but
// exported and public in qaccessible.h) to keep the build quiet for screen readers
// (e2e.atspi_quiet fails without it), and that the focus widget of an active window
// has the focus when the window paints, so that the picture the build waits for shows
// the focused look (TheSheetIsBuiltOnceTheSelectionWindowShowsItsFocusedLook fails
// otherwise). bench/onscreen.py measures the complete first picture on a real X server.
#pragma once

#include <QAccessible>
#include <QObject>
#include <functional>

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

// Runs `action` once, in the event loop's next round after `window` has painted while
// active (its focused look included; that paint's frame flushed by then), or a while
// after its first paint where no activation comes, unless `owner` is gone.
void AfterFirstPicture(QWidget* window, QObject* owner, std::function<void()> action);

}  // namespace warmup
