// Losing the X server at any moment (a logout while the program starts or runs) ends
// the program with one line and exit status 1: Qt's own handling of a broken
// connection prints several lines, and while it sets up its screens it reads replies
// that a broken connection never gives, and crashes.
#pragma once

namespace xserver {

// Before the QApplication, after the opening's checks: a crash while Qt opens the display, with its X
// server gone, becomes the line.
void GuardOpening();

// Once the QApplication is made: from then on, a crash while the X connection is
// broken becomes the line (Qt's messages then are startup's to replace).
void Opened();

}  // namespace xserver
