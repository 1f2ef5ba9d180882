#include "FixedWindow.h"

#include "System.h"

#include <QWidget>

namespace fixedwindow::system {

// A dialog frame, as a Windows dialog has it: no sizing border (Qt's windows plugin
// gives every other window one, whatever its size limits), and a system menu, without
// which there is no close box; no minimise or maximise box, as the flags ask none.
void Prepare(QWidget* window) {
  window->setWindowFlags(window->windowFlags() | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
}

// The native window's style already holds all that the window allows.
void BeforeMapping(QWidget*) {}

}  // namespace fixedwindow::system
