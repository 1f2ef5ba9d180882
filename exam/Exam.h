// Exam content: the four papers on offer, the shape of a paper, box numbering,
// the sections with their quotas, and the answer keys. Constant data, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace exam {

inline constexpr int QuestionCount = 64;
inline constexpr int ChoiceCount = 4;
inline constexpr int BoxCount = QuestionCount * ChoiceCount;

// The correct choice (1..4) of each question, question 1 first.
using Key = std::array<std::uint8_t, QuestionCount>;

struct ExamYear {
  int index;
  std::string_view label;
  Key key;
};

namespace detail {
// Keys are written as 64 digits, one per question.
constexpr Key ParseKey(std::string_view digits) {
  // A malformed key stops the build: throwing is not allowed in a constant expression.
  if (digits.size() != QuestionCount) throw "a key has one digit per question";
  Key key{};
  for (int q = 0; q < QuestionCount; ++q) {
    if (digits[q] < '1' || digits[q] > '4') throw "a key holds choices 1 to 4";
    key[q] = static_cast<std::uint8_t>(digits[q] - '0');
  }
  return key;
}
}  // namespace detail

// Tables are laid out by hand, one row a line.
// clang-format off
// In the order of the selection list, newest paper first.
// Keys run question 1 to 64, in groups of 16 questions.
inline constexpr std::array<ExamYear, 4> ExamYears{{
    {0, "平成21年度", detail::ParseKey("1244334132142224" "3112423141342321" "2111341122142311" "2344234112143334")},
    {1, "平成20年度", detail::ParseKey("3242132312342424" "3212123241231314" "2134321323431232" "3232141331231312")},
    {2, "平成19年度", detail::ParseKey("1231423241142324" "2321233143143224" "2411343413231424" "2414424123423231")},
    {3, "平成18年度", detail::ParseKey("2342443141323342" "1411234413414321" "4231424432114424" "3213342421414231")},
}};
// clang-format on

// Box n = 4(q - 1) + c for choice c of question q; boxes run 1..256.
constexpr int BoxNumber(int question, int choice) { return 4 * (question - 1) + choice; }
constexpr int QuestionOfBox(int box) { return (box + 3) / 4; }
constexpr int ChoiceOfBox(int box) { return box - 4 * (QuestionOfBox(box) - 1); }

// "CheckBox" followed by n in decimal, the name of the choice box on the sheet.
std::string BoxName(int box);

struct Section {
  int number;
  int first;
  int last;
  int quota;
  std::array<std::string_view, 2> lines;  // the second is empty for a one-line text

  constexpr int size() const { return last - first + 1; }
};

// clang-format off
inline constexpr std::array<Section, 6> Sections{{
    {1, 1, 12, 8, {"12問のうち8問を", "選択して回答"}},
    {2, 13, 32, 11, {"20問のうち11問を", "選択して回答"}},
    {3, 33, 38, 3, {"6問のうち3問を", "選択して回答"}},
    {4, 39, 39, 1, {"全問回答", ""}},
    {5, 40, 52, 9, {"13問のうち9問を", "選択して回答"}},
    {6, 53, 64, 8, {"12問のうち8問を", "選択して回答"}},
}};
// clang-format on

// The section that holds question q (1..64).
const Section& SectionOf(int question);

// The answer key of the open paper, indexed by question 1..64; all 0 (no choice)
// until the first load.
class AnswerKeyTable {
 public:
  constexpr std::uint8_t operator[](int question) const { return entries_[question - 1]; }
  constexpr std::uint8_t& operator[](int question) { return entries_[question - 1]; }
  constexpr bool operator==(const AnswerKeyTable&) const = default;

 private:
  std::array<std::uint8_t, QuestionCount> entries_{};
};

// The year last started, passed from the selection window to the sheet.
struct YearChoice {
  std::int32_t YearIndex = 0;
  std::string YearName;
};

// Stores the list position whatever it is; takes the label only of a known year.
void SelectExamYear(YearChoice& choice, std::int32_t position);

// Copies the key of year choice.YearIndex; for an unknown year the key stays as it is.
void LoadAnswerKey(const YearChoice& choice, AnswerKeyTable& answerKey);

}  // namespace exam
