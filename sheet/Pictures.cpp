#include "Pictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QWidget>
#include <utility>

namespace pictures {
namespace {

// The widget's style, font and the palette's entries that its marks and frames are drawn
// with, in every colour group (a disabled widget is drawn in the Disabled group's
// colours), as a short number: one for each look that the program's widgets have had.
int LookId(const QWidget& w) {
  QString key = w.style()->name() + QLatin1Char('|') + w.font().key();
  const QPalette& pal = w.palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text, QPalette::WindowText,
          QPalette::Highlight, QPalette::Light, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
      key += QLatin1Char('-') + QString::number(pal.color(group, role).rgba(), 16);
  static QHash<QString, int> ids;
  auto it = ids.find(key);
  if (it == ids.end()) it = ids.insert(key, int(ids.size()) + 1);
  return *it;
}

struct Key {
  QLatin1String what;
  int look;
  uint state;
  QSize size;
  qreal dpr;
  QRgb ground;
  Picture::Detail detail;
  bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0) {
  return qHashMulti(seed, k.what, k.look, k.state, k.size.width(), k.size.height(), k.dpr, k.ground,
                    k.detail.text, k.detail.ink, k.detail.bold);
}

// Every picture made, for as long as the application runs, unless too many looks
// have come and gone.
QHash<Key, QPixmap>& Kept() {
  static QHash<Key, QPixmap> kept = [] {
    qAddPostRoutine([] { Kept().clear(); });  // pixmaps go before the application
    return QHash<Key, QPixmap>();
  }();
  return kept;
}
constexpr qsizetype MostKept = 1024;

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

QPixmap Picture::Find(const QWidget& w, QStyle::State state, QSize size, QColor ground, const Detail& detail,
                      const Draw& draw) {
  if (!look_) look_ = LookId(w);
  const qreal dpr = w.devicePixelRatioF();
  Key key{what_, look_, uint(state), size, dpr, ground.rgba(), detail};
  if (auto it = Kept().constFind(key); it != Kept().cend()) return *it;
  // On an opaque ground the picture takes the screen's own format, as the window's.
  QPixmap picture(size * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(ground);
  {
    QPainter p(&picture);
    draw(p, QRect(QPoint(0, 0), size));
  }
  if (Kept().size() >= MostKept) Kept().clear();
  Kept().insert(std::move(key), picture);
  return picture;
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
