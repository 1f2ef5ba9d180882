// A window of a fixed size that the user can move and close, and nothing else.
#pragma once

class QWidget;

namespace fixedwindow {

// Makes `window`, whose size is fixed, one that the window manager offers neither to
// resize, minimise nor maximise: on X11 its _MOTIF_WM_HINTS functions are moving and
// closing alone, which metacity, mutter and xfwm4 follow (no button, no menu entry). A
// minimising done all the same is undone at once, the window active again with its
// focus where it was: openbox and kwin_x11 offer it to every normal window whatever
// the window says (openbox 3.6 takes it only from menus, toolbars and the like, kwin_x11
// 5.27 from utility windows too, which other managers keep off the task bar), and
// metacity and xfwm4 obey a task bar's request unasked. Install before the window is
// first shown.
void OnlyMoveAndClose(QWidget* window);

}  // namespace fixedwindow
