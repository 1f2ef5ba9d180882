// WM_NAME in every locale. Qt writes the title into WM_NAME through Xlib's conversion
// from the locale's encoding, but hands it UTF-8 whatever the locale: under C, POSIX,
// EUC-JP or Shift_JIS a window manager that reads only WM_NAME shows mojibake. The
// title is written again as compound text, the encoding ICCCM gives WM_NAME for text
// beyond Latin-1, which such a manager converts to its own locale.
#pragma once

#include <QObject>
#include <initializer_list>

class QWidget;

namespace windowname {

// Keeps WM_NAME of the windows in compound text, on X11; does nothing elsewhere.
class Keeper final : public QObject {
 public:
  explicit Keeper(std::initializer_list<QWidget*> windows);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace windowname
