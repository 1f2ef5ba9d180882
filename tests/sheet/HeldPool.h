// Holds the only worker of Qt's global thread pool until released, or for a while: a
// paint that hands work to the pool meanwhile waits for it.
#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>

class HeldPool {
 public:
  explicit HeldPool(int mostMs = 5000) : previousMax_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->start([this, mostMs] {
      started_.release();
      releasedInTime_ = release_.tryAcquire(1, mostMs);
    });
    started_.acquire();
  }
  ~HeldPool() { QThreadPool::globalInstance()->setMaxThreadCount(previousMax_); }
  HeldPool(const HeldPool&) = delete;
  HeldPool& operator=(const HeldPool&) = delete;

  // Whether everything up to now ran while the worker was still held.
  bool Release() {
    release_.release();
    QThreadPool::globalInstance()->waitForDone();
    return releasedInTime_;
  }

 private:
  int previousMax_;
  QSemaphore started_, release_;
  std::atomic<bool> releasedInTime_ = false;
};
