// What start-up checks before the windows are made: a machine without a usable
// display, a session bus or address space gets one line on standard error and exit
// status 1 instead of an abort, a crash, a hang or a stray process. Every line the
// program writes starts with "kakomon-saiten: "; Qt's own lines are passed on as Qt
// writes them.
#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>
#include <memory>

class QWidget;

namespace startup {

// Before the QApplication: the checks and settings of this system, in their order (see
// x11/StartupX11.h and windows/StartupWindows.cpp).
void BeforeApplication();
// Right after the QApplication is made.
void ApplicationMade();
// Once the windows are made, for as long as the returned object lives: what the window
// system needs to see of them (on X11: their names in every locale, and the program
// ended when another client destroys one).
std::unique_ptr<QObject> WatchWindows(std::initializer_list<QWidget*> windows);

// Before the QApplication: ends the program with one line where the Qt platform
// asked for (QT_QPA_PLATFORM) is none that shows windows on this system's desktop
// (X11 or Wayland; Windows): offscreen, minimal, eglfs, vnc, ...
void CheckPlatform();

// Before the QApplication: drops a QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS that
// Qt cannot show the windows at, with a line saying so; the windows keep normal scale.
void IgnoreUnusableScale();

// Before the QApplication: makes Qt's failure to open any display one line and exit 1,
// and from then on a thread that cannot start or a broken X connection too.
void GuardDisplayOpening();
// Right after the QApplication is made: passes on what Qt and the libraries said
// while opening it.
void DisplayOpened();

// After the QApplication is made: why the windows cannot be drawn, or empty.
QString UnusableScreen();

// Before the QApplication (before anything paints): keeps Qt from painting on a thread
// pool of its own that the program cannot cap, where Qt has one.
void KeepPaintingOffQtsGuiPool();

// After the QApplication is made: starts the worker threads that painting waits on,
// or ends the program with one line where they cannot start.
void StartPaintingThreads();

// Prints the line and ends the program with exit status 1.
[[noreturn]] void Fail(const QString& line);

}  // namespace startup
