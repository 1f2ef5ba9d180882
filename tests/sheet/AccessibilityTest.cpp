/*
 * Shows the real form and checks it as assistive technology meets it, through Qt's accessibility
 * interfaces. The fixture builds a form for 平成21年度 for each test and waits until its window is
 * exposed. Names are then read from widgets found by object name, while the last test finds its
 * controls by accessible name and role and works them through actions alone.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <memory>

#include "Unit2.h"

namespace {

// Searches depth first and returns the first match, or null when there is none. Name and role must
// both match.
QAccessibleInterface* FindByName(QAccessibleInterface* root, const QString& name, QAccessible::Role role) {
  if (!root) return nullptr;
  if (root->role() == role && root->text(QAccessible::Name) == name) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QAccessibleInterface* found = FindByName(root->child(i), name, role)) return found;
  return nullptr;
}

struct Accessibility : testing::Test {
  // The form is declared last, so it is built after the two variable sets it is given and
  // destroyed before them.
  exam::YearChoice unit1{0, "平成21年度"};
  sheet::Unit2Vars unit2;
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(unit1, unit2);

  void SetUp() override {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  QAccessibleInterface* Root() { return QAccessible::queryAccessibleInterface(form.get()); }
  // The object name must belong to a widget of the form. The text is fetched anew on each call, so
  // this can be polled.
  QString NameOf(const char* objectName) {
    return QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(objectName))
        ->text(QAccessible::Name);
  }
};

// Captions repeat from 1 to 4 in each question, so the accessible name has to carry the question
// too: box 5 shows 1 but is named 問題2 選択肢1.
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
  // Waits on the count label because Label19 reads 0 before scoring as well, so it could not show
  // that the click had arrived.
  EXPECT_TRUE(QTest::qWaitFor([&] { return NameOf("Label18") == "64問中"; }, 2000));
  EXPECT_EQ(NameOf("Label19"), "0");
  // Choice 1 has to be unticked first, as a question with two ticks scores nothing.
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  FindByName(Root(), "問題5 選択肢3", QAccessible::CheckBox)
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::toggleAction());
  full->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(QTest::qWaitFor([&] { return NameOf("Label19") == "1"; }, 2000));
}

}  // namespace
