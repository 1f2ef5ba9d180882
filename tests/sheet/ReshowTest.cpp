// The sheet shown again after a change made while it was hidden looks exactly like a
// sheet built fresh in the same state: nothing of its old picture stays on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <functional>
#include <memory>

#include "Pixels.h"
#include "Unit2.h"

namespace {

// Lets every posted paint and flush run.
void Settle() {
  // Handling one event can post another, such as a layout request that leads to a paint, so the
  // queue is run three times over.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

using pixels::DifferentPixels;

// The form is declared last and so destroyed first, before the year, the variables and the
// selection window it was given.
struct Sheet {
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  QWidget form1;
  std::unique_ptr<TForm2> form;

  explicit Sheet(TForm2::Construction construction)
      : form(std::make_unique<TForm2>(unit1, unit2, nullptr, construction)) {
    form->SetSelectionWindow(&form1);
  }
  void Place(QPoint at) { form->move(at); }
  // The year is chosen before the window shows, since showing opens the sheet for it. Waiting for
  // activation matters to the picture too, as active and inactive windows can be drawn
  // differently.
  QImage Show(int year) {
    exam::SelectExamYear(unit1, year);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Settle();
    return pixels::OnScreen(*form);
  }
  // Ticks, scores and highlights, without moving the keyboard focus.
  void Work() {
    // Four boxes to a question: 1, 6, 11 and 16 are choices 1 to 4 of questions 1 to 4, and 17 is
    // the first choice of question 5.
    for (int n : {1, 6, 11, 16, 17, 40, 100, 200})
      form->findChild<QCheckBox*>(QString("CheckBox%1").arg(n))->setChecked(true);
    form->Button1->click();
    form->Button3->click();
    Settle();
  }
  void Close() {
    form->close();
    Settle();
  }
};

struct Case {
  const char* name;
  int yearShownAgain;
  std::function<void(Sheet&)> whileHidden;  // run on the sheet that was shown before
  // Runs once both pictures are taken, so that the used sheet and the fresh one are drawn under
  // the same change.
  std::function<void()> undo;
  QPoint place{210, 115};
};

QPoint OnSecondScreen() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return screens.size() > 1 ? screens[1]->geometry().topLeft() + QPoint(210, 115) : QPoint(210, 115);
}

TEST(Reshow, AfterAChangeWhileHiddenLooksLikeAFreshSheet) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with the two screens of two_screens.json";
  // Equal ratios would turn the last case into a mere move.
  ASSERT_NE(QGuiApplication::screens()[0]->devicePixelRatio(),
            QGuiApplication::screens()[1]->devicePixelRatio());
  const QPalette palette = QApplication::palette();
  // Kept by name because setStyle deletes the application's former style object, so a pointer to
  // it could not be handed back.
  const QString style = QApplication::style()->name();
  const Case cases[] = {
      {"nothing but another open", 0, [](Sheet&) {}, [] {}},
      {"another year", 3, [](Sheet&) {}, [] {}},
      {"a palette", 0, [](Sheet&) { QApplication::setPalette(QPalette(QColor(70, 110, 170))); },
       [&] { QApplication::setPalette(palette); }},
      {"a style", 0, [](Sheet&) { QApplication::setStyle(QStyleFactory::create("Windows")); },
       [&] { QApplication::setStyle(QStyleFactory::create(style)); }},
      {"a screen of twice the scale", 2, [](Sheet& s) { s.Place(OnSecondScreen()); }, [] {},
       OnSecondScreen()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet before(TForm2::Construction::Built);
    before.Show(0);
    before.Work();
    before.Close();
    c.whileHidden(before);
    const QImage again = before.Show(c.yearShownAgain);
    EXPECT_TRUE(before.form->screen()->geometry().contains(c.place)) << "shown on the screen of its place";
    before.Close();

    Sheet fresh(TForm2::Construction::Built);
    fresh.Place(c.place);
    const QImage expected = fresh.Show(c.yearShownAgain);
    fresh.Close();
    c.undo();
    // Two null images have the same size and no differing pixels, so they would pass the
    // comparison below.
    EXPECT_FALSE(expected.isNull());
    EXPECT_EQ(DifferentPixels(again, expected), 0);
  }
}

}  // namespace
