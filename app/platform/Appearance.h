// How the windows look whatever the desktop's settings and timing: the design fixes
// their fills, so their inks and faces are fixed with them, and a window shows its
// face from the moment it is mapped.
#pragma once

class QWidget;

namespace appearance {

// Once the application exists, before any window is made: the application keeps
// Qt's own light palette (the design's button face and window text) under any
// platform theme, a dark one included.
void KeepDesignPalette();

// On X11, from each show of the top-level `window` on: the server fills the window
// with its background colour when it maps it, so that until the window has painted,
// its client area shows that colour, not what stood behind it (which a compositing
// manager would show through the window's frame) nor black.
void FillBeforeFirstPaint(QWidget* window);

// On X11, at each show of the top-level `window`, half a second after the window manager
// has activated it: the window hands its picture to the server once more, as it does for
// an exposure, so that a compositing manager that lost the picture right after the map
// shows it. Nothing is painted anew.
void ShowPictureAgain(QWidget* window);

}  // namespace appearance
