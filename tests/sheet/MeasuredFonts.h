// Records the fonts in which the style measures group boxes while a window is built.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <string>
#include <vector>

namespace measured {

// While it lives, the application's style is a proxy of the same style that notes the
// widget and its font at every measure of a titled group box's parts (the title is
// what the font measures).
class GroupBoxFonts {
 public:
  struct Measure {
    QPointer<const QWidget> box;
    QFont font;
  };

  GroupBoxFonts() : styleName_(QApplication::style()->name()) {
    QApplication::setStyle(new Recorder(*this, QStyleFactory::create(styleName_)));
  }
  ~GroupBoxFonts() { QApplication::setStyle(QStyleFactory::create(styleName_)); }
  GroupBoxFonts(const GroupBoxFonts&) = delete;
  GroupBoxFonts& operator=(const GroupBoxFonts&) = delete;

  // "name: measured at .., shows .." for every measure in a font the box does not show.
  std::string InOtherFonts() const {
    QStringList wrong;
    for (const Measure& m : measures_)
      if (m.box && m.font != m.box->font())
        wrong << QStringLiteral("%1: measured at %2 px, shows %3 px")
                     .arg(m.box->objectName())
                     .arg(m.font.pixelSize())
                     .arg(m.box->font().pixelSize());
    return wrong.join(QStringLiteral("; ")).toStdString();
  }
  std::size_t Count() const { return measures_.size(); }

 private:
  class Recorder final : public QProxyStyle {
   public:
    Recorder(GroupBoxFonts& owner, QStyle* base) : QProxyStyle(base), owner_(owner) {}
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* widget) const override {
      const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
      if (cc == CC_GroupBox && box && !box->text.isEmpty() && widget)
        owner_.measures_.push_back({widget, widget->font()});
      return QProxyStyle::subControlRect(cc, opt, sc, widget);
    }

   private:
    GroupBoxFonts& owner_;
  };

  QString styleName_;
  std::vector<Measure> measures_;
};

}  // namespace measured
