// Scoring over random tick sets, with ticks held as flags and through the sheet's
// box lookup (the in-memory sheet, as the window's operations use it).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "AnswerSheet.h"
#include "Scoring.h"
#include "sheet/MemorySheet.h"

namespace {

std::vector<scoring::TickArray> RandomSheets(const exam::AnswerKeyTable& key, int count) {
  // The fixed seed gives every run the same sheets, so timings of two builds compare like with
  // like.
  std::mt19937 rng(42);
  std::vector<scoring::TickArray> sheets(static_cast<std::size_t>(count));
  for (auto& t : sheets)
    for (int q = 1; q <= exam::QuestionCount; ++q) {
      // Of the eight equally likely values, 0 to 4 tick the key's choice, 5 leaves the question
      // blank, and 6 or 7 tick a choice from 1 to 4 that may still be the key's. The ranges don't
      // overlap, so no question gets two ticks.
      const unsigned r = rng() % 8;
      if (r < 5) t.ticked[exam::BoxNumber(q, key[q])] = true;
      if (r >= 6) t.ticked[exam::BoxNumber(q, static_cast<int>(rng() % 4) + 1)] = true;
    }
  return sheets;
}

exam::AnswerKeyTable Key() {
  exam::AnswerKeyTable key;
  exam::LoadAnswerKey({0, ""}, key);
  return key;
}

template <auto Scorer>
void BM_Score(benchmark::State& state) {
  const auto key = Key();
  auto sheets = RandomSheets(key, 1024);
  std::uint8_t score = 0, questionNo = 0;
  std::size_t i = 0;
  // The mask wraps the index only because 1024 sheets is a power of two: after 1023 comes 0.
  // Change both together.
  for (auto _ : state) benchmark::DoNotOptimize(Scorer(sheets[i++ & 1023], key, score, questionNo));
}
BENCHMARK(BM_Score<scoring::FullScore>)->Name("BM_FullScore");
BENCHMARK(BM_Score<scoring::QuotaScore>)->Name("BM_QuotaScore");

// The sheet's operations, each box found by its name, without a window.
void BM_SheetOperation(benchmark::State& state) {
  exam::YearChoice unit1{0, "平成21年度"};
  sheet::Unit2Vars unit2;
  sheet::MemorySheet mem;
  sheet::AnswerSheet sheet(unit1, unit2, mem);
  sheet.Open();
  const auto ticks = RandomSheets(unit2.AnswerKey, 1)[0];
  for (int n = 1; n <= exam::BoxCount; ++n) mem.boxes[n].checked = ticks.ticked[n];
  void (sheet::AnswerSheet::*const ops[])() = {&sheet::AnswerSheet::NormalScoring,
                                               &sheet::AnswerSheet::FullScoring,
                                               &sheet::AnswerSheet::ToggleAnswers, &sheet::AnswerSheet::Open};
  const auto op = ops[state.range(0)];
  // The sheet is not reset between iterations, so each call starts from what the previous one
  // left.
  for (auto _ : state) {
    (sheet.*op)();
    benchmark::DoNotOptimize(mem.scoreText.data());
  }
}
// Each argument indexes `ops`, unchecked: a fifth operation needs its own Arg, and Arg(4) without
// one reads past the array.
BENCHMARK(BM_SheetOperation)->ArgName("op")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
