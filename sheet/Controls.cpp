#include "Controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QRadioButton>
#include <QRawFont>
#include <QSet>
#include <QStyleOption>
#include <algorithm>

namespace forms {

void TCheckBox::SetFontColor(sheet::TColor color) {
  const QColor colour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  if (fontColor_ == colour) return;
  // Held from now on, but a box that already shows this colour need not repaint: a
  // fresh box shows the window text colour, active and inactive.
  const bool shown = fontColor_ ? false
                                : palette().color(QPalette::Active, QPalette::WindowText) == colour &&
                                      palette().color(QPalette::Inactive, QPalette::WindowText) == colour;
  fontColor_ = colour;
  if (!shown) update();
}

void TCheckBox::SetBold(bool bold) {
  if (bold_ == bold) return;
  bold_ = bold;
  update();
}

QColor TCheckBox::FontColor() const {
  return fontColor_ ? *fontColor_ : palette().color(QPalette::WindowText);
}

namespace {

// A picture the style draws, kept in the pixmap cache under a key of what it depends on.
// An opaque `ground` keeps the picture in the screen's own format, as the window's.
template <class Draw>
QPixmap Cached(const QString& key, QSize size, qreal dpr, Draw&& draw, QColor ground = Qt::transparent) {
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = QPixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(ground);
  {
    QPainter p(&pixmap);
    draw(p, QRect(QPoint(0, 0), size));
  }
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

// The style and the palette entries that its indicators and frames are drawn with.
QString LookKey(const QWidget* w) {
  QString key = w->style()->name();
  const QPalette& pal = w->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive})
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text, QPalette::WindowText,
          QPalette::Highlight, QPalette::Light, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
      key += QLatin1Char('-') + QString::number(pal.color(group, role).rgba(), 16);
  // Held by every box of the sheet: boxes of one look share one copy of their key.
  static QSet<QString> keys;
  return *keys.insert(key);
}

// The cache key of a picture of `what` in one state, size and look.
QString PictureKey(QLatin1String what, QStyle::State state, QSize size, qreal dpr, const QString& look) {
  return QStringLiteral("%1-%2-%3x%4@%5-")
             .arg(what)
             .arg(uint(state))
             .arg(size.width())
             .arg(size.height())
             .arg(dpr) +
         look;
}

bool ChangesLook(const QEvent* event) {
  return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}

QHash<QString, QStaticText>& PreparedTexts() {
  static QHash<QString, QStaticText> prepared = [] {
    // Laid-out texts hold font engines: release them while the application still exists.
    qAddPostRoutine([] { PreparedTexts().clear(); });
    return QHash<QString, QStaticText>();
  }();
  return prepared;
}

// Captions laid out once per text and font: all choice boxes share four texts.
const QStaticText& PreparedText(const QString& text, const QFont& font) {
  QHash<QString, QStaticText>& prepared = PreparedTexts();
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

QtMessageHandler passOn = nullptr;

// Asked for subpixel glyphs, a font that has none draws gray ones and Qt says so on
// standard error: the question expects that answer.
void QuietAboutMissingSubpixels(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!text.startsWith(QLatin1String("Format_A32 requested, but subpixel layout is unknown")))
    passOn(type, context, text);
}

// Whether the font's engine draws `text` with subpixel glyphs just as with gray ones. Qt
// draws text on a widget with the glyphs the font configuration asks for, subpixel ones
// included, but into a picture always with gray ones: only such text may be kept there.
bool GrayGlyphsAsOnWidgets(const QFont& font, const QString& text) {
  static QHash<QString, bool> known;
  const QString key = font.key() + QLatin1Char('|') + text;
  if (const auto it = known.constFind(key); it != known.cend()) return *it;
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
  known.insert(key, alike);
  return alike;
}

// Whether a widget fills its background with one opaque colour, which a picture can hold.
bool SolidGround(const QWidget* w) {
  const QBrush& fill = w->palette().brush(w->backgroundRole());
  return fill.style() == Qt::SolidPattern && fill.color().alpha() == 255;
}

}  // namespace

const QFont& TCheckBox::BoldFont() {
  if (!boldFont_) {
    boldFont_ = font();
    boldFont_->setBold(true);
  }
  return *boldFont_;
}

bool TCheckBox::CaptionKeepsInPicture(bool bold) {
  if (probedText_ != text()) {
    probedText_ = text();
    captionKeeps_ = {-1, -1};
  }
  signed char& keeps = captionKeeps_[bold];
  if (keeps < 0) keeps = GrayGlyphsAsOnWidgets(bold ? BoldFont() : font(), probedText_);
  return keeps;
}

