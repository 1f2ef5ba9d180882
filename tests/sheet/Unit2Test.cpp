/*
 * Builds the real sheet window and checks its layout, looks, keyboard order, scoring, painting and
 * closing, driving the widgets with simulated mouse and key input. The expected layout is
 * generated from hand-written tables and compared with the window's widgets by object name. The
 * fixture gives a new form, with its own year and variables, to each test that uses it; a test
 * that needs the window on the screen calls Start, which picks the year and then shows it. Focus
 * tests also wait for the window to become active, because it has no keyboard focus before that.
 */
#include "Unit2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Controls.h"
#include "MeasuredFonts.h"
#include "Program.h"

namespace {

// What the sheet must look like, written out from the layout tables.
struct Expected {
  const char* kind;
  QString name, parent;
  QRect rect;
  QString caption;
  bool autoSize = false;  // size follows the text; only the place is fixed
};

// Tables are laid out by hand, one row a line.
// clang-format off
std::vector<Expected> ExpectedComponents() {
  std::vector<Expected> rows;
  // The sizes of auto-sized labels are listed but not compared; label 19 passes false, so its 26
  // by 19 must hold exactly.
  auto label = [&](int n, QString parent, int x, int y, int w, int h, QString caption, bool autoSize = true) {
    rows.push_back({"QLabel", QString("Label%1").arg(n), parent, {x, y, w, h}, caption, autoSize});
  };
  label(1, "Form2", 8, 8, 44, 16, "Label1");
  label(2, "Form2", 8, 32, 211, 12, "全64問中 40問を選択し、回答して下さい。");
  label(3, "Form2", 8, 48, 316, 12, "選択問題の回答数が、指定数を超えた場合は減点となります。");
  label(18, "Form2", 576, 48, 5, 16, "");
  label(19, "Form2", 630, 47, 26, 19, "0", false);
  label(20, "Form2", 664, 48, 48, 16, "問正解");
  label(21, "Form2", 736, 48, 176, 16, "正解24問以上が合格圏内");
  auto button = [&](int n, int x, int y, int w, QString caption) {
    rows.push_back({"QPushButton", QString("Button%1").arg(n), "Form2", {x, y, w, 33}, caption});
  };
  button(1, 336, 8, 65, "通常採点");
  button(2, 416, 8, 65, "全採点");
  button(3, 512, 8, 65, "正解表示");
  button(4, 336, 48, 145, "回答クリア");
  rows.push_back({"QGroupBox", "GroupBox5", "Form2", {8, 88, 937, 817}, "（制限時間 2時間30分）"});

  const struct {
    int n, x, y, w, h;
  } panels[] = {{1, 8, 24, 361, 348}, {2, 374, 24, 555, 348}, {3, 200, 381, 361, 425},
                {4, 8, 381, 185, 337}, {5, 8, 728, 185, 78},  {6, 568, 381, 361, 425}};
  for (auto p : panels) rows.push_back({"QFrame", QString("Panel%1").arg(p.n), "GroupBox5", {p.x, p.y, p.w, p.h}, ""});
  label(4, "Panel1", 80, 312, 105, 15, "12問のうち8問を");
  label(5, "Panel1", 184, 312, 85, 15, "選択して回答");
  label(6, "Panel2", 392, 304, 113, 15, "20問のうち11問を");
  label(7, "Panel2", 400, 320, 85, 15, "選択して回答");
  label(8, "Panel3", 224, 296, 105, 15, "13問のうち9問を");
  label(9, "Panel3", 232, 330, 85, 15, "選択して回答");
  label(10, "Panel4", 48, 296, 97, 15, "6問のうち3問を");
  label(11, "Panel4", 56, 314, 85, 15, "選択して回答");
  label(13, "Panel5", 64, 58, 60, 15, "全問回答");
  label(12, "Panel6", 80, 344, 105, 15, "12問のうち8問を");
  label(14, "Panel6", 184, 344, 85, 15, "選択して回答");

  // A run is a column of consecutive questions, 48 pixels from one to the next, whose box names
  // count up from firstName. In the run of questions 7 to 12, which starts at (192, 32) with
  // GroupBox8, question 8 becomes GroupBox9 at (192, 80) with check boxes 29 to 32.
  const struct {
    int first, last;
    const char* parent;
    int left, top, firstName;
  } runs[] = {{1, 4, "GroupBox5", 16, 32, 59},    {5, 6, "GroupBox5", 16, 224, 6},   {7, 12, "GroupBox5", 192, 32, 8},
              {13, 19, "GroupBox5", 384, 32, 14}, {20, 26, "GroupBox5", 560, 32, 21}, {27, 32, "GroupBox5", 736, 32, 28},
              {33, 38, "GroupBox5", 16, 384, 34}, {39, 39, "GroupBox5", 16, 736, 40}, {40, 47, "GroupBox5", 208, 384, 41},
              {48, 52, "GroupBox5", 384, 384, 49}, {53, 56, "GroupBox5", 576, 384, 54}, {57, 58, "Panel6", 8, 192, 1},
              {59, 60, "GroupBox5", 752, 384, 3}, {61, 61, "GroupBox5", 752, 480, 58}, {62, 62, "GroupBox5", 752, 528, 63},
              {63, 64, "Panel6", 184, 192, 64}};
  for (auto r : runs) {
    for (int q = r.first; q <= r.last; ++q) {
      const QString box = QString("GroupBox%1").arg(r.firstName + q - r.first);
      rows.push_back({"QGroupBox", box, r.parent, {r.left, r.top + 48 * (q - r.first), 169, 41}, QString("問題%1").arg(q)});
      for (int c = 1; c <= 4; ++c)
        rows.push_back({"QCheckBox", QString("CheckBox%1").arg(4 * (q - 1) + c), box, {8 + 40 * (c - 1), 16, 33, 17},
                        QString::number(c)});
    }
  }
  return rows;
}
// clang-format on

QString CaptionOf(QWidget* w) {
  // QLabel is asked first, and the check boxes and push buttons share the QAbstractButton branch.
  // A panel matches none of the three and gives the empty caption its row expects.
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return "";
}

struct SheetWindow : testing::Test {
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  QWidget form1;
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(unit1, unit2);

