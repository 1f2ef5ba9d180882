// The start-up check of the installed fonts against the program's texts.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>

#include "FontCheck.h"
#include "Fonts.h"
#include "Program.h"

namespace {

// With merging left on, Qt would take missing characters from another family and each font would
// seem complete.
QFont Alone(const QString& family) {
  QFont font(family);
  font.setPixelSize(15);
  font.setStyleStrategy(QFont::NoFontMerging);  // no help from other fonts
  return font;
}

// The function returns the characters the font can't draw, so an empty string means that all texts
// are covered.
TEST(FontCheck, EveryInstalledFamilyOfTheListDrawsEveryTextByItself) {
  int checked = 0;
  for (const QString& family : forms::FamilyCandidates()) {
    if (!QFontDatabase::families().contains(family)) continue;
    ++checked;
    EXPECT_EQ(UndrawableCharacters(Alone(family), ProgramTexts()), QString()) << family.toStdString();
  }
  // Families that aren't installed are passed over, so with none present the loop has checked
  // nothing and the test reports a skip instead of a pass.
  if (!checked) GTEST_SKIP() << "none of the program's families is installed";
}

TEST(FontCheck, AFontWithoutJapaneseMissesTheTexts) {
  if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
    GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
  const QString missing = UndrawableCharacters(Alone(QStringLiteral("DejaVu Sans")), ProgramTexts());
  for (const char* c : {"問", "選", "平", "正", "ク"})
    EXPECT_TRUE(missing.contains(QString::fromUtf8(c))) << c;
  // The counterpart: characters this font does have must not be listed, or a function that reports
  // everything would pass.
  for (const char* c : {"1", "4", "L", "b"}) EXPECT_FALSE(missing.contains(QString::fromUtf8(c))) << c;
}

}  // namespace
