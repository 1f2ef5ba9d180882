// What the sheet's controls paint from instead of asking the style each time: a show
// repaints 64 question boxes and 256 choice boxes.
//
// - A group box's frame on its ground, which Fusion draws by stretching a PNG over it
//   (QFusionStyle::drawPrimitive, PE_FrameGroupBox, Qt 6.4), with its title; and a
//   check box's mark (PE_IndicatorCheckBox), each drawn once per look.
// - A choice box whole: ground, mark and caption.
// - Captions and titles laid out once per text and font (QStaticText::prepare).
//
// A text goes into a picture only where its glyphs look the same there as on the
// screen (Caption::keepsInPicture); elsewhere it is drawn over the picture.
//
// A picture is kept under a key of all it is drawn from: the widget's look (its style's
// name, its font, and the palette's colours that the style draws with in every colour
// group: Active, Inactive and Disabled), the style state, the size, the device pixel
// ratio, the ground and a detail of the widget's own (a caption's text and ink). A
// widget works its look out once, and again after any change of its palette, style or
// font (ChangesLook).
#pragma once

#include <QLatin1String>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QStaticText>
#include <QStyle>
#include <functional>

class QEvent;
class QWidget;

namespace pictures {

// A change after which a widget's pictures no longer show it.
bool ChangesLook(const QEvent* event);

// One part of a widget, as the style draws it, kept as a picture for every widget of
// the same look.
class Picture {
 public:
  explicit Picture(QLatin1String what) : what_(what) {}

  // What a picture shows besides the style's look: a caption, its ink and its weight.
  struct Detail {
    QString text;
    QRgb ink = 0;
    bool bold = false;
    bool operator==(const Detail&) const = default;
  };
  using Draw = std::function<void(QPainter&, const QRect&)>;

  // The picture of the part of `w` in `state` and of `size` as `draw` paints it into a
  // rectangle of that size at the origin, on `ground`, with `detail`.
  template <class F>
  QPixmap Of(const QWidget& w, QStyle::State state, QSize size, F&& draw, QColor ground = Qt::transparent,
             const Detail& detail = {}) {
    return Find(w, state, size, ground, detail, std::ref(draw));  // a reference: no copy of `draw`
  }
  void Forget() { look_ = 0; }  // after ChangesLook

 private:
  QPixmap Find(const QWidget& w, QStyle::State state, QSize size, QColor ground, const Detail& detail,
               const Draw& draw);

  QLatin1String what_;
  int look_ = 0;  // the widget's look, as a number; 0 until worked out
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
