#include "Unit2.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <array>

#include "Controls.h"
#include "Warmup.h"

namespace {

using forms::Component;
using forms::Fill;
using forms::Ink;
using forms::Kind;
using forms::Text;

constexpr std::string_view Window = "Form2";

// Tables are laid out by hand, one row a line.
// clang-format off
// Runs of question boxes: each next question 48 pixels lower, with the next name and tab order.
struct QuestionRun {
  int first, last;
  std::string_view parent;
  int left, top;
  int firstGroupBox;
  int firstTabOrder;
};

constexpr QuestionRun QuestionRuns[] = {
    {1, 4, "GroupBox5", 16, 32, 59, 52},    {5, 6, "GroupBox5", 16, 224, 6, 0},
    {7, 12, "GroupBox5", 192, 32, 8, 2},    {13, 19, "GroupBox5", 384, 32, 14, 8},
    {20, 26, "GroupBox5", 560, 32, 21, 15}, {27, 32, "GroupBox5", 736, 32, 28, 22},
    {33, 38, "GroupBox5", 16, 384, 34, 28}, {39, 39, "GroupBox5", 16, 736, 40, 34},
    {40, 47, "GroupBox5", 208, 384, 41, 35}, {48, 52, "GroupBox5", 384, 384, 49, 43},
    {53, 56, "GroupBox5", 576, 384, 54, 48}, {57, 58, "Panel6", 8, 192, 1, 0},
    {59, 60, "GroupBox5", 752, 384, 3, 62}, {61, 61, "GroupBox5", 752, 480, 58, 64},
    {62, 62, "GroupBox5", 752, 528, 63, 65}, {63, 64, "Panel6", 184, 192, 64, 2},
};

struct LabelRow {
  int number, left, top, width, height;  // number 0: no label
  int section;  // 1..6
  int line;     // 0 or 1
};

struct PanelRow {
  int number, left, top, width, height, tabOrder;
  std::array<LabelRow, 2> labels;  // a section's text on one or two lines
};

constexpr PanelRow Panels[] = {
    {1, 8, 24, 361, 348, 56, {{{4, 80, 312, 105, 15, 1, 0}, {5, 184, 312, 85, 15, 1, 1}}}},
    {2, 374, 24, 555, 348, 57, {{{6, 392, 304, 113, 15, 2, 0}, {7, 400, 320, 85, 15, 2, 1}}}},
    {3, 200, 381, 361, 425, 58, {{{8, 224, 296, 105, 15, 5, 0}, {9, 232, 330, 85, 15, 5, 1}}}},
    {4, 8, 381, 185, 337, 59, {{{10, 48, 296, 97, 15, 3, 0}, {11, 56, 314, 85, 15, 3, 1}}}},
    {5, 8, 728, 185, 78, 60, {{{13, 64, 58, 60, 15, 4, 0}, {}}}},
    {6, 568, 381, 361, 425, 61, {{{12, 80, 344, 105, 15, 6, 0}, {14, 184, 344, 85, 15, 6, 1}}}},
};

// Stacking inside the exam frame, lowest first: these, then every other question box.
constexpr int StackedPanels[] = {6, 5, 4, 2, 0 /* question 31 */, 3, 1};
constexpr int QuestionBetweenPanels = 31;

constexpr QuestionRun RunOf(int q) {
  for (const QuestionRun& r : QuestionRuns)
    if (q >= r.first && q <= r.last) return r;
  return QuestionRuns[0];
}

// Auto-sized labels side by side on one line, left first.
constexpr std::pair<std::string_view, std::string_view> SideBySide[] = {
    {"Label4", "Label5"}, {"Label12", "Label14"}, {"Label20", "Label21"}};

constexpr bool OnPanel6(int q) { return RunOf(q).parent == "Panel6"; }

// A label sized to its caption, in its parent's font unless `fontPixels` is given.
constexpr Component AutoSizedLabel(Text parent, int number, int left, int top, int width, int height,
                                   std::string_view caption, int fontPixels = 0) {
  return {.kind = Kind::Label, .name = {"Label", number}, .parent = parent, .left = left, .top = top, .width = width,
          .height = height, .caption = {caption}, .fontPixels = fontPixels, .autoSize = true};
}

// A header button, one line high, in tab order by its number.
constexpr Component HeaderButton(int number, int left, int top, int width, std::string_view caption) {
  return {.kind = Kind::Button, .name = {"Button", number}, .parent = {Window}, .left = left, .top = top,
          .width = width, .height = 33, .caption = {caption}, .tabOrder = number};
}

constexpr Component Hidden(Component c) {
  c.visible = false;
  return c;
}

// The header above the exam frame, and the frame.
constexpr Component Header[] = {
    AutoSizedLabel({Window}, 1, 8, 8, 44, 16, "Label1", 16),
    AutoSizedLabel({Window}, 2, 8, 32, 211, 12, "全64問中 40問を選択し、回答して下さい。"),
    AutoSizedLabel({Window}, 3, 8, 48, 316, 12, "選択問題の回答数が、指定数を超えた場合は減点となります。"),
    AutoSizedLabel({Window}, 18, 576, 48, 5, 16, "", 16),
    // The score: a fixed red field on the button face, right-aligned.
    {.kind = Kind::Label, .name = {"Label", 19}, .parent = {Window}, .left = 630, .top = 47, .width = 26, .height = 19,
     .caption = {"0"}, .fontPixels = 19, .fill = Fill::BtnFace, .ink = Ink::Red, .alignRight = true},
    AutoSizedLabel({Window}, 20, 664, 48, 48, 16, "問正解", 16),
    // The pass-line note, shown by scoring.
    Hidden(AutoSizedLabel({Window}, 21, 736, 48, 176, 16, "正解24問以上が合格圏内", 16)),
    HeaderButton(1, 336, 8, 65, "通常採点"),
    HeaderButton(2, 416, 8, 65, "全採点"),
    HeaderButton(3, 512, 8, 65, sheet::ShowAnswersCaption),
    HeaderButton(4, 336, 48, 145, "回答クリア"),
    {.kind = Kind::GroupBox, .name = {"GroupBox5"}, .parent = {Window}, .left = 8, .top = 88, .width = 937, .height = 817,
     .caption = {"（制限時間 2時間30分）"}, .fontPixels = 15, .fill = Fill::Silver, .tabOrder = 0},
};

constexpr std::size_t PanelLabelCount = [] {
  std::size_t n = 0;
  for (const PanelRow& p : Panels)
    for (const LabelRow& l : p.labels) n += l.number != 0;
  return n;
}();

// Every question box holds one choice box per choice.
constexpr std::size_t ComponentCount =
    std::size(Header) + std::size(Panels) + PanelLabelCount + exam::QuestionCount * (1 + exam::ChoiceCount);

struct Rows {
  std::array<Component, ComponentCount> rows{};
  std::size_t size = 0;

