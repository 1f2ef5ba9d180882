#include "Pictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <QWidget>
#include <algorithm>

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

QHash<QString, Caption>& Captions() {
  static QHash<QString, Caption> prepared = [] {
    // Laid-out texts hold font engines: release them while the application still exists.
    qAddPostRoutine([] { Captions().clear(); });
    return QHash<QString, Caption>();
  }();
  return prepared;
}

QtMessageHandler passOn = nullptr;

// Asked for subpixel glyphs, a font engine that has no subpixel layout draws gray ones
// and says so (QFontEngineFT::alphaRGBMapForGlyph, Qt 6.4): the probe expects that.
void QuietAboutMissingSubpixels(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!text.startsWith(QLatin1String("Format_A32 requested, but subpixel layout is unknown")))
    passOn(type, context, text);
}

// Whether the font's engine draws each glyph of `text` with subpixel coverage just as
// with gray: then the widget's glyph format and the pixmap's give the same pixels.
bool GrayGlyphsAsOnWidgets(const QFont& font, const QString& text) {
  passOn = qInstallMessageHandler(QuietAboutMissingSubpixels);
  const QRawFont raw = QRawFont::fromFont(font);
  bool alike = raw.isValid();
  for (quint32 glyph : raw.glyphIndexesForString(text)) {
    const QImage gray = raw.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    const QImage lcd = raw.alphaMapForGlyph(glyph, QRawFont::SubPixelAntialiasing);
    alike = alike && gray.size() == lcd.size();
    for (int y = 0; alike && y < gray.height(); ++y)
      for (int x = 0; alike && x < gray.width(); ++x) {
        const QRgb p = lcd.pixel(x, y);
        const int g =
            gray.format() == QImage::Format_Indexed8 ? gray.pixelIndex(x, y) : qAlpha(gray.pixel(x, y));
        alike = qRed(p) == g && qGreen(p) == g && qBlue(p) == g;
      }
  }
  qInstallMessageHandler(passOn);
  return alike;
}

}  // namespace

bool ChangesLook(const QEvent* event) {
  return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
         event->type() == QEvent::FontChange;
}

void Picture::Forget() {
  base_.clear();
  shown_ = {};
}

bool Picture::Kept(const QWidget& w, QStyle::State state, QSize size, QRgb ground, const Detail& detail) {
  const qreal dpr = w.devicePixelRatioF();
  const auto kept = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) {
    return !s.pixmap.isNull() && s.state == uint(state) && s.ground == ground && s.detail == detail &&
           s.pixmap.deviceIndependentSize() == size && s.pixmap.devicePixelRatio() == dpr;
  });
  if (kept == shown_.end()) return false;
  std::rotate(shown_.begin(), kept, kept + 1);
  return true;
}

void Picture::Make(const QWidget& w, QLatin1String what, QStyle::State state, QSize size, const Draw& draw,
                   QColor ground, const Detail& detail) {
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
  const QString key = base_ + QString::number(uint(state)) + QLatin1Char('-') +
                      QString::number(ground.rgba(), 16) + QLatin1Char('-') +
                      QString::number(detail.ink, 16) + QLatin1String(detail.bold ? "-bold|" : "-|") +
                      detail.text;
  std::rotate(shown_.begin(), shown_.end() - 1, shown_.end());  // the one shown longest ago makes way
  Shown& shown = shown_.front();
  shown = {QPixmap(), uint(state), ground.rgba(), detail};
  if (QPixmapCache::find(key, &shown.pixmap)) return;
  // On an opaque ground the picture takes the screen's own format, as the window's.
  shown.pixmap = QPixmap(size * dpr);
  shown.pixmap.setDevicePixelRatio(dpr);
  shown.pixmap.fill(ground);
  {
    QPainter p(&shown.pixmap);
    draw(p, QRect(QPoint(0, 0), size));
  }
  QPixmapCache::insert(key, shown.pixmap);
}

const Caption& CaptionOf(const QString& text, const QFont& font) {
  QHash<QString, Caption>& prepared = Captions();
  const QString key = font.key() + QLatin1Char('|') + text;
  auto it = prepared.find(key);
  if (it == prepared.end()) {
    QStaticText t(text);
    t.setTextFormat(Qt::PlainText);
    t.prepare(QTransform(), font);
    it = prepared.insert(key, {t, GrayGlyphsAsOnWidgets(font, text)});
  }
  return *it;
}

}  // namespace pictures
