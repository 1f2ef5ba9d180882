// The sheet's texts at their designed sizes, and never touching one another, in the
// chosen family and in every stand-in that is installed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>

#include "Exam.h"
#include "Fonts.h"
#include "Unit2.h"

namespace {

bool Installed(const QString& family) {
  for (const QString& f : QFontDatabase::families())
    if (f.section(QStringLiteral(" ["), 0, 0).compare(family, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Lays every window built in its scope out in one family.
struct FamilyScope {
  QString before = forms::FontFamily();
  explicit FamilyScope(const QString& family) { forms::SetFontFamily(family); }
  ~FamilyScope() { forms::SetFontFamily(before); }
};

struct Sheet {
  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  QWidget form1;
  std::unique_ptr<TForm2> form = std::make_unique<TForm2>(unit1, unit2);

  Sheet() { form->SetSelectionWindow(&form1); }
  QLabel* Label(const char* name) const {
    auto* l = form->findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(l, nullptr) << name;
    return l;
  }
  void Open(int year) {
    exam::SelectExamYear(unit1, year);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TickEveryCorrectBox() {
    for (int q = 1; q <= exam::QuestionCount; ++q)
      form->findChild<QCheckBox*>(QString("CheckBox%1").arg(exam::BoxNumber(q, unit2.AnswerKey[q])))
          ->setChecked(true);
  }
  void Press(const char* button) { form->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
};

// Every auto-sized label of the sheet with its designed size: the size of its text in
// the design font (the selection window has no labels).
struct Designed {
  const char* name;
  int width, height;
};
// clang-format off
constexpr Designed DesignedLabels[] = {
    {"Label1", 44, 16},  {"Label2", 211, 12}, {"Label3", 316, 12}, {"Label20", 48, 16},  {"Label21", 176, 16},
    {"Label4", 105, 15}, {"Label5", 85, 15},  {"Label6", 113, 15}, {"Label7", 85, 15},   {"Label8", 105, 15},
    {"Label9", 85, 15},  {"Label10", 97, 15}, {"Label11", 85, 15}, {"Label13", 60, 15},  {"Label12", 105, 15},
    {"Label14", 85, 15},
};
// clang-format on

TEST(SheetFonts, EveryAutoSizedLabelAtItsDesignedSize) {
  if (!Installed(QStringLiteral("Monapo")))
    GTEST_SKIP() << "Monapo (fonts-monapo) is not installed: the designed sizes are those of its metrics";
  EXPECT_EQ(forms::FontFamily(), QStringLiteral("Monapo")) << "the first installed family of the list";
  Sheet s;  // as built, before open: the title still reads its placeholder "Label1"
  for (const Designed& d : DesignedLabels) {
    const QLabel* l = s.Label(d.name);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->width(), d.width, 1) << d.name << " " << l->text().toStdString();
    EXPECT_LE(l->height(), d.height + 1) << d.name;
    EXPECT_GE(l->height(), d.height - 1) << d.name;
  }
  // Empty, the count prefix shows nothing; its designed width is that of the space
  // the design platform measures for an empty caption, so only its height counts.
  EXPECT_NEAR(s.Label("Label18")->height(), 16, 1);
}

// Where a label's text has ink, in the sheet's client area, from its own pixels.
QRect Ink(QLabel* label, QWidget* client) {
  QImage img(label->size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  label->render(&img);
  // The background is what most pixels show: clear, or the label's own fill.
  std::map<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (auto [rgb, n] : counts)
    if (n > most) most = n, background = rgb;
  QRect ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
  return ink.translated(label->mapTo(client, QPoint(0, 0)));
}

enum class Stand { Beside, Below };
struct Pair {
  const char* first;
  Stand stand;  // where the second stands
  const char* second;
};
constexpr Pair Neighbours[] = {
    {"Label4", Stand::Beside, "Label5"},   {"Label12", Stand::Beside, "Label14"},
    {"Label6", Stand::Below, "Label7"},    {"Label8", Stand::Below, "Label9"},
    {"Label10", Stand::Below, "Label11"},  {"Label1", Stand::Below, "Label2"},
    {"Label2", Stand::Below, "Label3"},    {"Label18", Stand::Beside, "Label19"},
    {"Label19", Stand::Beside, "Label20"}, {"Label20", Stand::Beside, "Label21"},
};

// One blank pixel at least between every two neighbouring texts, with the result line
// in both scorings' widest state (every correct box ticked).
void ExpectApart(Sheet& s, const QString& family, const char* state) {
  for (const Pair& p : Neighbours) {
    QLabel *a = s.Label(p.first), *b = s.Label(p.second);
    if (!a->isVisible() || !b->isVisible()) continue;
    const QRect ia = Ink(a, s.form->ClientArea()), ib = Ink(b, s.form->ClientArea());
    ASSERT_FALSE(ia.isEmpty()) << p.first;
    ASSERT_FALSE(ib.isEmpty()) << p.second;
    const std::string what = family.toStdString() + ", " + state + ": " + p.first + " \"" +
                             a->text().toStdString() + "\" and " + p.second + " \"" +
                             b->text().toStdString() + "\"";
    if (p.stand == Stand::Beside) {
      EXPECT_GE(ib.left() - ia.right(), 2) << what << ": ink columns " << ia.left() << "-" << ia.right()
                                           << " and " << ib.left() << "-" << ib.right();
      // A narrowed text is narrowed just enough: one or two blank columns, not more.
      const QFont f = a->font();
      if ((f.stretch() != QFont::AnyStretch && f.stretch() != QFont::Unstretched) || f.letterSpacing() != 0) {
        EXPECT_LE(ib.left() - ia.right(), 3) << what << ": narrowed to ink columns " << ia.left() << "-"
                                             << ia.right() << " before " << ib.left();
      }
    } else if (ia.left() <= ib.right() && ib.left() <= ia.right()) {
      EXPECT_GE(ib.top() - ia.bottom(), 2) << what << ": ink rows " << ia.top() << "-" << ia.bottom()
                                           << " and " << ib.top() << "-" << ib.bottom();
    }
  }
}

TEST(SheetFonts, NeighbouringTextsNeverTouchInAnyInstalledFamily) {
  int laidOut = 0;
  for (const QString& family : forms::FamilyCandidates()) {
    if (!Installed(family)) continue;
    ++laidOut;
    FamilyScope scope(family);
    Sheet s;
    s.Open(0);
    s.TickEveryCorrectBox();
    s.Press("Button1");
    ASSERT_EQ(s.Label("Label19")->text(), "40");
    ExpectApart(s, family, "normal scoring");
    s.Press("Button2");
    ASSERT_EQ(s.Label("Label19")->text(), "64");
    ExpectApart(s, family, "full scoring");
  }
  if (!laidOut) GTEST_SKIP() << "none of the program's families is installed";
}

}  // namespace

namespace {

TEST(FontFamilies, TheFirstInstalledCandidateWinsSpelledAsInstalled) {
  const struct {
    const char* what;
    QStringList installed;
    QString expected;
  } cases[] = {
      {"the metric-compatible family before IPA's", {"DejaVu Sans", "IPAPGothic", "Monapo"}, "Monapo"},
      {"the design font itself before any stand-in", {"Monapo", "MS PGothic", "IPAPGothic"}, "MS PGothic"},
      {"the design font under its Japanese name", {"IPAPGothic", "ＭＳ Ｐゴシック"}, "ＭＳ Ｐゴシック"},
      {"a family listed with its foundry", {"IPAPGothic", "Ume P Gothic [UmeFont]"}, "Ume P Gothic"},
      {"IPA's when no metric-compatible family is there",
       {"DejaVu Sans", "IPAexGothic", "IPAPGothic"},
       "IPAPGothic"},
      {"names match whole, in any case", {"Monapo Sans", "konatu"}, "konatu"},
      {"none", {"DejaVu Sans", "IPAGothic"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(forms::FirstInstalledCandidate(c.installed), c.expected) << c.what;
}

}  // namespace
