#include "Controls.h"

#include <QRadioButton>

namespace forms {

void TCheckBox::SetFontColor(sheet::TColor color) {
  const QColor colour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  // Setting an unchanged palette would still repaint the box.
  if (palette().color(QPalette::WindowText) == colour) return;
  QPalette pal = palette();
  // Under Fusion only WindowText recolours a check box's caption.
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
}

void TCheckBox::SetBold(bool bold) {
  if (font().bold() == bold) return;
  QFont f = font();
  f.setBold(bold);
  setFont(f);
}

TRadioGroup::TRadioGroup(const QString& title, std::span<const std::string_view> items, int columns,
                         QWidget* parent)
    : QGroupBox(title, parent), group_(this), columns_(columns < 1 ? 1 : columns) {
  int id = 0;
  for (std::string_view item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())), this);
    button->setObjectName(QStringLiteral("RadioGroupItem%1").arg(id));
    group_.addButton(button, id++);
  }
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = group_.button(index)) button->setChecked(true);
}

void TRadioGroup::ArrangeButtons() {
  const QList<QAbstractButton*> items = group_.buttons();
  if (items.isEmpty()) return;
  // Equal cells inside the frame, as many rows as a column needs.
  const int rows = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
  const QRect inside = contentsRect();
  const int cellWidth = inside.width() / columns_;
  const int cellHeight = inside.height() / rows;
  for (int i = 0; i < items.size(); ++i)
    items[i]->setGeometry(inside.left() + 8 + (i / rows) * cellWidth, inside.top() + (i % rows) * cellHeight,
                          cellWidth - 10, cellHeight);
}

}  // namespace forms
