// The answer sheet's state and operations, written against the few controls they
// touch so that they run with or without a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Exam.h"

namespace sheet {

// A colour value: red in the lowest byte, green in the next, blue in the third.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;

// One choice box as the operations see it.
class ChoiceBox {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
  virtual void SetFontColor(TColor color) = 0;
  virtual void SetBold(bool bold) = 0;
  // Whether assistive technology hears the box as the correct answer, which the
  // colour and weight show on the screen.
  virtual void SetMarkedCorrect(bool marked) = 0;

 protected:
  ~ChoiceBox() = default;
};

// The controls of the sheet that the operations change, and box lookup by name.
class SheetControls {
 public:
  // The choice box of that name, or null when there is none or it is no check box.
  virtual ChoiceBox* FindBox(const std::string& name) = 0;
  virtual void SetTitle(const std::string& text) = 0;          // Label1
  virtual void SetCountPrefix(const std::string& text) = 0;    // Label18
  virtual void SetScoreText(const std::string& text) = 0;      // Label19
  virtual void SetPassNoteVisible(bool visible) = 0;           // Label21
  virtual void SetToggleCaption(const std::string& text) = 0;  // Button3
  virtual void ShowSelectionWindow() = 0;                      // Form1.Visible = true

 protected:
  ~SheetControls() = default;
};

// The answer sheet module's variables.
struct Unit2Vars {
  exam::AnswerKeyTable AnswerKey;
  std::array<ChoiceBox*, exam::BoxCount + 1> CheckBoxes{};  // indexed by box number; [0] unused
  std::uint8_t Score = 0;
  std::uint8_t QuestionNo = 0;
  std::int32_t BoxNo = 0;
};

inline constexpr const char* ShowAnswersCaption = "正解表示";
inline constexpr const char* HideAnswersCaption = "正解消去";
// What a correct box says while the answers are shown.
inline constexpr const char* CorrectAnswerDescription = "正解";

// The sheet's title for a year, which opening the sheet sets.
inline std::string TitleOf(std::string_view yearName) { return std::string(yearName) + "学科試験"; }

// The sheet's operations, in the order of their steps. Reads the year last started
// from the selection module; owns the answer display flag.
class AnswerSheet {
 public:
  AnswerSheet(const exam::YearChoice& unit1, Unit2Vars& unit2, SheetControls& controls)
      : unit1_(unit1), vars_(unit2), controls_(controls) {}

  void Open();           // FormShow
  void NormalScoring();  // Button1Click
  void FullScoring();    // Button2Click
  void ToggleAnswers();  // Button3Click
  void Clear();          // Button4Click
  void Close();          // FormClose; hiding the sheet is left to the window

  bool AnswersShown() const { return answersShown_; }

 private:
  ChoiceBox* Resolve(int box);
  void ResetResultLine();
  void ResetAllBoxes(bool untick);

  const exam::YearChoice& unit1_;
  Unit2Vars& vars_;
  SheetControls& controls_;
  bool answersShown_ = false;
};

}  // namespace sheet
