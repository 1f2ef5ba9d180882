#include "Startup.h"

#include "X11.h"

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

#include <QGuiApplication>
#include <QImage>
#include <QMessageLogContext>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace startup {
namespace {

// What Qt says while a check runs is held back: on success it is passed on as it
// came, on failure the program's own line replaces it.
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

std::mutex heldLock;
std::vector<HeldMessage> held;
bool holding = false;  // guarded by heldLock
QtMessageHandler passOn = nullptr;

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

void Say(const QString& line) {
  std::fprintf(stderr, "kakomon-saiten: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

[[noreturn]] void Exit(const QString& line) {
  ReleaseStderr();
  Say(line);
  // Half-made Qt objects are left as they are: their destructors could wait or crash.
  std::_Exit(1);
}

QString Quoted(const QByteArray& value) {
  return QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(value));
}

QString WaylandDisplay() {
  const QByteArray name = qgetenv("WAYLAND_DISPLAY");
  return Quoted(name.isEmpty() ? QByteArray("wayland-0") : name);
}

// The display a Qt platform plugin opens, in words.
QString DisplayOf(const QString& platform) {
  if (platform == QLatin1String("xcb")) {
    const QByteArray display = qgetenv("DISPLAY");
    return display.isEmpty() ? QStringLiteral("any X11 display (DISPLAY is not set)")
                             : QStringLiteral("the X11 display %1").arg(Quoted(display));
  }
  if (platform.startsWith(QLatin1String("wayland")))
    return QStringLiteral("the Wayland display %1").arg(WaylandDisplay());
  return QStringLiteral("the Qt platform \"%1\"").arg(platform);
}

// Qt names each platform plugin it tried before it gives up.
QStringList PlatformsTried(QStringList* notInstalled = nullptr) {
  static const QRegularExpression tried(
      QStringLiteral("Could not (load|find) the Qt platform plugin \"([^\"]*)\""));
  QStringList platforms;
  const std::lock_guard lock(heldLock);
  for (const HeldMessage& m : held) {
    const QRegularExpressionMatch match = tried.match(m.text);
    if (!match.hasMatch()) continue;
    platforms << match.captured(2);
    if (notInstalled && match.captured(1) == QLatin1String("find")) *notInstalled << match.captured(2);
  }
  return platforms;
}

QString WhatCouldNotOpen() {
  QStringList notInstalled, failed;
  for (const QString& platform : PlatformsTried(&notInstalled))
    failed << (notInstalled.contains(platform)
                   ? QStringLiteral("the Qt platform \"%1\" (not installed)").arg(platform)
                   : DisplayOf(platform));
  if (failed.isEmpty()) failed << DisplayOf(QStringLiteral("xcb"));
  return failed.join(QStringLiteral(" or "));
}

// Xlib writes nothing where no X server is there, and the server's reason where it
// refuses the connection.
QString RefusedBy(const QByteArray& xlibSaid) {
  QString reason;
  for (const QByteArray& line : xlibSaid.split('\n'))
    if (reason = QString::fromLocal8Bit(line.trimmed()); !reason.isEmpty()) break;
  if (reason.isEmpty() || !PlatformsTried().contains(QLatin1String("xcb"))) return {};
  QString line = QStringLiteral("the X server of the display %1 refused the connection (\"%2\")")
                     .arg(Quoted(qgetenv("DISPLAY")), reason);
  static const QRegularExpression authorisation(QStringLiteral("authori[sz]|cookie|protocol specified"),
                                                QRegularExpression::CaseInsensitiveOption);
  if (authorisation.match(reason).hasMatch()) {
    const QByteArray file = qgetenv("XAUTHORITY");
    line += QStringLiteral(
                ": this user has no authorisation for it; set XAUTHORITY to the file with the server's "
                "cookie (%1), or let the user in with xhost")
                .arg(file.isEmpty() ? QStringLiteral("XAUTHORITY is not set, so ~/.Xauthority is read")
                                    : QStringLiteral("now %1").arg(Quoted(file)));
  }
  return line;
}

QString CannotOpen() {
  if (const QString refused = RefusedBy(ReleaseStderr()); !refused.isEmpty()) return refused;
  return QStringLiteral(
             "cannot open %1; start the program in a desktop session, or set DISPLAY to a running X server "
             "(or WAYLAND_DISPLAY to a running Wayland compositor)")
      .arg(WhatCouldNotOpen());
}

const char* OrNull(const QByteArray& text) { return text.isNull() ? nullptr : text.constData(); }

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be initialized")))
    Exit(CannotOpen());
  // Qt 6.4 goes on without a thread that it could not start (QThread::start only
  // warns), and whatever waits for the thread then waits for ever.
  if (text.startsWith(QLatin1String("QThread::start: Thread creation error")))
    Exit(QStringLiteral(
        "cannot start a thread: the limits on address space or processes (ulimit -v, ulimit -u) are too "
        "low; raise them or remove them"));
  // Qt 6.4 warns so where the X connection breaks (its Xlib I/O error handler and its
  // event loop, qxcbconnection_basic.cpp and qxcbconnection.cpp), then ends the program.
  xcb_connection_t* const x = xConnection;
  if (text.startsWith(QLatin1String("The X11 connection broke")) || (x && xcb_connection_has_error(x)))
    Exit(LostXServerLine());
  if (type == QtFatalMsg) PassOnStderr();  // Qt's line and the abort follow
  {
    const std::lock_guard lock(heldLock);
    if (holding && type != QtFatalMsg) {
      // Null stays null: Qt writes a null category, file or function otherwise than an empty one.
      held.push_back({type, QByteArray(context.file), QByteArray(context.function),
                      QByteArray(context.category), context.line, text});
      return;
    }
  }
  passOn(type, context, text);
}

void StartHolding() {
  if (!passOn) passOn = qInstallMessageHandler(Handle);
  const std::lock_guard lock(heldLock);
  holding = true;
}

void PassOnHeld() {
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(heldLock);
    holding = false;
    messages.swap(held);
  }
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(OrNull(m.file), m.line, OrNull(m.function), OrNull(m.category));
    passOn(m.type, context, m.text);
  }
}

