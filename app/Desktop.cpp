#include "Desktop.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QIcon>

namespace desktop {
namespace {

QString& Title() {
  static QString title;
  return title;
}

// The application as assistive technologies list it: under its title, not its id.
class TitledApplication final : public QAccessibleApplication {
 public:
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? Title() : QAccessibleApplication::text(t);
  }
};

QAccessibleInterface* NameApplication(const QString&, QObject* object) {
  return object == qApp ? new TitledApplication : nullptr;
}

QIcon ApplicationIcon() {
  QIcon icon;
  // Each size as drawn for it; Qt reads a file only when that size is needed.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/jp.kakomon.Saiten-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

void Identify(const char* title) {
  Title() = QString::fromUtf8(title);
  // The X11 window class is the application name: plain ASCII, the desktop entry's name.
  QGuiApplication::setApplicationName(QLatin1String(ApplicationId));
  QGuiApplication::setDesktopFileName(QLatin1String(ApplicationId));
  QGuiApplication::setWindowIcon(ApplicationIcon());
  QAccessible::installFactory(NameApplication);
}

}  // namespace desktop
