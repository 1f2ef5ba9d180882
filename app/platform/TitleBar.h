// The selection window's own title bar where the platform's would offer more than
// the window allows.
#pragma once

#include <QWidget>

class QToolButton;

// The window's caption and a close box; dragging the bar moves the window.
class TitleBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int Height = 30;

  // Whether a fixed window needs this bar. On Wayland Qt 6.4 draws the title bar
  // itself, and its decoration puts minimise and maximise on every window whatever
  // its flags; maximise then asks the compositor for a size the fixed window cannot
  // take, which the compositor answers by ending the connection.
  static bool Needed();

  // Makes `window` frameless, with a bar across its top above a client area of
  // `client` size, and returns that client area for the window's components.
  static QWidget* Install(QWidget* window, QSize client);

  // A bar across the top of `window`, showing its title.
  explicit TitleBar(QWidget* window);

  QToolButton* CloseBox() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* close_;
};
