// What start-up checks before the windows are made: a machine without a usable
// display, a session bus or address space gets one line on standard error and exit
// status 1 instead of an abort, a crash, a hang or a stray process. Every line the
// program writes starts with "kakomon-saiten: "; Qt's own lines are passed on as Qt
// writes them.
#pragma once

#include <QString>

class QWidget;

namespace startup {

// First of all: standard input, output and error that were closed are opened on
// /dev/null, so that no file the program opens later (the X connection) takes their
// numbers and receives what is written to them.
void OpenStandardStreams();

// Then: one malloc arena for every thread, as each arena reserves 64 MB of address
// space and this program's few threads need no more than one.
void KeepOneMallocArena();

// Then: ends the program with one line where an address-space limit (ulimit -v) leaves
// too little room for a whole use.
void CheckAddressSpace();

// Before the QApplication: ends the program with one line where the Qt platform
// asked for (QT_QPA_PLATFORM) is not X11 or Wayland, on which no desktop shows the
// windows (offscreen, minimal, eglfs, vnc, ...).
void CheckPlatform();

// Before the QApplication: drops a QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS that
// Qt cannot show the windows at, with a line saying so; the windows keep normal scale.
void IgnoreUnusableScale();

// Before the QApplication: where no session bus is known, keeps libdbus from
// launching one of its own that would outlive the program.
void KeepOffAutolaunchedBus();

// Before the QApplication: a session bus (or accessibility bus) that takes the
// connection but does not answer would block Qt forever; the program needs no bus
// for its work, so it goes on without that one, with a line saying so.
void LeaveSilentBuses();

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

// The line for an X server lost while the program runs, without the program's prefix.
QString LostXServerLine();

// Standard error as the user gave it: while the display opens, file descriptor 2 is
// held in memory. Safe to call in a signal handler.
int StandardError();

// Prints the line and ends the program with exit status 1.
[[noreturn]] void Fail(const QString& line);

}  // namespace startup