  void SetUp() override {
    form->SetSelectionWindow(&form1);
    PlaceWindows(form1, *form);
  }

  // The year has to be chosen first, because showing the hidden sheet opens it for the year in
  // unit1. A failed ASSERT here leaves only Start, and the calling test goes on.
  void Start(int year) {
    exam::SelectExamYear(unit1, year);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // A missing name or a wrong type is reported but still returns null, so the callers count on the
  // name being there.
  template <class T = QWidget>
  T* Get(const QString& name) const {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  QCheckBox* Box(int n) const { return Get<QCheckBox>(QString("CheckBox%1").arg(n)); }
  int Correct(int q) const { return exam::BoxNumber(q, unit2.AnswerKey[q]); }
  bool Highlighted(int n) const {
    auto* b = qobject_cast<forms::TCheckBox*>(Box(n));
    return b->Bold() && b->FontColor() == QColor(255, 0, 0);
  }
  void Click(QWidget* w) {
    form->ScrollArea()->ensureWidgetVisible(w);  // as a user scrolls to it
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  }
  QString Text(const char* label) const { return Get<QLabel>(label)->text(); }
};

TEST_F(SheetWindow, EveryComponentAsTheLayoutTablesSay) {
  const std::map<std::string, const QMetaObject*> kinds = {
      {"QLabel", &QLabel::staticMetaObject},
      {"QPushButton", &QPushButton::staticMetaObject},
      {"QGroupBox", &QGroupBox::staticMetaObject},
      {"QFrame", &QFrame::staticMetaObject},
      {"QCheckBox", &forms::TCheckBox::staticMetaObject}};
  const auto rows = ExpectedComponents();
  // 18 labels, 4 buttons, the outer frame and 6 panels make 29; 64 questions with a group box and
  // 4 check boxes each add 320.
  ASSERT_EQ(rows.size(), 349u);
  int found = 0;
  for (const Expected& e : rows) {
    SCOPED_TRACE(e.name.toStdString());
    const auto matches = form->findChildren<QWidget*>(e.name);
    ASSERT_EQ(matches.size(), 1);
    QWidget* w = matches.front();
    EXPECT_TRUE(w->metaObject()->inherits(kinds.at(e.kind))) << w->metaObject()->className();
    if (std::string(e.kind) == "QFrame") {
      // QLabel derives from QFrame, so the inheritance test alone would accept a label in a
      // panel's place.
      EXPECT_EQ(w->metaObject(), &forms::TPanel::staticMetaObject);  // a panel, not a label
    }
    const QWidget* parent = w->parentWidget();
    EXPECT_EQ(parent == form->ClientArea() ? QString("Form2") : parent->objectName(), e.parent);
    EXPECT_EQ(w->pos(), e.rect.topLeft());
    if (!e.autoSize) {
      EXPECT_EQ(w->size(), e.rect.size());
    }
    EXPECT_EQ(CaptionOf(w), e.caption);
    ++found;
  }
  // Nothing beyond the tables: the client area holds exactly these controls.
  EXPECT_EQ(form->ClientArea()->findChildren<QWidget*>().size(), found);
  EXPECT_EQ(form->windowTitle(), "回答用紙");
}

TEST_F(SheetWindow, AutoSizedLabelsAreMeasuredInTheFontTheyShow) {
  // Sized to the text in the font that draws it, both as built and once shown: a label
  // measured in another font is cut off or leaves a gap.
  auto check = [&](const char* when) {
    // sizeHint() is worked out from the label's present font and text, so equality shows that the
    // size was taken with both. Labels of fixed size are passed over.
    for (const forms::Component& c : Unit2::Description()) {
      if (c.kind != forms::Kind::Label || !c.autoSize) continue;
      auto* label = Get<QLabel>(c.name.toString());
      EXPECT_EQ(label->size(), label->sizeHint()) << when << ": " << c.name.toString().toStdString();
    }
  };
  check("built");
  Start(0);
  // By now the title has gone from "Label1" to that of the year, so the labels are also checked
  // after a change of text.
  check("shown");
}

// A plain test rather than the fixture: the recorder has to be in place before the form is built,
// and the fixture builds its form before the test body runs.
TEST(SheetBuild, GroupBoxesAreMeasuredOnlyInTheFontTheyShow) {
  // A box measured first in its parent's font makes Qt load a font engine, with its
  // glyphs, that nothing on the screen uses.
  const measured::GroupBoxFonts fonts;
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  const TForm2 form(unit1, unit2);
  // With nothing recorded, the comparison below would pass without having checked a box.
  ASSERT_GT(fonts.Count(), 0u);
  EXPECT_EQ(fonts.InOtherFonts(), "");
}

TEST_F(SheetWindow, PlacesMeasuredInTheClientAreaAndTheFrame) {
  const QWidget* client = form->ClientArea();
  EXPECT_EQ(Get("GroupBox59")->mapTo(client, QPoint(0, 0)), QPoint(24, 120));   // question 1
  EXPECT_EQ(Get("GroupBox40")->mapTo(client, QPoint(0, 0)), QPoint(24, 824));   // question 39
  // Offsets add up through the parents GroupBox5 and Panel6: 8 + 568 + 184 = 760 across, and 88 +
  // 381 + 192 + 48 = 709 down, the 48 being the step from question 63 to 64.
  EXPECT_EQ(Get("GroupBox65")->mapTo(client, QPoint(0, 0)), QPoint(760, 709));  // question 64
  QWidget* frame = Get("GroupBox5");
  const std::pair<const char*, QPoint> onPanel6[] = {{"GroupBox1", {576, 573}},
                                                     {"GroupBox2", {576, 621}},
                                                     {"GroupBox64", {752, 573}},
                                                     {"GroupBox65", {752, 621}}};
  for (auto [name, at] : onPanel6) EXPECT_EQ(Get(name)->mapTo(frame, QPoint(0, 0)), at) << name;
  EXPECT_EQ(client->size(), QSize(945, 905));
}

TEST_F(SheetWindow, LooksAsDesigned) {
  const QColor gray(128, 128, 128), silver(192, 192, 192);
  QWidget* frame = Get("GroupBox5");
  EXPECT_EQ(frame->palette().color(QPalette::Window), silver);
  EXPECT_TRUE(frame->autoFillBackground());
  EXPECT_EQ(frame->font().pixelSize(), 15);
  for (int p = 1; p <= 6; ++p) {
    auto* panel = Get<QFrame>(QString("Panel%1").arg(p));
    EXPECT_EQ(panel->palette().color(QPalette::Window), gray);
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
  }
  for (int q = 1; q <= 64; ++q) {
    // Box 4 * q is the last choice of question q, so its parent is that question's group box.
    QWidget* box = Box(4 * q)->parentWidget();
    EXPECT_EQ(box->palette().color(QPalette::Window), gray) << q;
    EXPECT_TRUE(box->autoFillBackground()) << q;
  }
  const std::pair<const char*, int> fonts[] = {
      {"Label1", 16},  {"Label2", 12},  {"Label18", 16},   {"Label19", 19}, {"Label20", 16},
      {"Label21", 16}, {"Button1", 12}, {"CheckBox1", 15}, {"Label4", 15},  {"GroupBox59", 15}};
  // Every font names the family resolved at start, which is installed: no lookup of a
  // missing family on each font request.
  EXPECT_FALSE(forms::FirstInstalledCandidate(QFontDatabase::families()).isEmpty());
  EXPECT_EQ(forms::FontFamily(), forms::FirstInstalledCandidate(QFontDatabase::families()));
  for (auto [name, px] : fonts) {
    EXPECT_EQ(Get(name)->font().pixelSize(), px) << name;
    EXPECT_EQ(Get(name)->font().family(), forms::FontFamily()) << name;
  }
  EXPECT_EQ(Get("Label19")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(Get<QLabel>("Label19")->alignment() & Qt::AlignRight);
  // The window has not been shown, so isVisible() would be false for every widget in it;
  // isVisibleTo() tells whether the label would show along with the form.
  EXPECT_FALSE(Get("Label21")->isVisibleTo(form.get()));

  // Stacking inside the frame, lowest first.
  QStringList order;
  // Qt keeps child widgets in stacking order in children(), the last one on top.
  for (QObject* child : frame->children())
    if (child->isWidgetType()) order << child->objectName();
  const QStringList lowest = {"Panel6", "Panel5", "Panel4", "Panel2", "GroupBox32", "Panel3", "Panel1"};
  ASSERT_GE(order.size(), lowest.size());
  EXPECT_EQ(order.mid(0, lowest.size()), lowest);
  // The 6 panels and 60 question boxes; questions 57, 58, 63 and 64 are children of Panel6
  // instead.
  EXPECT_EQ(order.size(), 6 + 60);
}

TEST_F(SheetWindow, ShownAtItsPlaceWithScrollBarsAndTheHeaderScrolls) {
  Start(0);
  // The test screen is 800 pixels wide: the window keeps its top, 115, and its outer
  // height, but moves left and narrows just enough to lie on the screen.
  const QRect available = form->screen()->availableGeometry();
  ASSERT_EQ(available.width(), 800) << "the offscreen platform's screen";
  EXPECT_TRUE(available.contains(form->frameGeometry())) << "the whole window on the screen";
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(0, 115));
  EXPECT_EQ(form->frameGeometry().width(), 800);
  EXPECT_EQ(form->frameGeometry().height(), 651);
  QScrollArea* area = form->ScrollArea();
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible()) << "the content is wider than the window";
  EXPECT_TRUE(area->verticalScrollBar()->isVisible());
  EXPECT_TRUE(area->verticalScrollBar()->hasTracking());
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  // The buttons lie in the scrolled content, not in a fixed header, so at the bottom of the range
  // their position is above the window's top edge.
  EXPECT_LT(Get("Button1")->mapTo(form.get(), QPoint(0, 0)).y(), 0) << "the buttons leave the view";
  form->resize(400, 300);
  form->move(30, 40);
  QApplication::processEvents();
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  form->close();
  Start(1);
  EXPECT_EQ(form->size(), QSize(400, 300)) << "shown again, the user's size stays";
  EXPECT_EQ(form->pos(), QPoint(30, 40)) << "and so does the user's place";
}

TEST_F(SheetWindow, TabCycleAndFirstFocus) {
  Start(0);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), Box(17));

