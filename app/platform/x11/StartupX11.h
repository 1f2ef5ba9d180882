// What start-up does on X11 and Wayland, on a POSIX system, beyond the shared checks.
#pragma once

#include <QString>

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

// Before the QApplication: where no session bus is known, keeps libdbus from
// launching one of its own that would outlive the program.
void KeepOffAutolaunchedBus();

// Before the QApplication: a session bus (or accessibility bus) that takes the
// connection but does not answer would block Qt forever; the program needs no bus
// for its work, so it goes on without that one, with a line saying so.
void LeaveSilentBuses();

// The line for an X server lost while the program runs, without the program's prefix.
QString LostXServerLine();

// Standard error as the user gave it: while the display opens, file descriptor 2 is
// held in memory. Safe to call in a signal handler.
int StandardError();

}  // namespace startup
