#include "Controls.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>
#include <algorithm>

#include "Accessibility.h"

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

void TCheckBox::SetMarkedCorrect(bool marked) {
  const QString description = marked ? QString::fromUtf8(sheet::CorrectAnswerDescription) : QString();
  if (accessibleDescription() != description) setAccessibleDescription(description);
}

QColor TCheckBox::FontColor() const {
  return fontColor_ ? *fontColor_ : palette().color(QPalette::WindowText);
}

const QFont& TCheckBox::BoldFont() {
  if (!boldFont_) {
    boldFont_ = font();
    boldFont_->setBold(true);
  }
  return *boldFont_;
}

void TCheckBox::PrepareBoldCaption(QPainter& painter) {
  painter.setFont(BoldFont());
  painter.drawStaticText(QPointF(0, 0), pictures::CaptionOf(text(), BoldFont()).laidOut);
}

void TCheckBox::SetPaintsGround(bool paints) {
  paintsGround_ = paints;
  setAttribute(Qt::WA_OpaquePaintEvent, paints);
  update();
}

void TCheckBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    boldFont_.reset();
    captions_ = {};
  }
  if (pictures::ChangesLook(event)) {
    mark_.Forget();
    whole_.Forget();
  }
  QCheckBox::changeEvent(event);
}

void TCheckBox::paintEvent(QPaintEvent*) {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  pictures::Caption& caption = captions_[bold_];
  if (caption.laidOut.text() != opt.text)
    caption = pictures::CaptionOf(opt.text, bold_ ? BoldFont() : font());
  const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const QColor ink = fontColor_ ? *fontColor_ : opt.palette.color(group, QPalette::WindowText);
  QPainter p(this);
  const QBrush& ground = palette().brush(backgroundRole());
  if (paintsGround_ && ground.style() == Qt::SolidPattern && ground.isOpaque() && caption.keepsInPicture) {
    p.drawPixmap(0, 0,
                 whole_.Of(*this, opt.state, size(),
                           [&](QPainter& painter, const QRect&) { DrawBoxAndCaption(painter, opt, ink); },
                           ground.color(), {opt.text, ink.rgba(), bold_}));
  } else {
    if (paintsGround_) p.fillRect(rect(), ground);
    DrawBoxAndCaption(p, opt, ink);
  }
  if (opt.state & QStyle::State_HasFocus)
    DrawFocusMark(p, style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &opt, this));
}

void TCheckBox::DrawBoxAndCaption(QPainter& p, const QStyleOptionButton& opt, const QColor& ink) {
  QStyle* style = this->style();
  const QRect box = style->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
  p.drawPixmap(box.topLeft(), mark_.Of(*this, opt.state, box.size(), [&](QPainter& painter, const QRect& r) {
    QStyleOptionButton indicator = opt;
    indicator.rect = r;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &indicator, &painter, this);
  }));

  // The caption, left-aligned and centred vertically, in the colour and weight the box holds.
  const QRect text = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
  const QStaticText& caption = captions_[bold_].laidOut;
  p.setPen(ink);
  p.setFont(bold_ ? BoldFont() : font());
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

// A large frame costs more to copy from a picture than to draw.
constexpr int LargestCachedFrame = 256 * 128;

void TGroupBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) laidOut_ = false;
  if (pictures::ChangesLook(event)) frame_.Forget();
  QGroupBox::changeEvent(event);
}

void TGroupBox::resizeEvent(QResizeEvent* event) {
  laidOut_ = false;
  QGroupBox::resizeEvent(event);
}

void TGroupBox::paintEvent(QPaintEvent* event) {
  QStyleOptionGroupBox opt;
  initStyleOption(&opt);
  QStyle* style = this->style();
  if (!laidOut_ || title_.laidOut.text() != opt.text) {
    titleRect_ = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, this);
    frameRect_ = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, this);
    title_ = pictures::CaptionOf(opt.text, font());
    laidOut_ = true;
  }
  QPainter p(this);
  auto drawFrame = [&](QPainter& painter, const QRect& r) {
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(opt);
    frame.features = opt.features;
    frame.lineWidth = opt.lineWidth;
    frame.midLineWidth = opt.midLineWidth;
    frame.rect = r;
    style->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, this);
  };
  const QColor ink = opt.palette.color(QPalette::WindowText);
  auto drawTitle = [&](QPainter& painter) {
    if (opt.text.isEmpty()) return;
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawStaticText(titleRect_.topLeft(), title_.laidOut);
  };
  const QBrush& ground = palette().brush(backgroundRole());
  if (width() * height() <= LargestCachedFrame && autoFillBackground() &&
      ground.style() == Qt::SolidPattern && ground.isOpaque()) {
    // The frame on the ground that Qt has filled, and the title where it looks the same in
    // a picture: an opaque picture is copied, not blended.
    const bool titled = title_.keepsInPicture;
    auto onGround = [&](QPainter& painter, const QRect&) {
      drawFrame(painter, frameRect_);
      if (titled) drawTitle(painter);
    };
    const QPixmap picture = frame_.Of(*this, opt.state, size(), onGround, ground.color(),
                                      {titled ? opt.text : QString(), titled ? ink.rgba() : 0});
    pictures::PerRect(p, event->region(), [&] { p.drawPixmap(0, 0, picture); });
    if (!titled) drawTitle(p);
  } else {
    pictures::PerRect(p, event->region() & frameRect_, [&] { drawFrame(p, frameRect_); });
    drawTitle(p);
  }
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

void TPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  pictures::PerRect(p, event->region() - QRegion(contentsRect()), [&] { drawFrame(&p); });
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
  accessibility::WalkWithArrows(group_);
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
