// Painting hands work to Qt's global thread pool, and the one worker started at
// start-up serves it without another thread being made.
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

TEST(PaintingThreads, APaintHandsWorkToThePoolWhoseOneWorkerIsMadeAtStart) {
  const qsizetype before = Threads();
  PaintScrollBar();
  // Else nothing waits on the pool, and no worker need be made ahead.
  EXPECT_GT(Threads(), before) << "the paint made a worker of Qt's global thread pool";
  QThreadPool::globalInstance()->waitForDone();

  startup::StartPaintingThreads();
  EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 1);
  EXPECT_EQ(QThreadPool::globalInstance()->expiryTimeout(), -1) << "kept for the whole run";
  const qsizetype started = Threads();
  PaintScrollBar();
  PaintScrollBar();
  // No thread more (the first paint's own worker may end meanwhile, with its expiry).
  EXPECT_LE(Threads(), started) << "served by the worker made at start";
}

}  // namespace
