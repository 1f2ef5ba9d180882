/*
 * Exercises the selection window together with the sheet it opens: the designed layout, the list
 * of years, the start and the return, the keyboard, and the moment the sheet gets built. Most
 * tests share a fixture that links the two windows, so a start hides one and shows the other, and
 * closing the sheet reverses that. The chosen year travels through a plain object which the
 * fixture owns and the tests read back. Tests that depend on focus or on the focused look make the
 * window active first.
 */
#include "Unit1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "Controls.h"
#include "MeasuredFonts.h"
#include "Program.h"
#include "Unit2.h"

namespace {

// The windows are constructed from unit1 and unit2, so these are declared first; members are
// destroyed in reverse order, so both outlive the windows.
struct SelectionWindow : testing::Test {
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  std::unique_ptr<TForm1> form1 = std::make_unique<TForm1>(unit1);
  std::unique_ptr<TForm2> form2 = std::make_unique<TForm2>(unit1, unit2);

  void SetUp() override {
    form1->SetAnswerSheet(form2.get());
    form2->SetSelectionWindow(form1.get());
    PlaceWindows(*form1, *form2);
  }
  // QApplication::focusWidget() is null while no window of the program is active, so the focus and
  // Tab tests start here. A failed wait returns from this helper alone; the calling test runs on
  // with the failure recorded.
  void ShowActive() {
    form1->show();
    form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  }
  // Items are numbered from 0 in their object names; a number without an item gives null.
  QRadioButton* Item(int i) const {
    return form1->findChild<QRadioButton*>(QString("RadioGroupItem%1").arg(i));
  }
  QString SheetTitle() const { return form2->findChild<QLabel*>("Label1")->text(); }
};

TEST_F(SelectionWindow, ComponentsAsDesigned) {
  EXPECT_EQ(form1->windowTitle(), "2級電気工事施工管理技術検定試験(サンプル版)");
  EXPECT_EQ(form1->size(), QSize(442, 270));
  EXPECT_EQ(form1->minimumSize(), form1->maximumSize()) << "fixed size";
  const struct {
    const char* name;
    QRect rect;
    const char* caption;
    int font;
  } rows[] = {{"Button1", {40, 208, 161, 49}, "選択して開始", 21},
              {"RadioGroup1", {40, 40, 361, 153}, "過去問題", 19},
              {"Button2", {232, 208, 169, 49}, "終了", 21}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto* w = form1->findChild<QWidget*>(r.name);
    ASSERT_NE(w, nullptr);
    // Geometry is relative to the parent, so the rectangles mean places in the window only if the
    // parent is the window itself.
    EXPECT_EQ(w->parentWidget(), form1.get());
    EXPECT_EQ(w->geometry(), r.rect);
    EXPECT_EQ(w->font().pixelSize(), r.font);
    const auto* b = qobject_cast<QPushButton*>(w);
    const auto* g = qobject_cast<QGroupBox*>(w);
    EXPECT_EQ(b ? b->text() : g ? g->title() : QString(), r.caption);
  }
  EXPECT_NE(qobject_cast<forms::TRadioGroup*>(form1->RadioGroup1), nullptr);
}

TEST(SelectionBuild, TheYearsGroupIsMeasuredOnlyInTheFontItShows) {
  // Measured first in the window's font, the group made Qt load a font engine at
  // start-up that nothing on the screen uses.
  const measured::GroupBoxFonts fonts;
  exam::YearChoice unit1;
  const TForm1 form(unit1);
  // With no measurement recorded, the check for other fonts would pass without proving anything.
  ASSERT_GT(fonts.Count(), 0u);
  EXPECT_EQ(fonts.InOtherFonts(), "");
}

TEST_F(SelectionWindow, YearsInTwoColumnsFilledColumnByColumn) {
  ShowActive();
  const char* labels[] = {"平成21年度", "平成20年度", "平成19年度", "平成18年度"};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Item(i)->text(), labels[i]);
  // Items 0 and 1 share the left column, 2 and 3 the right one; filled row by row, item 1 would
  // stand to the right of item 0.
  EXPECT_EQ(Item(0)->x(), Item(1)->x());
  EXPECT_EQ(Item(2)->x(), Item(3)->x());
  EXPECT_LT(Item(0)->x(), Item(2)->x());
  EXPECT_LT(Item(0)->y(), Item(1)->y());
  EXPECT_EQ(Item(0)->y(), Item(2)->y());
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(form1->RadioGroup1->contentsRect().contains(Item(i)->geometry())) << "item " << i << " fits";
  EXPECT_EQ(form1->RadioGroup1->ItemIndex(), 0) << "FormCreate selects the first year";
}

TEST_F(SelectionWindow, FixedPlainWindowWithOnlyTheCloseBox) {
  const Qt::WindowFlags flags = form1->windowFlags();
  // Qt's window types share bits: Qt::Dialog contains the bit of Qt::Window, so only comparing the
  // whole masked type tells a plain window from a dialog.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form1->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(SelectionWindow, CentredAtTheFirstShowOnly) {
  ShowActive();
  const QRect screen = form1->screen()->geometry();
  // The frame is centred, title bar and borders included, on the whole screen rather than the area
  // left free by panels. On an 800 by 800 screen, a frame of 442 by 270 would stand at (179, 265).
  const QRect frame = form1->frameGeometry();
  EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
  EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);
  form1->move(20, 30);
  QTest::mouseClick(form1->Button1, Qt::LeftButton);
  form2->close();
  EXPECT_TRUE(form1->isVisible());
  EXPECT_EQ(form1->pos(), QPoint(20, 30)) << "back where it was, not centred again";
}

