#include "Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <array>

#include "Controls.h"
#include "TitleBar.h"

namespace {

using forms::Component;
using forms::Kind;

constexpr std::array<std::string_view, 4> YearLabels = [] {
  std::array<std::string_view, 4> labels{};
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = exam::ExamYears[i].label;
  return labels;
}();

constexpr std::string_view Window = "Form1";

// Tables are laid out by hand, one row a line.
// clang-format off
constexpr Component Rows[] = {
    {.kind = Kind::Button, .name = {"Button1"}, .parent = {Window}, .left = 40, .top = 208, .width = 161, .height = 49,
     .caption = {"選択して開始"}, .fontPixels = 21, .tabOrder = 0},
    {.kind = Kind::RadioGroup, .name = {"RadioGroup1"}, .parent = {Window}, .left = 40, .top = 40, .width = 361, .height = 153,
     .caption = {"過去問題"}, .fontPixels = 19, .tabOrder = 1, .items = YearLabels, .columns = 2},
    {.kind = Kind::Button, .name = {"Button2"}, .parent = {Window}, .left = 232, .top = 208, .width = 169, .height = 49,
     .caption = {"終了"}, .fontPixels = 21, .tabOrder = 2},
};
// clang-format on

}  // namespace

namespace Unit1 {
std::span<const forms::Component> Description() { return Rows; }
}  // namespace Unit1

TForm1::TForm1(exam::YearChoice& unit1, QWidget* parent) : QWidget(parent), unit1_(unit1) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("2級電気工事施工管理技術検定試験(サンプル版)"));
  // A fixed window whose title bar has only the close box; a plain window, not a dialog.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(442, 270);
  forms::ApplyFont(this, 12);
  // On Wayland the window draws its own title bar (see TitleBar); the components keep
  // their places on a client area of the designed size below it.
  QWidget* client = TitleBar::Needed() ? TitleBar::Install(this, size()) : this;

  QWidget* first = nullptr;
  const forms::Components made = forms::Build(client, Window, Unit1::Description(), &first);
  Button1 = made.get<QPushButton>(QStringLiteral("Button1"));
  Button2 = made.get<QPushButton>(QStringLiteral("Button2"));
  RadioGroup1 = made.get<forms::TRadioGroup>(QStringLiteral("RadioGroup1"));
  if (first) first->setFocus();
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  FormCreate();
}

void TForm1::FormCreate() { RadioGroup1->SetItemIndex(0); }

void TForm1::Button1Click() {
  exam::SelectExamYear(unit1_, RadioGroup1->ItemIndex());
  if (Form2) {
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
  }
  setVisible(false);
}

void TForm1::Button2Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The main window: closing it ends the program, even while the sheet is shown.
  if (event->isAccepted()) QCoreApplication::quit();
}
