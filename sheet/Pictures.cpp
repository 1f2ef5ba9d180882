#include "Pictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

namespace pictures {
namespace {

// The style and the palette's entries that its marks and frames are drawn with, in
// every colour group (a disabled widget is drawn in the Disabled group's colours), as a
// short number: one for each look that the program's widgets have had.
QString LookId(const QWidget& w) {
  QString key = w.style()->name();
  const QPalette& pal = w.palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text, QPalette::WindowText,
          QPalette::Highlight, QPalette::Light, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
      key += QLatin1Char('-') + QString::number(pal.color(group, role).rgba(), 16);
  static QHash<QString, QString> ids;
  auto it = ids.find(key);
  if (it == ids.end()) it = ids.insert(key, QString::number(ids.size()));
  return *it;
}

QHash<QString, QStaticText>& Captions() {
  static QHash<QString, QStaticText> prepared = [] {
    // Laid-out texts hold font engines: release them while the application still exists.
    qAddPostRoutine([] { Captions().clear(); });
    return QHash<QString, QStaticText>();
  }();
  return prepared;
}

}  // namespace

bool ChangesLook(const QEvent* event) {
  return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
         event->type() == QEvent::FontChange;
}

void Picture::Forget() {
  base_.clear();
  pixmap_ = QPixmap();
}

bool Picture::Shows(const QWidget& w, QStyle::State state, QSize size, QRgb ground) const {
  return !pixmap_.isNull() && state_ == uint(state) && ground_ == ground &&
         pixmap_.deviceIndependentSize() == size && pixmap_.devicePixelRatio() == w.devicePixelRatioF();
}

void Picture::Make(const QWidget& w, QLatin1String what, QStyle::State state, QSize size, const Draw& draw,
                   QColor ground) {
  const qreal dpr = w.devicePixelRatioF();
  if (base_.isEmpty() || baseSize_ != size || baseDpr_ != dpr) {
    // All but the state, made once: a box's state changes on every tick and show.
    base_ = QStringLiteral("%1-%2x%3@%4-%5-%6-")
                .arg(what)
                .arg(size.width())
                .arg(size.height())
                .arg(dpr)
                .arg(LookId(w), w.font().key());
    baseSize_ = size;
    baseDpr_ = dpr;
  }
  const QString key =
      base_ + QString::number(uint(state)) + QLatin1Char('-') + QString::number(ground.rgba(), 16);
  state_ = uint(state);
  ground_ = ground.rgba();
  if (QPixmapCache::find(key, &pixmap_)) return;
  // On an opaque ground the picture takes the screen's own format, as the window's.
  pixmap_ = QPixmap(size * dpr);
  pixmap_.setDevicePixelRatio(dpr);
  pixmap_.fill(ground);
  {
    QPainter p(&pixmap_);
    draw(p, QRect(QPoint(0, 0), size));
  }
  QPixmapCache::insert(key, pixmap_);
}

const QStaticText& Caption(const QString& text, const QFont& font) {
  QHash<QString, QStaticText>& prepared = Captions();
  const QString key = font.key() + QLatin1Char('|') + text;
  auto it = prepared.find(key);
  if (it == prepared.end()) {
    QStaticText t(text);
    t.setTextFormat(Qt::PlainText);
    t.prepare(QTransform(), font);
    it = prepared.insert(key, t);
  }
  return *it;
}

}  // namespace pictures
