// Random sequences of real input through both windows, each event followed by a
// comparison of everything a user can see with a model of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "Controls.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

// The published keys, question 1 first.
const char* const Keys[] = {
    "1244334132142224311242314134232121113411221423112344234112143334",
    "3242132312342424321212324123131421343213234312323232141331231312",
    "1231423241142324232123314314322424113434132314242414424123423231",
    "2342443141323342141123441341432142314244321144243213342421414231",
};
const char* const Labels[] = {"平成21年度", "平成20年度", "平成19年度", "平成18年度"};
// Last question of each of the six sections, 1-based and inclusive, so the sections hold 12, 20,
// 6, 1, 13 and 12 questions. The quotas below run in the same order and add up to 40.
const int SectionEnds[] = {12, 32, 38, 39, 52, 64};
const int Quotas[] = {8, 11, 3, 1, 9, 8};

// What the user should see.
struct Model {
  int year = 0;
  // Indexed by box number from 1 to 256; element 0 stays unused. Question q owns the four boxes
  // from 4 * (q - 1) + 1 to 4 * q.
  std::array<bool, 257> ticked{};
  bool shown = false;
  // A snapshot from the last scoring button: later ticks leave it as it is until a button scores
  // again or the sheet is reset.
  QString prefix, score = "0";
  bool note = false;

  int Key(int q) const { return Keys[year][q - 1] - '0'; }
  // All four boxes must agree with the key, so a second tick beside the right one makes the
  // question wrong, as does no tick at all.
  bool Correct(int q) const {
    for (int c = 1; c <= 4; ++c)
      if (ticked[4 * (q - 1) + c] != (c == Key(q))) return false;
    return true;
  }
  int Full() const {
    int n = 0;
    for (int q = 1; q <= 64; ++q) n += Correct(q);
    return n;
  }
  // q is not restarted between sections, so each section goes on where the last one ended. Correct
  // answers above a section's quota are dropped: 10 right among questions 1 to 12 add only 8.
  int Quota() const {
    int total = 0, q = 1;
    for (int s = 0; s < 6; ++s) {
      int correct = 0;
      for (; q <= SectionEnds[s]; ++q) correct += Correct(q);
      total += std::min(correct, Quotas[s]);
    }
    return total;
  }
  // Leaves the year alone, because Button4 clears the sheet without changing the year, and a
  // restart has already set the new one.
  void Reset() {
    ticked.fill(false);
    shown = false;
    prefix.clear();
    score = "0";
    note = false;
  }
};

// Members are built in this order and destroyed in reverse, so the two shared structs must stand
// before the windows that are constructed with them.
struct Program {
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  std::unique_ptr<TForm1> form1 = std::make_unique<TForm1>(unit1);
  std::unique_ptr<TForm2> form2 = std::make_unique<TForm2>(unit1, unit2);
  std::array<forms::TCheckBox*, 257> boxes{};

