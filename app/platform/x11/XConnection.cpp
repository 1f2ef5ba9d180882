#include "XConnection.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>

// After Qt: Xlib defines macros (Bool, Status, CursorShape) that Qt's headers name.
#include <X11/Xlib.h>

#include "StartupX11.h"
#include "X11.h"

namespace xserver {
namespace {

std::atomic<xcb_connection_t*> connection{nullptr};
// The local display's sockets, abstract and in the file system: the program's own
// socket connected to one of them tells whether its server went away.
sockaddr_un sockets[2];
socklen_t socketLengths[2];
int socketCount = 0;
QByteArray lostLine;

bool IsDisplaySocket(const sockaddr_un& peer, socklen_t length) {
  const std::size_t size = length - offsetof(sockaddr_un, sun_path);
  for (int i = 0; i < socketCount; ++i) {
    const sockaddr_un& s = sockets[i];
    if (s.sun_path[0] == '\0') {  // abstract: the name is all its bytes
      if (size == socketLengths[i] - offsetof(sockaddr_un, sun_path) &&
          std::memcmp(peer.sun_path, s.sun_path, size) == 0)
        return true;
    } else if (strnlen(peer.sun_path, size) == std::strlen(s.sun_path) &&
               std::memcmp(peer.sun_path, s.sun_path, std::strlen(s.sun_path)) == 0) {
      return true;
    }
  }
  return false;
}

// Only what a signal handler may call. The server's own socket is not asked: a new
// server may already hold the display (a display manager starts one on logout).
bool ServerGone() {
  if (xcb_connection_t* c = connection.load(); c && xcb_connection_has_error(c)) return true;
  for (int fd = 0; fd < 1024 && socketCount > 0; ++fd) {
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX ||
        !IsDisplaySocket(peer, length))
      continue;
    pollfd hangUp{fd, POLLIN, 0};
    if (::poll(&hangUp, 1, 0) > 0 && (hangUp.revents & (POLLHUP | POLLERR))) return true;
  }
  return false;
}

[[noreturn]] void Lost() {
  const ssize_t written =
      ::write(startup::StandardError(), lostLine.constData(), static_cast<size_t>(lostLine.size()));
  (void)written;
  ::_exit(1);
}

// Xlib's own handler prints two lines and exits; Qt puts its own in place once it has
// opened the display, and that one's message ends the program here too.
int OnXlibLoss(Display*) { Lost(); }

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previous[std::size(CrashSignals)];

void OnCrash(int signal, siginfo_t* info, void*) {
  if (ServerGone()) Lost();
  // Any other crash goes on as before, to a sanitizer's report or a core: the handler
  // that was in place gets the fault again as the instruction runs again, or the
  // signal again where it was sent.
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
    if (CrashSignals[i] == signal) ::sigaction(signal, &previous[i], nullptr);
  if (info->si_code <= 0) ::raise(signal);
}

void AddSocket(bool abstract, const QByteArray& path) {
  sockaddr_un& a = sockets[socketCount];
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof a.sun_path) return;
  std::memcpy(a.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
  socketLengths[socketCount] = static_cast<socklen_t>(
      offsetof(sockaddr_un, sun_path) + offset + static_cast<std::size_t>(path.size()) + (abstract ? 0 : 1));
  ++socketCount;
}

}  // namespace

void GuardOpening() {
  const QByteArray display = qgetenv("DISPLAY");
  lostLine = ("kakomon-saiten: " + startup::LostXServerLine() + QLatin1Char('\n')).toLocal8Bit();
  // A local display, ":N" or "unix:N" (with a screen number or not), has its server's sockets here.
  static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
  const QRegularExpressionMatch m = local.match(QString::fromLocal8Bit(display));
  if (m.hasMatch()) {
    const QByteArray path = "/tmp/.X11-unix/X" + m.captured(1).toLatin1();
    AddSocket(true, path);
    AddSocket(false, path);
  }
  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
    ::sigaction(CrashSignals[i], &action, &previous[i]);
  // A write to a server that is gone fails instead of ending the program without a word.
  ::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnXlibLoss);
}

void Opened() {
  connection = x11::Connection();
  if (!connection.load())  // another platform: no X server to lose
    for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
      ::sigaction(CrashSignals[i], &previous[i], nullptr);
}

}  // namespace xserver
