// What the leak checker of a sanitizer build of the program is told about Qt.

#if defined(__SANITIZE_ADDRESS__)

extern "C" {

// Qt 6.8's QGenericUnixServices (the xcb and Wayland platforms' services, made with the
// platform) sends the desktop portal an asynchronous query from its constructor and
// leaves the reply's QDBusPendingCallWatcher to delete itself once the reply comes.
// Where none comes (a silent session bus, one left behind, no thread for the bus),
// the watcher, its slot and their private parts are still there at exit: Qt's objects,
// made once, not the program's. Only that allocation is named; what hangs off it goes
// with it. Qt 6.4's constructor makes nothing.
const char* __lsan_default_suppressions() { return "leak:QGenericUnixServices::QGenericUnixServices\n"; }

// The suppression's use is not reported: the program's standard error stays its own lines.
const char* __lsan_default_options() { return "print_suppressions=0"; }

}  // extern "C"

#endif
