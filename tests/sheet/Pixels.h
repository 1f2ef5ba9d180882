// What a window shows, pixel for pixel, for the tests that compare screens.
#pragma once

#include <QImage>
#include <QScreen>
#include <QWidget>

namespace pixels {

// The window's pixels as the screen has them: the offscreen platform grabs a window from
// its backing store, where a skipped repaint would leave old pixels, and which Qt paints
// with each widget's opaque children cut out.
inline QImage OnScreen(QWidget& w) { return w.screen()->grabWindow(w.winId()).toImage(); }

// How many pixels differ; -1 for images of different sizes.
inline long DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace pixels