  constexpr void add(const Component& c) { rows[size++] = c; }

  constexpr void addQuestion(int q) {
    const QuestionRun r = RunOf(q);
    const int step = q - r.first;
    const Text box{"GroupBox", r.firstGroupBox + step};
    add({.kind = Kind::GroupBox,
         .name = box,
         .parent = {r.parent},
         .left = r.left,
         .top = r.top + 48 * step,
         .width = 169,
         .height = 41,
         .caption = {"問題", q},
         .fill = Fill::Gray,
         .tabOrder = r.firstTabOrder + step});
    for (int c = 1; c <= exam::ChoiceCount; ++c)
      add({.kind = Kind::CheckBox,
           .name = {"CheckBox", exam::BoxNumber(q, c)},
           .parent = box,
           .left = 8 + 40 * (c - 1),
           .top = 16,
           .width = 33,
           .height = 17,
           .caption = {"", c},
           .tabOrder = c - 1,
           .accessibleName = {"問題", q, " 選択肢", c}});
  }

  constexpr void addPanel(int number) {
    const PanelRow& p = Panels[number - 1];
    const Text panel{"Panel", number};
    const auto& lines = exam::Sections[p.labels[0].section - 1].lines;
    add({.kind = Kind::Panel,
         .name = panel,
         .parent = {"GroupBox5"},
         .left = p.left,
         .top = p.top,
         .width = p.width,
         .height = p.height,
         .fill = Fill::Gray,
         .tabOrder = p.tabOrder,
         .accessibleName = {lines[0], 0, lines[1]}});
    for (const LabelRow& l : p.labels) {
      if (!l.number) continue;
      add(AutoSizedLabel(panel, l.number, l.left, l.top, l.width, l.height,
                         exam::Sections[l.section - 1].lines[l.line]));
    }
    if (number == 6)
      for (int q = 1; q <= exam::QuestionCount; ++q)
        if (OnPanel6(q)) addQuestion(q);
  }
};

constexpr Rows MakeRows() {
  Rows r;
  for (const Component& c : Header) r.add(c);
  for (int panel : StackedPanels) {
    if (panel == 0)
      r.addQuestion(QuestionBetweenPanels);
    else
      r.addPanel(panel);
  }
  for (int q = 1; q <= exam::QuestionCount; ++q)
    if (q != QuestionBetweenPanels && !OnPanel6(q)) r.addQuestion(q);
  return r;
}

constexpr Rows SheetRows = MakeRows();
static_assert(SheetRows.size == ComponentCount && ComponentCount == 349, "the sheet has 349 components");
// clang-format on

}  // namespace