  Program() {
    form1->SetAnswerSheet(form2.get());
    form2->SetSelectionWindow(form1.get());
    for (int n = 1; n <= 256; ++n)
      boxes[n] = form2->findChild<forms::TCheckBox*>(QString("CheckBox%1").arg(n));
    form1->show();
  }
  QLabel* Label(const char* name) const { return form2->findChild<QLabel*>(name); }
  // A box far down the sheet has to be scrolled into view before it is clicked, as a user would
  // do. The selection window's controls lie outside that scroll area and are clicked directly.
  void Click(QWidget* w) {
    if (w->window() == form2.get()) form2->ScrollArea()->ensureWidgetVisible(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  }
  // Needs the selection window to be visible; year is the index that Keys and Labels also use.
  void Start(int year) {
    Click(form1->findChild<QRadioButton*>(QString("RadioGroupItem%1").arg(year)));
    Click(form1->Button1);
  }
};

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to end the test too. The counter rises only when everything matched.
void ExpectMatches(const Program& p, const Model& m, int& checked) {
  ASSERT_TRUE(p.form2->isVisible());
  ASSERT_FALSE(p.form1->isVisible());
  ASSERT_EQ(p.Label("Label1")->text(), QString(Labels[m.year]) + "学科試験");
  ASSERT_EQ(p.Label("Label18")->text(), m.prefix);
  ASSERT_EQ(p.Label("Label19")->text(), m.score);
  ASSERT_EQ(p.Label("Label21")->isVisible(), m.note);
  ASSERT_EQ(p.form2->Button3->text(), m.shown ? "正解消去" : "正解表示");
  for (int n = 1; n <= 256; ++n) {
    const forms::TCheckBox* b = p.boxes[n];
    // Turns a box number into choice and question: box 7 is choice (7 - 1) % 4 + 1 = 3 of question
    // (7 + 3) / 4 = 2.
    const bool highlight = m.shown && (n - 1) % 4 + 1 == m.Key((n + 3) / 4);
    ASSERT_EQ(b->isChecked(), m.ticked[n]) << "box " << n;
    ASSERT_EQ(b->Bold(), highlight) << "box " << n;
    ASSERT_EQ(b->FontColor(), highlight ? QColor(255, 0, 0) : QColor(0, 0, 0)) << "box " << n;
  }
  ++checked;
}

// An unset, non-numeric, zero or negative variable gives the fallback.
int EnvOr(const char* name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : fallback;
}

// Ten shards, so that the sequences run in parallel; each has a seed of its own.
constexpr int Shards = 10;

// Seed and shard both feed the engine's whole state, so that neighbouring seeds do
// not share the streams of their shards.
std::mt19937 ShardStream(unsigned seed, int shard) {
  std::seed_seq both{seed, static_cast<unsigned>(shard)};
  return std::mt19937(both);
}

// What the sequences covered: a fingerprint of each sequence's events, and the
// window checks, over every shard of this run.
struct Coverage {
  std::set<std::uint64_t> fingerprints;
  long long sequences = 0, checks = 0;
  std::FILE* out = nullptr;  // RANDOM_FINGERPRINTS: one fingerprint a line, to count across runs

