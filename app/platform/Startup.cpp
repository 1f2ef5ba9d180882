#include "Startup.h"

#include "System.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

void Say(const QString& line) {
  std::fprintf(stderr, "kakomon-saiten: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

[[noreturn]] void Exit(const QString& line) {
  system::ReleaseStderr();
  Say(line);
  system::Tell(line);
  // Half-made Qt objects are left as they are: their destructors could wait or crash.
  std::_Exit(1);
}

QString Quoted(const QByteArray& value) {
  return QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(value));
}

// What comes before the first `separator`, or all.
QByteArray UpTo(const QByteArray& text, char separator) {
  const qsizetype at = text.indexOf(separator);
  return at < 0 ? text : text.first(at);
}

namespace {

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
  if (const QString refused = RefusedBy(system::ReleaseStderr()); !refused.isEmpty()) return refused;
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
  if (const QString lost = system::ConnectionLost(text); !lost.isEmpty()) Exit(lost);
  if (type == QtFatalMsg) system::PassOnStderr();  // Qt's line and the abort follow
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

// The scales the windows can be shown at. Qt hangs at 0, 0.0001 or NaN, crashes at
// 0.01 and makes a window of 65376 pixels at -1; below a half the smallest text is
// under 6 pixels, above 8 the sheet is wider than any screen.
constexpr double LeastScale = 0.5, MostScale = 8;

}  // namespace

void CheckPlatform() {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  // A list of platforms to try in turn, each with its options after a colon.
  for (const QByteArray& entry : asked.split(';')) {
    const QByteArray name = UpTo(entry, ':').trimmed().toLower();
    if (name.isEmpty() || system::OnTheDesktop(name)) continue;
    Exit(QStringLiteral("the Qt platform \"%1\" (from QT_QPA_PLATFORM) shows no window on the desktop; the "
                        "program runs on %2")
             .arg(QString::fromLocal8Bit(name), system::DesktopPlatforms()));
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

void GuardDisplayOpening() {
  StartHolding();
  system::CaptureStderr();
}

void DisplayOpened() {
  system::PassOnStderr();  // what the libraries wrote came first
  PassOnHeld();
  system::Opened();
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

void Fail(const QString& line) { Exit(line); }

}  // namespace startup
