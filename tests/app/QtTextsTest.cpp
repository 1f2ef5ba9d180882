// The texts Qt draws itself, in the user's language: the sheet's scroll bar's context
// menu, as the program prepares the application.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "Program.h"

namespace {

struct MenuText {
  const char* english;  // Qt's own text, what is shown where no translation is loaded
  const char* japanese;
};

// A vertical scroll bar's menu, in order, separators left out (qtbase_ja.qm).
constexpr MenuText ScrollBarMenu[] = {{"Scroll here", "ここにスクロール"}, {"Top", "上端にスクロール"},
                                      {"Bottom", "下端にスクロール"},      {"Page up", "１ページ戻る"},
                                      {"Page down", "１ページ進む"},       {"Scroll up", "上へスクロール"},
                                      {"Scroll down", "下へスクロール"}};

// The texts of the context menu that `bar` opens, read while it is open.
QStringList ContextMenuOf(QScrollBar* bar) {
  QStringList texts;
  QTimer::singleShot(0, bar, [&texts] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, bar->rect().center(),
                          bar->mapToGlobal(bar->rect().center()));
  QApplication::sendEvent(bar, &event);
  return texts;
}

TEST(QtTexts, TheSheetsScrollBarMenuSpeaksTheUsersLanguage) {
  PrepareApplication();
  Program p;
  p.Form1.Button1Click();
  auto* area = p.Form2.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible()) << "the sheet is taller than its view";
  const bool japanese = QLocale().language() == QLocale::Japanese;
  QStringList want;
  for (const MenuText& t : ScrollBarMenu) want << QString::fromUtf8(japanese ? t.japanese : t.english);
  EXPECT_EQ(ContextMenuOf(bar), want) << (japanese ? "under a Japanese locale" : "under another locale");
}

}  // namespace
