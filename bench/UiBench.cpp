// Timings of the real windows, for bench/ui_bench.py, which runs this under Xvfb.
//
//   ui_bench start program|bare   prints the CLOCK_MONOTONIC time of the first painted
//                                 frame of the selection window (or a bare window of its
//                                 size), then quits
//   ui_bench inprocess N          prints, one per line, "name microseconds" for N rounds
//                                 of: start button to the sheet's first frame, each sheet
//                                 button and a tick to its repaint, a bare window's show
//                                 to its frame; then "peak_rss_kib K" with the sheet shown
//   ui_bench rss bare             "peak_rss_kib K" with a bare window of the sheet's size
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Program.h"

namespace {

double NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts the paint events of any widget of one window. Widgets paint inside the
// window's backing-store sync, which flushes the frame before the event loop goes on.
struct PaintCounter : QObject {
  explicit PaintCounter(QWidget* w) : window(w) { qApp->installEventFilter(this); }
  QWidget* window;
  int paints = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window)
      ++paints;
    return false;
  }
};

// Runs the event loop until the window has painted again and its frame is flushed.
void WaitForFrame(PaintCounter& counter) {
  const int before = counter.paints;
  while (counter.paints == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A window of the given size with nothing on it, like a fresh QWidget.
QWidget* BareWindow(QSize size) {
  auto* w = new QWidget;
  w->setFixedSize(size);
  w->setWindowTitle(QStringLiteral("bare"));
  return w;
}

int Start(bool program) {
  std::unique_ptr<Program> p;
  std::unique_ptr<QWidget> bare;
  QWidget* window = nullptr;
  if (program) {
    SetApplicationTitle();
    p = std::make_unique<Program>();
    window = &p->Form1;
  } else {
    bare.reset(BareWindow({442, 270}));
    window = bare.get();
  }
  PaintCounter counter(window);
  window->show();
  WaitForFrame(counter);
  std::printf("%.1f\n", NowMicros());
  return 0;
}

int InProcess(int rounds) {
  Program p;
  PaintCounter form1Paints(&p.Form1), sheetPaints(&p.Form2);
  p.Form1.show();
  WaitForFrame(form1Paints);
  auto* box = p.Form2.findChild<QCheckBox*>(QStringLiteral("CheckBox17"));

  std::unique_ptr<QWidget> bare(BareWindow({1070, 651}));
  PaintCounter barePaints(bare.get());

  auto timed = [&](const char* name, auto&& action, PaintCounter& counter) {
    const double t0 = NowMicros();
    action();
    WaitForFrame(counter);
    std::printf("%s %.1f\n", name, NowMicros() - t0);
  };
  for (int r = 0; r < rounds; ++r) {
    timed(
        "start_to_sheet_frame", [&] { p.Form1.Button1->click(); }, sheetPaints);
    timed(
        "tick", [&] { box->click(); }, sheetPaints);
    timed(
        "button1_normal", [&] { p.Form2.Button1->click(); }, sheetPaints);
    timed(
        "button2_full", [&] { p.Form2.Button2->click(); }, sheetPaints);
    timed(
        "button3_show", [&] { p.Form2.Button3->click(); }, sheetPaints);
    timed(
        "button3_hide", [&] { p.Form2.Button3->click(); }, sheetPaints);
    timed(
        "button4_clear", [&] { p.Form2.Button4->click(); }, sheetPaints);
    if (r == 0) std::printf("peak_rss_kib %ld\n", PeakRssKib());
    p.Form2.close();
    WaitForFrame(form1Paints);
    timed(
        "bare_show_to_frame", [&] { bare->show(); }, barePaints);
    bare->hide();
  }
  return 0;
}

int BareRss() {
  std::unique_ptr<QWidget> bare(BareWindow({1070, 651}));
  PaintCounter counter(bare.get());
  bare->show();
  WaitForFrame(counter);
  std::printf("peak_rss_kib %ld\n", PeakRssKib());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const char* mode = argc > 1 ? argv[1] : "";
  const char* arg = argc > 2 ? argv[2] : "";
  if (!std::strcmp(mode, "start")) return Start(!std::strcmp(arg, "program"));
  if (!std::strcmp(mode, "inprocess")) return InProcess(std::atoi(arg) > 0 ? std::atoi(arg) : 30);
  if (!std::strcmp(mode, "rss")) return BareRss();
  std::fprintf(stderr, "usage: ui_bench start program|bare | inprocess N | rss bare\n");
  return 2;
}
