/*
 * Tests the judging of single questions and the two totals built on it, the full score and the
 * score capped by each section's quota. A key from KeyOf and a sheet of ticks go into the scoring
 * functions, which return the total and also write a score and a question counter through
 * references. A question counts only when the key's box is its sole ticked box. RecordingTicks
 * checks which boxes are read and in what order, the sheet cases run under all four years' keys,
 * and random sheets are compared with a separate count.
 */
#include "Scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using scoring::TickArray;

// Loads into a fresh table, so nothing of another year's key can remain. Years run from 0 to 3;
// another index would leave every entry 0, which names no choice.
exam::AnswerKeyTable KeyOf(int year) {
  exam::AnswerKeyTable key;
  exam::LoadAnswerKey({year, ""}, key);
  return key;
}

// Ticks the correct box of each question in [first, last].
void TickCorrect(TickArray& t, const exam::AnswerKeyTable& key, int first, int last) {
  // Needs a loaded key, as an entry of 0 names no choice.
  for (int q = first; q <= last; ++q) t.ticked[exam::BoxNumber(q, key[q])] = true;
}

// Ticks one wrong box of each question in [first, last].
void TickWrong(TickArray& t, const exam::AnswerKeyTable& key, int first, int last) {
  // Takes the next choice, wrapping round: 1 gives 2, 3 gives 4 and 4 gives 1, so it is never the
  // key's own. Ticks already set stay, so calling this after TickCorrect spoils a question rather
  // than replacing its answer.
  for (int q = first; q <= last; ++q) t.ticked[exam::BoxNumber(q, key[q] % 4 + 1)] = true;
}

// Records every read, to hold the judgement to its order of reads.
struct RecordingTicks final : scoring::Ticks {
  bool ReadCorrectBox(int box) override {
    reads.push_back(box);
    // Logged in both lists: reads keeps the overall order, and correctReads shows which boxes were
    // asked for as the correct one.
    correctReads.push_back(box);
    return ticked.ticked[box];
  }
  bool ReadOtherBox(int box) override {
    reads.push_back(box);
    return ticked.ticked[box];
  }
  TickArray ticked;
  std::vector<int> reads, correctReads;
};

TEST(IsQuestionCorrect, EveryKeyPositionWithEachWrongNeighbour) {
  // Questions 1 and 64 are the ends of the sheet, where one neighbour is absent.
  for (int question : {1, 2, 39, 64}) {
    for (std::uint8_t key = 1; key <= 4; ++key) {
      // The cast prints the key as a number, since a std::uint8_t would be streamed as a
      // character.
      SCOPED_TRACE(testing::Message() << "question " << question << " key " << int(key));
      const int correct = exam::BoxNumber(question, key);
      // Every one of the 16 tick patterns of the question: correct only when the key's box stands alone.
      for (int pattern = 0; pattern < 16; ++pattern) {
        TickArray t;
        // Bit c - 1 stands for choice c, so pattern 5 ticks choices 1 and 3.
        for (int c = 1; c <= 4; ++c) t.ticked[exam::BoxNumber(question, c)] = pattern & (1 << (c - 1));
        // With key 3 the single passing pattern is 1 << 2 = 4; pattern 6 also has choice 2 ticked
        // and must fail.
        EXPECT_EQ(scoring::IsQuestionCorrect(question, key, t), pattern == 1 << (key - 1)) << pattern;
      }
      // Neighbouring questions' ticks do not matter.
      TickArray t;
      t.ticked[correct] = true;
      if (question > 1) t.ticked[exam::BoxNumber(question - 1, 1)] = true;
      if (question < 64) t.ticked[exam::BoxNumber(question + 1, 4)] = true;
      EXPECT_TRUE(scoring::IsQuestionCorrect(question, key, t));
    }
  }
}