namespace Unit2 {
std::span<const forms::Component> Description() { return {SheetRows.rows.data(), SheetRows.size}; }
}  // namespace Unit2

TForm2::TForm2(const exam::YearChoice& unit1, sheet::Unit2Vars& unit2, QWidget* parent,
               Construction construction)
    : QWidget(parent), sheet_(unit1, unit2, *this) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("回答用紙"));
  setAttribute(Qt::WA_QuitOnClose, false);  // only the selection window ends the program
  forms::ApplyFont(this, 12);
  if (construction == Construction::Built) BuildComponents();
  resize(Unit2::DesignedSize);
  move(Unit2::DesignedPlace);
}

void TForm2::BuildComponents() {
  if (ComponentsBuilt()) return;
  // Built before the event loop ran, the sheet told screen readers nothing either.
  const warmup::QuietBuild quiet;
  // The client area scrolls as a whole, header included.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(false);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setFixedSize(945, 905);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  // Adopted before it is filled, so that every row is measured in the window's font.
  scroll_->setWidget(client_);
  QWidget* first = nullptr;
  components_ = forms::Build(client_, Window, Unit2::Description(), &first);
  if (first) first->setFocus();  // the focus on first activation
  KeepLabelsApart();

  Label1 = components_.get<QLabel>(QStringLiteral("Label1"));
  Label18 = components_.get<QLabel>(QStringLiteral("Label18"));
  Label19 = components_.get<QLabel>(QStringLiteral("Label19"));
  Label21 = components_.get<QLabel>(QStringLiteral("Label21"));
  Button1 = components_.get<QPushButton>(QStringLiteral("Button1"));
  Button2 = components_.get<QPushButton>(QStringLiteral("Button2"));
  Button3 = components_.get<QPushButton>(QStringLiteral("Button3"));
  Button4 = components_.get<QPushButton>(QStringLiteral("Button4"));
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
}

void TForm2::BuildAfterFirstPictureOf(QWidget* window) {
  warmup::AfterFirstPicture(window, this, [this] { BuildComponents(); });
}

void TForm2::setVisible(bool visible) {
  if (visible) BuildComponents();  // shown before the idle build ran: build now
  QWidget::setVisible(visible);
}

void TForm2::KeepLabelsApart() {
  auto label = [&](std::string_view name) {
    return components_.get<QLabel>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  };
  for (auto [left, right] : SideBySide) forms::KeepApart(label(left), label(right));
}

void TForm2::FormShow() { sheet_.Open(); }
void TForm2::FormClose() { sheet_.Close(); }
void TForm2::Button1Click() { sheet_.NormalScoring(); }
void TForm2::Button2Click() { sheet_.FullScoring(); }
void TForm2::Button3Click() { sheet_.ToggleAnswers(); }
void TForm2::Button4Click() { sheet_.Clear(); }

void TForm2::showEvent(QShowEvent* event) {
  // Restoring a minimised window sends a spontaneous show: that is no opening.
  if (!event->spontaneous()) FormShow();
  QWidget::showEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
  FormClose();
  // Hide, as for any window that is not the main one, but keep the native window: an
  // accepted close would destroy it (QWidgetPrivate::handleClose, Qt 6.4), and the next
  // start would build it and its backing store anew. So close() returns false here.
  event->ignore();
  hide();
}

sheet::ChoiceBox* TForm2::FindBox(const std::string& name) {
  return components_.get<forms::TCheckBox>(QString::fromStdString(name));
}

void TForm2::SetTitle(const std::string& text) {
  Label1->setText(QString::fromStdString(text));
  Label1->adjustSize();
}

void TForm2::SetCountPrefix(const std::string& text) {
  Label18->setText(QString::fromStdString(text));
  Label18->adjustSize();
}

void TForm2::SetScoreText(const std::string& text) { Label19->setText(QString::fromStdString(text)); }
void TForm2::SetPassNoteVisible(bool visible) { Label21->setVisible(visible); }
void TForm2::SetToggleCaption(const std::string& text) { Button3->setText(QString::fromStdString(text)); }

void TForm2::ShowSelectionWindow() {
  if (Form1) Form1->setVisible(true);
}
