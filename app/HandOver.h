// The rest of a gesture stays on the window it began on. At a hand-over (one window
// shown while the other still is: start, or closing the sheet) the window that takes
// over would otherwise get the second click of a double-click, or the repeats or
// second press of the key that pressed start, and tick or press whatever stands
// there. Only the rest of the gesture that made the hand-over goes: after a key, a
// click is the user's next step.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

class QKeyEvent;
class QMouseEvent;

class HandOverGuard final : public QObject {
 public:
  explicit HandOverGuard(std::initializer_list<QWidget*> windows);
  ~HandOverGuard() override;
  HandOverGuard(const HandOverGuard&) = delete;
  HandOverGuard& operator=(const HandOverGuard&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Ours(const QObject* target) const;
  bool IsHandOver(const QObject* shown) const;
  void HandOver();
  // Whether input of this time stamp came within the double-click interval of the hand-over.
  bool Within(quint64 timestamp) const;
  bool DropMouse(const QMouseEvent& event);
  bool DropKey(const QKeyEvent& event);

  std::vector<QPointer<QWidget>> windows_;
  // The last input that reached the windows: when (by its time stamp and by the
  // clock), and the key it was, if a key.
  std::optional<quint64> lastInput_;
  QElapsedTimer lastInputSeen_;
  std::optional<int> lastKey_;
  bool lastKeyDown_ = false;
  // The hand-over: when (by the clock and by the time stamp of the input that made
  // it), where the pointer stood, and the key that made it, while it is held.
  QElapsedTimer since_;
  std::optional<quint64> gestureTime_;
  QPoint pointer_;
  std::optional<int> gestureKey_;
  bool gestureKeyHeld_ = false;
  bool byKey_ = false;            // a key made it: no click is part of its gesture
  std::set<int> droppedButtons_;  // pressed at the hand-over's place: their release goes too
  std::set<int> droppedKeys_;     // pressed again: their repeats and release go too
};
