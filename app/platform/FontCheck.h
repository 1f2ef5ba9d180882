// Whether the installed fonts can draw the program's texts at all.
#pragma once

#include <QString>
#include <QStringList>

class QFont;

// The characters of `texts` that `font` cannot draw (with the fonts it falls back to,
// unless it is told not to merge), in the order they first appear.
QString UndrawableCharacters(const QFont& font, const QStringList& texts);

// Where some character of the program's `texts` cannot be drawn: says so, naming what
// to install (on X11: in one line on standard error and in a message box worded in
// plain ASCII, drawable with any font that is left, naming the packages; on Windows:
// in a message box), and returns false.
bool CheckFonts(const QStringList& texts);