  std::vector<QString> expected;
  auto question = [&](int q) {
    for (int c = 1; c <= 4; ++c) expected.push_back(QString("CheckBox%1").arg(4 * (q - 1) + c));
  };
  // Box 17 is the first of question 5, 4 * (5 - 1) + 1, so the cycle begins there; questions 1 to
  // 4 follow 56, and 63 and 64 come before 59.
  for (int q = 5; q <= 56; ++q) question(q);
  for (int q = 1; q <= 4; ++q) question(q);
  for (int q : {57, 58, 63, 64, 59, 60, 61, 62}) question(q);
  for (int b = 1; b <= 4; ++b) expected.push_back(QString("Button%1").arg(b));
  // The starting box again, so that the last Tab proves that the order closes into a ring: 256
  // boxes and 4 buttons take 260 presses.
  expected.push_back("CheckBox17");

  std::vector<QString> seen{QApplication::focusWidget()->objectName()};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(QApplication::focusWidget()->objectName());
  }
  EXPECT_EQ(seen, expected);
}

// WCAG's contrast ratio of two colours.
double Contrast(QColor a, QColor b) {
  auto luminance = [](QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Runs from 1 for equal colours to 21 for black on white, whichever is passed first. Against the
  // gray (128, 128, 128), with a luminance near 0.216, black reaches about 5.3 and white about
  // 3.9, so both clear a limit of 3.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SheetWindow, FirstFocusMarkShowsAtOnceAndStandsOutOnTheGray) {
  Start(0);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(QApplication::focusWidget(), Box(17));
  // No key pressed yet. Question 6's first box has the same caption on the same gray.
  const QImage focused = Box(17)->parentWidget()->grab(Box(17)->geometry()).toImage();
  const QImage unfocused = Box(21)->parentWidget()->grab(Box(21)->geometry()).toImage();
  ASSERT_EQ(focused.size(), unfocused.size());
  // A pixel counts when it differs from the unfocused box and also contrasts with the gray. The
  // caption's own strokes are the same in both pictures and drop out, as does a mark too faint to
  // stand out.
  int marked = 0;
  for (int y = 0; y < focused.height(); ++y)
    for (int x = 0; x < focused.width(); ++x)
      if (focused.pixelColor(x, y) != unfocused.pixelColor(x, y) &&
          Contrast(focused.pixelColor(x, y), QColor(128, 128, 128)) >= 3.0)
        ++marked;
  EXPECT_GE(marked, 12) << "pixels of the focus mark that stand out at least 3:1 on the gray";
}

TEST_F(SheetWindow, SpaceOnTheFirstFocusTicksIt) {
  Start(0);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(Box(17)->isChecked());
}

TEST_F(SheetWindow, RealInputScoresHighlightsAndClears) {
  Start(0);  // 平成21年度
  EXPECT_EQ(Text("Label1"), "平成21年度学科試験");
  // Questions 1 to 12 right, question 13 with two choices, question 39 right.
  for (int q = 1; q <= 12; ++q) Click(Box(Correct(q)));
  Click(Box(49));
  Click(Box(50));
  Click(Box(Correct(39)));
  EXPECT_TRUE(Box(49)->isChecked() && Box(50)->isChecked()) << "several choices of one question are accepted";

  struct Step {
    const char* button;
    const char *prefix, *score;
    bool note;
    const char* toggle;
    int highlighted;
  };
  // The rows are one sequence: a row starts from the state the row before it left. Full scoring
  // gives 13, for questions 1 to 12 and 39, with nothing for the doubly ticked 13. Normal scoring
  // gives 9, which fits 8 for the first twelve, as their panel's labels put it, and 1 for question
  // 39. The highlighting outlasts a new scoring, and Button4 clears it along with the score and
  // the ticks.
  const Step steps[] = {
      {"Button1", "40問中", "9", true, "正解表示", 0},    {"Button2", "64問中", "13", false, "正解表示", 0},
      {"Button3", "64問中", "13", false, "正解消去", 64}, {"Button1", "40問中", "9", true, "正解消去", 64},
      {"Button3", "40問中", "9", true, "正解表示", 0},    {"Button3", "40問中", "9", true, "正解消去", 64},
      {"Button4", "", "0", false, "正解表示", 0},         {"Button2", "64問中", "0", false, "正解表示", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    Click(Get(s.button));
    EXPECT_EQ(Text("Label18"), s.prefix);
    EXPECT_EQ(Text("Label19"), s.score);
    EXPECT_EQ(Get("Label21")->isVisible(), s.note);
    EXPECT_EQ(Get<QPushButton>("Button3")->text(), s.toggle);
    int highlighted = 0;
    for (int n = 1; n <= 256; ++n) highlighted += Highlighted(n);
    EXPECT_EQ(highlighted, s.highlighted);
    if (s.highlighted) {
      // With the count fixed at 64, this also proves that no wrong choice is highlighted.
      for (int q = 1; q <= 64; ++q) EXPECT_TRUE(Highlighted(Correct(q))) << q;
    }
  }
  for (int n = 1; n <= 256; ++n) EXPECT_FALSE(Box(n)->isChecked()) << n;
}

TEST_F(SheetWindow, ResultLineKeepsItsPlaces) {
  Start(3);
  auto* score = Get<QLabel>("Label19");
  auto* prefix = Get<QLabel>("Label18");
  {
    const QImage empty = prefix->grab().toImage();
    int ink = 0;
    for (int y = 0; y < empty.height(); ++y)
      for (int x = 0; x < empty.width(); ++x) ink += empty.pixel(x, y) != empty.pixel(0, 0);
    EXPECT_EQ(ink, 0) << "empty, the prefix shows nothing";
  }
  for (int q = 1; q <= 64; ++q) Click(Box(Correct(q)));
  Click(Get("Button2"));
  EXPECT_EQ(score->text(), "64");
  EXPECT_EQ(score->geometry(), QRect(630, 47, 26, 19));
  EXPECT_EQ(prefix->x(), 576);
  // The prefix now reads "64問中", one character more than the text measured here, so a label that
  // kept its empty width would fail.
  EXPECT_GT(prefix->width(), QFontMetrics(prefix->font()).horizontalAdvance("40問") - 1)
      << "grows with its text";
  // Right-aligned: the digits' ink ends at the right edge for one and two digits alike.
  auto inkRight = [&] {
    // The score is drawn in red, so strongly red pixels are its ink. Columns are scanned from left
    // to right and the last hit stays, or -1 when there is none.
    const QImage img = score->grab().toImage();
    int right = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (QColor(img.pixel(x, y)).red() > 200 && QColor(img.pixel(x, y)).green() < 80) right = x;
    return right;
  };
  const int twoDigits = inkRight();
  Click(Get("Button4"));
  const int oneDigit = inkRight();
  // Columns run from 0 to 25, so the ink has to reach one of the last four.
  EXPECT_GE(twoDigits, 26 - 4);
  EXPECT_NEAR(oneDigit, twoDigits, 2);
}

TEST_F(SheetWindow, GrabShowsRedCaptionsAndNoHiddenNote) {
  Start(0);
  Click(Get("Button3"));
  auto redPixels = [&](QWidget* w) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c(img.pixel(x, y));
        n += c.red() > 180 && c.green() < 80 && c.blue() < 80;
      }
    return n;
  };
  EXPECT_GT(redPixels(Box(Correct(1))), 10);
  // A wrong choice of question 1: box 1, unless that is the right one, and then box 2.
  EXPECT_EQ(redPixels(Box(Correct(1)) == Box(1) ? Box(2) : Box(1)), 0);

  // Where the hidden note would stand, the header shows only its background.
  const QRect note = Get("Label21")->geometry();
  // A hidden label keeps its geometry, and its parent is the client area, so the same rectangle
  // serves for both grabs.
  const QImage header = form->ClientArea()->grab(note).toImage();
  const QRgb background = header.pixel(0, 0);
  int ink = 0;
  for (int y = 0; y < header.height(); ++y)
    for (int x = 0; x < header.width(); ++x) ink += header.pixel(x, y) != background;
  EXPECT_EQ(ink, 0);
  Click(Get("Button1"));
  const QImage shown = form->ClientArea()->grab(note).toImage();
  ink = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) ink += shown.pixel(x, y) != background;
  EXPECT_GT(ink, 20);
}

