// Both windows under each style a user of these systems meets: where the style holds
// the design, every text whole, unclipped and clear of its neighbours at the design's
// places, and the program follows it; where it does not, the program draws with Fusion.
// Run at device pixel ratios 1 and 2 (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <memory>

#include "Controls.h"
#include "Program.h"
#include "Style.h"

namespace {

QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
}

// `w` as it draws itself on a transparent ground, with or without its own ground and
// its children.
QImage Drawn(QWidget& w, bool alone) {
  const qreal dpr = w.devicePixelRatioF();
  QImage image(w.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  w.render(&image, {}, {}, alone ? QWidget::DrawWindowBackground : QWidget::DrawChildren);
  return image;
}

// The pixels of a group box's own drawing that its title makes: those that change when
// the title is drawn in its ground's colour.
QImage TitleInk(QGroupBox& box) {
  const QImage titled = Drawn(box, true);
  const QPalette palette = box.palette();
  QPalette unseen = palette;
  const QColor ground = palette.color(box.backgroundRole());
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    unseen.setColor(role, ground);
  box.setPalette(unseen);
  const QImage untitled = Drawn(box, true);
  box.setPalette(palette);
  QImage ink(titled.size(), QImage::Format_ARGB32_Premultiplied);
  ink.setDevicePixelRatio(titled.devicePixelRatio());
  ink.fill(Qt::transparent);
  for (int y = 0; y < ink.height(); ++y)
    for (int x = 0; x < ink.width(); ++x)
      if (titled.pixel(x, y) != untitled.pixel(x, y)) ink.setPixel(x, y, qRgb(0, 0, 0));
  return ink;
}

// Whether an opaque pixel of `ink` lies under an opaque pixel of `child`, drawn at `at`.
bool Overlap(const QImage& ink, const QImage& child, QPoint at) {
  const QPoint offset = at * ink.devicePixelRatio();
  for (int y = 0; y < child.height(); ++y)
    for (int x = 0; x < child.width(); ++x) {
      const QPoint p = offset + QPoint(x, y);
      if (qAlpha(child.pixel(x, y)) && ink.valid(p) && qAlpha(ink.pixel(p))) return true;
    }
  return false;
}

// What keeps `window` from showing its design under its style: texts cut off by their
// control, or lying under another control.
QStringList DesignProblems(const QWidget& window) {
  QStringList problems;
  auto problem = [&](const QWidget* w, const QString& what) {
    problems << Name(w) + QStringLiteral(": ") + what;
  };
  // `text`, laid out from the left of `room`, must lie whole in `w`, which clips it.
  auto fits = [&](const QWidget* w, const QString& text, const QRect& room) {
    if (text.isEmpty()) return;
    // As the styles measure a text they lay out.
    const QSize size = w->fontMetrics().size(Qt::TextShowMnemonic, text);
    const QRect needed(room.left(), room.top() + (room.height() - size.height()) / 2, size.width(),
                       size.height());
    if (!w->rect().contains(needed))
      problem(w, QStringLiteral("\"%1\" is cut off (it needs %2,%3 %4x%5)")
                     .arg(text)
                     .arg(needed.x())
                     .arg(needed.y())
                     .arg(needed.width())
                     .arg(needed.height()));
  };
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window)) continue;
    const QStyle* style = w->style();
    if (auto* box = qobject_cast<const QGroupBox*>(w)) {
      QStyleOptionGroupBox opt;
      opt.initFrom(box);
      opt.text = box->title();
      opt.textAlignment = box->alignment();
      opt.lineWidth = 1;
      opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
      fits(box, box->title(),
           style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box));
      if (box->title().isEmpty()) continue;
      const QImage title = TitleInk(const_cast<QGroupBox&>(*box));
      for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(&window) && Overlap(title, Drawn(*child, false), child->pos()))
          problem(box, QStringLiteral("its title lies under ") + Name(child));
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.text = button->text();
      const bool check = qobject_cast<const QCheckBox*>(w), radio = qobject_cast<const QRadioButton*>(w);
      const QStyle::SubElement contents = check   ? QStyle::SE_CheckBoxContents
                                          : radio ? QStyle::SE_RadioButtonContents
                                                  : QStyle::SE_PushButtonContents;
      fits(button, button->text(), style->subElementRect(contents, &opt, button));
      if (check || radio) {
        const QRect mark = style->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt, button);
        if (!button->rect().contains(mark)) problem(button, QStringLiteral("its mark is cut off"));
      }
    } else if (auto* label = qobject_cast<const QLabel*>(w)) {
      fits(label, label->text(), label->contentsRect());
    }
  }
  return problems;
}

