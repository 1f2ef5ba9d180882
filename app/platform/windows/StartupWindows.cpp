#include "Startup.h"

#include <windows.h>

#include "System.h"

// What start-up checks on Windows: the Qt platform and scale asked for, the screen, the
// fonts and the painting threads, kept off Qt's own pool where it has one (shared with
// X11). Standard streams, malloc arenas, address-space limits, session buses and a lost
// display connection are POSIX's and X11's matters, not Windows'.
namespace startup {

void BeforeApplication() {
  KeepPaintingOffQtsGuiPool();
  CheckPlatform();
  IgnoreUnusableScale();
  GuardDisplayOpening();
}

void ApplicationMade() { DisplayOpened(); }

// Windows keeps a window's title in UTF-16, whatever the code page, and no other
// program can destroy the program's windows (DestroyWindow is the owning thread's).
std::unique_ptr<QObject> WatchWindows(std::initializer_list<QWidget*>) { return nullptr; }

namespace system {

bool OnTheDesktop(const QByteArray& name) { return name == "windows"; }

QString DesktopPlatforms() {
  return QStringLiteral("Windows (windows) only: unset QT_QPA_PLATFORM, or set it to windows");
}

// Nothing writes to standard error while Qt's windows plugin starts.
void CaptureStderr() {}
QByteArray ReleaseStderr() { return {}; }
void PassOnStderr() {}

void Opened() {}

QString ConnectionLost(const QString&) { return {}; }

// Started from Explorer the program has no standard error: the line goes to a message
// box too.
void Tell(const QString& line) {
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(line.utf16()), L"過去問題採点", MB_OK | MB_ICONERROR);
}

}  // namespace system
}  // namespace startup
