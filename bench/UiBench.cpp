// Timings of the real windows, for bench/ui_bench.py, which runs this under Xvfb.
//
//   ui_bench start program|floor  prints the CLOCK_MONOTONIC time of the first painted
//                                 frame of the selection window (or of the floor: a window
//                                 of its size with one label and one button in the design
//                                 font), then ends at once, so that a whole-process
//                                 instruction count is the start-up's
//   ui_bench inprocess N [SETTLE_MS]
//                                 shows the selection window, leaves the program idle for
//                                 SETTLE_MS (a user reading the window), then prints, one a
//                                 line, "name microseconds" for N rounds of: start button to
//                                 the sheet's first frame (the first round as first_show),
//                                 each sheet button and a tick to its repaint, the answers'
//                                 highlight, its end and the clearing again with all 256
//                                 boxes ticked (*_all_ticked), close back
//                                 to the selection window; and "peak_rss_kib K" and
//                                 "threads T" once the sheet is shown
//   ui_bench unpainted N [SETTLE_MS]
//                                 the same rounds, with every paint event of the sheet's
//                                 widgets dropped unhandled: what a show costs in Qt alone
//                                 (its dispatch, regions, backing store and flush), printed
//                                 as first_show_unpainted and later_show_unpainted
//   ui_bench floor N [SETTLE_MS]  the same for the floor: its window's frame, then
//                                 "peak_rss_kib K", then N shows of a bare window of the
//                                 sheet's size to their frame (the first as bare_first_show),
//                                 and "threads T" after the first
//   ui_bench start stock          as start, for both windows' designs built of stock Qt
//   ui_bench stock N [SETTLE_MS]  widgets alone, from the same rows, in the same fonts,
//                                 places and colours (no picture, no pre-paint, no deferred
//                                 build): what Qt itself costs for this design. The sheet's
//                                 first show and later shows are printed as
//                                 stock_first_show and stock_show, and "peak_rss_kib K"
//                                 once the sheet is shown, as for the program
//   ui_bench onscreen stock|floor runs the stock design (or the floor: its selection window
//                                 and a bare window of the sheet's size) as the program
//                                 runs, for bench/onscreen.py: the start button shows the
//                                 sheet and hides the selection window, closing the sheet
//                                 brings it back, closing the selection window ends it
//
// Under callgrind every timed span is also dumped as its own profile, named as printed.
#include <sys/resource.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "Controls.h"
#include "FormBuilder.h"
#include "Program.h"
#include "Session.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

double NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The process's threads, Qt's pooled ones included.
int ThreadCount() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
  return n;
}

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts the paint events of any widget of one window, and notes when a run of them
// ends. Widgets paint inside the window's backing-store sync, which flushes the frame
// before it returns, so the first event delivered to anything else after the paints
// comes once the frame is flushed; other events of the same batch may follow at once
// (a second exposure, the activation), and are not the frame's.
struct PaintCounter : QObject {
  explicit PaintCounter(QWidget* w) : window(w) { qApp->installEventFilter(this); }
  QWidget* window;
  int paints = 0;
  bool painting = false;
  double flushedAt = 0;  // when the last run of paints was over
  bool eventFilter(QObject* o, QEvent* e) override {
    const bool ours = o->isWidgetType() && static_cast<QWidget*>(o)->window() == window;
    if (e->type() == QEvent::Paint && ours) {
      ++paints;
      painting = true;
    } else if (painting && !ours) {
      painting = false;
      flushedAt = NowMicros();
    }
    return false;
  }
};

// Drops the paint events of the widgets it watches, before they reach them.
struct Unpainted : QObject {
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Paint; }
};

