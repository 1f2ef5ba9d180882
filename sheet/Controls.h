// The control kinds that need more than a stock Qt widget.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QStaticText>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "AnswerSheet.h"
#include "Pictures.h"

class QPainter;

namespace forms {

// A choice box: a check box whose caption colour and weight the sheet sets. Both
// are held by the box and used when it paints: changing a widget's palette or font
// costs Qt a propagation and change events, which the highlight of 64 boxes felt.
class TCheckBox final : public QCheckBox, public sheet::ChoiceBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

  bool Checked() const override { return isChecked(); }
  void SetChecked(bool checked) override { setChecked(checked); }
  void SetFontColor(sheet::TColor color) override;
  void SetBold(bool bold) override;
  void SetMarkedCorrect(bool marked) override;  // its accessible description

  // The caption's colour: the window text colour until one is set.
  QColor FontColor() const;
  bool Bold() const { return bold_; }

  // Lays out and draws the caption in bold once on `painter`, off the screen, so that
  // the first highlight finds the bold face, its layout and its glyphs ready.
  void PrepareBoldCaption(QPainter& painter);

  // Paints its whole rectangle itself, in the colour of its background role, without
  // Qt filling it first. Such a box is opaque, and repaints without its parent, unless
  // it is told otherwise (see warmup::ChoicesOpaqueBetweenShows): then Qt paints the
  // parent under it too.
  void SetPaintsGround(bool paints);

 protected:
  // As the style paints a check box, with its mark from a picture and its caption
  // laid out once per font, or a box that paints its ground from one picture of it
  // all (see Pictures.h): the sheet repaints hundreds of them.
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void DrawBoxAndCaption(QPainter& p, const QStyleOptionButton& opt, const QColor& ink);
  void DrawFocusMark(QPainter& p, const QRect& around) const;
  const QFont& BoldFont();  // the box's font made bold, made once needed

  std::optional<QColor> fontColor_;
  bool bold_ = false;
  bool paintsGround_ = false;
  std::optional<QFont> boldFont_;  // the box's font made bold, once needed
  pictures::Picture mark_{QLatin1String("choice-box")}, whole_{QLatin1String("choice")};
  std::array<pictures::Caption, 2> captions_;  // regular and bold, once shown
};

// A group box whose frame, with its title where it can, is drawn from a picture, and
// whose title is laid out once; it looks as the style draws a group box.
class TGroupBox final : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  pictures::Caption title_;
  QRect titleRect_, frameRect_;
  bool laidOut_ = false;
  pictures::Picture frame_{QLatin1String("group-frame")};
};

// A raised panel.
class TPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);

 protected:
  // Its frame drawn one part of the paint region at a time (see pictures::PerRect).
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
