// Choice boxes repaint when what they show changes, and only then, and show what they hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPaintEvent>
#include <QScreen>
#include <QStyleOption>
#include <QTest>
#include <functional>
#include <vector>

#include "Controls.h"
#include "HeldPool.h"
#include "Pixels.h"

namespace {

struct PaintCount : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    paints += e->type() == QEvent::Paint;
    return false;
  }
};

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Fills a widget with its own colour, as the sheet's panels and boxes.
template <class W>
W* Filled(W* w, QColor colour) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
  return w;
}

// A widget painted, as a whole, exactly as another.
void ExpectGrabbedAlike(QWidget& shown, QWidget& drawn) {
  const QImage expected = drawn.grab().toImage();
  EXPECT_FALSE(expected.isNull());
  EXPECT_EQ(shown.grab().toImage().convertToFormat(QImage::Format_RGB32),
            expected.convertToFormat(QImage::Format_RGB32));
}

using Step = std::function<void(forms::TCheckBox&)>;
const Step Black = [](forms::TCheckBox& b) { b.SetFontColor(sheet::clBlack); };
const Step Red = [](forms::TCheckBox& b) { b.SetFontColor(sheet::clRed); };
const Step Bold = [](forms::TCheckBox& b) { b.SetBold(true); };
const Step Regular = [](forms::TCheckBox& b) { b.SetBold(false); };
const Step BlueText = [](forms::TCheckBox& b) {
  QPalette p = b.palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  b.setPalette(p);
};

TEST(ChoiceBox, RepaintsOnlyWhenItsCaptionChanges) {
  struct Case {
    const char* name;
    std::vector<Step> before;  // settled before counting
    Step step;
    bool repaints;
  };
  const Case cases[] = {
      {"black on a box showing the window text's black", {}, Black, false},
      {"red on a box showing black", {}, Red, true},
      {"red on a red box", {Red}, Red, false},
      {"black on a red box", {Red}, Black, true},
      {"black on a box set black", {Black}, Black, false},
      {"black on a box showing blue window text", {BlueText}, Black, true},
      {"black on a box set black before its window text turned blue", {Black, BlueText}, Black, false},
      {"regular on a regular box", {}, Regular, false},
      {"bold on a regular box", {}, Bold, true},
      {"bold on a bold box", {Bold}, Bold, false},
      {"regular on a bold box", {Bold}, Regular, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* box = new forms::TCheckBox(QStringLiteral("1"), &window);
    box->setGeometry(8, 8, 33, 17);
    window.resize(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black)) << "the style's window text";
    for (const Step& s : c.before) s(*box);
    Settle();
    PaintCount count;
    box->installEventFilter(&count);
    c.step(*box);
    Settle();
    EXPECT_EQ(count.paints > 0, c.repaints);
  }
}

}  // namespace