// Runs the event loop until the window has painted again and its frame is flushed;
// returns when that was.
double WaitForFrame(PaintCounter& counter) {
  const int before = counter.paints;
  counter.flushedAt = 0;
  while (counter.paints == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double returned = NowMicros();
  if (counter.painting) {  // the batch ended with the paints
    counter.painting = false;
    return returned;
  }
  return counter.flushedAt;
}

// Runs the event loop for a while, as the program does while the user reads the window.
void Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One timed span: its wall time to the frame printed, and under callgrind the
// instructions of the whole batch of events that brought the frame dumped.
template <class Action>
void Timed(const char* name, Action&& action, PaintCounter& counter) {
  CALLGRIND_ZERO_STATS;
  const double t0 = NowMicros();
  action();
  const double t = WaitForFrame(counter) - t0;
  CALLGRIND_DUMP_STATS_AT(name);
  std::printf("%s %.1f\n", name, t);
}

// A window of the given size with nothing on it, like a fresh QWidget.
QWidget* BareWindow(QSize size) {
  auto* w = new QWidget;
  w->setFixedSize(size);
  w->setWindowTitle(QStringLiteral("bare"));
  return w;
}

// The fair floor of the selection window: its size, and Japanese text in the design
// font through the same substitution, so that fontconfig and the font engine are paid.
QWidget* FloorWindow() {
  QWidget* w = BareWindow({442, 270});
  forms::ApplyFont(w, 12);
  auto* label = new QLabel(QStringLiteral("過去問題"), w);
  forms::ApplyFont(label, 19);
  label->move(40, 40);
  auto* button = new QPushButton(QStringLiteral("選択して開始"), w);
  forms::ApplyFont(button, 21);
  button->setGeometry(40, 208, 161, 49);
  return w;
}

// A component made of stock Qt widgets in the row's font and caption, where the
// program makes its own controls; group boxes, labels and buttons are stock in the
// program too.
QWidget* MakeStock(const forms::Component& c, QWidget* parent) {
  const QString caption = c.caption.toString();
  auto fonted = [&](auto* w) {
    if (c.fontPixels) forms::ApplyFont(w, c.fontPixels);
    return w;
  };
  switch (c.kind) {
    case forms::Kind::Panel: {
      auto* panel = new QFrame(parent);
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      return panel;
    }
    case forms::Kind::CheckBox:
      return fonted(new QCheckBox(caption, parent));
    case forms::Kind::RadioGroup: {
      auto* box = fonted(new QGroupBox(parent));
      box->setTitle(caption);
      // The items where the program's group places them, the first checked: their
      // cells need the group's size, which the builder would set only afterwards.
      box->setGeometry(c.left, c.top, c.width, c.height);
      auto* group = new QButtonGroup(box);
      const int count = static_cast<int>(c.items.size());
      for (int i = 0; i < count; ++i) {
        auto* item = new QRadioButton(
            QString::fromUtf8(c.items[i].data(), static_cast<qsizetype>(c.items[i].size())), box);
        item->setGeometry(forms::ItemCell(box->contentsRect(), count, c.columns, i));
        group->addButton(item, i);
      }
      group->button(0)->setChecked(true);
      return box;
    }
    default:
      return forms::MakeControl(c, parent);
  }
}

// The selection window's design in stock widgets.
QWidget* StockSelectionWindow() {
  auto* w = new QWidget;
  w->setWindowTitle(QStringLiteral("2級電気工事施工管理技術検定試験(サンプル版)"));
  w->setFixedSize(442, 270);
  forms::ApplyFont(w, 12);
  forms::Build(w, "Form1", Unit1::Description(), nullptr, MakeStock);
  return w;
}

// The sheet's design in stock widgets: its client area in a scroll area filling the window.
QWidget* StockSheet() {
  auto* w = new QWidget;
  w->setWindowTitle(QStringLiteral("回答用紙"));
  forms::ApplyFont(w, 12);
  auto* scroll = new QScrollArea(w);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* client = new QWidget;
  client->setFixedSize(945, 905);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  scroll->setWidget(client);
  forms::Build(client, "Form2", Unit2::Description(), nullptr, MakeStock);
  w->resize(1070, 651);
  return w;
}

[[noreturn]] void EndNow() {
  std::fflush(stdout);
  _exit(0);  // the count ends with the frame: no teardown
}

enum class Kind { Program, Floor, Stock };

int Start(Kind kind) {
  std::unique_ptr<Program> p;
  std::unique_ptr<QWidget> other;
  QWidget* window = nullptr;
  if (kind == Kind::Program) {
    PrepareApplication();
    p = std::make_unique<Program>();
    window = &p->Form1;
  } else {
    other.reset(kind == Kind::Floor ? FloorWindow() : StockSelectionWindow());
    window = other.get();
  }
  PaintCounter counter(window);
  window->show();
  std::printf("%.1f\n", WaitForFrame(counter));
  EndNow();
}

int InProcess(int rounds, int settleMs, bool unpainted) {
  PrepareApplication();
  Program p;
  PaintCounter form1Paints(&p.Form1), sheetPaints(&p.Form2);
  p.Form1.show();
  WaitForFrame(form1Paints);
  Idle(settleMs);
  Unpainted dropper;
  if (unpainted) {
    p.Form2.BuildComponents();
    p.Form2.installEventFilter(&dropper);
    for (QWidget* w : p.Form2.findChildren<QWidget*>()) w->installEventFilter(&dropper);
  }

  for (int r = 0; r < rounds; ++r) {
    const char* show = r == 0 ? (unpainted ? "first_show_unpainted" : "first_show")
                              : (unpainted ? "later_show_unpainted" : "start_to_sheet_frame");
    Timed(
        show, [&] { p.Form1.Button1->click(); }, sheetPaints);
    if (r == 0) std::printf("peak_rss_kib %ld\nthreads %d\n", PeakRssKib(), ThreadCount());
    auto* box = p.Form2.findChild<QCheckBox*>(QStringLiteral("CheckBox17"));
    Timed(
        "tick", [&] { box->click(); }, sheetPaints);
    using Press = std::pair<const char*, QPushButton*>;
    auto press = [&](std::initializer_list<Press> presses) {
      for (auto [name, button] : presses)
        Timed(
            name, [button] { button->click(); }, sheetPaints);
    };
    press({{"button1_normal", p.Form2.Button1},
           {"button2_full", p.Form2.Button2},
           {"button3_show", p.Form2.Button3},
           {"button3_hide", p.Form2.Button3},
           {"button4_clear", p.Form2.Button4}});
    // The worst cases: every box ticked, so that each of the 256 changes and repaints.
    for (QCheckBox* b : p.Form2.ClientArea()->findChildren<QCheckBox*>()) b->setChecked(true);
    WaitForFrame(sheetPaints);
    press({{"button3_show_all_ticked", p.Form2.Button3},
           {"button3_hide_all_ticked", p.Form2.Button3},
           {"button4_clear_all_ticked", p.Form2.Button4}});
    p.Form2.close();
    WaitForFrame(form1Paints);
  }
  EndNow();
}

int Stock(int rounds, int settleMs) {
  std::unique_ptr<QWidget> selection(StockSelectionWindow());
  PaintCounter selectionPaints(selection.get());
  selection->show();
  WaitForFrame(selectionPaints);
  std::unique_ptr<QWidget> sheet(StockSheet());
  PaintCounter sheetPaints(sheet.get());
  Idle(settleMs);
  for (int r = 0; r < rounds; ++r) {
    Timed(
        r == 0 ? "stock_first_show" : "stock_show",
        [&] {
          sheet->show();
          selection->hide();
        },
        sheetPaints);
    if (r == 0) std::printf("peak_rss_kib %ld\n", PeakRssKib());
    sheet->hide();
    selection->show();
    WaitForFrame(selectionPaints);
  }
  EndNow();
}

int Floor(int rounds, int settleMs) {
  std::unique_ptr<QWidget> floor(FloorWindow());
  PaintCounter floorPaints(floor.get());
  floor->show();
  WaitForFrame(floorPaints);
  Idle(settleMs);
  std::printf("peak_rss_kib %ld\n", PeakRssKib());

  std::unique_ptr<QWidget> bare(BareWindow({1070, 651}));
  PaintCounter barePaints(bare.get());
  for (int r = 0; r < rounds; ++r) {
    Timed(
        r == 0 ? "bare_first_show" : "bare_show_to_frame", [&] { bare->show(); }, barePaints);
    if (r == 0) std::printf("threads %d\n", ThreadCount());
    bare->hide();
  }
  EndNow();
}

// Hides `sheet` and shows `selection` when the window system closes the sheet.
struct BackOnClose : QObject {
  BackOnClose(QWidget* sheet, QWidget* selection) : sheet_(sheet), selection_(selection) {
    sheet->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Close) return false;
    e->ignore();
    sheet_->hide();
    selection_->show();
    return true;
  }
  QWidget* sheet_;
  QWidget* selection_;
};