TEST_F(SheetWindow, RestoringKeepsTheWorkAndOnlyAShowFromHiddenOpens) {
  Start(1);
  Click(Box(Correct(1)));
  Click(Get("Button3"));
  Click(Get("Button1"));
  // What the windowing system sends when a minimised window comes back.
  form->showMinimized();
  QApplication::processEvents();
  // A show event marked spontaneous stands for the window system's restore. It goes through
  // notify() because sendEvent() would clear that mark, and the event would then look like a show
  // made by the program.
  QShowEvent restored;
  QSpontaneKeyEvent::setSpontaneous(&restored);
  QApplication::instance()->notify(form.get(), &restored);
  form->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(Box(Correct(1))->isChecked());
  EXPECT_TRUE(Highlighted(Correct(1)));
  EXPECT_EQ(Text("Label18"), "40問中");
  EXPECT_EQ(Text("Label19"), "1");
  EXPECT_TRUE(Get("Label21")->isVisible());

  // Closing shows the selection window and hides the sheet with its state.
  form1.hide();
  form->close();
  EXPECT_TRUE(form1.isVisible());
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Box(Correct(1))->isChecked());
  // Showing again opens it afresh for the year now chosen.
  exam::SelectExamYear(unit1, 2);
  form->show();
  // show() delivers the show event before it returns, so the new state can be read without
  // waiting.
  EXPECT_EQ(Text("Label1"), "平成19年度学科試験");
  EXPECT_FALSE(Box(Correct(1))->isChecked());
  EXPECT_FALSE(Get("Label21")->isVisible());
  EXPECT_EQ(Get<QPushButton>("Button3")->text(), "正解表示");
}

