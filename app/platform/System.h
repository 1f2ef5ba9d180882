// What each window system does its own way: the shared parts of this folder call these,
// and the files of x11/ (X11 and Wayland on a POSIX system) or windows/ define them.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace fontcheck::system {

// Where no installed font can draw the program's Japanese texts: says what to install.
void SayNoFont();

}  // namespace fontcheck::system

namespace fixedwindow::system {

// When the fixed window is made, before its native window exists.
void Prepare(QWidget* window);

// At each show of the fixed window, its native window made but not yet mapped.
void BeforeMapping(QWidget* window);

}  // namespace fixedwindow::system

namespace placement::system {

// The margins of the frame around `window`, which has a native window, as the window
// system states them; none while it has not stated them yet.
std::optional<QMargins> FrameMargins(const QWidget* window);

// Puts the frame of `window`, whose margins are known, at `at` where Qt's own request
// would put another rectangle there; false where it would not.
bool MoveFrameTo(QWidget* window, QPoint at);

// Puts the shown and framed `window`'s frame at `to`, its client of `client` size, in
// one request, where Qt's own requests would put it elsewhere; false where they do not.
bool PutFrameAtOnce(QWidget* window, const QRect& to, QSize client);

}  // namespace placement::system

namespace startup {

// The line on standard error, after the program's prefix.
void Say(const QString& line);
// The line, and exit status 1.
[[noreturn]] void Exit(const QString& line);
// `value` in double quotes.
QString Quoted(const QByteArray& value);
// What comes before the first `separator`, or all.
QByteArray UpTo(const QByteArray& text, char separator);

namespace system {

// Whether the Qt platform `name` (in lower case) shows windows on this system's desktop.
bool OnTheDesktop(const QByteArray& name);
// Which platforms do, as the end of a sentence: "the program runs on ...".
QString DesktopPlatforms();

// While the display opens: holds what the libraries write to standard error.
void CaptureStderr();
// Gives standard error back: what was written to it meanwhile.
QByteArray ReleaseStderr();
// Gives standard error back with what was written meanwhile, as it was written.
void PassOnStderr();

// Once the display is open.
void Opened();

// For each message from Qt: where it tells that the connection to the display was
// lost, the program's line for that; else empty.
QString ConnectionLost(const QString& text);

// Where the program ends for the line: tells it where the user sees it besides standard error.
void Tell(const QString& line);

}  // namespace system
}  // namespace startup
