/*
 * Looks up the characters of the program's own texts in a font and reports when some cannot be
 * drawn. CheckFonts returns early for a listed family that is installed; otherwise it passes the
 * font to UndrawableCharacters, which walks ProgramTexts. The application object must exist first,
 * as Qt's font classes and the message box depend on it.
 */
#include "FontCheck.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QSet>
#include <cstdio>

#include "AnswerSheet.h"
#include "Exam.h"
#include "FormBuilder.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

// What the sheet writes at run time besides the years' labels.
constexpr const char* SetByTheSheet[] = {"学科試験", "40問中", "64問中", sheet::ShowAnswersCaption,
                                         sheet::HideAnswersCaption};

QStringList ProgramTexts() {
  QStringList texts;
  for (auto description : {Unit1::Description(), Unit2::Description()})
    for (const forms::Component& c : description) {
      texts << c.caption.toString();
      // The items and year labels are views, so their length is passed along: no terminating null
      // is assumed.
      for (std::string_view item : c.items)
        texts << QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
    }
  for (const exam::ExamYear& y : exam::ExamYears)
    texts << QString::fromUtf8(y.label.data(), static_cast<qsizetype>(y.label.size()));
  for (const char* t : SetByTheSheet) texts << QString::fromUtf8(t);
  return texts;
}

}  // namespace

QString UndrawableCharacters(const QFont& font) {
  const QFontMetrics metrics(font);
  QSet<char32_t> seen;
  QString missing;
  for (const QString& text : ProgramTexts())
    for (char32_t c : text.toUcs4()) {
      // After "40問中", the text "64問中" adds only the 6 to the lookups.
      if (c == U' ' || seen.contains(c)) continue;
      seen.insert(c);
      if (!metrics.inFontUcs4(c)) missing += QString::fromUcs4(&c, 1);
    }
  return missing;
}

bool CheckFonts() {
  // Each family of the list draws every text by itself (the tests hold each to it):
  // only without one of them is every character looked up.
  const QString family = forms::FontFamily();
  // The list is matched in any case, the installed families exactly: a name differing only in case
  // goes on to the full lookup, which can still pass.
  if (forms::FamilyCandidates().contains(family, Qt::CaseInsensitive) &&
      QFontDatabase::families().contains(family))
    return true;
  QFont font(family);
  font.setPixelSize(15);
  if (UndrawableCharacters(font).isEmpty()) return true;
  const QStringList packages = forms::FontPackages();
  const QString message =
      QStringLiteral(
          "No installed font can draw the program's Japanese text: install the package %1 (or one of %2).")
          .arg(packages.front(), packages.mid(1).join(QStringLiteral(", ")));
  std::fprintf(stderr, "kakomon-saiten: %s\n", qPrintable(message));
  // Flushed now, because exec() below blocks until the box is dismissed.
  std::fflush(stderr);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("kakomon-saiten"), message, QMessageBox::Ok);
  box.exec();
  return false;
}
