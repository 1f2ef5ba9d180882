/*
 * Checks the exam tables during the build and moves a chosen year into the sheet at run time. The
 * static assertions tie keys, sections and list order to fixed totals, so a mistyped table stops
 * the build. SelectExamYear records a position in YearChoice, and LoadAnswerKey later uses that
 * position to copy the key, so selection comes first.
 */
#include "Exam.h"

namespace exam {
namespace {

constexpr int KeySum(const Key& key) {
  int sum = 0;
  for (auto choice : key) sum += choice;
  return sum;
}

// Subtracting 1 stays in range because ParseKey admits only digits 1 to 4.
constexpr std::array<int, 4> ChoiceCounts(const Key& key) {
  std::array<int, 4> counts{};
  for (auto choice : key) ++counts[choice - 1];
  return counts;
}

// The published checksums of the four keys: column sums and how often each choice occurs.
// clang-format off
static_assert(KeySum(ExamYears[0].key) == 153 && ChoiceCounts(ExamYears[0].key) == std::array{19, 16, 14, 15});
static_assert(KeySum(ExamYears[1].key) == 151 && ChoiceCounts(ExamYears[1].key) == std::array{15, 20, 20, 9});
static_assert(KeySum(ExamYears[2].key) == 163 && ChoiceCounts(ExamYears[2].key) == std::array{14, 18, 15, 17});
static_assert(KeySum(ExamYears[3].key) == 169 && ChoiceCounts(ExamYears[3].key) == std::array{15, 14, 14, 21});
// clang-format on

constexpr bool SectionsCoverThePaper() {
  int next = 1, quotas = 0;
  for (const auto& s : Sections) {
    // Each section must start right after the previous one: section 1 ends at 12, so section 2
    // must start at 13.
    if (s.first != next || s.last < s.first || s.quota > s.size()) return false;
    next = s.last + 1;
    quotas += s.quota;
  }
  return next == QuestionCount + 1 && quotas == 40;
}
static_assert(SectionsCoverThePaper());

// LoadAnswerKey subscripts ExamYears with the list position, so each index must equal its place.
constexpr bool YearsInListOrder() {
  for (int i = 0; i < static_cast<int>(ExamYears.size()); ++i)
    if (ExamYears[i].index != i) return false;
  return true;
}
static_assert(YearsInListOrder());

constexpr bool IsKnownYear(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(ExamYears.size());
}

}  // namespace

std::string BoxName(int box) { return "CheckBox" + std::to_string(box); }

// Relies on ascending sections without gaps: question 33 passes 12 and 32 and stops at 38.
const Section& SectionOf(int question) {
  for (const auto& s : Sections)
    if (question <= s.last) return s;
  return Sections.back();
}

void SelectExamYear(YearChoice& choice, std::int32_t position) {
  choice.YearIndex = position;
  if (IsKnownYear(position)) choice.YearName = ExamYears[position].label;
}

void LoadAnswerKey(const YearChoice& choice, AnswerKeyTable& answerKey) {
  if (!IsKnownYear(choice.YearIndex)) return;
  const Key& key = ExamYears[choice.YearIndex].key;
  for (int q = 1; q <= QuestionCount; ++q) answerKey[q] = key[q - 1];
}

}  // namespace exam
