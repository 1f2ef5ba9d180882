#include "Desktop.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace desktop {
namespace {

QString& Title() {
  static QString title;
  return title;
}

// The application as assistive technologies list it: under its title, not its id, and
// with the windows that are shown: a window made ahead of its first show, or kept
// while it is hidden, is none of a screen reader's business. Qt 6.4's own
// QAccessibleApplication::childCount and child list every top-level QWindow that
// QGuiApplication::topLevelWindows holds, hidden ones included.
class TitledApplication final : public QAccessibleApplication {
 public:
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? Title() : QAccessibleApplication::text(t);
  }
  int childCount() const override { return static_cast<int>(ShownWindows().size()); }
  QAccessibleInterface* child(int index) const override {
    const QObjectList shown = ShownWindows();
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index))
                                              : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child ? static_cast<int>(ShownWindows().indexOf(child->object())) : -1;
  }

 private:
  // The application's own list, less what is not shown.
  QObjectList ShownWindows() const {
    QObjectList shown;
    for (int i = 0, n = QAccessibleApplication::childCount(); i < n; ++i) {
      QAccessibleInterface* window = QAccessibleApplication::child(i);
      if (window && window->object() && !window->state().invisible) shown.append(window->object());
    }
    return shown;
  }
};

QAccessibleInterface* NameApplication(const QString&, QObject* object) {
  return object == qApp ? new TitledApplication : nullptr;
}

// Gives every window the icon once the first window has been exposed: decoding the
// pictures and handing them to the window system is then not in the way of the
// first frame. Windows shown later are created with it.
class IconAfterFirstFrame final : public QObject {
 public:
  IconAfterFirstFrame() : QObject(qApp) { qApp->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched->isWindowType() && !posted_) {
      posted_ = true;
      qApp->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this,
          [this] {
            QGuiApplication::setWindowIcon(ApplicationIcon());
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool posted_ = false;
};

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  // Each size as drawn for it, up to 128: the desktop entry's icon serves larger
  // views, and the 256 picture would cost the start more than all the others.
  for (int size : {16, 22, 24, 32, 48, 64, 128}) {
    // Read as the PNG it is, which Qt reads itself: a reader that may detect the
    // format loads every image-format plugin installed to ask whether it reads PNG.
    QImageReader reader(QStringLiteral(":/icons/jp.kakomon.Saiten-%1.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  return icon;
}

void Identify(const char* title) {
  Title() = QString::fromUtf8(title);
  // The X11 window class is the application name: plain ASCII, the desktop entry's name.
  QGuiApplication::setApplicationName(QLatin1String(ApplicationId));
  QGuiApplication::setDesktopFileName(QLatin1String(ApplicationId));
  new IconAfterFirstFrame;
  QAccessible::installFactory(NameApplication);
}

}  // namespace desktop
