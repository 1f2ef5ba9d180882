#include "WindowName.h"

#include "X11.h"

#include <iconv.h>
#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>

namespace windowname {
namespace {

// Designations of compound text: JIS X 0208, JIS X 0201's kana, Latin-1, each for the right half.
constexpr char Jis0208[] = "\x1b$)B";
constexpr char Kana[] = "\x1b)I";
constexpr char Latin1[] = "\x1b-A";

// One character in EUC-JP, whose two-byte codes are JIS X 0208's with the high bits
// set, as compound text wants them; empty where it has none.
QByteArray EucJp(iconv_t cd, const QString& character) {
  QByteArray in = character.toUtf8();
  char out[8];
  char* inp = in.data();
  char* outp = out;
  std::size_t inLeft = static_cast<std::size_t>(in.size()), outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return {};
  return QByteArray(out, static_cast<qsizetype>(outp - out));
}

void WriteName(const QWidget* window) {
  xcb_connection_t* c = x11::Connection();
  if (!c || !window->internalWinId()) return;
  static const xcb_atom_t compoundText = x11::Atom(c, "COMPOUND_TEXT");
  if (compoundText == XCB_ATOM_NONE) return;
  const QByteArray text = CompoundText(window->windowTitle());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->internalWinId()),
                      XCB_ATOM_WM_NAME, compoundText, 8, static_cast<std::uint32_t>(text.size()),
                      text.constData());
  xcb_flush(c);
}

}  // namespace

QByteArray CompoundText(const QString& title) {
  const iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  QByteArray text;
  const char* right = nullptr;  // what the right half holds now
  auto designate = [&](const char* set) {
    if (right != set) text += set;
    right = set;
  };
  for (qsizetype i = 0; i < title.size();) {
    const qsizetype length = title.at(i).isHighSurrogate() && i + 1 < title.size() ? 2 : 1;
    const QString character = title.mid(i, length);
    i += length;
    const char16_t u = character.at(0).unicode();
    if (length == 1 && (u == 0x09 || u == 0x0a || (u >= 0x20 && u < 0x7f))) {
      text += static_cast<char>(u);
      continue;
    }
    const QByteArray euc = cd == reinterpret_cast<iconv_t>(-1) ? QByteArray() : EucJp(cd, character);
    const auto byte = [&euc](int k) { return static_cast<unsigned char>(euc.at(k)); };
    if (euc.size() == 2 && byte(0) >= 0xa1 && byte(1) >= 0xa1) {
      designate(Jis0208);
      text += euc;
    } else if (euc.size() == 2 && byte(0) == 0x8e) {
      designate(Kana);
      text += euc.at(1);
    } else if (length == 1 && u >= 0xa0 && u <= 0xff) {
      designate(Latin1);
      text += static_cast<char>(u);
    } else {
      text += '?';
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return text;
}

Keeper::Keeper(std::initializer_list<QWidget*> windows) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  for (QWidget* window : windows) {
    window->installEventFilter(this);
    WriteName(window);
  }
}

bool Keeper::eventFilter(QObject* watched, QEvent* event) {
  // Qt writes WM_NAME when it makes the native window, on every new title and again
  // as the window is shown (seen with the xcb plugin of Qt 6.4), each before the widget hears of it.
  const QEvent::Type type = event->type();
  if (type == QEvent::WinIdChange || type == QEvent::WindowTitleChange || type == QEvent::Show)
    WriteName(static_cast<QWidget*>(watched));
  return false;
}

}  // namespace windowname
