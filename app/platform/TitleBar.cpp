#include "TitleBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

bool TitleBar::Needed() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QWidget* TitleBar::Install(QWidget* window, QSize client) {
  // Frameless, so that Qt makes no decoration for the window.
  window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window->setFixedSize(client.width(), client.height() + Height);
  new TitleBar(window);
  auto* area = new QWidget(window);
  area->setObjectName(QStringLiteral("Client"));
  area->setGeometry(0, Height, client.width(), client.height());
  return area;
}

TitleBar::TitleBar(QWidget* window) : QWidget(window), close_(new QToolButton(this)) {
  setObjectName(QStringLiteral("TitleBar"));
  setGeometry(0, 0, window->width(), Height);
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont font = this->font();
  font.setPixelSize(14);
  setFont(font);

  // The close box takes no focus, so the window's tab chain is its components' alone.
  close_->setObjectName(QStringLiteral("CloseBox"));
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setAutoRaise(true);
  close_->setText(QStringLiteral("✕"));
  close_->setAccessibleName(QStringLiteral("閉じる"));
  close_->setGeometry(width() - Height, 0, Height, Height);
  // Exactly what the platform's close box does: a close request that the window may refuse.
  connect(close_, &QToolButton::clicked, this, [window] { window->close(); });
  window->installEventFilter(this);
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window).darker(108));
  p.setPen(pal.color(QPalette::Mid));
  p.drawLine(0, height() - 1, width(), height() - 1);
  const bool active = window()->isActiveWindow();
  p.setPen(pal.color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const QRect text = rect().adjusted(Height, 0, -Height, 0);
  p.drawText(text, Qt::AlignCenter,
             fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, text.width()));
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  // The compositor moves the window; a double click does nothing, as there is no maximise.
  if (event->button() == Qt::LeftButton && window()->windowHandle()) {
    window()->windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
  // The caption is greyed while the window is inactive, and follows a new title.
  if (watched == window() &&
      (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange))
    update();
  return QWidget::eventFilter(watched, event);
}
