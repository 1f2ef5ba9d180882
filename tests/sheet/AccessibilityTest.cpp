/*
 * Drives the exam form through Qt's accessibility interfaces, as a screen reader would, and checks
 * the names, roles, descriptions and actions it finds there. The fixture installs the
 * accessibility support once for the suite and gives each test a newly shown form. Tests reach an
 * object either by its widget's object name or by searching the accessible tree for a name and
 * role. Scores and highlights are read back as label names and box descriptions after the action
 * or handler that changes them. The year list's test uses no form: it sends keys to a radio group
 * in a bare window.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <memory>
#include <string_view>

#include "Accessibility.h"
#include "Controls.h"
#include "Unit2.h"

namespace {

// Searches depth first and returns the first match, root included, or null when nothing below root
// matches. Name and role must both match, so a label that shares a button's text is passed over.
QAccessibleInterface* FindByName(QAccessibleInterface* root, const QString& name, QAccessible::Role role) {
  if (!root) return nullptr;
  if (root->role() == role && root->text(QAccessible::Name) == name) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QAccessibleInterface* found = FindByName(root->child(i), name, role)) return found;
  return nullptr;
}

struct Accessibility : testing::Test {
  static void SetUpTestSuite() { accessibility::Install(); }  // as the program does at start

  // The form is built from unit1 and unit2, so both must stay declared above it: members are
  // initialised in this order and destroyed in reverse.
  exam::YearChoice unit1{0, "平成21年度"};
  sheet::Unit2Vars unit2;
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(unit1, unit2);

  // Showing the form also leaves the year's answer key in unit2: the test of the correct boxes
  // reads it without a loading step of its own.
  void SetUp() override {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  QAccessibleInterface* Root() { return QAccessible::queryAccessibleInterface(form.get()); }
  // The object name must belong to a widget of this form, because the interface found is used
  // without a null check.
  QString NameOf(const char* objectName) {
    return QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(objectName))
        ->text(QAccessible::Name);
  }
};

// The spoken name and the visible caption are separate texts: box 3 is named "問題1 選択肢3" while it
// still shows "3".
TEST_F(Accessibility, EveryChoiceBoxIsNamedByQuestionAndChoiceWhileItsCaptionStays) {
  for (int n = 1; n <= 256; ++n) {
    const int q = exam::QuestionOfBox(n), c = exam::ChoiceOfBox(n);
    auto* box = form->findChild<QCheckBox*>(QString("CheckBox%1").arg(n));
    ASSERT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name),
              QString("問題%1 選択肢%2").arg(q).arg(c));
    ASSERT_EQ(box->text(), QString::number(c));
  }
}

TEST_F(Accessibility, FramesPanelsAndLabelsAreNamedByTheirTexts) {
  const std::pair<const char*, const char*> names[] = {
      {"GroupBox59", "問題1"},
      {"GroupBox65", "問題64"},
      {"GroupBox5", "（制限時間 2時間30分）"},
      {"Panel1", "12問のうち8問を選択して回答"},
      {"Panel5", "全問回答"},
      {"Panel2", "20問のうち11問を選択して回答"},
      {"Label19", "0"},
      {"Label20", "問正解"},
  };
  for (auto [object, name] : names) EXPECT_EQ(NameOf(object), name) << object;
}

TEST_F(Accessibility, ToggleABoxAndScoreThroughActions) {
  QAccessibleInterface* box = FindByName(Root(), "問題5 選択肢1", QAccessible::CheckBox);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->actionInterface(), nullptr);
  // Question 5 of 平成21年度 has choice 3; choice 1 alone scores nothing, choice 3 alone scores one.
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(box->state().checked);
  QAccessibleInterface* full = FindByName(Root(), "全採点", QAccessible::Button);
  ASSERT_NE(full, nullptr);
  // A pressed button clicks after its press animation.
  full->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Label19 already reads "0" before any scoring, so waiting for that would succeed before the
  // click arrives. The wait is on Label18, whose text changes with the first scoring.
  EXPECT_TRUE(QTest::qWaitFor([&] { return NameOf("Label18") == "64問中"; }, 2000));
  EXPECT_EQ(NameOf("Label19"), "0");
  // Choice 1 has to be unticked first, because choice 3 scores only when it is ticked alone.
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  FindByName(Root(), "問題5 選択肢3", QAccessible::CheckBox)
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::toggleAction());
  full->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Label18 keeps its text from the first scoring, so this time the score itself, going from "0"
  // to "1", shows that the click was handled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return NameOf("Label19") == "1"; }, 2000));
}

// A screen reader holds what lies in an object with a window's role to be in a window of
// its own, which is not active: a panel as a plain QFrame has the role Border (AT-SPI's frame).
TEST_F(Accessibility, NoObjectBelowTheWindowHasTheRoleOfAWindow) {
  int groupings = 0;
  // The lambda is handed to itself as self, since it cannot name itself while its type is still
  // being deduced. It checks children only, so the root may keep its window role.
  auto walk = [&](auto&& self, QAccessibleInterface* node, int depth) -> void {
    for (int i = 0; i < node->childCount(); ++i) {
      QAccessibleInterface* child = node->child(i);
      const QAccessible::Role role = child->role();
      EXPECT_TRUE(role != QAccessible::Border && role != QAccessible::Window && role != QAccessible::Dialog)
          << child->text(QAccessible::Name).toStdString() << " has role " << role;
      groupings += role == QAccessible::Grouping;
      self(self, child, depth + 1);
    }
  };
  walk(walk, Root(), 0);
  EXPECT_EQ(groupings, 64 + 6 + 1);  // the question boxes, the six panels, the exam frame
  for (int panel = 1; panel <= 6; ++panel)
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(QString("Panel%1").arg(panel)))
                  ->role(),
              QAccessible::Grouping)
        << panel;
}

// The highlight of the answers is heard too: each correct box is described as such
// while they are shown, and no box once they are hidden, cleared or opened anew.
TEST_F(Accessibility, TheCorrectBoxesAreDescribedAsCorrectWhileTheAnswersAreShown) {
  // Collects the numbers of the boxes that have a description, in ascending order. The list of
  // correct boxes is built question by question and so ascends too, which the vector comparison
  // relies on.
  auto described = [&] {
    std::vector<int> boxes;
    for (int n = 1; n <= 256; ++n) {
      const QString d =
          QAccessible::queryAccessibleInterface(form->findChild<QCheckBox*>(QString("CheckBox%1").arg(n)))
              ->text(QAccessible::Description);
      if (!d.isEmpty()) {
        EXPECT_EQ(d, "正解") << n;
        boxes.push_back(n);
      }
    }
    return boxes;
  };
  std::vector<int> correct;
  for (int q = 1; q <= 64; ++q) correct.push_back(exam::BoxNumber(q, unit2.AnswerKey[q]));
  // The order matters, as each step starts from the state the last one left. Button3Click toggles,
  // so the same handler gives "shown" or "hidden" by turns, and clearing and reopening are each
  // tried while the answers are shown.
  const std::pair<const char*, void (TForm2::*)()> steps[] = {
      {"shown", &TForm2::Button3Click}, {"hidden", &TForm2::Button3Click},
      {"shown", &TForm2::Button3Click}, {"cleared", &TForm2::Button4Click},
      {"shown", &TForm2::Button3Click}, {"scored", &TForm2::Button1Click},
      {"reopened", &TForm2::FormShow},
  };
  for (auto [state, step] : steps) {
    (form.get()->*step)();
    // Scoring leaves the highlight on, so "scored" counts as shown. The string_view makes this a
    // comparison of characters and not of pointers.
    const bool shown = std::string_view(state) == "shown" || std::string_view(state) == "scored";
    EXPECT_EQ(described(), shown ? correct : std::vector<int>{}) << state;
    EXPECT_EQ(form->Button3->text(), shown ? "正解消去" : "正解表示") << state;
  }
}

// The year list's arrow keys walk every year in order and wrap, the check going along.
TEST(YearList, ArrowKeysWalkEveryItemInOrderAndWrap) {
  constexpr std::array<std::string_view, 4> years = {"平成21年度", "平成20年度", "平成19年度", "平成18年度"};
  QWidget window;
  forms::TRadioGroup group(years, 2, &window);
  group.setGeometry(0, 0, 361, 153);
  group.ArrangeButtons();
  group.SetItemIndex(0);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Down and Right both step forward, Up and Left both step back, whatever the layout of the
  // buttons. From item 3, Down and Right lead to 0; from item 0, Up leads to 3.
  const std::pair<Qt::Key, int> walk[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2},  {Qt::Key_Down, 3},
                                          {Qt::Key_Down, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2},
                                          {Qt::Key_Up, 1},   {Qt::Key_Up, 0},    {Qt::Key_Up, 3},
                                          {Qt::Key_Left, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 0}};
  int at = 0;
  for (auto [key, to] : walk) {
    // The key goes to the button that should have the focus from the step before, so focus and
    // check must move together.
    QTest::keyClick(group.buttons()[at], key);
    EXPECT_EQ(group.ItemIndex(), to) << "key " << key << " from " << at;
    EXPECT_TRUE(group.buttons()[to]->hasFocus()) << "key " << key << " from " << at;
    at = to;
  }
}

}  // namespace
