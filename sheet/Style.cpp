#include "Style.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>

namespace forms {

bool HoldsTheDesign(QStringView style) {
  // Adwaita's check marks leave no room for a choice's number in its box, and Breeze
  // centres a group box's title over the choices below it; styles of other makers and
  // proxy styles (qt6ct's) draw as their settings say.
  static constexpr QStringView holding[] = {u"fusion", u"windows", u"windowsvista"};
  return std::any_of(std::begin(holding), std::end(holding),
                     [&](QStringView s) { return s.compare(style, Qt::CaseInsensitive) == 0; });
}

void UseAStyleThatHoldsTheDesign() {
  if (!HoldsTheDesign(QApplication::style()->name())) QApplication::setStyle(QStringLiteral("Fusion"));
}

}  // namespace forms
