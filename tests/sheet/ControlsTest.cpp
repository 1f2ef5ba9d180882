// Choice boxes repaint when what they show changes, and only then, and show what they hold.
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

namespace {

const Step Tick = [](forms::TCheckBox& b) { b.setChecked(true); };
const Step Untick = [](forms::TCheckBox& b) { b.setChecked(false); };
// The answers' highlight and its end, as the sheet sets them: in one step each.
const Step Highlight = [](forms::TCheckBox& b) {
  b.SetFontColor(sheet::clRed);
  b.SetBold(true);
};
const Step Plain = [](forms::TCheckBox& b) {
  b.SetFontColor(sheet::clBlack);
  b.SetBold(false);
};
const Step Disable = [](forms::TCheckBox& b) { b.setEnabled(false); };
const Step BlueGround = [](forms::TCheckBox& b) {
  QPalette p = b.parentWidget()->palette();
  p.setColor(QPalette::Window, QColor(70, 110, 170));
  b.parentWidget()->setPalette(p);
};
const Step LargerFont = [](forms::TCheckBox& b) {
  QFont f = b.font();
  f.setPixelSize(15);
  b.setFont(f);
};

// A box on a filled panel of the sheet's gray, filling itself with that gray.
forms::TCheckBox* FilledBox(QWidget& window, int left) {
  auto* panel = new QWidget(&window);
  panel->setGeometry(left, 0, 50, 30);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  panel->setPalette(p);
  auto* box = new forms::TCheckBox(QStringLiteral("3"), panel);
  box->setAutoFillBackground(true);
  box->setBackgroundRole(QPalette::Window);  // as the sheet's boxes, not the button face
  box->setFocusPolicy(Qt::NoFocus);          // the focus mark is drawn over either
  box->setGeometry(8, 8, 33, 17);
  return box;
}

TEST(ChoiceBox, LooksAsDrawnAfreshWhateverItShowedBefore) {
  struct Case {
    const char* name;
    std::vector<Step> shownBefore;  // each step painted before the next
    std::vector<Step> state;        // the state both boxes are then put in
  };
  const Case cases[] = {
      {"ticked", {}, {Tick}},
      {"unticked after a tick", {Tick}, {Untick}},
      {"red, bold and ticked", {Red, Bold}, {Tick}},
      {"back to black and regular", {Tick, Red, Bold}, {Untick, Black, Regular}},
      {"highlighted again after a plain look", {Highlight, Plain}, {Highlight}},
      {"plain again after a highlight", {Highlight, Plain, Highlight}, {Plain}},
      {"on another panel colour", {Tick, Red}, {BlueGround}},
      {"in another window text colour", {Tick}, {BlueText}},
      {"in a larger font", {Bold, Red}, {LargerFont}},
      {"disabled", {Tick}, {Disable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(110, 30);
    forms::TCheckBox* box = FilledBox(window, 0);
    // The same box drawn as the style would, with no picture of its own.
    forms::TCheckBox* drawn = FilledBox(window, 55);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drawn->setAttribute(Qt::WA_OpaquePaintEvent, false);
    for (const Step& s : c.shownBefore) {
      s(*box);
      box->grab();
    }
    for (const Step& s : c.shownBefore) s(*drawn);
    for (const Step& s : c.state) {
      s(*box);
      s(*drawn);
    }
    const QImage shown = box->grab().toImage();
    const QImage expected = drawn->grab().toImage();
    EXPECT_FALSE(expected.isNull());
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
  }
}

}  // namespace

namespace {

using GroupStep = std::function<void(forms::TGroupBox&)>;

// A question box as the sheet makes it: titled, filled with its gray.
forms::TGroupBox* QuestionBox(QWidget& window, int left) {
  auto* box = new forms::TGroupBox(QStringLiteral("問題7"), &window);
  box->setAutoFillBackground(true);
  QPalette p = box->palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  box->setPalette(p);
  box->setGeometry(left, 0, 169, 41);
  return box;
}

TEST(QuestionBox, LooksAsDrawnAfreshWhateverItShowedBefore) {
  const GroupStep blueGround = [](forms::TGroupBox& b) {
    QPalette p = b.palette();
    p.setColor(QPalette::Window, QColor(70, 110, 170));
    b.setPalette(p);
  };
  const GroupStep wider = [](forms::TGroupBox& b) { b.resize(200, 60); };
  const GroupStep disable = [](forms::TGroupBox& b) { b.setEnabled(false); };
  const GroupStep retitle = [](forms::TGroupBox& b) { b.setTitle(QStringLiteral("問題64")); };
  struct Case {
    const char* name;
    std::vector<GroupStep> steps;  // each painted before the next
  };
  const Case cases[] = {
      {"as made", {}},
      {"on another ground", {blueGround}},
      {"wider", {wider}},
      {"disabled, then on another ground", {disable, blueGround}},
      {"retitled and wider", {retitle, wider}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(420, 70);
    forms::TGroupBox* box = QuestionBox(window, 0);
    // The same box filled by Qt and framed on that fill, with no picture of its own.
    forms::TGroupBox* drawn = QuestionBox(window, 210);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->grab();
    for (const GroupStep& s : c.steps) {
      s(*box);
      box->grab();
      s(*drawn);
    }
    drawn->setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QImage shown = box->grab().toImage();
    const QImage expected = drawn->grab().toImage();
    EXPECT_FALSE(expected.isNull());
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
  }
}

}  // namespace
