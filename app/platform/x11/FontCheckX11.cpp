/*
 * Tells the user, on standard error and then in a message box, which font packages to install.
 */
#include "FontCheck.h"

#include <QMessageBox>
#include <cstdio>

#include "Fonts.h"
#include "System.h"

namespace fontcheck::system {

void SayNoFont() {
  const QStringList packages = forms::FontPackages();
  // front() needs a non-empty list; the packages after the first fill %2.
  const QString message =
      QStringLiteral(
          "No installed font can draw the program's Japanese text: install the package %1 (or one of %2).")
          .arg(packages.front(), packages.mid(1).join(QStringLiteral(", ")));
  std::fprintf(stderr, "kakomon-saiten: %s\n", qPrintable(message));
  // The line is out before exec() blocks until the box is dismissed.
  std::fflush(stderr);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("kakomon-saiten"), message, QMessageBox::Ok);
  box.exec();
}

}  // namespace fontcheck::system
