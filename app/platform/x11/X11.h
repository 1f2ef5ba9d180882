// The program's X11 connection, for the few requests Qt makes no public API for.
#pragma once

#include <xcb/xcb.h>

namespace x11 {

// Qt's connection to the X server, or null on any other platform.
xcb_connection_t* Connection();

// The atom of `name` on `c`, or XCB_ATOM_NONE where the server gives none.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

}  // namespace x11