// Pure red pixels in the caption of `box` as the screen shows it.
int RedPixels(QWidget& box) {
  const QImage image = box.grab().toImage();
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) red += image.pixel(x, y) == qRgb(255, 0, 0);
  return red;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The styles that users of these systems meet, whether installed here or not: the
// program must follow each exactly where it holds the design.
const QStringList MetStyles{QStringLiteral("fusion"),       QStringLiteral("windows"),
                            QStringLiteral("windowsvista"), QStringLiteral("adwaita"),
                            QStringLiteral("adwaita-dark"), QStringLiteral("breeze")};

// Those, and every other style installed: one the program follows must hold the design.
QStringList StylesToTry() {
  QStringList styles = MetStyles;
  for (const QString& key : QStyleFactory::keys())
    if (!styles.contains(key.toLower())) styles << key.toLower();
  return styles;
}

TEST(Styles, FollowedWhereTheyHoldTheDesignAndFusionElsewhere) {
  const QString original = QApplication::style()->name();
  int tried = 0;
  for (const QString& name : StylesToTry()) {
    SCOPED_TRACE(name.toStdString());
    QStyle* style = QStyleFactory::create(name);
    if (!style) {
      std::printf("style %s: not installed here\n", qPrintable(name));
      continue;
    }
    ++tried;
    QApplication::setStyle(style);
    Program program;
    program.Form2.BuildComponents();
    program.Form1.show();
    program.Form2.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Form2));
    Settle();
    QStringList problems = DesignProblems(program.Form1) + DesignProblems(program.Form2);
    const bool holds = problems.isEmpty();
    std::printf(
        "style %s at ratio %.1f: %s\n", qPrintable(name), program.Form2.devicePixelRatioF(),
        holds ? "holds the design"
              : qPrintable(problems.first() + QStringLiteral(" (and %1 more)").arg(problems.size() - 1)));
    if (MetStyles.contains(name) || forms::HoldsTheDesign(name)) {
      EXPECT_EQ(forms::HoldsTheDesign(name), holds) << problems.join(QLatin1Char('\n')).toStdString();
    }

    // The answers' highlight shows in the drawing of each style followed, and goes with it.
    if (!forms::HoldsTheDesign(name)) continue;
    auto* box = program.Form2.findChild<forms::TCheckBox*>(QStringLiteral("CheckBox3"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(RedPixels(*box), 0);
    box->SetFontColor(sheet::clRed);
    box->SetBold(true);
    const QImage bold = box->grab().toImage();
    EXPECT_GT(RedPixels(*box), 0) << "the caption is drawn red";
    box->SetBold(false);
    EXPECT_NE(box->grab().toImage(), bold) << "the caption is drawn bold";
    box->SetFontColor(sheet::clBlack);
    EXPECT_EQ(RedPixels(*box), 0);
  }
  EXPECT_GE(tried, 2) << "Fusion and Windows come with Qt";
  QApplication::setStyle(original);
}

TEST(Styles, OneThatDoesNotHoldTheDesignGivesWayToFusion) {
  const QString original = QApplication::style()->name();
  for (const char* name : {"windows", "fusion"}) {
    QApplication::setStyle(QString::fromLatin1(name));
    forms::UseAStyleThatHoldsTheDesign();
    EXPECT_EQ(QApplication::style()->name(), QString::fromLatin1(name)) << "followed";
  }
  // A proxy style of the user's settings, as qt6ct's, over one that holds the design.
  QApplication::setStyle(new QProxyStyle(QStringLiteral("windows")));
  forms::UseAStyleThatHoldsTheDesign();
  EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
  QApplication::setStyle(original);
}

}  // namespace