TEST_F(SheetWindow, TheTitleIsSetBeforeTheWindowIsVisible) {
  exam::SelectExamYear(unit1, 3);
  struct Watch : QObject {
    QString titleAtShow;
    QLabel* label;
    // Notes the title at the first Expose, which comes before the window paints, and returns false
    // so that the event goes on to the window.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Expose && titleAtShow.isEmpty()) titleAtShow = label->text();
      return false;
    }
  } watch;
  watch.label = Get<QLabel>("Label1");
  // winId() creates the native window; without one, windowHandle() would be null and the filter
  // could not be in place before show().
  form->winId();
  form->windowHandle()->installEventFilter(&watch);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(watch.titleAtShow, "平成18年度学科試験");
}

TEST_F(SheetWindow, ClosedItKeepsItsNativeWindowWhichAnAcceptedCloseDestroys) {
  // Else the next start would pay for a new native window and backing store.
  QWidget plain;
  // Otherwise closing this window, the last one visible, could ask the application to quit.
  plain.setAttribute(Qt::WA_QuitOnClose, false);
  plain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
  // internalWinId() reports the native window without creating one, as winId() would.
  ASSERT_NE(plain.internalWinId(), 0u);
  EXPECT_TRUE(plain.close());
  EXPECT_EQ(plain.internalWinId(), 0u) << "Qt keeps the native window of a window closed as usual";

  Start(0);
  const WId native = form->internalWinId();
  // A zero here would let the comparison after the close pass with no window at all.
  ASSERT_NE(native, 0u);
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->internalWinId(), native);
  EXPECT_TRUE(form1.isVisible()) << "closing brings back the selection window";
}

