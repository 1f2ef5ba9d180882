#include "Appearance.h"

namespace appearance {

// Windows fills a window's client area with its class brush until it paints, and
// Qt's windows plugin paints the first frame before it shows the window.
void FillBeforeFirstPaint(QWidget*) {}

// The desktop window manager composes from what the window last presented.
void ShowPictureAgain(QWidget*) {}

}  // namespace appearance
