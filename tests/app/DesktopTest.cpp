// The application as assistive technologies see it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "Desktop.h"

namespace {

QStringList WindowNames(const QAccessibleInterface& app) {
  QStringList names;
  for (int i = 0; i < app.childCount(); ++i)
    if (const QAccessibleInterface* w = app.child(i)) names << w->text(QAccessible::Name);
  return names;
}

TEST(ApplicationForScreenReaders, ListsItsShownWindowsAlone) {
  desktop::Identify("2級電気工事施工管理技術検定試験 過去問題採点");
  QWidget shown, ahead;
  shown.setWindowTitle(QStringLiteral("shown"));
  ahead.setWindowTitle(QStringLiteral("made ahead"));
  ahead.winId();  // a native window, never shown yet
  shown.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));

  // Else the shown windows alone need no list of the program's own.
  QAccessibleApplication stock;
  EXPECT_EQ(WindowNames(stock), (QStringList{"made ahead", "shown"})) << "Qt lists a hidden native window";

  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->text(QAccessible::Name), "2級電気工事施工管理技術検定試験 過去問題採点");
  EXPECT_EQ(WindowNames(*app), QStringList{"shown"});
  QAccessibleInterface* aheadWindow = QAccessible::queryAccessibleInterface(&ahead);
  QAccessibleInterface* shownWindow = QAccessible::queryAccessibleInterface(&shown);
  EXPECT_EQ(app->indexOfChild(aheadWindow), -1);
  EXPECT_EQ(app->indexOfChild(shownWindow), 0);

  ahead.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ahead));
  EXPECT_EQ(WindowNames(*app), (QStringList{"made ahead", "shown"}));  // in the order they were made
  EXPECT_EQ(app->indexOfChild(aheadWindow), 0);
  EXPECT_EQ(app->indexOfChild(shownWindow), 1);

  shown.hide();  // kept, as the sheet is between two uses
  EXPECT_EQ(WindowNames(*app), QStringList{"made ahead"});
  EXPECT_EQ(app->child(1), nullptr);
}

}  // namespace
