#include "Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace appearance {

void KeepDesignPalette() {
  // Fusion's standard palette is the one Qt's own theme gives; a theme such as qt6ct
  // gives its own instead.
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette light = fusion->standardPalette();
  // Every role of every group set explicitly: Qt 6.4 resolves the application's
  // palette against the theme's (QGuiApplicationPrivate::setPalette, here and at each
  // theme change), and a role left unset would take the theme's colour.
  QPalette fixed;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (int role = 0; role < QPalette::NColorRoles; ++role)
      fixed.setBrush(group, static_cast<QPalette::ColorRole>(role),
                     light.brush(group, static_cast<QPalette::ColorRole>(role)));
  QApplication::setPalette(fixed);
}

}  // namespace appearance
