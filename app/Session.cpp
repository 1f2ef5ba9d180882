#include "Session.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

namespace session {
namespace {

// Every request to end the application arrives as a Quit event to the application
// object: a session manager's Die (QXcbSessionManager), the platform's termination, and
// QCoreApplication::quit() from the main window's close. Qt's own handling of it
// (QApplication::event, Qt 6.4) closes the top-level windows first and gives up the
// quit where one refuses, and the sheet always refuses its close (it hides itself
// instead, to keep its native window) after showing the selection window again: a
// logout with the sheet shown would find the selection window back and the program
// still running, until the session manager gave up on it. Nothing in the program is
// left to save, so the loop ends here.
class EndOnQuit final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance()) return false;
    QCoreApplication::exit(0);
    return true;
  }
};

// Nothing the program shows is kept between runs: the session has nothing to bring back.
void NeverRestart(QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); }

}  // namespace

void DeclineInputMethods() {
  // Qt's platform plugins load the input context that QT_IM_MODULE names (Qt 6.7 on,
  // QT_IM_MODULES comes first: a list), and the X11 one loads Qt's compose module for
  // an unset or unknown name (QXcbIntegration::initialize); "none" is the value it takes
  // for no input context at all, not even compose (Qt 6.4: neither module is mapped).
  // The Wayland one loads the plugin named, and there is none of that name. The user's
  // value would otherwise load ibus's or fcitx's module, which asks its daemon over
  // D-Bus before the first window shows, and waits for ever on one that does not answer.
  qputenv("QT_IM_MODULE", "none");
  qputenv("QT_IM_MODULES", "none");
}

void TranslateQtTexts() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  // qtbase_<language>.qm of Qt's own translations (Debian's qt6-translations-l10n),
  // for the first of the user's languages that has one.
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

void EndWithTheSession() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new EndOnQuit(app));
  // The hint goes to the session manager with the session's saving, which asks for the
  // commit first and for the state after it (either may come alone).
  if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, NeverRestart);
    QObject::connect(gui, &QGuiApplication::saveStateRequest, gui, NeverRestart);
  }
}

}  // namespace session
