// The one font family of both windows, and its stand-ins on machines without it.
#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace forms {

// The design family under its two names, then the families that stand in for it,
// closest in metrics first.
QStringList FamilyCandidates();

// The Debian packages of the stand-ins, in the candidates' order.
QStringList FontPackages();

// The first candidate that `installed` (family names as the font database lists
// them) holds, spelled as installed; empty when there is none.
QString FirstInstalledCandidate(const QStringList& installed);

// The family every font of the program names, looked up once among the installed
// families: naming an installed family directly spares the font configuration a
// failing lookup of the design family on every font request. Without any candidate,
// an installed family that writes Japanese; without one, the design family itself.
QString FontFamily();

// Makes every later font name `family` (for laying a window out in each stand-in).
void SetFontFamily(const QString& family);

// A font of the program's family at a pixel height.
void ApplyFont(QWidget* widget, int pixels);

// For two auto-sized labels side by side on one line of the same parent: narrows the
// left one's text horizontally, only as far as needed, until at least one blank
// column of pixels parts the two texts' ink. Nothing moves; in a family drawn to the
// design metrics nothing changes.
void KeepApart(QLabel* left, QLabel* right);

}  // namespace forms