// Judging stops as soon as the answer is known. An unticked correct box ends it after one read;
// otherwise the other choices are read upwards, skipping the key, until one is found ticked. With
// key 4 and choices 4 and 2 ticked, the reads are 4, 1, 2, and choice 3 is never read.
TEST(IsQuestionCorrect, ReadsTheCorrectBoxFirstThenTheOthersInAscendingOrder) {
  struct Case {
    std::uint8_t key;
    std::vector<int> ticked;  // choices
    std::vector<int> reads;   // choices, in order
  };
  const Case cases[] = {
      {1, {}, {1}},           {1, {1}, {1, 2, 3, 4}},    {2, {2}, {2, 1, 3, 4}},
      {3, {3}, {3, 1, 2, 4}}, {4, {4}, {4, 1, 2, 3}},    {4, {4, 2}, {4, 1, 2}},
      {1, {1, 2, 3}, {1, 2}}, {3, {3, 4}, {3, 1, 2, 4}}, {2, {1, 3, 4}, {2}},
  };
  const int question = 5;
  for (const Case& c : cases) {
    RecordingTicks t;
    for (int choice : c.ticked) t.ticked.ticked[exam::BoxNumber(question, choice)] = true;
    std::uint8_t count = 0;
    scoring::JudgeInto(count, question, c.key, t);
    std::vector<int> expected;
    for (int choice : c.reads) expected.push_back(exam::BoxNumber(question, choice));
    EXPECT_EQ(t.reads, expected) << "key " << int(c.key);
    // Holds in each case, also where the correct box is unticked: it is read exactly once, and no
    // other box is read as the correct one.
    EXPECT_EQ(t.correctReads, std::vector<int>{exam::BoxNumber(question, c.key)});
  }
}

TEST(IsQuestionCorrect, KeyWithoutAChoiceReadsNothingAndAddsNothing) {
  for (std::uint8_t key : {0, 5, 255}) {
    for (int question : {1, 64}) {
      RecordingTicks t;
      std::fill(std::begin(t.ticked.ticked), std::end(t.ticked.ticked), true);
      // Starting from 7 rather than 0 shows both a wrongful addition and a wrongful reset.
      std::uint8_t count = 7;
      scoring::JudgeInto(count, question, key, t);
      EXPECT_EQ(count, 7);
      EXPECT_TRUE(t.reads.empty());
    }
  }
}

TEST(FullScore, ReadsOnlyInsideEachQuestionAndEndsTheCounterAt65) {
  RecordingTicks t;
  std::fill(std::begin(t.ticked.ticked), std::end(t.ticked.ticked), true);
  // The score starts at 99 so that a total of 0 shows the old value was discarded.
  std::uint8_t score = 99, questionNo = 0;
  const auto key = KeyOf(0);
  EXPECT_EQ(scoring::FullScore(t, key, score, questionNo), 0);
  // The counter ends one past the last question.
  EXPECT_EQ(questionNo, 65);
  EXPECT_EQ(t.correctReads.size(), 64u);
  for (int box : t.reads) {
    ASSERT_GE(box, 1);
    ASSERT_LE(box, 256);
  }
}

// The tick function receives the key, so one pattern fits every year and the expected totals do
// not depend on which year is loaded.
struct SheetCase {
  const char* name;
  void (*tick)(TickArray&, const exam::AnswerKeyTable&);
  int full, quota;
};

