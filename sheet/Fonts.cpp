#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <optional>

namespace forms {
namespace {

struct Candidate {
  const char* family;
  const char* package;  // Debian's, where it has one
};
constexpr Candidate Candidates[] = {
    {"ＭＳ Ｐゴシック", ""},
    {"MS PGothic", ""},
    {"Monapo", "fonts-monapo"},  // IPA's glyphs on the design font's metrics
    {"Mona", "fonts-mona"},
    {"Ume P Gothic", "fonts-horai-umefont"},
    {"Konatu", "fonts-konatu"},
    {"IPAPGothic", "fonts-ipafont-gothic"},
    {"IPAexGothic", "fonts-ipaexfont-gothic"},
    {"Noto Sans CJK JP", "fonts-noto-cjk"},
};

std::optional<QString>& Chosen() {
  static std::optional<QString> family;
  return family;
}

// The first and last columns of a label's text ink, from pixels drawn as the label
// draws plain text (the whole widget is not rendered: this runs while windows are built).
std::pair<int, int> InkColumns(const QLabel* label) {
  QImage img(label->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setFont(label->font());
    p.setPen(Qt::black);
    p.drawText(label->contentsRect(), static_cast<int>(label->alignment()), label->text());
  }
  int first = img.width(), last = -1;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x])) first = std::min(first, x), last = std::max(last, x);
  }
  return {first, last};
}

QString Resolve() {
  const QString found = FirstInstalledCandidate(QFontDatabase::families());
  if (!found.isEmpty()) return found;
  const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
  return japanese.isEmpty() ? FamilyCandidates().front()
                            : japanese.front().section(QStringLiteral(" ["), 0, 0);
}

}  // namespace

QStringList FamilyCandidates() {
  QStringList names;
  for (const Candidate& c : Candidates) names << QString::fromUtf8(c.family);
  return names;
}

QStringList FontPackages() {
  QStringList packages;
  for (const Candidate& c : Candidates)
    if (*c.package) packages << QString::fromLatin1(c.package);
  return packages;
}

QString FirstInstalledCandidate(const QStringList& installed) {
  for (const QString& candidate : FamilyCandidates())
    for (const QString& entry : installed) {
      // A family that several foundries make is listed as "Family [Foundry]".
      const QString family = entry.section(QStringLiteral(" ["), 0, 0);
      if (family.compare(candidate, Qt::CaseInsensitive) == 0) return family;
    }
  return {};
}

QString FontFamily() {
  if (!Chosen()) Chosen() = Resolve();
  return *Chosen();
}

void SetFontFamily(const QString& family) { Chosen() = family; }

void ApplyFont(QWidget* widget, int pixels) {
  QFont font(FontFamily());
  font.setPixelSize(pixels);
  widget->setFont(font);
}

void KeepApart(QLabel* left, QLabel* right) {
  const QFontMetrics lm(left->font()), rm(right->font());
  // By the glyphs' outlines, which may be a pixel short of their drawn ink.
  const int outlineGap =
      right->x() + right->contentsRect().left() + rm.tightBoundingRect(right->text()).left() -
      (left->x() + left->contentsRect().left() + lm.tightBoundingRect(left->text()).right());
  if (outlineGap > 4) return;
  // The same two texts in the same fonts at the same distance part the same way.
  static QHash<QString, std::optional<QFont>> known;  // the narrowed font, if any
  const QString key = left->font().key() + QLatin1Char('|') + right->font().key() + QLatin1Char('|') +
                      left->text() + QLatin1Char('|') + right->text() + QLatin1Char('|') +
                      QString::number(right->x() - left->x());
  if (const auto it = known.constFind(key); it != known.cend()) {
    if (*it) {
      left->setFont(**it);
      left->adjustSize();
    }
    return;
  }
  const int rightInk = right->x() + InkColumns(right).first;
  auto gapWith = [&](const QFont& font) {  // the left text in `font`, and the columns to the right one
    left->setFont(font);
    left->adjustSize();
    return rightInk - (left->x() + InkColumns(left).second);
  };
  QFont font = left->font();
  if (gapWith(font) >= 2) {
    known.insert(key, std::nullopt);
    return;
  }
  int stretch = 99;
  while (stretch > 50) {
    font.setStretch(stretch);
    if (gapWith(font) >= 2) break;
    --stretch;
  }
  // Hinted glyphs narrow by whole pixels, so one step of the stretch may part the
  // texts by more than needed: one step less with closer letters makes up the rest.
  if (gapWith(font) > 2) {
    QFont closer = font;
    closer.setStretch(stretch + 1);
    for (int tenths = 1; tenths < 10; ++tenths) {
      closer.setLetterSpacing(QFont::AbsoluteSpacing, -0.1 * tenths);
      const int gap = gapWith(closer);
      if (gap < 2) continue;
      if (gap < gapWith(font)) font = closer;
      break;
    }
    gapWith(font);
  }
  known.insert(key, font);
}

}  // namespace forms