// The display the windows go to, in words.
QString OpenedDisplay() { return DisplayOf(QGuiApplication::platformName()); }

// Painting scales and converts large images, and fills and blends runs of more than
// about 96 spans (a tall gradient, a fill through a clip of many parts), on worker
// threads of the global pool, and waits for them (qdrawhelper.cpp's
// QT_THREAD_PARALLEL_FILLS and qimagescale.cpp, Qt 6.4, on QThreadPool::globalInstance):
// a worker that cannot be created would be waited for forever. One is enough: the
// windows' fills are too small for more to pay, and each pooled thread costs memory.
// Nothing else of the program uses the pool. Where Qt paints on a pool of its own
// instead (KeepPaintingOffQtsGuiPool), the worker is made all the same: the program
// has the same threads on every Qt, and a limit on processes admits it or refuses it
// alike.
constexpr int PaintingThreads = 1;
constexpr auto ThreadStartLimit = std::chrono::seconds(10);

// A whole use maps about 60 MB beyond what is mapped when main starts (the
// libraries); twice that leaves room for other fonts, screens and themes.
constexpr long long HeadroomKb = 128 * 1024;

long long MappedKb() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What comes before the first `separator`, or all.
QByteArray UpTo(const QByteArray& text, char separator) {
  const qsizetype at = text.indexOf(separator);
  return at < 0 ? text : text.first(at);
}

// The scales the windows can be shown at. Qt hangs at 0, 0.0001 or NaN, crashes at
// 0.01 and makes a window of 65376 pixels at -1; below a half the smallest text is
// under 6 pixels, above 8 the sheet is wider than any screen.
constexpr double LeastScale = 0.5, MostScale = 8;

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