void Nothing(TickArray&, const exam::AnswerKeyTable&) {}
void Everything(TickArray& t, const exam::AnswerKeyTable&) {
  std::fill(std::begin(t.ticked), std::end(t.ticked), true);
}
void AllCorrect(TickArray& t, const exam::AnswerKeyTable& k) { TickCorrect(t, k, 1, 64); }
void AllWrong(TickArray& t, const exam::AnswerKeyTable& k) { TickWrong(t, k, 1, 64); }
void AllCorrectOneSpoilt(TickArray& t, const exam::AnswerKeyTable& k) {
  TickCorrect(t, k, 1, 64);
  // Question 20 now has two ticks and no longer counts. The full score drops to 63, but section 2
  // still has 19 correct against a quota of 11, so the quota score stays 40.
  TickWrong(t, k, 20, 20);
}
void CorrectMissingWrongsTicked(TickArray& t, const exam::AnswerKeyTable& k) {
  // Question 10 with its three wrong boxes, question 11 with two of them: neither subtracts.
  for (int c = 1; c <= 4; ++c) t.ticked[exam::BoxNumber(10, c)] = c != k[10];
  TickWrong(t, k, 11, 11);
  // Two choices on from the key, where TickWrong went one: for key 4 that ticks 1 above and 2
  // here, so the key's own box stays empty.
  t.ticked[exam::BoxNumber(11, (k[11] + 1) % 4 + 1)] = true;
  TickCorrect(t, k, 1, 3);
}
void Section1All(TickArray& t, const exam::AnswerKeyTable& k) { TickCorrect(t, k, 1, 12); }
// Section 1 stays below its quota and section 2 exceeds it: 7 + 20 = 27 in full, but 7 + 11 = 18
// by quota. Unused places in one section are not filled from another.
void Section1SevenSection2All(TickArray& t, const exam::AnswerKeyTable& k) {
  TickCorrect(t, k, 1, 7);
  TickCorrect(t, k, 13, 32);
}
void Question39Alone(TickArray& t, const exam::AnswerKeyTable& k) { TickCorrect(t, k, 39, 39); }
void Section3FourOfSix(TickArray& t, const exam::AnswerKeyTable& k) {
  TickCorrect(t, k, 33, 36);
  TickWrong(t, k, 37, 38);
}
void Section3ThreeOfSix(TickArray& t, const exam::AnswerKeyTable& k) {
  TickCorrect(t, k, 36, 38);
  TickWrong(t, k, 33, 35);
}
void Section3TwoOfSix(TickArray& t, const exam::AnswerKeyTable& k) {
  TickWrong(t, k, 33, 36);
  TickCorrect(t, k, 37, 38);
}
// Question 49 stays blank. Ten answers are correct, and the tenth, question 50, adds nothing to
// the quota score.
void Section5QuotaFirstThenMixed(TickArray& t, const exam::AnswerKeyTable& k) {
  TickCorrect(t, k, 40, 48);  // quota of 9 reached by the first questions
  TickCorrect(t, k, 50, 50);
  TickWrong(t, k, 51, 52);
}
void Section6AllCorrect(TickArray& t, const exam::AnswerKeyTable& k) { TickCorrect(t, k, 53, 64); }
void EachSectionOneOverQuota(TickArray& t, const exam::AnswerKeyTable& k) {
  // From first to first + quota is quota + 1 questions. Section 4 has one question, so size - 1 =
  // 0 holds it to question 39. The total is 9 + 12 + 4 + 1 + 10 + 9 = 45.
  for (const auto& s : exam::Sections) TickCorrect(t, k, s.first, s.first + std::min(s.quota, s.size() - 1));
}
void EachSectionAtQuota(TickArray& t, const exam::AnswerKeyTable& k) {
  // Fills each section from its end, section 1 from 12 - 8 + 1 = 5 to 12, so the correct answers
  // are not the first ones met.
  for (const auto& s : exam::Sections) TickCorrect(t, k, s.last - s.quota + 1, s.last);
}

class Scorings : public testing::TestWithParam<SheetCase> {};

