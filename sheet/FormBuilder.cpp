#include "FormBuilder.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "Controls.h"

namespace forms {
namespace {

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Each widget gets its own font before its caption: a group box measures its title at
// once, and in the parent's font it would load a font engine that nothing shows.
QWidget* MakeControl(const Component& c, QWidget* parent) {
  const QString caption = c.caption.toString();
  auto fonted = [&](auto* w) {
    if (c.fontPixels) ApplyFont(w, c.fontPixels);
    return w;
  };
  switch (c.kind) {
    case Kind::Label: {
      auto* label = fonted(new QLabel(parent));
      label->setAlignment((c.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      label->setText(caption);
      return label;
    }
    case Kind::Button: {
      auto* button = fonted(new QPushButton(parent));
      button->setText(caption);
      button->setAutoDefault(true);  // a focused button takes Enter as well as Space
      return button;
    }
    case Kind::GroupBox: {
      auto* box = fonted(new QGroupBox(parent));
      box->setTitle(caption);
      return box;
    }
    case Kind::Panel:
      return fonted(new TPanel(parent));
    case Kind::CheckBox: {
      auto* box = fonted(new TCheckBox(parent));
      box->setText(caption);
      return box;
    }
    case Kind::RadioGroup: {
      auto* group = fonted(new TRadioGroup(c.items, c.columns, parent));
      group->setTitle(caption);
      return group;
    }
  }
  return nullptr;
}

namespace {

// The widgets that a component puts into the tab chain.
void AppendFocusable(const Component& c, QWidget* w, std::vector<QWidget*>& chain) {
  switch (c.kind) {
    case Kind::Button:
    case Kind::CheckBox:
      chain.push_back(w);
      break;
    case Kind::RadioGroup:
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        chain.push_back(b);
      break;
    default:
      break;
  }
}

}  // namespace

void ApplyFill(QWidget* w, Fill fill) {
  if (fill == Fill::Parent) return;
  w->setBackgroundRole(QPalette::Window);  // buttons fill with Button otherwise
  w->setAutoFillBackground(true);
  if (fill == Fill::BtnFace) {
    // The system's button face as the palette has it when painting, not when built.
    w->setBackgroundRole(QPalette::Button);
    w->setForegroundRole(QPalette::WindowText);  // not the button text that goes with it
    return;
  }
  QPalette pal = w->palette();
  const QColor colour = fill == Fill::Gray ? QColor(128, 128, 128) : QColor(192, 192, 192);
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
}

void ApplyInk(QWidget* w, Ink ink) {
  if (ink == Ink::Parent) return;
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
  w->setPalette(pal);
}

QString Text::toString() const {
  QString s = FromUtf8(prefix);
  if (number) s += QString::number(number);
  s += FromUtf8(infix);
  if (number2) s += QString::number(number2);
  return s;
}

Components Build(QWidget* client, std::string_view windowName, std::span<const Component> rows,
                 QWidget** firstFocus, Factory make) {
  Components made;
  made.byName.reserve(static_cast<qsizetype>(rows.size()));
  std::vector<QWidget*> widgets(rows.size());
  // Children of each row (index rows.size() stands for the window), for the tab chain.
  std::vector<std::vector<std::size_t>> children(rows.size() + 1);
  QHash<QString, std::size_t> index;

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Component& c = rows[i];
    const QString parentName = c.parent.toString();
    std::size_t parentIndex = rows.size();
    QWidget* parent = client;
    if (parentName != FromUtf8(windowName)) {
      parentIndex = index.value(parentName, rows.size());
      Q_ASSERT_X(parentIndex < rows.size(), "forms::Build", "a parent comes before its children");
      parent = widgets[parentIndex];
    }
    QWidget* w = make(c, parent);
    const QString name = c.name.toString();
    w->setObjectName(name);
    ApplyFill(w, c.fill);
    ApplyInk(w, c.ink);
    w->setGeometry(c.left, c.top, c.width, c.height);
    if (c.autoSize) w->adjustSize();
    if (auto* group = qobject_cast<TRadioGroup*>(w)) group->ArrangeButtons();
    if (!c.visible) w->hide();
    // A nested group box would otherwise be announced with its parent's title.
    if (!c.accessibleName.empty())
      w->setAccessibleName(c.accessibleName.toString());
    else if (c.kind == Kind::GroupBox || c.kind == Kind::RadioGroup)
      w->setAccessibleName(c.caption.toString());

    widgets[i] = w;
    index.insert(name, i);
    made.byName.insert(name, w);
    children[parentIndex].push_back(i);
  }

  // Depth first, each parent's children by their tab order.
  std::vector<QWidget*> chain;
  auto walk = [&](auto&& self, std::size_t node) -> void {
    std::vector<std::size_t> kids;
    for (std::size_t k : children[node])
      if (rows[k].tabOrder >= 0) kids.push_back(k);
    std::stable_sort(kids.begin(), kids.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].tabOrder < rows[b].tabOrder; });
    for (std::size_t k : kids) {
      AppendFocusable(rows[k], widgets[k], chain);
      self(self, k);
    }
  };
  walk(walk, rows.size());
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  if (firstFocus) *firstFocus = chain.empty() ? nullptr : chain.front();
  return made;
}

}  // namespace forms