void TCheckBox::SetPaintsGround(bool paints) {
  if (paintsGround_ == paints) return;
  paintsGround_ = paints;
  setAttribute(Qt::WA_OpaquePaintEvent, paints || autoFillBackground());
  update();
}

void TCheckBox::PrepareBoldCaption(QPainter& painter) {
  painter.setFont(BoldFont());
  painter.drawStaticText(QPointF(0, 0), PreparedText(text(), BoldFont()));
}

bool TCheckBox::event(QEvent* event) {
  // A filled box paints every one of its pixels itself, so Qt need not fill it first.
  const bool handled = QCheckBox::event(event);
  if (event->type() == QEvent::Polish && !paintsGround_)
    setAttribute(Qt::WA_OpaquePaintEvent, autoFillBackground());
  return handled;
}

void TCheckBox::changeEvent(QEvent* event) {
  if (ChangesLook(event)) lookKey_.clear();
  if (event->type() == QEvent::FontChange) {
    boldFont_.reset();
    captionKeeps_ = {-1, -1};
  }
  if (ChangesLook(event) || event->type() == QEvent::FontChange) pictures_ = {};
  QCheckBox::changeEvent(event);
}

void TCheckBox::paintEvent(QPaintEvent*) {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const QFont& face = bold_ ? BoldFont() : font();
  const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const QColor ink = fontColor_ ? *fontColor_ : opt.palette.color(group, QPalette::WindowText);
  QPainter p(this);

  const bool ownGround = paintsGround_ || testAttribute(Qt::WA_OpaquePaintEvent);
  const QBrush& fill = palette().brush(backgroundRole());
  if (ownGround && SolidGround(this) && CaptionKeepsInPicture(bold_)) {
    // One picture per look and state, shared by every box that shows the same: the
    // sheet repaints hundreds of boxes on each show.
    const qreal dpr = devicePixelRatioF();
    const Look look{uint(opt.state), ink.rgba(), fill.color().rgba(), bold_, size(), dpr, opt.text};
    auto shows = [&](const Picture& picture) { return !picture.pixmap.isNull() && picture.look == look; };
    auto shown = std::find_if(pictures_.begin(), pictures_.end(), shows);
    if (shown == pictures_.end()) {
      if (lookKey_.isEmpty()) lookKey_ = LookKey(this);
      const QString key = PictureKey(QLatin1String("choice-picture"), opt.state, size(), dpr, lookKey_) +
                          QStringLiteral("-%1-%2-").arg(ink.rgba(), 0, 16).arg(fill.color().rgba(), 0, 16) +
                          face.key() + QLatin1Char('|') + opt.text;
      auto draw = [&](QPainter& painter, QRect) { DrawBoxAndCaption(painter, opt, face, ink); };
      shown = pictures_.end() - 1;  // the look shown longest ago makes way
      *shown = {Cached(key, size(), dpr, draw, fill.color()), look};
    }
    std::rotate(pictures_.begin(), shown, shown + 1);  // latest first
    p.drawPixmap(0, 0, pictures_.front().pixmap);
  } else {
    if (ownGround) p.fillRect(rect(), fill);
    DrawBoxAndCaption(p, opt, face, ink);
  }
  if (opt.state & QStyle::State_HasFocus)
    DrawFocusMark(p, style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &opt, this));
}

// As the style paints a check box, with its indicator drawn once per look and state.
void TCheckBox::DrawBoxAndCaption(QPainter& p, const QStyleOptionButton& opt, const QFont& face,
                                  const QColor& ink) {
  QStyle* style = this->style();
  const QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
  const qreal dpr = devicePixelRatioF();
  if (lookKey_.isEmpty() || indicatorState_ != uint(opt.state) ||
      indicator_.deviceIndependentSize() != box.size() || indicator_.devicePixelRatio() != dpr) {
    if (lookKey_.isEmpty()) lookKey_ = LookKey(this);
    indicator_ = Cached(PictureKey(QLatin1String("choice-box"), opt.state, box.size(), dpr, lookKey_),
                        box.size(), dpr, [&](QPainter& painter, QRect r) {
                          QStyleOptionButton indicator = opt;
                          indicator.rect = r;
                          style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &indicator, &painter, this);
                        });
    indicatorState_ = uint(opt.state);
  }
  p.drawPixmap(box.topLeft(), indicator_);

  // The caption, left-aligned and centred vertically, in the colour and weight the box holds.
  const QRect text = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
  const QStaticText& caption = PreparedText(opt.text, face);
  p.setPen(ink);
  p.setFont(face);
  p.drawStaticText(QPointF(text.left(), text.top() + (text.height() - caption.size().height()) / 2), caption);
}

