// Input at a hand-over between the windows, as a display server delivers it: with the
// time stamps of a double-click or of a key pressed twice, the selection window placed
// so that its start button stands over one of the sheet's choice boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

#include "Controls.h"
#include "Program.h"

namespace {

enum class Gesture { Click, Space };

struct Case {
  const char* name;
  Gesture gesture;
  bool focusOnToggle;  // the sheet's focus on 正解表示, where the last use left it
  bool later;          // the second part comes after the double-click interval
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct HandOver : testing::TestWithParam<Case> {
  Program p;
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  quint64 time = 5'000'000;  // the input's time stamps, in milliseconds
  QPoint pointer;            // the start button's centre, over CheckBox37 of the sheet

  // A first start and close, by no input: the sheet is placed, the selection window
  // moved over it, and the hand-overs' interval let pass.
  void Prepare() {
    p.Form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.Form1));
    p.Form1.Button1Click();
    // Each window settled where it opens again before the selection window is moved.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.Form2));
    p.Form2.close();
    QTest::qWait(interval + 50);
    const auto* box = p.Form2.findChild<forms::TCheckBox*>("CheckBox37");
    ASSERT_NE(box, nullptr);
    const QPoint over = box->mapToGlobal(box->rect().center());
    p.Form1.move(p.Form1.pos() + over - p.Form1.Button1->mapToGlobal(p.Form1.Button1->rect().center()));
    pointer = over;
    QCursor::setPos(pointer);
  }

  QWidget* Shown() { return p.Form2.isVisible() ? static_cast<QWidget*>(&p.Form2) : &p.Form1; }

  void Mouse(QEvent::Type type, quint64 at) {
    QWidget* window = Shown();
    QWidget* under = window->childAt(window->mapFromGlobal(pointer));
    QWidget* target = under ? under : window;
    QMouseEvent e(type, target->mapFromGlobal(QPointF(pointer)), QPointF(pointer), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(at);
    QApplication::sendEvent(target, &e);
  }
  void Click(quint64 at) {
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at + 10);
  }
  void Key(QEvent::Type type, quint64 at, Qt::Key key = Qt::Key_Space, bool repeat = false) {
    QWidget* target = Shown()->focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"),
                repeat);
    e.setTimestamp(at);
    QApplication::sendEvent(target, &e);
  }
  void Space(quint64 at) {
    Key(QEvent::KeyPress, at);
    Key(QEvent::KeyRelease, at + 10);
  }
  void Gesture(Gesture g, quint64 at) { g == Gesture::Click ? Click(at) : Space(at); }

  std::vector<int> Ticked() const {
    std::vector<int> ticked;
    for (int n = 1; n <= 256; ++n)
      if (p.Form2.findChild<forms::TCheckBox*>(QString("CheckBox%1").arg(n))->isChecked())
        ticked.push_back(n);
    return ticked;
  }
};

