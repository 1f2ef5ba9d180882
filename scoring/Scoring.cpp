/*
 * Scores ticks against an answer key, one question at a time. Both scorers run JudgeInto over the
 * questions and differ in where the points go: FullScore adds to one running count, QuotaScore to
 * one counter per section. The ticks come through the Ticks interface, so the same rules serve a
 * sheet or a plain array.
 */
#include "Scoring.h"

#include <array>

namespace scoring {

void JudgeInto(std::uint8_t& count, int question, std::uint8_t key, Ticks& ticks) {
  if (key < 1 || key > exam::ChoiceCount) return;
  const int correct = exam::BoxNumber(question, key);
  if (!ticks.ReadCorrectBox(correct)) return;
  ++count;
  // The other three boxes in ascending order; the first ticked one takes the point back.
  for (int choice = 1; choice <= exam::ChoiceCount; ++choice) {
    if (choice == key) continue;
    if (ticks.ReadOtherBox(exam::BoxNumber(question, choice))) {
      --count;
      return;
    }
  }
}

bool IsQuestionCorrect(int question, std::uint8_t key, Ticks& ticks) {
  // Starting from zero, the count can only end at 0 or 1.
  std::uint8_t count = 0;
  JudgeInto(count, question, key, ticks);
  return count == 1;
}

std::uint8_t FullScore(Ticks& ticks, const exam::AnswerKeyTable& AnswerKey, std::uint8_t& Score,
                       std::uint8_t& QuestionNo) {
  Score = 0;
  for (QuestionNo = 1; QuestionNo <= exam::QuestionCount; ++QuestionNo)
    JudgeInto(Score, QuestionNo, AnswerKey[QuestionNo], ticks);
  return Score;
}

int QuotaScore(Ticks& ticks, const exam::AnswerKeyTable& AnswerKey, std::uint8_t& Score,
               std::uint8_t& QuestionNo) {
  Score = 0;
  std::array<std::uint8_t, exam::Sections.size()> counters{};
  for (std::size_t i = 0; i < exam::Sections.size(); ++i) {
    const exam::Section& section = exam::Sections[i];
    // A single-question section can never pass its quota, so it has no cap step.
    const bool capped = section.size() > 1;
    for (QuestionNo = static_cast<std::uint8_t>(section.first); QuestionNo <= section.last; ++QuestionNo) {
      JudgeInto(counters[i], QuestionNo, AnswerKey[QuestionNo], ticks);
      // Capping after each question keeps the counter at quota + 1 or less. With quota 8, a ninth
      // correct answer makes 9 and is cut to 8; a double-ticked one goes to 9 and back inside
      // JudgeInto.
      if (capped && counters[i] > section.quota) counters[i] = static_cast<std::uint8_t>(section.quota);
    }
  }
  int total = 0;
  for (auto c : counters) total += c;
  return total;
}

}  // namespace scoring
