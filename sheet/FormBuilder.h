// Windows described as data: one row per component, turned into widgets by Build.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

#include "Fonts.h"

class QWidget;

namespace forms {

enum class Kind : std::uint8_t { Label, Button, GroupBox, Panel, CheckBox, RadioGroup };

// A text or a name written as fixed parts and optional numbers: "CheckBox" 17,
// or "問題" 5 " 選択肢" 1. A number of 0 is left out.
struct Text {
  std::string_view prefix;
  int number = 0;
  std::string_view infix{};
  int number2 = 0;

  constexpr bool empty() const { return prefix.empty() && !number && infix.empty() && !number2; }
  QString toString() const;
};

// Parent: transparent over the parent.
enum class Fill : std::uint8_t { Parent, BtnFace, Gray, Silver };
enum class Ink : std::uint8_t { Parent, Red };

struct Component {
  Kind kind;
  Text name;
  Text parent;  // the window's own name for a control placed on the window
  int left, top, width, height;
  Text caption{};
  int fontPixels = 0;  // 0: the parent's font
  Fill fill = Fill::Parent;
  Ink ink = Ink::Parent;
  int tabOrder = -1;  // among the parent's children; -1 for controls that take no focus
  bool autoSize = false;
  bool alignRight = false;
  bool visible = true;
  std::span<const std::string_view> items{};  // radio group items, filled column by column
  int columns = 1;
  // What a screen reader announces; group boxes default to their caption.
  Text accessibleName{};
};

// A component's fill and ink, as Build gives them: on a stock widget as on the
// program's own controls.
void ApplyFill(QWidget* w, Fill fill);
void ApplyInk(QWidget* w, Ink ink);

// What Build made: every component by its name, as the window's owner list.
struct Components {
  QHash<QString, QWidget*> byName;

  template <class T>
  T* get(const QString& name) const {
    return qobject_cast<T*>(byName.value(name));
  }
};

// Makes the widget of one component on `parent`, in the row's font and with its
// caption (and a radio group's items); Build gives it the rest of the row.
using Factory = QWidget* (*)(const Component& c, QWidget* parent);

// The program's controls: a TPanel, TCheckBox or TRadioGroup, and a stock group box,
// label or button.
QWidget* MakeControl(const Component& c, QWidget* parent);

// Creates the components on `client` (the window's client area, named `windowName`
// in the rows) with `make`, in row order, which is also their stacking order, and
// chains the tab order depth first by the rows' tab orders (a radio group's items
// are its child buttons). Returns the components by name; the first widget of the
// tab chain is `firstFocus`.
Components Build(QWidget* client, std::string_view windowName, std::span<const Component> rows,
                 QWidget** firstFocus = nullptr, Factory make = MakeControl);

}  // namespace forms
