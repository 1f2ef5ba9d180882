// What the windows tell assistive technology beyond what Qt's own widgets tell it, and
// the keyboard walk through a group of choices that a listener relies on.
#pragma once

class QButtonGroup;

namespace accessibility {

// Once per process, before any window is shown (again on later calls: nothing):
// - the program's panels reach assistive technology as groupings, not with the role
//   of a window (Qt takes a plain QFrame for a frame, the role of a window, and a
//   screen reader then holds what lies in it to be in an inactive window);
// - on AT-SPI, a changed name or description is sent with the new text, where Qt 6.4
//   sends the object itself (6.8 sends the text), and a widget shown or hidden changes
//   its "visible" state along with "showing" (6.4 and 6.8): readers keep both, and keep
//   reading the old text, or a label shown again as hidden, otherwise. Nothing is sent
//   while Qt's bridge is inactive, as Qt's own events are not.
void Install();

// The arrow keys walk the group's buttons in their order, wrapping: Down and Right to
// the next, Up and Left to the previous; a checked button hands its check on, as the
// design's platform does for a radio group. Qt moves only to a neighbour on the screen.
void WalkWithArrows(QButtonGroup& group);

}  // namespace accessibility
