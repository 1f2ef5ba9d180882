// A window of a fixed size that the user can move and close, and nothing else.
#pragma once

class QWidget;

namespace fixedwindow {

// Makes `window`, whose size is fixed, one that the window manager offers neither to
// resize, minimise nor maximise: on X11 its _MOTIF_WM_HINTS functions are moving and
// closing alone, and a minimising done all the same (openbox and kwin_x11 grant it to
// every normal window, metacity and xfwm4 obey a task bar's request unasked) is undone at
// once. Install before the window is first shown.
void OnlyMoveAndClose(QWidget* window);

}  // namespace fixedwindow
