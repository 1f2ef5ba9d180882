// Ends the program when another X client destroys the native window of one of its
// windows: Qt would run on without that window, leaving nothing the user could close.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

class WindowWatch : public QAbstractNativeEventFilter {
 public:
  explicit WindowWatch(std::initializer_list<QWidget*> windows);
  ~WindowWatch() override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::vector<QPointer<QWidget>> windows_;
};
