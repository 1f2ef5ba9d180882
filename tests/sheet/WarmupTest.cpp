// What the hidden pre-paint relies on in Qt still holds, and is still needed.
#include "Warmup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The sheet's layout: a scroll area filling the window, over a client larger than it.
struct Window {
  QWidget window;
  QScrollArea* area = new QScrollArea(&window);
  Window() {
    auto* client = new QWidget;
    client->setFixedSize(945, 905);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    area->setWidget(client);
    window.resize(1070, 651);
  }
  std::string Layout() const {
    const QScrollBar* bar = area->verticalScrollBar();
    return QStringLiteral("view %1x%2, bar %3 up to %4")
        .arg(area->viewport()->width())
        .arg(area->viewport()->height())
        .arg(bar->isVisibleTo(&window) ? "shown" : "hidden")
        .arg(bar->maximum())
        .toStdString();
  }
};

TEST(PaintWhileHidden, LaysTheScrollAreaOutAsTheShowDoesWhichARenderAloneDoesNot) {
  std::string shown;
  {
    Window w;
    w.window.show();
    QApplication::processEvents();
    shown = w.Layout();
  }
  {
    // A render lays the window out, but the scroll area settles its bars in calls it
    // queues: without them taken at once, the store would be painted in another layout.
    Window w;
    w.window.layout()->activate();
    QImage scratch(1, 1, QImage::Format_RGB32);
    w.window.render(&scratch, QPoint(), QRegion(0, 0, 1, 1), QWidget::DrawChildren);
    EXPECT_NE(w.Layout(), shown) << "else the queued calls need not be taken";
  }
  Window w;
  warmup::PaintWhileHidden(w.window, *w.area);
  EXPECT_FALSE(w.window.isVisible());
  EXPECT_NE(w.window.internalWinId(), 0u) << "its native window made ahead";
  EXPECT_EQ(w.Layout(), shown);
}

}  // namespace
