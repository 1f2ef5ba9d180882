#include "Controls.h"

#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>
#include <algorithm>

#include "Accessibility.h"

namespace forms {

void TCheckBox::SetFontColor(sheet::TColor color) {
  const QColor colour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  if (FontColor() == colour) return;
  // The role the styles that the windows are drawn with (see Style.h) draw a check box's
  // caption in, and its mark in another (Text).
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);
  setPalette(p);
}

void TCheckBox::SetBold(bool bold) {
  if (Bold() == bold) return;
  QFont f = font();
  f.setBold(bold);
  setFont(f);
}

void TCheckBox::SetMarkedCorrect(bool marked) {
  const QString description = marked ? QString::fromUtf8(sheet::CorrectAnswerDescription) : QString();
  if (accessibleDescription() != description) setAccessibleDescription(description);
}

void TCheckBox::paintEvent(QPaintEvent* event) {
  QCheckBox::paintEvent(event);
  if (!hasFocus()) return;
  // Styles mark the focus only once the keyboard has moved it, and faintly: on the
  // question boxes' gray a user would not find the first box that has it.
  QStyleOptionButton opt;
  initStyleOption(&opt);
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::Active, QPalette::WindowText), 1, Qt::DotLine));
  p.drawRect(style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &opt, this).adjusted(0, 0, -1, -1));
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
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
  // An index without a button leaves the selection unchanged, so -1 does not clear it.
  if (QAbstractButton* button = group_.button(index)) button->setChecked(true);
}

// Fills column by column, with the row count rounded up. Five items in two columns give 3 rows, so
// index 4 lands in column 1, row 1. The count must be at least 1, since rows is a divisor;
// ArrangeButtons makes no call for an empty group.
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
