// What the sheet's controls paint from instead of asking the style each time: a show
// repaints 64 question boxes and 256 choice boxes.
//
// - A group box's frame, which Fusion draws by stretching a PNG over it
//   (QFusionStyle::drawPrimitive, PE_FrameGroupBox, Qt 6.4), and a check box's mark
//   (PE_IndicatorCheckBox), each drawn once into QPixmapCache per look.
// - A choice box whole, ground, mark and caption, where its caption's glyphs look the
//   same in a picture as on the screen (Caption::keepsInPicture).
// - Captions laid out once per text and font (QStaticText::prepare).
//
// A picture is cached under a key of all it is drawn from: the style's name, the
// palette's colours that the style draws with in every colour group (Active, Inactive
// and Disabled), the style state, the size, the device pixel ratio, the font and a
// detail of the widget's own (a caption's text and ink). A widget keeps its last few
// pictures, each for its state, size, ratio and detail, and forgets them on any change
// of its palette, style or font (ChangesLook).
#pragma once

#include <QLatin1String>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QStaticText>
#include <QStyle>
#include <array>
#include <functional>

class QEvent;
class QWidget;

namespace pictures {

// A change after which a widget's pictures no longer show it.
bool ChangesLook(const QEvent* event);

// One part of one widget, as the style draws it, kept as a picture.
class Picture {
 public:
  using Draw = std::function<void(QPainter&, const QRect&)>;

  // What a picture shows besides the style's look: a caption, its ink and its weight.
  struct Detail {
    QString text;
    QRgb ink = 0;
    bool bold = false;
    bool operator==(const Detail&) const = default;
  };

  // The picture of `what` in `state` and of `size` as `draw` paints it into a
  // rectangle of that size at the origin, on `ground`, with `detail`: one of this
  // widget's last ones while it shows the same, else one of the cache, made once for
  // every widget of the same look.
  template <class F>
  const QPixmap& Of(const QWidget& w, QLatin1String what, QStyle::State state, QSize size, F&& draw,
                    QColor ground = Qt::transparent, const Detail& detail = {}) {
    if (!Kept(w, state, size, ground.rgba(), detail))
      Make(w, what, state, size, std::forward<F>(draw), ground, detail);
    return shown_.front().pixmap;
  }
  void Forget();  // after ChangesLook

 private:
  // Whether one of the last pictures shows this; it is then the front one.
  bool Kept(const QWidget& w, QStyle::State state, QSize size, QRgb ground, const Detail& detail);
  void Make(const QWidget& w, QLatin1String what, QStyle::State state, QSize size, const Draw& draw,
            QColor ground, const Detail& detail);

  QString base_;  // the cache key but for the state, ground and detail, made once needed
  QSize baseSize_;
  qreal baseDpr_ = 0;
  struct Shown {
    QPixmap pixmap;
    uint state = 0;
    QRgb ground = 0;
    Detail detail;
  };
  // The last pictures shown, latest first: a widget goes back and forth between a few
  // (ticked or not, highlighted or not, in an active window or not).
  std::array<Shown, 4> shown_;
};

// `text` laid out in `font` once, for every widget that shows it.
struct Caption {
  QStaticText laidOut;
  // Whether the text's glyphs look the same drawn into a picture as on a widget. Qt
  // draws text on a widget in the glyph format of the font's engine, subpixel where the
  // font configuration asks for it, but into a pixmap always with gray glyphs
  // (QRasterPaintEngine::drawCachedGlyphs, Qt 6.4).
  bool keepsInPicture = false;
};
const Caption& CaptionOf(const QString& text, const QFont& font);

// Runs `draw` once for each rectangle of `region`, clipped to it. Opaque children cut a
// widget's paint region into many parts; through such a clip Qt's raster engine fills
// and blends span by span, and hands a run of more than about 96 spans to the global
// thread pool while this thread waits (QT_THREAD_PARALLEL_FILLS in qdrawhelper.cpp,
// Qt 6.4). Within one rectangle it fills directly.
template <class Draw>
void PerRect(QPainter& p, const QRegion& region, Draw&& draw) {
  for (const QRect& r : region) {
    p.setClipRect(r);
    draw();
  }
  p.setClipping(false);
}

}  // namespace pictures
