// Painting hands work to a thread pool (Qt 6.4's global one, later Qt's own), and after
// start-up no paint makes a thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QThreadPool>

#include "Startup.h"

namespace {

qsizetype Threads() {
  return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The sheet's vertical scroll bar, painted: Fusion fills its groove and handle with tall
// gradients.
void PaintScrollBar() {
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 254);
  bar.setPageStep(651);
  bar.resize(16, 651);
  bar.grab();
}

// Each test runs in a process of its own: the first paint here is the process's first.
TEST(PaintingThreads, APaintWithoutTheStartUpsPreparationsMakesAWorker) {
  const qsizetype before = Threads();
  PaintScrollBar();
  // Else nothing waits on a pool, and the test below proves nothing.
  EXPECT_GT(Threads(), before) << "the paint made a worker of one of Qt's thread pools";
}

TEST(PaintingThreads, AfterStartUpPaintsMakeNoThread) {
  startup::KeepPaintingOffQtsGuiPool();  // where main does it, before anything paints
  startup::StartPaintingThreads();
  EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 1);
  EXPECT_EQ(QThreadPool::globalInstance()->expiryTimeout(), -1) << "kept for the whole run";
  const qsizetype started = Threads();
  PaintScrollBar();
  PaintScrollBar();
  EXPECT_LE(Threads(), started) << "no paint, on whichever pool this Qt paints with, made a thread";
}

}  // namespace
