#include "Startup.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
QtMessageHandler passOn = nullptr;
std::atomic<bool> threadNotStarted{false};

[[noreturn]] void Exit(const QString& line) {
  std::fprintf(stderr, "kakomon-saiten: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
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
QString WhatCouldNotOpen() {
  static const QRegularExpression tried(
      QStringLiteral("Could not (load|find) the Qt platform plugin \"([^\"]*)\""));
  QStringList failed;
  const std::lock_guard lock(heldLock);
  for (const HeldMessage& m : held) {
    const QRegularExpressionMatch match = tried.match(m.text);
    if (!match.hasMatch()) continue;
    const QString platform = match.captured(2);
    failed << (match.captured(1) == QLatin1String("find")
                   ? QStringLiteral("the Qt platform \"%1\" (not installed)").arg(platform)
                   : DisplayOf(platform));
  }
  if (failed.isEmpty()) failed << DisplayOf(QStringLiteral("xcb"));
  return failed.join(QStringLiteral(" or "));
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be initialized")))
    Exit(QStringLiteral(
             "cannot open %1; start the program in a desktop session, or set DISPLAY to a running X "
             "server (or WAYLAND_DISPLAY to a running Wayland compositor)")
             .arg(WhatCouldNotOpen()));
  if (text.startsWith(QLatin1String("QThread::start: Thread creation error"))) threadNotStarted = true;
  if (type == QtFatalMsg) {
    passOn(type, context, text);
    return;
  }
  const std::lock_guard lock(heldLock);
  held.push_back({type, context.file, context.function, context.category, context.line, text});
}

void StartHolding() { passOn = qInstallMessageHandler(Hold); }

void PassOnHeld() {
  qInstallMessageHandler(passOn);
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(heldLock);
    messages.swap(held);
  }
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                     m.category.constData());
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
// Nothing else of the program uses the pool.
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

}  // namespace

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

void GuardDisplayOpening() { StartHolding(); }

void DisplayOpened() { PassOnHeld(); }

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
    if (threadNotStarted || std::chrono::steady_clock::now() > deadline)
      Exit(
          QStringLiteral("cannot start a worker thread: the limits on address space or processes (ulimit -v, "
                         "ulimit -u) are too low; raise them or remove them"));
  }
  release.release(PaintingThreads);
  PassOnHeld();
}

void DecodeStylePictures(const QWidget& box) {
  // The style draws a group box's frame from a built-in PNG that it reads on first use
  // (QFusionStyle::drawPrimitive, PE_FrameGroupBox, through QPixmap's file constructor,
  // Qt 6.4), by a reader that is not told the format: such a reader loads every
  // image-format plugin installed to ask whether it reads PNG, which Qt itself reads. Read once
  // while no plugin folder is known, the picture stays in the pixmap cache, where
  // every later frame finds it; the folders are given back at once.
  const QStringList folders = QCoreApplication::libraryPaths();
  QCoreApplication::setLibraryPaths({});
  {
    QImage scratch(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    QStyleOptionFrame frame;
    // In the box's font, which its title has loaded: the style measures the font for
    // the frame's top, and another font would load an engine that nothing shows.
    frame.initFrom(&box);
    frame.rect = scratch.rect();
    box.style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter);
  }
  QCoreApplication::setLibraryPaths(folders);
}

void Fail(const QString& line) { Exit(line); }

}  // namespace startup
