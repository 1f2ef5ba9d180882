/*
 * Holds the exam's fixed data and its lookups to expectations written out as literals, so that a
 * slip in the tables cannot also shift what is expected. Boxes run from 1 to 256, four to a
 * question, and the six sections split the 64 questions between them without a gap. The year tests
 * work on state instead: each case starts from a fresh YearChoice or AnswerKeyTable and applies
 * its steps in order, because what an earlier step leaves behind is part of what is checked.
 */
#include "Exam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct BoxCase {
  const char* label;
  int question, choice, box;
  const char* name;
};

class BoxNumbering : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxNumbering, BothWaysAndByName) {
  // The rows fit box = (question - 1) * 4 + choice: question 39, choice 1 gives 38 * 4 + 1 = 153,
  // and the two inverses must lead from 153 back to 39 and 1.
  const BoxCase& c = GetParam();
  EXPECT_EQ(exam::BoxNumber(c.question, c.choice), c.box);
  EXPECT_EQ(exam::QuestionOfBox(c.box), c.question);
  EXPECT_EQ(exam::ChoiceOfBox(c.box), c.choice);
  EXPECT_EQ(exam::BoxName(c.box), c.name);
}

// The lambda turns each label into part of the test's name, so labels must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Boxes, BoxNumbering,
                         testing::Values(BoxCase{"FirstBox", 1, 1, 1, "CheckBox1"},
                                         BoxCase{"Question1Choice3", 1, 3, 3, "CheckBox3"},
                                         BoxCase{"LastOfQuestion1", 1, 4, 4, "CheckBox4"},
                                         BoxCase{"FirstOfQuestion2", 2, 1, 5, "CheckBox5"},
                                         BoxCase{"NoLeadingZero", 2, 3, 7, "CheckBox7"},
                                         BoxCase{"LastOfQuestion2", 2, 4, 8, "CheckBox8"},
                                         BoxCase{"Question5Choice1", 5, 1, 17, "CheckBox17"},
                                         BoxCase{"Question39", 39, 1, 153, "CheckBox153"},
                                         BoxCase{"LastBox", 64, 4, 256, "CheckBox256"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Getting n back for each n also proves that no two boxes share a question and choice. The range
// checks come first because two errors in the inverses could cancel out in BoxNumber.
TEST(BoxNumbering, EveryBoxRoundTrips) {
  for (int n = 1; n <= exam::BoxCount; ++n) {
    const int q = exam::QuestionOfBox(n), c = exam::ChoiceOfBox(n);
    ASSERT_GE(q, 1);
    ASSERT_LE(q, 64);
    ASSERT_GE(c, 1);
    ASSERT_LE(c, 4);
    ASSERT_EQ(exam::BoxNumber(q, c), n);
  }
}

TEST(Catalogue, YearsInListOrder) {
  const char* labels[] = {"平成21年度", "平成20年度", "平成19年度", "平成18年度"};
  // Fatal on a mismatch, since the loop below indexes four entries.
  ASSERT_EQ(exam::ExamYears.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(exam::ExamYears[i].index, i);
    EXPECT_EQ(exam::ExamYears[i].label, labels[i]);
  }
}

TEST(Sections, RowsAsPublished) {
  struct Row {
    int number, first, last, quota;
    const char *line1, *line2;
  };
  const Row rows[] = {
      {1, 1, 12, 8, "12問のうち8問を", "選択して回答"},  {2, 13, 32, 11, "20問のうち11問を", "選択して回答"},
      {3, 33, 38, 3, "6問のうち3問を", "選択して回答"},  {4, 39, 39, 1, "全問回答", ""},
      {5, 40, 52, 9, "13問のうち9問を", "選択して回答"}, {6, 53, 64, 8, "12問のうち8問を", "選択して回答"},
  };
  int sizes = 0, quotas = 0;
  for (int i = 0; i < 6; ++i) {
    const exam::Section& s = exam::Sections[i];
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(s.number, rows[i].number);
    EXPECT_EQ(s.first, rows[i].first);
    EXPECT_EQ(s.last, rows[i].last);
    EXPECT_EQ(s.quota, rows[i].quota);
    EXPECT_EQ(s.lines[0], rows[i].line1);
    EXPECT_EQ(s.lines[1], rows[i].line2);
    sizes += s.size();
    quotas += s.quota;
  }
  // The sizes are 12 + 20 + 6 + 1 + 13 + 12 = 64, and the quotas 8 + 11 + 3 + 1 + 9 + 8 = 40,
  // which is the highest quota score.
  EXPECT_EQ(sizes, 64);
  EXPECT_EQ(quotas, 40);
}

TEST(Sections, BoundaryQuestions) {
  // The first and last question of each section; 39 appears once because it is the whole of
  // section 4.
  const std::pair<int, int> cases[] = {{1, 1},  {12, 1}, {13, 2}, {32, 2}, {33, 3}, {38, 3},
                                       {39, 4}, {40, 5}, {52, 5}, {53, 6}, {64, 6}};
  for (auto [question, section] : cases) EXPECT_EQ(exam::SectionOf(question).number, section) << question;
}

// The position is stored even when it lies outside the list, while the label changes only for a
// position inside it: after 1 and then -1, the index is -1 but the label is still 平成20年度.
TEST(SelectExamYear, StoresPositionAndLabel) {
  struct Step {
    std::int32_t position;
    std::int32_t index;
    const char* name;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"position 2", {{2, 2, "平成19年度"}}},
      {"each start replaces the label", {{3, 3, "平成18年度"}, {0, 0, "平成21年度"}}},
      {"outside the list keeps the label", {{1, 1, "平成20年度"}, {-1, -1, "平成20年度"}}},
      {"outside the list before any start", {{4, 4, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exam::YearChoice choice;
    EXPECT_EQ(choice.YearIndex, 0);
    EXPECT_EQ(choice.YearName, "");
    for (const Step& s : c.steps) {
      exam::SelectExamYear(choice, s.position);
      EXPECT_EQ(choice.YearIndex, s.index);
      EXPECT_EQ(choice.YearName, s.name);
    }
  }
}

// The published table, one string per year, question 1 first.
const char* const PublishedKeys[] = {
    "1244334132142224311242314134232121113411221423112344234112143334",
    "3242132312342424321212324123131421343213234312323232141331231312",
    "1231423241142324232123314314322424113434132314242414424123423231",
    "2342443141323342141123441341432142314244321144243213342421414231",
};

// What a run of loads leaves in a key, entry by entry: one year's published key, or
// none (every entry 0).
TEST(LoadAnswerKey, TheKeyAfterARunOfLoads) {
  // Not a position in PublishedKeys, so it cannot be confused with year 0.
  constexpr int None = -1;
  struct Case {
    const char* what;
    std::vector<std::int32_t> loads;
    int year;  // whose published key is left, or None
  };
  const Case cases[] = {
      {"nothing before the first load", {}, None},
      {"平成21年度", {0}, 0},
      {"平成20年度", {1}, 1},
      {"平成19年度", {2}, 2},
      {"平成18年度", {3}, 3},
      {"a later load replaces every entry", {0, 1}, 1},
      {"the first year after the last", {3, 0}, 0},
      {"the same year twice", {1, 1}, 1},
      {"an unknown year keeps the key: before the list", {2, -1}, 2},
      {"an unknown year keeps the key: just past the list", {2, 4}, 2},
      {"an unknown year keeps the key: far past the list", {2, 1000}, 2},
      {"an unknown year loads nothing", {-1}, None},
      {"a year past the list loads nothing", {4}, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exam::AnswerKeyTable key;
    for (std::int32_t year : c.loads) exam::LoadAnswerKey({year, ""}, key);
    std::string entries;  // written as the published table writes them
    // Entries count from 1 like the questions, so key[0] is left out. A key entry of 3 becomes the
    // character '3', and an unloaded key becomes a run of zeros.
    for (int q = 1; q <= exam::QuestionCount; ++q) entries += static_cast<char>('0' + key[q]);
    EXPECT_EQ(entries, c.year == None ? std::string(exam::QuestionCount, '0') : PublishedKeys[c.year]);
  }
}

}  // namespace
