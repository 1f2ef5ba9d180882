// Choice boxes repaint when what they show changes, and only then.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <functional>
#include <vector>

#include "Controls.h"

namespace {

struct PaintCount : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    paints += e->type() == QEvent::Paint;
    return false;
  }
};

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

using Step = std::function<void(forms::TCheckBox&)>;
const Step Black = [](forms::TCheckBox& b) { b.SetFontColor(sheet::clBlack); };
const Step Red = [](forms::TCheckBox& b) { b.SetFontColor(sheet::clRed); };
const Step Bold = [](forms::TCheckBox& b) { b.SetBold(true); };
const Step Regular = [](forms::TCheckBox& b) { b.SetBold(false); };
const Step BlueText = [](forms::TCheckBox& b) {
  QPalette p = b.palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  b.setPalette(p);
};

TEST(ChoiceBox, RepaintsOnlyWhenItsCaptionChanges) {
  struct Case {
    const char* name;
    std::vector<Step> before;  // settled before counting
    Step step;
    bool repaints;
  };
  const Case cases[] = {
      {"black on a box showing the window text's black", {}, Black, false},
      {"red on a box showing black", {}, Red, true},
      {"red on a red box", {Red}, Red, false},
      {"black on a red box", {Red}, Black, true},
      {"black on a box set black", {Black}, Black, false},
      {"black on a box showing blue window text", {BlueText}, Black, true},
      {"black on a box set black before its window text turned blue", {Black, BlueText}, Black, false},
      {"regular on a regular box", {}, Regular, false},
      {"bold on a regular box", {}, Bold, true},
      {"bold on a bold box", {Bold}, Bold, false},
      {"regular on a bold box", {Bold}, Regular, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* box = new forms::TCheckBox(QStringLiteral("1"), &window);
    box->setGeometry(8, 8, 33, 17);
    window.resize(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black)) << "the style's window text";
    for (const Step& s : c.before) s(*box);
    Settle();
    PaintCount count;
    box->installEventFilter(&count);
    c.step(*box);
    Settle();
    EXPECT_EQ(count.paints > 0, c.repaints);
  }
}

}  // namespace