TEST_P(HandOver, TheRestOfAGestureOnStartStaysOffTheSheet) {
  const Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Prepare());
  Gesture(c.gesture, time);
  ASSERT_TRUE(p.Form2.isVisible());
  ASSERT_FALSE(p.Form1.isVisible());
  if (c.focusOnToggle) p.Form2.Button3->setFocus();
  const QString focused = p.Form2.focusWidget()->objectName();
  if (c.later) QTest::qWait(interval + 50);
  const quint64 second = time + 20 + static_cast<quint64>(c.later ? interval + 100 : 40);
  Gesture(c.gesture, second);
  const bool answersShown = p.Form2.Button3->text() == "正解消去";
  if (!c.later) {
    EXPECT_EQ(Ticked(), std::vector<int>{});
    EXPECT_FALSE(answersShown);
  } else if (c.focusOnToggle) {
    EXPECT_TRUE(answersShown) << "a deliberate Space presses 正解表示";
  } else {
    const int box = c.gesture == Gesture::Click ? 37 : focused.mid(8).toInt();
    EXPECT_EQ(Ticked(), std::vector<int>{box}) << "a deliberate one ticks";
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Gestures, HandOver, testing::Values(
    Case{"DoubleClick", Gesture::Click, false, false},
    Case{"SpaceTwice", Gesture::Space, false, false},
    Case{"SpaceTwiceOnTheAnswersButton", Gesture::Space, true, false},
    Case{"ClickAfterTheInterval", Gesture::Click, false, true},
    Case{"SpaceAfterTheInterval", Gesture::Space, false, true},
    Case{"SpaceOnTheAnswersButtonAfterTheInterval", Gesture::Space, true, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

struct HandOverInput : HandOver {};

TEST_F(HandOverInput, AClickWhereTheSheetClosedStaysOffTheSelectionWindow) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  p.Form1.Button1Click();
  QTest::qWait(interval + 50);
  p.Form2.close();  // as a window manager's close box does: no input of the program's
  Click(time);
  EXPECT_FALSE(p.Form2.isVisible()) << "the second click of the close box's double-click started again";
  EXPECT_TRUE(p.Form1.isVisible());
  QTest::qWait(interval + 50);
  Click(time + static_cast<quint64>(interval) + 200);
  EXPECT_TRUE(p.Form2.isVisible()) << "a deliberate click on start, a moment later, starts";
}

TEST_F(HandOverInput, AClickElsewhereOnTheSheetAtOnceTicks) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  Click(time);
  ASSERT_TRUE(p.Form2.isVisible());
  const auto* box = p.Form2.findChild<forms::TCheckBox*>("CheckBox1");
  pointer = box->mapToGlobal(box->rect().center());
  Click(time + 60);
  EXPECT_EQ(Ticked(), std::vector<int>{1}) << "only the double-click's own place is kept clear";
}

TEST_F(HandOverInput, AClickRightAfterAKeyboardStartTicks) {
  // Start by Space (on its release) or by Enter (on its press), the pointer resting
  // where CheckBox37 comes to stand: no click is part of a key's gesture.
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Enter");
    ASSERT_NO_FATAL_FAILURE(Prepare());
    Key(QEvent::KeyPress, time, key);
    Key(QEvent::KeyRelease, time + 10, key);
    ASSERT_TRUE(p.Form2.isVisible());
    Click(time + 60);
    EXPECT_EQ(Ticked(), std::vector<int>{37}) << "the click right after the start was dropped";
    p.Form2.close();
    QTest::qWait(interval + 50);
    time += 10'000;
  }
}

TEST_F(HandOverInput, EnterHeldOnStartRepeatsNothingOnTheSheet) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  Key(QEvent::KeyPress, time, Qt::Key_Return);  // start takes Enter as it is pressed
  ASSERT_TRUE(p.Form2.isVisible());
  p.Form2.Button3->setFocus();
  QTest::qWait(interval + 50);
  for (quint64 at = time + 500; at < time + 700; at += 30) Key(QEvent::KeyPress, at, Qt::Key_Return, true);
  Key(QEvent::KeyRelease, time + 700, Qt::Key_Return);
  EXPECT_EQ(p.Form2.Button3->text(), "正解表示") << "the held key's repeats pressed 正解表示";
  Key(QEvent::KeyPress, time + 1500, Qt::Key_Return);
  EXPECT_EQ(p.Form2.Button3->text(), "正解消去") << "Enter pressed anew presses it";
}

TEST_F(HandOverInput, AKeyWhoseReleaseWentElsewhereLandsWhenPressedAnew) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  Key(QEvent::KeyPress, time, Qt::Key_Return);
  ASSERT_TRUE(p.Form2.isVisible());
  p.Form2.Button3->setFocus();
  QTest::qWait(interval + 50);
  Key(QEvent::KeyPress, time + 3000, Qt::Key_Return);  // no release came between
  EXPECT_EQ(p.Form2.Button3->text(), "正解消去") << "Enter stayed dropped for good";
}

// While a screen reader listens to the keyboard, Qt's AT-SPI bridge hands every key
// on as a copy stamped 0: the clock tells the rest of the gesture from a new press.
TEST_F(HandOverInput, KeysWithoutTimeStampsGoByTheClock) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  auto space = [&] {
    Key(QEvent::KeyPress, 0);
    Key(QEvent::KeyRelease, 0);
  };
  space();
  ASSERT_TRUE(p.Form2.isVisible());
  const int box = p.Form2.focusWidget()->objectName().mid(8).toInt();
  space();
  EXPECT_EQ(Ticked(), std::vector<int>{}) << "the second press of Space at once ticked";
  QTest::qWait(interval + 50);
  space();
  EXPECT_EQ(Ticked(), std::vector<int>{box}) << "Space stayed dropped for good";
}

}  // namespace