TEST_F(SheetWindow, ClosingTheSheetInTheRunningProgramNeitherEndsNorStopsIt) {
  // Closed while the application's event loop runs, as the program runs, with the
  // sheet the only window shown: neither closing may end the application.
  struct Road {
    const char* what;
    std::function<void(TForm2&)> close;
  };
  const Road roads[] = {
      {"closed by the program", [](TForm2& f) { f.close(); }},
      {"closed by the window system (its close box)",
       [](TForm2& f) {
         // Sent to the QWindow, where the platform's own close requests arrive, and marked
         // spontaneous like them.
         QCloseEvent request;
         QSpontaneKeyEvent::setSpontaneous(&request);
         QApplication::instance()->notify(f.windowHandle(), &request);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    // Closing the sheet brings this window back, so it is hidden before each road to leave the
    // sheet as the last window.
    form1.hide();
    Start(0);
    QObject scope;  // ends the callbacks below with the road
    bool ending = false, wentOn = false;
    int quitsBeforeTheEnd = 0;
    // aboutToQuit also comes at the planned exit, which sets ending first; only a quit before that
    // is counted.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &scope, [&] { quitsBeforeTheEnd += !ending; });
    // A zero timer fires once exec() runs, so the close happens inside the event loop.
    QTimer::singleShot(0, &scope, [&] { road.close(*form); });
    // Long after the close and all that it posts: the loop must still be running.
    QTimer::singleShot(200, &scope, [&] {
      wentOn = true;
      ending = true;
      QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    // Had the close ended the loop, exec() would have returned with the 200 ms timer unfired,
    // wentOn false and a quit counted.
    EXPECT_EQ(quitsBeforeTheEnd, 0);
    EXPECT_TRUE(wentOn);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form1.isVisible());
  }
}

}  // namespace