int OnScreen(bool floor) {
  std::unique_ptr<QWidget> selection(floor ? FloorWindow() : StockSelectionWindow());
  std::unique_ptr<QWidget> sheet(floor ? BareWindow({1070, 651}) : StockSheet());
  if (floor) {  // found by the titles the program's windows carry
    selection->setWindowTitle(QStringLiteral("2級電気工事施工管理技術検定試験(サンプル版)"));
    sheet->setWindowTitle(QStringLiteral("回答用紙"));
  }
  sheet->setAttribute(Qt::WA_QuitOnClose, false);
  const BackOnClose back(sheet.get(), selection.get());
  auto* start = selection->findChildren<QPushButton*>().value(0);
  QObject::connect(start, &QPushButton::clicked, selection.get(), [&] {
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    selection->hide();
  });
  selection->show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  session::DeclineInputMethods();  // as the program does before its application
  QApplication app(argc, argv);
  const char* mode = argc > 1 ? argv[1] : "";
  const char* arg = argc > 2 ? argv[2] : "";
  const int rounds = std::atoi(arg) > 0 ? std::atoi(arg) : 30;
  const int settleMs = argc > 3 ? std::atoi(argv[3]) : 500;
  if (!std::strcmp(mode, "start"))
    return Start(!std::strcmp(arg, "program") ? Kind::Program
                 : !std::strcmp(arg, "stock") ? Kind::Stock
                                              : Kind::Floor);
  if (!std::strcmp(mode, "stock")) return Stock(rounds, settleMs);
  if (!std::strcmp(mode, "inprocess")) return InProcess(rounds, settleMs, false);
  if (!std::strcmp(mode, "unpainted")) return InProcess(rounds, settleMs, true);
  if (!std::strcmp(mode, "floor")) return Floor(rounds, settleMs);
  if (!std::strcmp(mode, "onscreen")) return OnScreen(!std::strcmp(arg, "floor"));
  std::fprintf(stderr,
               "usage: ui_bench start program|floor|stock | inprocess|unpainted|floor|stock N [SETTLE_MS]\n");
  return 2;
}