void TCheckBox::DrawFocusMark(QPainter& p, const QRect& around) const {
  // Drawn from the first moment the box has the focus, not only after a key press as
  // the style does, and dark enough to stand out on the question boxes' gray, where
  // the style's faint frame is lost.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(palette().color(QPalette::Active, QPalette::WindowText), 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(around.adjusted(0, 0, -1, -1));
  p.restore();
}

namespace {

// A large frame costs more to blend from a picture than to draw.
constexpr int LargestCachedFrame = 256 * 128;

// Draws a picture at `at` one rectangle of the paint region at a time. Opaque children
// cut the region into many parts, and through such a clip Qt's raster engine blends a
// picture span by span: a whole question box makes enough spans for Qt to hand them to
// its thread pool and wait, each part alone too few.
void DrawPerRect(QPainter& p, const QRegion& region, QPoint at, const QPixmap& picture) {
  if (region.rectCount() <= 1) {
    p.drawPixmap(at, picture);
    return;
  }
  const qreal dpr = picture.devicePixelRatio();
  const QRect covered(at, picture.deviceIndependentSize().toSize());
  for (const QRect& r : region) {
    const QRect part = r & covered;
    if (part.isEmpty()) continue;
    const QRect source(QPointF((part.topLeft() - at) * dpr).toPoint(), QSizeF(part.size() * dpr).toSize());
    p.drawPixmap(part, picture, source);
  }
}

// Runs `draw` once for each rectangle of the paint region, clipped to it. Through a clip
// of many parts Qt's raster engine stretches a frame's sides span by span and hands a
// tall run of spans to its thread pool while this thread waits; within one rectangle it
// stretches them directly.
template <class Draw>
void DrawPerRectClip(QPainter& p, const QRegion& region, Draw&& draw) {
  if (region.rectCount() <= 1) {
    draw();
    return;
  }
  for (const QRect& r : region) {
    p.setClipRect(r);
    draw();
  }
  p.setClipping(false);
}

}  // namespace

bool TGroupBox::event(QEvent* event) {
  const bool handled = QGroupBox::event(event);
  if (event->type() == QEvent::Polish) UpdateOpaque();
  return handled;
}

void TGroupBox::UpdateOpaque() {
  setAttribute(Qt::WA_OpaquePaintEvent, autoFillBackground() && width() * height() <= LargestCachedFrame);
}

void TGroupBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) laidOut_ = false;
  if (ChangesLook(event)) lookKey_.clear();
  if (ChangesLook(event) || event->type() == QEvent::FontChange) picture_ = QPixmap();
  QGroupBox::changeEvent(event);
}

void TGroupBox::resizeEvent(QResizeEvent* event) {
  laidOut_ = false;
  picture_ = QPixmap();
  if (testAttribute(Qt::WA_WState_Polished)) UpdateOpaque();
  QGroupBox::resizeEvent(event);
}

