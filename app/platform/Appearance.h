// How the windows look whatever the desktop's settings: the design fixes their fills,
// so their inks and faces are fixed with them.
#pragma once

namespace appearance {

// Once the application exists, before any window is made: the application keeps
// Qt's own light palette (the design's button face and window text) under any
// platform theme, a dark one included.
void KeepDesignPalette();

}  // namespace appearance