void CheckPlatform() {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  // A list of platforms to try in turn, each with its options after a colon.
  for (const QByteArray& entry : asked.split(';')) {
    const QByteArray name = UpTo(entry, ':').trimmed().toLower();
    if (name.isEmpty() || name == "xcb" || name.startsWith("wayland")) continue;
    Exit(QStringLiteral(
             "the Qt platform \"%1\" (from QT_QPA_PLATFORM) shows no window on the desktop; the "
             "program runs on X11 (xcb) or Wayland (wayland) only: unset QT_QPA_PLATFORM, or set it "
             "to xcb or wayland")
             .arg(QString::fromLocal8Bit(name)));
  }
}

void IgnoreUnusableScale() {
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
    if (!qEnvironmentVariableIsSet(name)) continue;
    const QByteArray value = qgetenv(name);
    bool usable = true;
    // Per-screen factors are a list, each perhaps after a screen's name and "=".
    for (const QByteArray& entry : value.split(';')) {
      bool number = false;
      const double factor = entry.mid(entry.lastIndexOf('=') + 1).toDouble(&number);
      // What is not a number Qt skips itself.
      if (number && !(std::isfinite(factor) && factor >= LeastScale && factor <= MostScale)) usable = false;
    }
    if (usable) continue;
    qunsetenv(name);
    Say(QStringLiteral("%1=%2 is not a scale the windows can be shown at (it takes %3 to %4); they keep "
                       "normal scale")
            .arg(QLatin1String(name), QString::fromLocal8Bit(value))
            .arg(LeastScale)
            .arg(MostScale));
  }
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

void GuardDisplayOpening() {
  StartHolding();
  CaptureStderr();
}

void DisplayOpened() {
  PassOnStderr();  // what the libraries wrote came first
  PassOnHeld();
  if (xcb_connection_t* c = x11::Connection()) {
    xConnection = c;
    // Closed with the application: Qt 6.4's ~QGuiApplication runs the post routines
    // first, while the connection is still there.
    qAddPostRoutine([] { xConnection = nullptr; });
  }
}

QString UnusableScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QStringLiteral("%1 has no screen to show the windows on").arg(OpenedDisplay());
  if (screen->depth() < 15)
    return QStringLiteral(
               "%1 has %2-bit colour, on which Qt cannot paint; use a display with 16- or 24-bit colour "
               "(for Xvfb: -screen 0 1280x1024x24)")
        .arg(OpenedDisplay())
        .arg(screen->depth());
  return {};
}

void KeepPaintingOffQtsGuiPool() {
  // Later Qt (6.8's qthreadpool.cpp, QThreadPoolPrivate::qtGuiInstance) paints on a
  // pool of its own instead of the global one: made at the first large paint, of as
  // many threads as processors up to 4, or half of them up to 8, each made on demand,
  // and reached by no public call that could cap it or start its threads ahead. Its one
  // switch, read once at the pool's first use, leaves it unmade, and those paints run on
  // the painting thread itself. Qt 6.4 has no such pool and reads no such name.
  qputenv("QT_NO_GUI_THREADPOOL", "1");
}

void StartPaintingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(PaintingThreads);
  pool->setExpiryTimeout(-1);  // made now, kept for the whole run: painting never waits on a new one
  StartHolding();
  // Each task waits until all have started, so every one runs on a thread of its own.
  static QSemaphore started, release;
  for (int i = 0; i < PaintingThreads; ++i)
    pool->start([] {
      started.release();
      release.acquire();
    });
  const auto deadline = std::chrono::steady_clock::now() + ThreadStartLimit;
  while (!started.tryAcquire(PaintingThreads, 20)) {
    if (std::chrono::steady_clock::now() > deadline)
      Exit(
          QStringLiteral("cannot start a worker thread: the limits on address space or processes (ulimit -v, "
                         "ulimit -u) are too low; raise them or remove them"));
  }
  release.release(PaintingThreads);
  PassOnHeld();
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

void Fail(const QString& line) { Exit(line); }

}  // namespace startup