  Coverage() {
    // Opened for appending, so several runs can add to one file. If it can't be opened, out stays
    // null and only the totals are printed.
    if (const QByteArray path = qgetenv("RANDOM_FINGERPRINTS"); !path.isEmpty()) out = std::fopen(path, "a");
  }
  ~Coverage() {
    std::printf("all shards: %lld sequences, %zu distinct, %lld window checks\n", sequences,
                fingerprints.size(), checks);
    if (out) std::fclose(out);
  }
  void Add(std::uint64_t fingerprint, int checked) {
    ++sequences;
    checks += checked;
    fingerprints.insert(fingerprint);
    if (out) std::fprintf(out, "%016llx\n", static_cast<unsigned long long>(fingerprint));
  }
};
// Its destructor prints the totals when the process ends, after the shards that ran in it.
Coverage coverage;

// FNV-1a over the events of one sequence.
struct Fingerprint {
  std::uint64_t value = 14695981039346656037ull;
  void Add(unsigned event) {
    // Feeds all four bytes, lowest first, so every event has the same length: 1004 goes in as EC,
    // 03, 00, 00 in hexadecimal. The unsigned product simply wraps.
    for (int i = 0; i < 4; ++i, event >>= 8) value = (value ^ (event & 0xff)) * 1099511628211ull;
  }
};

// A soak over many seeds must cover new ground: no two seeds or shards share a stream.
TEST(RandomStreams, EverySeedAndShardHasAStreamOfItsOwn) {
  std::set<std::array<std::mt19937::result_type, 4>> starts;
  for (unsigned seed = 100; seed <= 107; ++seed)
    for (int shard = 0; shard < Shards; ++shard) {
      std::mt19937 rng = ShardStream(seed, shard);
      // A braced list is evaluated from left to right, so this holds the first four draws in
      // order. Equal starts would collapse in the set and leave fewer than 80.
      starts.insert({rng(), rng(), rng(), rng()});
    }
  EXPECT_EQ(starts.size(), 8u * Shards);
}

class RandomSequences : public testing::TestWithParam<int> {};

TEST_P(RandomSequences, WindowAgreesWithTheModelAfterEveryEvent) {
  // The total is split by whole division: 300 gives 30 sequences a shard, and a remainder is
  // dropped.
  const int sequences = EnvOr("RANDOM_SEQUENCES", 300) / Shards, events = EnvOr("RANDOM_EVENTS", 60);
  const unsigned seed = static_cast<unsigned>(EnvOr("RANDOM_SEED", 20261218));
  std::mt19937 rng = ShardStream(seed, GetParam());
  int checked = 0;
  for (int s = 0; s < sequences; ++s) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " shard " << GetParam() << " sequence " << s);
    Program p;
    Model m;
    Fingerprint trail;
    const int checkedBefore = checked;
    m.year = static_cast<int>(rng() % 4);
    trail.Add(static_cast<unsigned>(m.year));
    p.Start(m.year);
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(p, m, checked));
    for (int e = 0; e < events; ++e) {
      SCOPED_TRACE(e);
      // Of 16 equal chances, ticking has 8, each scoring button 2, and showing answers, clearing,
      // reopening and minimising 1 each.
      const unsigned kind = rng() % 16;
      if (kind < 8) {  // tick, often the right answer
        const int q = static_cast<int>(rng() % 64) + 1;
        // Random boxes alone would rarely make a question correct, so about half the picks follow
        // the key. Question 5 of the first year has key 3, which gives box 4 * 4 + 3 = 19.
        const int n = rng() % 2 ? 4 * (q - 1) + m.Key(q) : static_cast<int>(rng() % 256) + 1;
        p.Click(p.boxes[n]);
        m.ticked[n] = !m.ticked[n];
        // Box events start at 1001, clear of the button codes 1 to 5 and the restart codes 10 to
        // 13.
        trail.Add(1000u + static_cast<unsigned>(n));
      } else if (kind == 8 || kind == 9) {
        p.Click(p.form2->Button1);
        trail.Add(1);
        m.prefix = "40問中";
        m.score = QString::number(m.Quota());
        m.note = true;
      } else if (kind == 10 || kind == 11) {
        p.Click(p.form2->Button2);
        trail.Add(2);
        m.prefix = "64問中";
        m.score = QString::number(m.Full());
        m.note = false;
      } else if (kind == 12) {
        p.Click(p.form2->Button3);
        trail.Add(3);
        m.shown = !m.shown;
      } else if (kind == 13) {
        p.Click(p.form2->Button4);
        trail.Add(4);
        m.Reset();
      } else if (kind == 14) {  // close, then start again with any year
        p.form2->close();
        ASSERT_TRUE(p.form1->isVisible());
        ASSERT_FALSE(p.form2->isVisible());
        m.year = static_cast<int>(rng() % 4);
        trail.Add(10u + static_cast<unsigned>(m.year));
        p.Start(m.year);
        // A reopened sheet is expected to be blank, even when the same year is drawn again.
        m.Reset();
      } else {  // minimise and restore
        trail.Add(5);
        p.form2->showMinimized();
        // The model is not touched in this branch, so minimising and restoring must keep ticks,
        // score and highlights. The show event is marked spontaneous to pass for one from the
        // window system.
        QShowEvent restored;
        QSpontaneKeyEvent::setSpontaneous(&restored);
        QApplication::instance()->notify(p.form2.get(), &restored);
        p.form2->showNormal();
      }
      ASSERT_NO_FATAL_FAILURE(ExpectMatches(p, m, checked));
    }
    // Reached only by a sequence that ran to its end; a failed one is missing from the totals.
    coverage.Add(trail.value, checked - checkedBefore);
  }
  std::printf("checked the windows after %d events\n", checked);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomSequences, testing::Range(0, Shards));

}  // namespace
