#include "StartupX11.h"

#include "Startup.h"
#include "System.h"
#include "WindowName.h"
#include "WindowWatch.h"
#include "X11.h"
#include "XConnection.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace startup {
namespace {

// The program's X connection, once open: whatever Qt says after it broke is the
// consequence, and the program's line for the loss stands in for it.
std::atomic<xcb_connection_t*> xConnection{nullptr};

// While the display opens, file descriptor 2 is a file in memory and this the real
// standard error: Xlib writes the X server's refusal straight to it.
std::atomic<int> realStderr{-1};

void CaptureStderr() {
  std::fflush(stderr);
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) return;
  const int memory = ::memfd_create("stderr", MFD_CLOEXEC);
  if (memory < 0 || ::dup2(memory, STDERR_FILENO) < 0) {
    if (memory >= 0) ::close(memory);
    ::close(saved);
    return;
  }
  ::close(memory);
  realStderr = saved;
}

// Gives file descriptor 2 back to standard error: what was written to it meanwhile.
QByteArray ReleaseStderr() {
  const int saved = realStderr.exchange(-1);
  if (saved < 0) return {};
  std::fflush(stderr);
  QByteArray written;
  if (const off_t size = ::lseek(STDERR_FILENO, 0, SEEK_END); size > 0) {
    written.resize(size);
    written.resize(std::max<qsizetype>(0, ::pread(STDERR_FILENO, written.data(), size, 0)));
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return written;
}

// Gives standard error back with what was written meanwhile, as it was written.
void PassOnStderr() {
  if (const QByteArray written = ReleaseStderr(); !written.isEmpty()) {
    std::fwrite(written.constData(), 1, static_cast<size_t>(written.size()), stderr);
    std::fflush(stderr);
  }
}

// A whole use maps about 60 MB beyond what is mapped when main starts (the
// libraries); twice that leaves room for other fonts, screens and themes.
constexpr long long HeadroomKb = 128 * 1024;

long long MappedKb() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A healthy bus answers at once; one that has not in this time is taken for hung.
constexpr auto BusAnswerLimit = std::chrono::seconds(2);

// The socket of a D-Bus address's first entry, where it is a Unix socket's path
// or abstract name (what session buses listen on); its length, or 0.
socklen_t SocketOf(const QByteArray& address, sockaddr_un& to) {
  const QByteArray first = UpTo(address, ';');
  if (!first.startsWith("unix:")) return 0;
  to = {};
  to.sun_family = AF_UNIX;
  for (const QByteArray& pair : first.mid(5).split(',')) {
    const qsizetype equals = pair.indexOf('=');
    const QByteArray key = pair.left(equals), value = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
    const bool abstract = key == "abstract";
    if ((key != "path" && !abstract) || value.isEmpty() ||
        static_cast<size_t>(value.size()) >= sizeof to.sun_path)
      continue;
    // An abstract name follows a NUL byte and has no NUL of its own at the end.
    std::memcpy(to.sun_path + abstract, value.constData(), static_cast<size_t>(value.size()));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(value.size()) + 1);
  }
  return 0;
}

// Whether the bus takes the connection (or keeps it waiting) and says nothing to
// the opening of the authentication, which any bus answers by listing its
// mechanisms. A bus that is not there is not silent: libdbus fails at once on it.
bool Silent(const QByteArray& address) {
  sockaddr_un to;
  const socklen_t length = SocketOf(address, to);
  if (!length) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + BusAnswerLimit;
  auto left = [&deadline] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
               .count()));
  };
  bool silent = false;
  int connected;
  // A full backlog: the bus has not taken the connections before this one yet.
  while ((connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), length)) != 0 &&
         errno == EAGAIN && left() > 0)
    ::poll(nullptr, 0, 20);
  if (connected != 0) {
    silent = errno == EAGAIN;
  } else {
    static constexpr char opening[] = "\0AUTH\r\n";
    if (::send(fd, opening, sizeof opening - 1, MSG_NOSIGNAL) == sizeof opening - 1) {
      pollfd reply{fd, POLLIN, 0};
      int ready;
      while ((ready = ::poll(&reply, 1, left())) < 0 && errno == EINTR) {
      }
      silent = ready == 0;
    }
  }
  ::close(fd);
  return silent;
}

}  // namespace

void OpenStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
      ::open("/dev/null", O_RDWR);  // the lowest free number: fd
}

void KeepOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

