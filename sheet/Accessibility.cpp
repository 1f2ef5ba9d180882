#include "Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QObject>

#if KAKOMON_ATSPI
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#endif

namespace accessibility {
namespace {

QAccessibleInterface* Groupings(const QString& key, QObject* object) {
  if (key == QLatin1String("forms::TPanel") && object && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
  return nullptr;
}

#if KAKOMON_ATSPI
// An AT-SPI object reference: the application's bus name and the object's path.
struct ObjectReference {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& out, const ObjectReference& r) {
  out.beginStructure();
  out << r.service << r.path;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ObjectReference& r) {
  in.beginStructure();
  in >> r.service >> r.path;
  in.endStructure();
  return in;
}

}  // namespace
}  // namespace accessibility

Q_DECLARE_METATYPE(accessibility::ObjectReference)

namespace accessibility {
namespace {

// The connection Qt's AT-SPI bridge opens to the accessibility bus, and the paths it
// gives objects (Qt 6.4's atspiadaptor.cpp).
const QString BridgeConnection = QStringLiteral("a11y");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

QString PathOf(QAccessibleInterface* iface) {
  if (iface->role() == QAccessible::Application) return RootPath;
  return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
}

// Sends an org.a11y.atspi.Event.Object signal as the bridge does; false where there
// is no bridge on the bus to send it through.
bool SendObjectEvent(QAccessibleInterface* iface, const QString& member, const QString& kind, int detail,
                     const QVariant& data) {
  if (!iface || !iface->isValid()) return false;
  QDBusConnection bus(BridgeConnection);
  if (!bus.isConnected()) return false;
  const QString path = PathOf(iface);
  QDBusMessage signal =
      QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), member);
  signal << kind << detail << 0 << QVariant::fromValue(QDBusVariant(data))
         << QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(RootPath)});
  return bus.send(signal);
}

// Hands an event on to Qt's bridge, as if no handler were installed.
void PassOn(QAccessibleEvent* event);

// Sends only where Qt's bridge sends: while it is active. Qt 6.8 calls the handler for
// every event, active or not (6.4 only while active); the bus connection is open before
// the bridge is (at once, through the X server's AT_SPI_BUS), so an event sent then
// names objects the bridge does not serve yet: a screen reader that takes it for the
// program's first word asks it for its toolkit, gets none, and reads the program with
// its generic script, not Qt's, for good. Qt 6.8's bridge sends a changed name or
// description with its text itself; 6.4's sends the object, which the handler replaces.
void Notify(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  if (!QAccessible::isActive() || !iface || !iface->isValid()) return PassOn(event);
  switch (event->type()) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    case QAccessible::NameChanged:
      if (SendObjectEvent(iface, QStringLiteral("PropertyChange"), QStringLiteral("accessible-name"), 0,
                          iface->text(QAccessible::Name)))
        return;
      break;
    case QAccessible::DescriptionChanged:
      if (SendObjectEvent(iface, QStringLiteral("PropertyChange"), QStringLiteral("accessible-description"),
                          0, iface->text(QAccessible::Description)))
        return;
      break;
#endif
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
      SendObjectEvent(iface, QStringLiteral("StateChanged"), QStringLiteral("visible"),
                      event->type() == QAccessible::ObjectShow,
                      QVariant::fromValue(ObjectReference{QDBusConnection(BridgeConnection).baseService(),
                                                          QDBusObjectPath(PathOf(iface))}));
      break;
    default:
      break;
  }
  PassOn(event);
}

void PassOn(QAccessibleEvent* event) {
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(Notify);
}
#endif

// Walks the buttons of a group with the arrow keys: see WalkWithArrows.
class ArrowWalk final : public QObject {
 public:
  explicit ArrowWalk(QButtonGroup& group) : QObject(&group), group_(group) {}

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    int step = 0;
    switch (key->key()) {
      case Qt::Key_Down:
      case Qt::Key_Right:
        step = 1;
        break;
      case Qt::Key_Up:
      case Qt::Key_Left:
        step = -1;
        break;
      default:
        return false;
    }
    const QList<QAbstractButton*> buttons = group_.buttons();
    const qsizetype count = buttons.size();
    const qsizetype at = buttons.indexOf(static_cast<QAbstractButton*>(watched));
    if (at < 0 || count < 2) return false;
    QAbstractButton* from = buttons[at];
    QAbstractButton* to = buttons[(at + step + count) % count];
    // Checked before it takes the focus, so that the focus finds it checked.
    if (from->isChecked()) to->click();
    to->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

  QButtonGroup& group_;
};

}  // namespace

void Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Groupings);
#if KAKOMON_ATSPI
  qDBusRegisterMetaType<ObjectReference>();
  QAccessible::installUpdateHandler(Notify);
#endif
}

void WalkWithArrows(QButtonGroup& group) {
  auto* walk = new ArrowWalk(group);
  for (QAbstractButton* button : group.buttons()) button->installEventFilter(walk);
}

}  // namespace accessibility
