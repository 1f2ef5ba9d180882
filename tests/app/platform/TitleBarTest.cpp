// The selection window's own title bar, as the program builds it on Wayland: here on
// the offscreen platform, around the window's own rows.
#include "TitleBar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QToolButton>

#include "FormBuilder.h"
#include "Unit1.h"

namespace {

// Stands in for the real window: it counts the close requests and can refuse them, so a test sees
// both that the request came and what followed.
class Window final : public QWidget {
 public:
  int closes = 0;
  bool refuse = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    // QWidget::close() hides the window only if the event stays accepted.
    event->setAccepted(!refuse);
  }
};

struct OwnTitleBar : testing::Test {
  Window window;
  QWidget* client = nullptr;
  // Gives the built components by name, so that tests can compare each with its description.
  forms::Components made;

  void SetUp() override {
    window.setWindowTitle(QStringLiteral("2級電気工事施工管理技術検定試験(サンプル版)"));
    // The size is that of the client area alone; the window becomes taller by the height of the
    // bar.
    client = TitleBar::Install(&window, {442, 270});
    QWidget* first = nullptr;
    made = forms::Build(client, "Form1", Unit1::Description(), &first);
    first->setFocus();
  }
  TitleBar* Bar() const { return window.findChild<TitleBar*>(); }
  void ShowActive() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST_F(OwnTitleBar, FixedFramelessAndOnlyACloseBox) {
  EXPECT_EQ(window.size(), QSize(442, 270 + TitleBar::Height));
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint) << "Qt would add its own title bar";
  ASSERT_NE(Bar(), nullptr);
  // Searched by the base class, so a button of any kind in the bar would be counted.
  const QList<QAbstractButton*> buttons = Bar()->findChildren<QAbstractButton*>();
  ASSERT_EQ(buttons.size(), 1) << "no minimise or maximise";
  EXPECT_EQ(buttons.front(), Bar()->CloseBox());
}

TEST_F(OwnTitleBar, BarCoversNoComponent) {
  const QRect bar = Bar()->geometry();
  EXPECT_EQ(bar, QRect(0, 0, 442, TitleBar::Height));
  for (const forms::Component& c : Unit1::Description()) {
    const QString name = c.name.toString();
    SCOPED_TRACE(name.toStdString());
    const QWidget* w = made.byName.value(name);
    ASSERT_NE(w, nullptr);
    // Mapped to window coordinates, because a component's own geometry is relative to the client
    // area and wouldn't show the shift by the bar's height.
    const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
    EXPECT_EQ(inWindow, QRect(c.left, c.top + TitleBar::Height, c.width, c.height));
    EXPECT_FALSE(inWindow.intersects(bar));
  }
}

TEST_F(OwnTitleBar, TabNeverStopsOnTheBar) {
  ShowActive();
  QWidget* start = QApplication::focusWidget();
  ASSERT_EQ(start, made.byName.value("Button1"));
  // Button1, the checked radio button, Button2 and round again.
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(Bar()->isAncestorOf(QApplication::focusWidget())) << "after " << i + 1 << " tabs";
  }
  // Six tabs are two full rounds of three stops, so the focus must be back on the button where it
  // began.
  EXPECT_EQ(QApplication::focusWidget(), start) << "a cycle of three stops";
}

TEST_F(OwnTitleBar, CloseBoxAsksTheWindowToClose) {
  const struct {
    const char* name;
    bool refuse;
    bool hiddenAfter;
  } cases[] = {{"accepted", false, true}, {"refused", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shown anew in each round, since an accepted close hides the window; the counter is cleared
    // so that each round expects exactly one request.
    ShowActive();
    window.closes = 0;
    window.refuse = c.refuse;
    QTest::mouseClick(Bar()->CloseBox(), Qt::LeftButton);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(window.isHidden(), c.hiddenAfter);
  }
}

TEST_F(OwnTitleBar, DoubleClickOnTheBarDoesNotMaximise) {
  ShowActive();
  QTest::mouseDClick(Bar(), Qt::LeftButton, Qt::NoModifier, QPoint(100, TitleBar::Height / 2));
  // Masked to these three states, because an active window also carries Qt::WindowActive, which
  // doesn't matter here.
  EXPECT_EQ(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen), 0);
  EXPECT_EQ(window.size(), QSize(442, 270 + TitleBar::Height));
}

}  // namespace