TEST_P(Scorings, FullAndQuotaTotalsForEveryYear) {
  const SheetCase& c = GetParam();
  for (int year = 0; year < 4; ++year) {
    SCOPED_TRACE(year);
    const auto key = KeyOf(year);
    TickArray t;
    c.tick(t, key);
    // A starting value above any possible total, so a score that was not reset would show.
    std::uint8_t score = 200, questionNo = 0;
    EXPECT_EQ(scoring::FullScore(t, key, score, questionNo), c.full);
    EXPECT_EQ(score, c.full);
    EXPECT_EQ(questionNo, 65);
    // Scoring again, with Score left as it was, gives the same.
    EXPECT_EQ(scoring::FullScore(t, key, score, questionNo), c.full);

    // Put back to 0 so that the 65 below is QuotaScore's own work and not left over from
    // FullScore.
    questionNo = 0;
    EXPECT_EQ(scoring::QuotaScore(t, key, score, questionNo), c.quota);
    EXPECT_EQ(score, 0) << "the quota total is never kept in Score";
    EXPECT_EQ(questionNo, 65);
    EXPECT_EQ(scoring::QuotaScore(t, key, score, questionNo), c.quota);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, Scorings,
    testing::Values(SheetCase{"Nothing", Nothing, 0, 0}, SheetCase{"Everything", Everything, 0, 0},
                    SheetCase{"AllCorrect", AllCorrect, 64, 40}, SheetCase{"AllWrong", AllWrong, 0, 0},
                    SheetCase{"AllCorrectOneSpoilt", AllCorrectOneSpoilt, 63, 40},
                    SheetCase{"CorrectMissingWrongsTicked", CorrectMissingWrongsTicked, 3, 3},
                    SheetCase{"Section1All", Section1All, 12, 8},
                    SheetCase{"Section1SevenSection2All", Section1SevenSection2All, 27, 18},
                    SheetCase{"Question39Alone", Question39Alone, 1, 1},
                    SheetCase{"Section3FourOfSix", Section3FourOfSix, 4, 3},
                    SheetCase{"Section3ThreeOfSix", Section3ThreeOfSix, 3, 3},
                    SheetCase{"Section3TwoOfSix", Section3TwoOfSix, 2, 2},
                    SheetCase{"Section5QuotaFirstThenMixed", Section5QuotaFirstThenMixed, 10, 9},
                    SheetCase{"Section6AllCorrect", Section6AllCorrect, 12, 8},
                    // quota + 1 in sections 1,2,3,5,6; question 39 alone in section 4
                    SheetCase{"EachSectionOneOverQuota", EachSectionOneOverQuota, 45, 40},
                    SheetCase{"EachSectionAtQuota", EachSectionAtQuota, 40, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties box numbers to the published key by hand. Question 5 has choice 3, so its box is 4 * 4 + 3
// = 19; box 19 alone scores one, and adding box 17 or 20 of the same question takes the point
// away.
TEST(FullScore, Year0NamedBoxes) {
  const auto key = KeyOf(0);
  struct Case {
    std::vector<int> boxes;
    int score;
  };
  const Case cases[] = {
      {{1}, 1},  {{1, 3}, 0},   {{2}, 0},      {{6}, 1},   {{6, 5}, 0},     {{6, 8}, 0},
      {{19}, 1}, {{19, 17}, 0}, {{19, 20}, 0}, {{256}, 1}, {{256, 253}, 0},
  };
  for (const Case& c : cases) {
    TickArray t;
    for (int box : c.boxes) t.ticked[box] = true;
    std::uint8_t score = 0, questionNo = 0;
    EXPECT_EQ(scoring::FullScore(t, key, score, questionNo), c.score) << testing::PrintToString(c.boxes);
  }
}

TEST(Scoring, WithoutAKeyNothingCounts) {
  TickArray t;
  // Every box is ticked, so the zeros below come from the empty key and not from an empty sheet.
  std::fill(std::begin(t.ticked), std::end(t.ticked), true);
  std::uint8_t score = 0, questionNo = 0;
  EXPECT_EQ(scoring::FullScore(t, exam::AnswerKeyTable{}, score, questionNo), 0);
  EXPECT_EQ(scoring::QuotaScore(t, exam::AnswerKeyTable{}, score, questionNo), 0);
}

// Holds quota scoring against a formulation of its own, over random sheets.
TEST(QuotaScore, RandomSheetsAgainstSumOfCappedSectionCounts) {
  // The fixed seed repeats the same sheets on each run with the same standard library, so the
  // round number in a failure is enough to find the sheet again.
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> mode(0, 3), year(0, 3);
  for (int round = 0; round < 4000; ++round) {
    const auto key = KeyOf(year(rng));
    TickArray t;
    // Bias towards correct answers so that quotas are often passed.
    const int density = mode(rng);
    for (int q = 1; q <= 64; ++q) {
      // One draw decides both branches. The correct box is ticked for r below 2 to 5, depending on
      // density, and a stray box for r of 7, or 6 at density 0. The branches never meet, so a
      // question gets at most one tick, and a stray one may happen to be correct.
      const int r = static_cast<int>(rng() % 8);
      if (r < 2 + density) t.ticked[exam::BoxNumber(q, key[q])] = true;
      if (r == 7 || (density == 0 && r == 6))
        t.ticked[exam::BoxNumber(q, static_cast<int>(rng() % 4) + 1)] = true;
    }
    int expected = 0;
    for (const auto& s : exam::Sections) {
      int correct = 0;
      for (int q = s.first; q <= s.last; ++q) {
        int tickedCount = 0;
        for (int c = 1; c <= 4; ++c) tickedCount += t.ticked[exam::BoxNumber(q, c)];
        correct += t.ticked[exam::BoxNumber(q, key[q])] && tickedCount == 1;
      }
      // Counts the whole section first and caps it afterwards.
      expected += std::min(correct, s.quota);
    }
    std::uint8_t score = 0, questionNo = 0;
    const int quota = scoring::QuotaScore(t, key, score, questionNo);
    ASSERT_EQ(quota, expected) << "round " << round;
    const int full = scoring::FullScore(t, key, score, questionNo);
    // Capping a section can only lower its count.
    ASSERT_LE(quota, full) << "round " << round;
  }
}

}  // namespace
