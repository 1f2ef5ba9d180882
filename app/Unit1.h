// The exam selection window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "Exam.h"
#include "FormBuilder.h"

class QPushButton;
namespace forms {
class TRadioGroup;
}

class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  // unit1: this module's variables, YearIndex and YearName.
  explicit TForm1(exam::YearChoice& unit1, QWidget* parent = nullptr);

  // The answer sheet that the start button opens.
  void SetAnswerSheet(QWidget* form2) { Form2 = form2; }

  // Event handlers.
  void FormCreate();
  void Button1Click();
  void Button2Click();

  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  forms::TRadioGroup* RadioGroup1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  exam::YearChoice& unit1_;
  QPointer<QWidget> Form2;
};

namespace Unit1 {
// The program's name as the desktop lists it.
inline constexpr const char* ApplicationTitle = "2級電気工事施工管理技術検定試験 過去問題採点";

// The window's rows, for the window tests.
std::span<const forms::Component> Description();
}  // namespace Unit1
