/*
 * Tests the answer sheet's logic without any window, against a sheet kept in memory whose boxes
 * and texts can be read and set directly. A test opens a year, ticks boxes in memory, calls the
 * sheet's operations and then looks at both the memory sheet and the module variables in unit2.
 * Opening comes first in each test, because it loads the key that scoring and highlighting work
 * from. Together the tests settle what each operation resets and what it leaves alone.
 */
#include "AnswerSheet.h"

#include <gtest/gtest.h>

#include "MemorySheet.h"

namespace {

using sheet::clBlack;
using sheet::clRed;

// A fresh pair of module variable sets and a sheet in memory.
struct Fixture : testing::Test {
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  sheet::MemorySheet mem;
  // Declared last because it is built from the three members above and works on them.
  sheet::AnswerSheet sheet{unit1, unit2, mem};

  // The year has to be selected before opening, since Open takes title and key from the selection
  // in unit1.
  void OpenYear(int position) {
    exam::SelectExamYear(unit1, position);
    sheet.Open();
  }
  // Valid only once a key is loaded. In year 1 the answer to question 1 is 3, which gives box 3.
  int CorrectBox(int q) const { return exam::BoxNumber(q, unit2.AnswerKey[q]); }
  // Adds ticks straight in memory and removes none, so a question that already has another box
  // ticked ends up with two.
  void TickCorrect(int first, int last) {
    for (int q = first; q <= last; ++q) mem.boxes[CorrectBox(q)].checked = true;
  }
  // A box counts only when it is both red and bold; one left half reset is not counted.
  int CountHighlighted() const {
    int n = 0;
    for (int b = 1; b <= 256; ++b) n += mem.boxes[b].color == clRed && mem.boxes[b].bold;
    return n;
  }
  void ExpectResetSheet() {
    for (int b = 1; b <= 256; ++b) {
      ASSERT_FALSE(mem.boxes[b].checked) << b;
      ASSERT_EQ(mem.boxes[b].color, clBlack) << b;
      ASSERT_FALSE(mem.boxes[b].bold) << b;
      ASSERT_FALSE(mem.boxes[b].markedCorrect) << b;
      // Each cache entry must point at the sheet's own box, not merely at an equal one.
      ASSERT_EQ(unit2.CheckBoxes[b], &mem.boxes[b]) << b;
    }
    EXPECT_FALSE(sheet.AnswersShown());
    EXPECT_EQ(mem.toggleCaption, "正解表示");
    EXPECT_EQ(mem.countPrefix, "");
    EXPECT_EQ(mem.scoreText, "0");
    EXPECT_FALSE(mem.passNoteVisible);
    EXPECT_EQ(unit2.Score, 0);
    // The box counter is left one past the last box, 256, by the loop that resets them.
    EXPECT_EQ(unit2.BoxNo, 257);
  }
  // Every kind of leftover that open and clear must remove.
  void Dirty() {
    for (int b = 1; b <= 256; b += 3) mem.boxes[b].checked = true;
    sheet.ToggleAnswers();
    sheet.FullScoring();
    sheet.NormalScoring();
  }
};

TEST_F(Fixture, OpenTitlesTheSheetAndLoadsTheKey) {
  OpenYear(1);
  EXPECT_EQ(mem.title, "平成20年度学科試験");
  EXPECT_EQ(unit2.AnswerKey[1], 3);
  ExpectResetSheet();
}

TEST_F(Fixture, OpenAfterAnyStateResetsEverythingForTheYearNowChosen) {
  // Each round goes back to year 1 and dirties the sheet, so opening is always tried from a used
  // sheet with another year's key.
  for (int year : {0, 0, 3}) {
    SCOPED_TRACE(year);
    OpenYear(1);
    Dirty();
    ASSERT_TRUE(sheet.AnswersShown());
    OpenYear(year);
    ExpectResetSheet();
    exam::AnswerKeyTable expected;
    exam::LoadAnswerKey({year, ""}, expected);
    EXPECT_EQ(unit2.AnswerKey, expected);
  }
}

// Position -1 selects no year: title and key stay those of position 2, while ticks, highlight and
// results are still reset.
TEST_F(Fixture, OpenWithAnUnknownYearStillResetsAndKeepsTheKey) {
  OpenYear(2);
  const auto year2 = unit2.AnswerKey;
  Dirty();
  OpenYear(-1);
  ExpectResetSheet();
  EXPECT_EQ(mem.title, "平成19年度学科試験");
  EXPECT_EQ(unit2.AnswerKey, year2);
}

TEST_F(Fixture, ToggleHighlightsExactlyTheCorrectBoxesAndBack) {
  OpenYear(0);
  mem.boxes[2].checked = true;
  mem.boxes[CorrectBox(9)].checked = true;
  sheet.ToggleAnswers();
  EXPECT_TRUE(sheet.AnswersShown());
  EXPECT_EQ(mem.toggleCaption, "正解消去");
  // Showing counts through the 64 questions and ends at 65; hiding counts through all the boxes
  // and ends at 257, as checked below.
  EXPECT_EQ(unit2.QuestionNo, 65);
  for (int b = 1; b <= 256; ++b) {
    const bool correct = b == CorrectBox(exam::QuestionOfBox(b));
    EXPECT_EQ(mem.boxes[b].color, correct ? clRed : clBlack) << b;
    EXPECT_EQ(mem.boxes[b].bold, correct) << b;
    EXPECT_EQ(mem.boxes[b].markedCorrect, correct) << b;  // heard as well as seen
  }
  EXPECT_EQ(CountHighlighted(), 64);
  EXPECT_TRUE(mem.boxes[2].checked);
  EXPECT_TRUE(mem.boxes[CorrectBox(9)].checked);

  sheet.ToggleAnswers();
  EXPECT_FALSE(sheet.AnswersShown());
  EXPECT_EQ(mem.toggleCaption, "正解表示");
  EXPECT_EQ(unit2.BoxNo, 257);
  EXPECT_EQ(CountHighlighted(), 0);
  for (int b = 1; b <= 256; ++b)
    EXPECT_FALSE(mem.boxes[b].bold || mem.boxes[b].color != clBlack || mem.boxes[b].markedCorrect) << b;
  EXPECT_TRUE(mem.boxes[2].checked);
}

// Here the caption says the answers are shown while the flag says they are not, and the toggle
// must follow the flag.
TEST_F(Fixture, TheFlagChoosesTheBranchNotTheCaption) {
  OpenYear(0);
  mem.toggleCaption = "正解消去";
  sheet.ToggleAnswers();
  EXPECT_EQ(CountHighlighted(), 64);
}

TEST_F(Fixture, TurningTheDisplayOffClearsStrayHighlights) {
  OpenYear(0);
  sheet.ToggleAnswers();
  // The remainder plus one is always a box from 1 to 4, so it belongs to question 1 and not to
  // question 7. Hiding must therefore reset every box, not just the correct ones.
  mem.boxes[CorrectBox(7) % 4 + 1].color = clRed;  // a box the highlight did not touch
  sheet.ToggleAnswers();
  EXPECT_EQ(mem.boxes[CorrectBox(7) % 4 + 1].color, clBlack);
}

TEST_F(Fixture, ResultLineAfterEachScoring) {
  OpenYear(0);
  struct Step {
    void (sheet::AnswerSheet::*op)();
    const char* prefix;
    const char* score;
    bool note;
  };
  TickCorrect(1, 12);  // 12 correct, 8 of them count
  // Each step runs on the state left by the one before. Repeats show that scores do not add up,
  // toggles leave the result line alone, and after Clear the ticks are gone, so both scorings give
  // 0. The note follows the kind of scoring, not the score: it is shown even at 0.
  const Step steps[] = {
      {&sheet::AnswerSheet::NormalScoring, "40問中", "8", true},
      {&sheet::AnswerSheet::NormalScoring, "40問中", "8", true},
      {&sheet::AnswerSheet::FullScoring, "64問中", "12", false},
      {&sheet::AnswerSheet::FullScoring, "64問中", "12", false},
      {&sheet::AnswerSheet::NormalScoring, "40問中", "8", true},
      {&sheet::AnswerSheet::ToggleAnswers, "40問中", "8", true},
      {&sheet::AnswerSheet::ToggleAnswers, "40問中", "8", true},
      {&sheet::AnswerSheet::Clear, "", "0", false},
      {&sheet::AnswerSheet::NormalScoring, "40問中", "0", true},
      {&sheet::AnswerSheet::FullScoring, "64問中", "0", false},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    (sheet.*steps[i].op)();
    EXPECT_EQ(mem.countPrefix, steps[i].prefix);
    EXPECT_EQ(mem.scoreText, steps[i].score);
    EXPECT_EQ(mem.passNoteVisible, steps[i].note);
  }
}

// With every question right, full scoring gives 64 in both the variable and the text. Normal
// scoring counts at most 40 and shows that only in the text, leaving Score at 0.
TEST_F(Fixture, ScoringKeepsScoreOnlyForFullScoring) {
  OpenYear(3);
  TickCorrect(1, 64);
  sheet.FullScoring();
  EXPECT_EQ(unit2.Score, 64);
  EXPECT_EQ(mem.scoreText, "64");
  sheet.NormalScoring();
  EXPECT_EQ(unit2.Score, 0);
  EXPECT_EQ(mem.scoreText, "40");
  EXPECT_EQ(unit2.QuestionNo, 65);
}

TEST_F(Fixture, ScoringLeavesTicksAndHighlightAsTheyAre) {
  OpenYear(0);
  TickCorrect(1, 5);
  // Boxes 1 and 2 both belong to question 1, so scoring also meets a question with more than one
  // tick.
  mem.boxes[1].checked = mem.boxes[2].checked = true;
  sheet.ToggleAnswers();
  const auto before = mem.boxes;
  sheet.NormalScoring();
  sheet.FullScoring();
  for (int b = 1; b <= 256; ++b) {
    EXPECT_EQ(mem.boxes[b].checked, before[b].checked) << b;
    EXPECT_EQ(mem.boxes[b].color, before[b].color) << b;
    EXPECT_EQ(mem.boxes[b].bold, before[b].bold) << b;
  }
  EXPECT_TRUE(sheet.AnswersShown());
  EXPECT_EQ(mem.toggleCaption, "正解消去");
  sheet.ToggleAnswers();
  EXPECT_EQ(CountHighlighted(), 0);
}

TEST_F(Fixture, ScoringReadsTheBoxesBySheetName) {
  OpenYear(0);
  // The cache of the correct boxes is refreshed by scoring; the others are read as cached.
  unit2.CheckBoxes[CorrectBox(1)] = nullptr;
  mem.boxes[CorrectBox(1)].checked = true;
  // Scoring has to look the box up again before reading its tick, as the cached entry is null at
  // this point.
  sheet.FullScoring();
  EXPECT_EQ(mem.scoreText, "1");
  EXPECT_EQ(unit2.CheckBoxes[CorrectBox(1)], &mem.boxes[CorrectBox(1)]);
}

TEST_F(Fixture, ClearKeepsTitleAndKey) {
  OpenYear(1);
  const auto key = unit2.AnswerKey;
  Dirty();
  sheet.Clear();
  ExpectResetSheet();
  EXPECT_EQ(mem.title, "平成20年度学科試験");
  EXPECT_EQ(unit2.AnswerKey, key);
  // Highlighting after Clear works only if the key is still loaded, since nothing reopens the
  // year.
  sheet.ToggleAnswers();
  EXPECT_EQ(CountHighlighted(), 64);
  EXPECT_EQ(mem.boxes[3].color, clRed);  // year 1, question 1: choice 3
}

// Position 7 is no known year and, unlike after an earlier opening, there is no previous key to
// keep. No box may then count as correct.
TEST_F(Fixture, TogglingBeforeAnyKeyHighlightsNothing) {
  exam::SelectExamYear(unit1, 7);
  sheet.Open();
  sheet.ToggleAnswers();
  EXPECT_EQ(CountHighlighted(), 0);
  sheet.FullScoring();
  EXPECT_EQ(mem.scoreText, "0");
}

// Closing resets nothing: score and highlight remain until the next opening clears them.
TEST_F(Fixture, CloseShowsTheSelectionWindowAndKeepsTheSheet) {
  OpenYear(0);
  TickCorrect(1, 3);
  sheet.ToggleAnswers();
  sheet.FullScoring();
  sheet.Close();
  EXPECT_TRUE(mem.selectionWindowShown);
  EXPECT_EQ(mem.scoreText, "3");
  EXPECT_EQ(CountHighlighted(), 64);
  OpenYear(2);
  ExpectResetSheet();
}

}  // namespace