void TGroupBox::paintEvent(QPaintEvent* event) {
  QStyleOptionGroupBox opt;
  initStyleOption(&opt);
  QStyle* style = this->style();
  if (!laidOut_ || title_.text() != opt.text) {
    titleRect_ = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, this);
    frameRect_ = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, this);
    title_ = QStaticText(opt.text);
    title_.setTextFormat(Qt::PlainText);
    title_.prepare(QTransform(), font());
    laidOut_ = true;
    picture_ = QPixmap();
  }
  QPainter p(this);
  auto drawFrame = [&](QPainter& painter, QRect r) {
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(opt);
    frame.features = opt.features;
    frame.lineWidth = opt.lineWidth;
    frame.midLineWidth = opt.midLineWidth;
    frame.rect = r;
    style->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, this);
  };
  const qreal dpr = devicePixelRatioF();
  auto framePicture = [&] {
    if (lookKey_.isEmpty()) lookKey_ = LookKey(this);
    // The style sets the frame below the title, by the height of the font.
    const QString key =
        PictureKey(QLatin1String("group-frame"), opt.state, frameRect_.size(), dpr, lookKey_) + font().key();
    return Cached(key, frameRect_.size(), dpr, drawFrame);
  };
  const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
  const QBrush& ground = palette().brush(backgroundRole());
  if (opaque && !SolidGround(this)) {
    p.fillRect(rect(), ground);
    drawFrame(p, frameRect_);
  } else if (opaque) {
    // The frame on the ground, one picture for every box of this size and look.
    const QRgb groundColour = ground.color().rgba();
    if (picture_.isNull() || picture_.devicePixelRatio() != dpr || pictureState_ != uint(opt.state) ||
        pictureGround_ != groundColour) {
      if (lookKey_.isEmpty()) lookKey_ = LookKey(this);
      const QString key = PictureKey(QLatin1String("group-ground"), opt.state, size(), dpr, lookKey_) +
                          QString::number(groundColour, 16) + QLatin1Char('@') +
                          QString::number(frameRect_.x()) + QLatin1Char(',') +
                          QString::number(frameRect_.y()) + QLatin1Char('-') + font().key();
      picture_ = Cached(
          key, size(), dpr, [&](QPainter& painter, QRect) { drawFrame(painter, frameRect_); },
          ground.color());
      pictureState_ = uint(opt.state);
      pictureGround_ = groundColour;
    }
    DrawPerRect(p, event->region(), QPoint(0, 0), picture_);
  } else if (frameRect_.width() * frameRect_.height() > LargestCachedFrame) {
    DrawPerRectClip(p, event->region() & frameRect_, [&] { drawFrame(p, frameRect_); });
  } else {
    if (picture_.isNull() || picture_.devicePixelRatio() != dpr || pictureState_ != uint(opt.state)) {
      picture_ = framePicture();
      pictureState_ = uint(opt.state);
    }
    DrawPerRect(p, event->region(), frameRect_.topLeft(), picture_);
  }
  if (!opt.text.isEmpty()) {
    p.setPen(opt.palette.color(QPalette::WindowText));
    p.setFont(font());
    p.drawStaticText(titleRect_.topLeft(), title_);
  }
}

void TScrollBar::changeEvent(QEvent* event) {
  if (ChangesLook(event)) {
    lookKey_.clear();
    pictureKey_.clear();
  }
  QScrollBar::changeEvent(event);
}

void TScrollBar::paintEvent(QPaintEvent* event) {
  // Which part is hovered or pressed only QScrollBar knows: then it paints itself.
  if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
    QScrollBar::paintEvent(event);
    return;
  }
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_All;
  opt.activeSubControls = QStyle::SC_None;
  const qreal dpr = devicePixelRatioF();
  if (lookKey_.isEmpty()) lookKey_ = LookKey(this);
  const QString key = PictureKey(QLatin1String("scroll-bar"), opt.state, size(), dpr, lookKey_) +
                      QStringLiteral("%1-%2-%3-%4-%5-%6-%7-%8-%9")
                          .arg(int(opt.orientation))
                          .arg(opt.minimum)
                          .arg(opt.maximum)
                          .arg(opt.sliderPosition)
                          .arg(opt.sliderValue)
                          .arg(opt.pageStep)
                          .arg(opt.singleStep)
                          .arg(int(opt.upsideDown))
                          .arg(int(opt.direction));
  if (key != pictureKey_ || picture_.isNull()) {
    // Its own picture only, not the shared cache: scrolling makes one per position.
    picture_ = QPixmap(size() * dpr);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    opt.rect = rect();
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &painter, this);
    pictureKey_ = key;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

void TPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  DrawPerRectClip(p, event->region() - QRegion(contentsRect()), [&] { drawFrame(&p); });
}

TRadioGroup::TRadioGroup(std::span<const std::string_view> items, int columns, QWidget* parent)
    : QGroupBox(parent), group_(this), columns_(columns < 1 ? 1 : columns) {
  int id = 0;
  for (std::string_view item : items) {
    auto* button =
        new QRadioButton(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())), this);
    button->setObjectName(QStringLiteral("RadioGroupItem%1").arg(id));
    group_.addButton(button, id++);
  }
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = group_.button(index)) button->setChecked(true);
}

QRect ItemCell(const QRect& inside, int count, int columns, int index) {
  columns = std::max(1, columns);
  const int rows = (count + columns - 1) / columns;
  const int cellWidth = inside.width() / columns;
  const int cellHeight = inside.height() / rows;
  return {inside.left() + 8 + (index / rows) * cellWidth, inside.top() + (index % rows) * cellHeight,
          cellWidth - 10, cellHeight};
}

void TRadioGroup::ArrangeButtons() {
  const QList<QAbstractButton*> items = group_.buttons();
  const int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) items[i]->setGeometry(ItemCell(contentsRect(), count, columns_, i));
}

}  // namespace forms
