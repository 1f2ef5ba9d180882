// What makes the start quick, measured by bench/run and bench/onscreen.py:
//
// - The sheet's components are built in the idle time after the selection window shows
//   its first complete picture, not before that window's first frame. Built at start,
//   the sheet's 349 widgets would cost the start half again. A show of the sheet before
//   the idle build runs builds at once (TForm2::setVisible).
// - ReadStylePictures reads the pictures Fusion draws group-box frames from before the
//   first frame, without the image-format plugins that Qt's own reading loads to ask
//   each whether it reads a PNG: 3.4M instructions of the start (89.1M against 85.7M).
//   The pictures stay in QPixmapCache; emptying it only brings the cost back.
//
// Relies on Qt (6.4 and 6.8): QAccessible::installUpdateHandler (marked internal, but
// exported and public in qaccessible.h) to keep the build quiet for screen readers
// (e2e.atspi_quiet fails without it), and that the focus widget of an active window
// has the focus when the window paints, so that the picture the build waits for shows
// the focused look (TheSheetIsBuiltOnceTheSelectionWindowShowsItsFocusedLook fails
// otherwise); and on Fusion reading its frame from a PNG through QPixmap's file
// constructor (QFusionStyle::drawPrimitive, PE_FrameGroupBox, Qt 6.4), which
// WarmupTest.StylePicturesReadWithoutImagePluginsLookAsTheStyleReadsThem checks.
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

// Once `box`, a group box, is made, before it paints: reads the style's own pictures
// for its frame without asking any image-format plugin, which they do not need.
void ReadStylePictures(const QWidget& box);

}  // namespace warmup
