// The control kinds that need more than a stock Qt widget.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QScrollBar>
#include <QStaticText>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "AnswerSheet.h"

class QPainter;

namespace forms {

// A choice box: a check box whose caption colour and weight the sheet sets. Both
// are held by the box and used when it paints: changing a widget's palette or font
// costs Qt a propagation and change events, which the highlight of 64 boxes felt.
class TCheckBox final : public QCheckBox, public sheet::ChoiceBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

  bool event(QEvent* event) override;

  bool Checked() const override { return isChecked(); }
  void SetChecked(bool checked) override { setChecked(checked); }
  void SetFontColor(sheet::TColor color) override;
  void SetBold(bool bold) override;

  // The caption's colour: the window text colour until one is set.
  QColor FontColor() const;
  bool Bold() const { return bold_; }

  // Lays out and draws the caption in bold once on `painter`, off the screen, so that
  // the first highlight finds the bold face, its layout and its glyphs ready.
  void PrepareBoldCaption(QPainter& painter);
  // Finds out, once, whether the bold caption may be kept in the box's picture, so
  // that the first highlight need not.
  void PrepareBoldLook() { CaptionKeepsInPicture(true); }

  // Paints its whole rectangle itself, in the colour of its background role, without
  // Qt filling it first. Such a box is opaque, and repaints without its parent, unless
  // it is told otherwise (see TForm2): then Qt paints the parent under it whole.
  void SetPaintsGround(bool paints);

 protected:
  // As the style paints a check box, with its indicator drawn once per look and
  // its caption laid out once per font: the sheet repaints hundreds of them.
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void DrawFocusMark(QPainter& p, const QRect& around) const;
  void DrawBoxAndCaption(QPainter& p, const QStyleOptionButton& opt, const QFont& face, const QColor& ink);
  const QFont& BoldFont();  // the box's font made bold, made once needed
  // Whether the caption, bold or not, looks the same drawn into a picture as on the box.
  bool CaptionKeepsInPicture(bool bold);

  std::optional<QColor> fontColor_;
  bool bold_ = false;
  bool paintsGround_ = false;
  std::array<signed char, 2> captionKeeps_{-1, -1};  // regular, bold; -1 not yet known
  QString probedText_;
  std::optional<QFont> boldFont_;  // the box's font made bold, once needed
  QString lookKey_;                // what the indicator's picture depends on besides its state
  QPixmap indicator_;              // the picture last drawn, and the state it shows
  uint indicatorState_ = 0;
  // A filled box's whole picture, background, indicator and caption, and what it shows.
  struct Look {
    uint state = 0;
    QRgb ink = 0, fill = 0;
    bool bold = false;
    QSize size;
    qreal dpr = 0;
    QString text;
    bool operator==(const Look&) const = default;
  };
  // The last looks shown, latest first: a box goes back and forth between a few
  // (ticked or not, highlighted or not, in an active window or not).
  struct Picture {
    QPixmap pixmap;
    Look look;
  };
  std::array<Picture, 4> pictures_;
};

// A group box whose frame is drawn once per size and look, and whose title is laid
// out once; it looks as the style draws a group box.
class TGroupBox final : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

  bool event(QEvent* event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A filled box small enough for its picture paints every pixel itself.
  void UpdateOpaque();

  QStaticText title_;
  QRect titleRect_, frameRect_;
  QString lookKey_;
  bool laidOut_ = false;
  // The picture last drawn (the frame, on the ground for a filled box) and what it shows.
  QPixmap picture_;
  uint pictureState_ = 0;
  QRgb pictureGround_ = 0;
};

// A scroll bar that paints from a picture of its look and position while no pointer is
// over it or pressing it: the style fills its groove and handle with gradients, and Qt's
// raster engine hands each tall gradient, in stripes, to its thread pool and waits, on
// every show of the window.
class TScrollBar final : public QScrollBar {
  Q_OBJECT

 public:
  using QScrollBar::QScrollBar;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString lookKey_;
  QString pictureKey_;  // what `picture_` shows
  QPixmap picture_;
};

// A raised panel. The opaque question boxes over a panel cut its paint region into
// many parts, and through such a clip Qt's raster engine draws each line of the frame
// pixel by pixel against all of them: the frame is drawn once per part of the region
// that it crosses, clipped to that part alone.
class TPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The place of item `index` of `count` in a group's `inside` rectangle: equal cells, as
// many rows as a column needs, filled column by column.
QRect ItemCell(const QRect& inside, int count, int columns, int index);

// A titled group of exclusive radio buttons, laid out in columns filled column by column.
class TRadioGroup final : public QGroupBox {
  Q_OBJECT

 public:
  // Untitled: set the title once the group has its font (the style measures it at once).
  TRadioGroup(std::span<const std::string_view> items, int columns, QWidget* parent);

  int ItemIndex() const { return group_.checkedId(); }  // -1 while nothing is selected
  void SetItemIndex(int index);
  QList<QAbstractButton*> buttons() const { return group_.buttons(); }

  // Places the items in equal cells below the title; run once the group has its size.
  void ArrangeButtons();

 private:
  QButtonGroup group_;
  int columns_;
};

}  // namespace forms
