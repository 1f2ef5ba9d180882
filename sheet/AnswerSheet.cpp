/*
 * Runs the answer sheet: opening it for a year, scoring the ticks in two ways, showing or hiding
 * the correct answers, clearing and closing. Boxes are looked up by name and kept in the shared
 * CheckBoxes table, which the scorers read through SheetTicks. Open has to come first, since it
 * fills that table and loads the answer key that scoring and the answer display use.
 */
#include "AnswerSheet.h"

#include "Scoring.h"

namespace sheet {
namespace {

// The scorers' view of the sheet: the correct box is looked up again and cached,
// the other boxes are read through the cache filled by the last open or clear.
class SheetTicks final : public scoring::Ticks {
 public:
  SheetTicks(Unit2Vars& vars, SheetControls& controls) : vars_(vars), controls_(controls) {}

  bool ReadCorrectBox(int box) override {
    vars_.CheckBoxes[box] = controls_.FindBox(exam::BoxName(box));
    return ReadOtherBox(box);
  }
  bool ReadOtherBox(int box) override {
    // A null entry, left by a name that found no box, counts as unticked.
    const ChoiceBox* b = vars_.CheckBoxes[box];
    return b && b->Checked();
  }

 private:
  Unit2Vars& vars_;
  SheetControls& controls_;
};

}  // namespace

ChoiceBox* AnswerSheet::Resolve(int box) {
  return vars_.CheckBoxes[box] = controls_.FindBox(exam::BoxName(box));
}

// Leaves answersShown_ alone: a caller sets it to false as well, or the next toggle would hide
// answers under a caption that offers to show them.
void AnswerSheet::ResetResultLine() {
  vars_.Score = 0;
  controls_.SetToggleCaption(ShowAnswersCaption);
  controls_.SetScoreText("0");
  controls_.SetCountPrefix("");
}

// Also refills the table the scorers read; with `untick` false the user's ticks survive, as hiding
// the answers needs.
void AnswerSheet::ResetAllBoxes(bool untick) {
  for (vars_.BoxNo = 1; vars_.BoxNo <= exam::BoxCount; ++vars_.BoxNo) {
    ChoiceBox* box = Resolve(vars_.BoxNo);
    if (!box) continue;
    box->SetFontColor(clBlack);
    box->SetBold(false);
    box->SetMarkedCorrect(false);
    if (untick) box->SetChecked(false);
  }
}

void AnswerSheet::Open() {
  controls_.SetPassNoteVisible(false);
  controls_.SetTitle(TitleOf(unit1_.YearName));
  answersShown_ = false;
  ResetResultLine();
  ResetAllBoxes(true);
  exam::LoadAnswerKey(unit1_, vars_.AnswerKey);
}

void AnswerSheet::NormalScoring() {
  controls_.SetCountPrefix("40問中");
  vars_.Score = 0;
  SheetTicks ticks(vars_, controls_);
  const int total = scoring::QuotaScore(ticks, vars_.AnswerKey, vars_.Score, vars_.QuestionNo);
  // Shows the returned total, where FullScoring shows vars_.Score.
  controls_.SetScoreText(std::to_string(total));
  controls_.SetPassNoteVisible(true);
}

void AnswerSheet::FullScoring() {
  controls_.SetPassNoteVisible(false);
  controls_.SetCountPrefix("64問中");
  vars_.Score = 0;
  SheetTicks ticks(vars_, controls_);
  scoring::FullScore(ticks, vars_.AnswerKey, vars_.Score, vars_.QuestionNo);
  controls_.SetScoreText(std::to_string(vars_.Score));
}

void AnswerSheet::ToggleAnswers() {
  if (answersShown_) {
    answersShown_ = false;
    controls_.SetToggleCaption(ShowAnswersCaption);
    ResetAllBoxes(false);
    return;
  }
  answersShown_ = true;
  controls_.SetToggleCaption(HideAnswersCaption);
  // The counter has 8 bits, so the loop ends only while QuestionCount is below 255.
  for (vars_.QuestionNo = 1; vars_.QuestionNo <= exam::QuestionCount; ++vars_.QuestionNo) {
    const std::uint8_t key = vars_.AnswerKey[vars_.QuestionNo];
    // Without a loaded key the question has no correct box to show.
    if (key < 1 || key > exam::ChoiceCount) continue;
    ChoiceBox* box = Resolve(exam::BoxNumber(vars_.QuestionNo, key));
    if (!box) continue;
    box->SetFontColor(clRed);
    box->SetBold(true);
    box->SetMarkedCorrect(true);
  }
}

// Unlike Open, keeps the title and the loaded key, so the same year can be answered again.
void AnswerSheet::Clear() {
  controls_.SetPassNoteVisible(false);
  answersShown_ = false;
  ResetResultLine();
  ResetAllBoxes(true);
}

void AnswerSheet::Close() { controls_.ShowSelectionWindow(); }

}  // namespace sheet