void CheckAddressSpace() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const long long limitKb = static_cast<long long>(limit.rlim_cur / 1024), needKb = MappedKb() + HeadroomKb;
  if (limitKb < needKb)
    Exit(QStringLiteral(
             "the address-space limit (ulimit -v %1) is too low for the program; raise it to at least "
             "%2 KB, or remove it")
             .arg(limitKb)
             .arg(needKb));
}

void KeepOffAutolaunchedBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  // The per-user bus that libdbus finds on its own, when there is one.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &bus) == 0 && S_ISSOCK(bus.st_mode) &&
      bus.st_uid == ::getuid())
    return;
  // Otherwise libdbus would run dbus-launch, whose bus and files outlive the program.
  // An address of a kind libdbus does not know fails at once, touching nothing, and
  // leaves the session bus absent and the accessibility bridge idle.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

void LeaveSilentBuses() {
  QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // Unset, it is the per-user bus (KeepOffAutolaunchedBus saw that it is there).
  if (session.isEmpty()) session = "unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus";
  if (Silent(session)) {
    // An address of a kind libdbus does not know fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    Say(QStringLiteral("the session bus (%1) takes connections but does not answer; going on without it, so "
                       "screen readers cannot reach the program")
            .arg(QString::fromLocal8Bit(session)));
  }
  // The accessibility bus that Qt's bridge connects to instead of asking the session bus.
  if (const QByteArray accessibility = qgetenv("AT_SPI_BUS_ADDRESS"); Silent(accessibility)) {
    qputenv("AT_SPI_BUS_ADDRESS", "disabled:");
    Say(QStringLiteral("the accessibility bus (AT_SPI_BUS_ADDRESS=%1) takes connections but does not answer; "
                       "going on without it, so screen readers cannot reach the program")
            .arg(QString::fromLocal8Bit(accessibility)));
  }
}

QString LostXServerLine() {
  return QStringLiteral(
             "lost the connection to the X server of the display %1: the server ended or closed the "
             "connection; start the program again")
      .arg(Quoted(qgetenv("DISPLAY")));
}

int StandardError() {
  const int held = realStderr;
  return held >= 0 ? held : STDERR_FILENO;
}

void BeforeApplication() {
  OpenStandardStreams();
  KeepOneMallocArena();
  KeepPaintingOffQtsGuiPool();
  CheckAddressSpace();
  CheckPlatform();
  IgnoreUnusableScale();
  KeepOffAutolaunchedBus();
  LeaveSilentBuses();
  GuardDisplayOpening();
  xserver::GuardOpening();
}

void ApplicationMade() {
  DisplayOpened();
  xserver::Opened();
}

namespace {

class WindowsWatched final : public QObject {
 public:
  explicit WindowsWatched(std::initializer_list<QWidget*> windows) : watch_(windows), names_(windows) {}

 private:
  const WindowWatch watch_;
  const windowname::Keeper names_;
};

}  // namespace

std::unique_ptr<QObject> WatchWindows(std::initializer_list<QWidget*> windows) {
  return std::make_unique<WindowsWatched>(windows);
}

namespace system {

bool OnTheDesktop(const QByteArray& name) { return name == "xcb" || name.startsWith("wayland"); }

QString DesktopPlatforms() {
  return QStringLiteral(
      "X11 (xcb) or Wayland (wayland) only: unset QT_QPA_PLATFORM, or set it to xcb or wayland");
}

void CaptureStderr() { startup::CaptureStderr(); }
QByteArray ReleaseStderr() { return startup::ReleaseStderr(); }
void PassOnStderr() { startup::PassOnStderr(); }

void Opened() {
  if (xcb_connection_t* c = x11::Connection()) {
    xConnection = c;
    // Closed with the application: Qt 6.4's ~QGuiApplication runs the post routines
    // first, while the connection is still there.
    qAddPostRoutine([] { xConnection = nullptr; });
  }
}

QString ConnectionLost(const QString& text) {
  // Qt 6.4 warns so where the X connection breaks (its Xlib I/O error handler and its
  // event loop, qxcbconnection_basic.cpp and qxcbconnection.cpp), then ends the program.
  xcb_connection_t* const x = xConnection;
  if (text.startsWith(QLatin1String("The X11 connection broke")) || (x && xcb_connection_has_error(x)))
    return LostXServerLine();
  return {};
}

// Standard error is where a program's lines go on X11 and Wayland.
void Tell(const QString&) {}

}  // namespace system
}  // namespace startup
