// How the desktop knows the program: its id, its title and its icon.
#pragma once

class QIcon;

namespace desktop {

// The id of the desktop entry (jp.kakomon.Saiten.desktop), used as the X11 window
// class and the Wayland application id.
inline constexpr const char* ApplicationId = "jp.kakomon.Saiten";

// Gives the application its id, its icon for every window (from the first frame
// on) and, for assistive technologies, its title as its name. Run once the
// application object exists and before any window is created.
void Identify(const char* title);

// The program's icon, in each size drawn for it.
QIcon ApplicationIcon();

}  // namespace desktop