TEST_F(SelectionWindow, StartOpensTheSheetForTheChosenYearThenHides) {
  ShowActive();
  // The first year is selected at the start and comes last here, so each round changes the
  // selection: 0 to 3, 3 to 1, 1 to 0.
  const std::pair<int, const char*> years[] = {{3, "平成18年度"}, {1, "平成20年度"}, {0, "平成21年度"}};
  for (auto [index, label] : years) {
    SCOPED_TRACE(label);
    QTest::mouseClick(Item(index), Qt::LeftButton);
    bool sheetShownWhileSelectionVisible = false;
    struct Watch : QObject {
      QWidget* other;
      bool* seen;
      // A filter sees the Show event before the sheet handles it, so the other window's visibility
      // is sampled during the show itself. Returning false lets the event go on to the sheet.
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) *seen = other->isVisible();
        return false;
      }
    } watch;
    watch.other = form1.get();
    watch.seen = &sheetShownWhileSelectionVisible;
    form2->installEventFilter(&watch);
    QTest::mouseClick(form1->Button1, Qt::LeftButton);
    form2->removeEventFilter(&watch);
    EXPECT_TRUE(sheetShownWhileSelectionVisible) << "the sheet is shown before the selection window hides";
    EXPECT_EQ(unit1.YearIndex, index);
    EXPECT_EQ(unit1.YearName, label);
    EXPECT_TRUE(form2->isVisible());
    EXPECT_FALSE(form1->isVisible());
    EXPECT_EQ(SheetTitle(), QString(label) + "学科試験");
    form2->close();
    EXPECT_TRUE(form1->isVisible());
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form1->RadioGroup1->ItemIndex(), index) << "the last year stays selected";
  }
}

TEST_F(SelectionWindow, ShowsAgainAsBeforeOnceTheSheetCloses) {
  ShowActive();
  // Reads the pixels from the screen; QWidget::grab() would draw the window afresh and so hide any
  // stale ones.
  auto onScreen = [this] { return form1->screen()->grabWindow(form1->winId()).toImage(); };
  const QImage before = onScreen();
  form1->Button1->click();
  ASSERT_FALSE(form1->isVisible());
  form2->close();
  // The first picture was taken of an active window, so the second needs activation too, or the
  // focused look would differ.
  form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
  QTest::qWait(50);
  EXPECT_EQ(onScreen(), before) << "repainted whole, no old or blank pixels";
}

TEST_F(SelectionWindow, StartButtonHasTheFocusAndTakesEnterAndSpace) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    ShowActive();
    // The focus may arrive after the activation, so it is polled for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form1->Button1; }, 2000));
    QTest::keyClick(form1->Button1, key);
    EXPECT_TRUE(form2->isVisible());
    EXPECT_FALSE(form1->isVisible());
    EXPECT_EQ(SheetTitle(), "平成21年度学科試験");
    form2->close();
    ASSERT_TRUE(form1->isVisible());
  }
}

TEST_F(SelectionWindow, EscapeDoesNothingAndEndButtonCloses) {
  ShowActive();
  QTest::keyClick(form1.get(), Qt::Key_Escape);
  QTest::keyClick(form1->Button1, Qt::Key_Escape);
  EXPECT_TRUE(form1->isVisible());
  EXPECT_FALSE(form2->isVisible());
  QTest::mouseClick(form1->Button2, Qt::LeftButton);
  EXPECT_FALSE(form1->isVisible());
}

TEST_F(SelectionWindow, TabCycleStartListEnd) {
  ShowActive();
  QWidget* seen[3] = {QApplication::focusWidget(), nullptr, nullptr};
  QTest::keyClick(seen[0], Qt::Key_Tab);
  seen[1] = QApplication::focusWidget();
  // One Tab must leave the list: the other three years are no stops of their own, so the cycle has
  // three stops, not six.
  QTest::keyClick(seen[1], Qt::Key_Tab);
  seen[2] = QApplication::focusWidget();
  EXPECT_EQ(seen[0], form1->Button1);
  EXPECT_EQ(seen[1], Item(0)) << "the list, at its selected item";
  EXPECT_EQ(seen[2], form1->Button2);
  QTest::keyClick(seen[2], Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form1->Button1);
}

TEST(SelectionStart, TheSheetIsBuiltOnceTheSelectionWindowShowsItsFocusedLook) {
  // Built in the idle time after the first frame, the sheet held back the paint of the
  // start button's focus, which comes with the window's activation: the picture a user
  // sees was complete only after the build.
  struct FocusedPaint : QObject {
    QWidget* button = nullptr;
    const TForm2* sheet = nullptr;
    bool builtBeforeFocusedPaint = false, focusedPaint = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == button && e->type() == QEvent::Paint && button->hasFocus()) {
        focusedPaint = true;
        // Sampled before the button draws. The value is accumulated, so a single focused paint
        // after the build is enough to fail the test.
        builtBeforeFocusedPaint |= sheet->ComponentsBuilt();
      }
      return false;
    }
  };
  // Qt's offscreen platform activates a window as it shows it; under a window manager
  // the activation comes a little later, and the watch waits for it.
  Program program;
  FocusedPaint watch;
  watch.button = program.Form1.Button1;
  watch.sheet = &program.Form2;
  // Installed before the show, or the first paints would go unseen.
  program.Form1.Button1->installEventFilter(&watch);
  program.Form1.show();
  program.Form1.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Form1));
  // Well before the wait for an activation that does not come.
  QTRY_VERIFY_WITH_TIMEOUT(program.Form2.ComponentsBuilt(), 300);
  // Without a focused paint, the next check would pass having observed nothing.
  EXPECT_TRUE(watch.focusedPaint);
  EXPECT_FALSE(watch.builtBeforeFocusedPaint);
}

}  // namespace
