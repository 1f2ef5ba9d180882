// The control kinds that need more than a stock Qt widget.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <span>
#include <string_view>

#include "AnswerSheet.h"

namespace forms {

// A choice box: a stock check box whose caption colour and weight the sheet sets,
// through its palette and font, so that whatever style draws it shows them.
class TCheckBox final : public QCheckBox, public sheet::ChoiceBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

  bool Checked() const override { return isChecked(); }
  void SetChecked(bool checked) override { setChecked(checked); }
  void SetFontColor(sheet::TColor color) override;
  void SetBold(bool bold) override;
  void SetMarkedCorrect(bool marked) override;  // its accessible description

  // The caption's colour and weight.
  QColor FontColor() const { return palette().color(QPalette::WindowText); }
  bool Bold() const { return font().bold(); }

 protected:
  // The style's drawing, and the focus marked from the first moment the box has it.
  void paintEvent(QPaintEvent* event) override;
};

// A raised panel.
class TPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);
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
