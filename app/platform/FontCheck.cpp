#include "FontCheck.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSet>

#include "Fonts.h"
#include "System.h"

QString UndrawableCharacters(const QFont& font, const QStringList& texts) {
  const QFontMetrics metrics(font);
  QSet<char32_t> seen;
  QString missing;
  // Split into whole code points, so a character outside the basic plane is one lookup, not two
  // surrogates.
  for (const QString& text : texts)
    for (char32_t c : text.toUcs4()) {
      if (c == U' ' || seen.contains(c)) continue;
      seen.insert(c);
      if (!metrics.inFontUcs4(c)) missing += QString::fromUcs4(&c, 1);
    }
  return missing;
}

bool CheckFonts(const QStringList& texts) {
  // Each family of the list draws every text by itself (the tests hold each to it):
  // only without one of them is every character looked up.
  const QString family = forms::FontFamily();
  if (forms::FamilyCandidates().contains(family, Qt::CaseInsensitive) &&
      QFontDatabase::families().contains(family))
    return true;
  QFont font(family);
  font.setPixelSize(15);
  if (UndrawableCharacters(font, texts).isEmpty()) return true;
  fontcheck::system::SayNoFont();
  return false;
}
