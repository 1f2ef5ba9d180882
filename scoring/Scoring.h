// Judging a question and scoring the sheet, in full and under the section quotas.
#pragma once

#include <cstdint>

#include "Exam.h"

namespace scoring {

// How the scorers see the ticks, by box number. The key's box of each question is
// read first through ReadCorrectBox, the question's other boxes through ReadOtherBox;
// the sheet uses the difference to refresh its cached reference to the correct box.
class Ticks {
 public:
  virtual bool ReadCorrectBox(int box) = 0;
  virtual bool ReadOtherBox(int box) = 0;

 protected:
  ~Ticks() = default;
};

// Applies question q's judgement to a running count: +1 when its correct box is
// ticked, then -1 at the first other box of the question that is ticked too.
// A key entry outside 1..4 (no paper loaded) names no correct box: the question
// adds nothing and no box is read.
void JudgeInto(std::uint8_t& count, int question, std::uint8_t key, Ticks& ticks);

// True exactly when the question's correct box is its only ticked box.
bool IsQuestionCorrect(int question, std::uint8_t key, Ticks& ticks);

// Counts every correctly answered question into Score (0..64) and returns it;
// QuestionNo is the loop counter and ends at 65.
std::uint8_t FullScore(Ticks& ticks, const exam::AnswerKeyTable& AnswerKey, std::uint8_t& Score,
                       std::uint8_t& QuestionNo);

// The sum over the sections of min(correct answers, quota), 0..40. Sets Score to 0
// and leaves it there; QuestionNo is the loop counter.
int QuotaScore(Ticks& ticks, const exam::AnswerKeyTable& AnswerKey, std::uint8_t& Score,
               std::uint8_t& QuestionNo);

// Ticks held as 256 flags, for callers without a sheet.
class TickArray final : public Ticks {
 public:
  bool ReadCorrectBox(int box) override { return ticked[box]; }
  bool ReadOtherBox(int box) override { return ticked[box]; }

  bool ticked[exam::BoxCount + 1]{};  // indexed by box number; [0] unused
};

}  // namespace scoring