namespace {

const Step Tick = [](forms::TCheckBox& b) { b.setChecked(true); };
const Step Untick = [](forms::TCheckBox& b) { b.setChecked(false); };
// The answers' highlight and its end, as the sheet sets them: in one step each.
const Step Highlight = [](forms::TCheckBox& b) {
  b.SetFontColor(sheet::clRed);
  b.SetBold(true);
};
const Step Plain = [](forms::TCheckBox& b) {
  b.SetFontColor(sheet::clBlack);
  b.SetBold(false);
};
const Step Disable = [](forms::TCheckBox& b) { b.setEnabled(false); };
const Step BlueGround = [](forms::TCheckBox& b) {
  QPalette p = b.parentWidget()->palette();
  p.setColor(QPalette::Window, QColor(70, 110, 170));
  b.parentWidget()->setPalette(p);
};
const Step OtherCaption = [](forms::TCheckBox& b) { b.setText(QStringLiteral("4")); };
const Step LargerFont = [](forms::TCheckBox& b) {
  QFont f = b.font();
  f.setPixelSize(15);
  b.setFont(f);
};

// A box on a filled panel of the sheet's gray, with that gray as its ground: painted by
// the box itself, as the sheet's, or filled by Qt.
forms::TCheckBox* FilledBox(QWidget& window, int left, bool asTheSheet = true) {
  auto* panel = Filled(new QWidget(&window), QColor(128, 128, 128));
  panel->setGeometry(left, 0, 50, 30);
  auto* box = new forms::TCheckBox(QStringLiteral("3"), panel);
  if (asTheSheet)
    box->SetPaintsGround(true);
  else
    box->setAutoFillBackground(true);
  box->setBackgroundRole(QPalette::Window);  // as the sheet's boxes, not the button face
  box->setFocusPolicy(Qt::NoFocus);          // the focus mark is drawn over either
  box->setGeometry(8, 8, 33, 17);
  return box;
}

TEST(ChoiceBox, LooksAsDrawnAfreshWhateverItShowedBefore) {
  struct Case {
    const char* name;
    std::vector<Step> shownBefore;  // each step painted before the next
    std::vector<Step> state;        // the state both boxes are then put in
  };
  const Case cases[] = {
      {"ticked", {}, {Tick}},
      {"unticked after a tick", {Tick}, {Untick}},
      {"red, bold and ticked", {Red, Bold}, {Tick}},
      {"red, having shown black", {}, {Red}},
      {"back to black and regular", {Tick, Red, Bold}, {Untick, Black, Regular}},
      {"highlighted again after a plain look", {Highlight, Plain}, {Highlight}},
      {"plain again after a highlight", {Highlight, Plain, Highlight}, {Plain}},
      {"on another panel colour", {Tick, Red}, {BlueGround}},
      {"in another window text colour", {Tick}, {BlueText}},
      {"in a larger font", {Bold, Red}, {LargerFont}},
      {"with another caption", {Tick}, {OtherCaption}},
      {"disabled", {Tick}, {Disable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(110, 30);
    forms::TCheckBox* box = FilledBox(window, 0);
    // The same box filled by Qt and drawn as the style would, with no picture of its own.
    forms::TCheckBox* drawn = FilledBox(window, 55, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drawn->setAttribute(Qt::WA_OpaquePaintEvent, false);
    for (const Step& s : c.shownBefore) {
      s(*box);
      box->grab();
    }
    for (const Step& s : c.shownBefore) s(*drawn);
    for (const Step& s : c.state) {
      s(*box);
      s(*drawn);
    }
    ExpectGrabbedAlike(*box, *drawn);
  }
}

}  // namespace

namespace {

using GroupStep = std::function<void(forms::TGroupBox&)>;

// A question box as the sheet makes it: titled, filled with its gray.
forms::TGroupBox* QuestionBox(QWidget& window, int left) {
  auto* box = Filled(new forms::TGroupBox(QStringLiteral("問題7"), &window), QColor(128, 128, 128));
  box->setGeometry(left, 0, 169, 41);
  return box;
}

TEST(QuestionBox, LooksAsDrawnAfreshWhateverItShowedBefore) {
  const GroupStep blueGround = [](forms::TGroupBox& b) {
    QPalette p = b.palette();
    p.setColor(QPalette::Window, QColor(70, 110, 170));
    b.setPalette(p);
  };
  const GroupStep wider = [](forms::TGroupBox& b) { b.resize(200, 60); };
  const GroupStep disable = [](forms::TGroupBox& b) { b.setEnabled(false); };
  const GroupStep retitle = [](forms::TGroupBox& b) { b.setTitle(QStringLiteral("問題64")); };
  struct Case {
    const char* name;
    std::vector<GroupStep> steps;  // each painted before the next
  };
  const Case cases[] = {
      {"as made", {}},
      {"on another ground", {blueGround}},
      {"wider", {wider}},
      {"disabled, then on another ground", {disable, blueGround}},
      {"retitled and wider", {retitle, wider}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(420, 70);
    forms::TGroupBox* box = QuestionBox(window, 0);
    // The same box filled by Qt and framed on that fill, with no picture of its own.
    forms::TGroupBox* drawn = QuestionBox(window, 210);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->grab();
    for (const GroupStep& s : c.steps) {
      s(*box);
      box->grab();
      s(*drawn);
    }
    drawn->setAttribute(Qt::WA_OpaquePaintEvent, false);
    ExpectGrabbedAlike(*box, *drawn);
  }
}

}  // namespace

namespace {

using pixels::DifferentPixels;
using pixels::OnScreen;

// The largest difference of any colour channel of any pixel.
int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

// One control of ours and the stock Qt control it must look like, made alike.
struct Pair {
  const char* name;
  std::function<QWidget*(QWidget& parent, bool ours)> make;
  std::vector<std::function<void(QWidget&)>> steps;  // each shown on the screen before the next
  QSize size;
};

// Four choice boxes on a box, painting their ground, as a question of the sheet.
void AddChoices(QWidget* box) {
  for (int c = 0; c < 4; ++c) {
    auto* choice = new forms::TCheckBox(QString::number(c + 1), box);
    choice->SetPaintsGround(true);
    choice->setBackgroundRole(QPalette::Window);
    choice->setFocusPolicy(Qt::NoFocus);
    choice->setGeometry(8 + 40 * c, 16, 33, 17);
  }
}

QGroupBox* Group(QWidget& parent, bool ours, const QString& title) {
  return ours ? new forms::TGroupBox(title, &parent) : new QGroupBox(title, &parent);
}

TEST(OnTheScreen, EachControlLooksAsTheStockOneItStandsFor) {
  const QColor gray(128, 128, 128), silver(192, 192, 192);
  auto question = [=](QWidget& parent, bool ours) -> QWidget* {
    QWidget* box = Filled(Group(parent, ours, QStringLiteral("問題7")), gray);
    AddChoices(box);
    return box;
  };
  // Larger than any frame kept as a picture, with filled panels and questions on it.
  auto exam = [=](QWidget& parent, bool ours) -> QWidget* {
    QWidget* frame = Filled(Group(parent, ours, QStringLiteral("（制限時間 2時間30分）")), silver);
    auto* panel = Filled(new QFrame(frame), gray);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(8, 24, 160, 250);
    for (int q = 0; q < 5; ++q) question(*frame, true)->setGeometry(180, 32 + 48 * q, 169, 41);
    return frame;
  };
  // A panel with questions on it, as the sheet's.
  auto panel = [=](QWidget& parent, bool ours) -> QWidget* {
    QFrame* frame = ours ? new forms::TPanel(&parent) : new QFrame(&parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Filled(frame, gray);
    for (int q = 0; q < 3; ++q) question(*frame, true)->setGeometry(8, 20 + 60 * q, 169, 41);
    return frame;
  };
  auto disable = [](QWidget& w) { w.setEnabled(false); };
  auto largerFont = [](QWidget& w) {
    QFont f = w.font();
    f.setPixelSize(20);
    w.setFont(f);
  };
  auto largerQuestion = [=](QWidget& parent, bool ours) {
    QWidget* box = question(parent, ours);
    largerFont(*box);
    return box;
  };
  auto blue = [](QWidget& w) {
    QPalette p = w.palette();
    p.setColor(QPalette::Window, QColor(70, 110, 170));
    p.setColor(QPalette::Button, QColor(70, 110, 170));
    w.setPalette(p);
  };
  static const std::string_view years[] = {"平成21年度", "平成22年度", "平成23年度", "平成24年度"};
  auto radios = [](QWidget& parent, bool ours) -> QWidget* {
    auto* group = new forms::TRadioGroup(years, 1, &parent);
    group->setTitle(QStringLiteral("過去問題"));
    group->setGeometry(0, 0, 200, 150);
    group->ArrangeButtons();
    if (ours) return group;
    // The same buttons in the same places, on a stock group box.
    auto* stock = new QGroupBox(group->title(), &parent);
    stock->setGeometry(group->geometry());
    for (QAbstractButton* b : group->buttons()) b->setParent(stock);
    delete group;
    return stock;
  };
  const Pair pairs[] = {
      {"a question box", question, {}, {169, 41}},
      {"a question box, disabled", question, {disable}, {169, 41}},
      {"a question box on another ground", question, {blue}, {169, 41}},
      // After the boxes above, of the same size in another font.
      {"a question box in a larger font", largerQuestion, {}, {169, 41}},
      {"a question box whose font grew", question, {largerFont}, {169, 41}},
      {"a panel under questions", panel, {}, {200, 220}},
      {"a panel under questions, disabled", panel, {disable}, {200, 220}},
      {"the exam frame", exam, {}, {360, 300}},
      {"the exam frame on another ground", exam, {blue}, {360, 300}},
      {"the years' radio group", radios, {}, {200, 150}},
      {"the years' radio group, disabled", radios, {disable}, {200, 150}},
  };
  for (const Pair& c : pairs) {
    SCOPED_TRACE(c.name);
    // Each in a window of its own at the same place: Qt stretches a frame's picture with
    // roundings that follow the place on the window.
    QWidget oursWindow, stockWindow;
    QWidget* ours = c.make(oursWindow, true);
    QWidget* stock = c.make(stockWindow, false);
    for (auto [window, w] : {std::pair{&oursWindow, ours}, std::pair{&stockWindow, stock}}) {
      window->resize(c.size + QSize(20, 20));
      w->setGeometry(QRect(QPoint(10, 10), c.size));
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Qt cuts opaque children out of what a parent paints: the stock one paints whole.
    for (auto* choice : stock->findChildren<forms::TCheckBox*>())
      choice->setAttribute(Qt::WA_OpaquePaintEvent, false);
    stock->update();
    Settle();
    for (const auto& step : c.steps) {
      step(*ours);
      step(*stock);
      Settle();
      OnScreen(oursWindow);
    }
    const QImage shown = OnScreen(oursWindow).copy(QRect(ours->pos(), c.size));
    const QImage expected = OnScreen(stockWindow).copy(QRect(stock->pos(), c.size));
    EXPECT_FALSE(expected.isNull());
    // Our frames are drawn into pictures at their origin, the stock one where the widget
    // is: Qt's stretching of the style's frame rounds a shade apart there, nothing more.
    EXPECT_LE(LargestDifference(shown, expected), 1);
    // And what the screen shows, painted around opaque children, is the whole picture.
    EXPECT_EQ(DifferentPixels(shown, ours->grab().toImage().convertToFormat(shown.format())), 0);
  }
}

}  // namespace

namespace {

// Colour fringes of subpixel antialiasing: a pixel whose channels differ.
long ColouredPixels(const QImage& image) {
  long n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
    }
  return n;
}

TEST(ChoiceBox, OnTheScreenAsTheStockBoxDrawsItsCaption) {
  // Qt draws text on a widget with the glyphs the font configuration asks for, subpixel
  // ones included, and into a picture always with gray ones: a caption kept in a
  // picture must still look as the stock box draws it. Run as well with subpixel glyphs.
  const bool subpixel = qEnvironmentVariable("FONTCONFIG_FILE").contains(QLatin1String("subpixel"));
  for (bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    QWidget window;
    window.resize(120, 30);
    auto* ours = new forms::TCheckBox(QStringLiteral("3"), &window);
    ours->SetPaintsGround(true);
    ours->SetBold(bold);
    auto* stock = new QCheckBox(QStringLiteral("3"), &window);
    stock->setAutoFillBackground(true);
    QFont font = stock->font();
    font.setBold(bold);
    stock->setFont(font);
    for (auto [w, left] : {std::pair<QWidget*, int>{ours, 0}, {stock, 60}}) {
      w->setBackgroundRole(QPalette::Window);
      w->setFocusPolicy(Qt::NoFocus);
      w->setGeometry(left, 4, 40, 20);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
    const QImage screen = OnScreen(window);
    const QImage shown = screen.copy(ours->geometry()), expected = screen.copy(stock->geometry());
    if (subpixel) {
      ASSERT_GT(ColouredPixels(expected), 0) << "the stock box draws no subpixel glyphs here";
    }
    EXPECT_EQ(DifferentPixels(shown, expected), 0);
  }
}

}  // namespace

namespace {

TEST(ChoiceBox, MarkShowsTheColoursOfItsOwnColourGroup) {
  // Two boxes whose palettes differ in one colour group alone: the second must not be
  // handed the first one's picture of its mark, in whichever group that is.
  struct Case {
    const char* name;
    QPalette::ColorGroup group;
    bool enabled;
  };
  const Case cases[] = {
      {"enabled, the Active colours changed", QPalette::Active, true},
      {"disabled, the Disabled colours changed", QPalette::Disabled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(150, 30);
    QPalette changed = window.palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text,
                      QPalette::WindowText, QPalette::Light, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
      changed.setColor(c.group, role, QColor(70, 110, 170));
    auto make = [&](QCheckBox* box, int left, const QPalette& palette) {
      box->setParent(&window);
      box->setPalette(palette);
      box->setBackgroundRole(QPalette::Window);
      box->setFocusPolicy(Qt::NoFocus);
      box->setEnabled(c.enabled);
      box->setGeometry(left, 4, 40, 20);
      return box;
    };
    auto* first = new forms::TCheckBox(QStringLiteral("1"));
    first->SetPaintsGround(true);
    make(first, 0, window.palette());
    auto* second = new forms::TCheckBox(QStringLiteral("1"));
    second->SetPaintsGround(true);
    make(second, 50, changed);
    auto* stock = make(new QCheckBox(QStringLiteral("1")), 100, changed);
    stock->setAutoFillBackground(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    first->grab();  // its mark drawn first, in the unchanged colours

    QStyleOptionButton opt;
    opt.initFrom(stock);
    const QRect mark = stock->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, stock);
    auto markOf = [&](QWidget* box) {
      return box->grab().toImage().copy(mark).convertToFormat(QImage::Format_RGB32);
    };
    const QImage expected = markOf(stock);
    ASSERT_GT(LargestDifference(markOf(first), expected), 1) << "else the colours changed are not the mark's";
    // Blended from its picture, a mark may round a shade apart from one drawn in place.
    EXPECT_LE(LargestDifference(markOf(second), expected), 1);
  }
}

}  // namespace

namespace {

TEST(PerRect, FillsThroughAClipOfManyPartsWithoutWaitingOnThePool) {
  // Through a clip of many parts, Qt's raster engine fills and blends span by span and
  // hands a run of more than about 96 spans to the global thread pool, while the painting
  // thread waits; one rectangle at a time, it fills directly. Else PerRect is not needed.
  QImage target(200, 400, QImage::Format_RGB32);
  QImage picture(target.size(), QImage::Format_RGB32);
  picture.fill(QColor(128, 128, 128));
  QRegion parts;
  for (int y = 0; y < target.height(); y += 2) parts += QRect(y % 7, y, 150, 1);
  ASSERT_GT(parts.rectCount(), 96);
  for (bool perRect : {false, true}) {
    SCOPED_TRACE(perRect ? "one rectangle at a time" : "through the whole clip");
    HeldPool held(500);
    QPainter p(&target);
    if (perRect) {
      pictures::PerRect(p, parts, [&] { p.drawImage(0, 0, picture); });
    } else {
      p.setClipRegion(parts);
      p.drawImage(0, 0, picture);
    }
    p.end();
    EXPECT_EQ(held.Release(), perRect) << "whether the paint went on while the pool's worker was held";
  }
}

}  // namespace
