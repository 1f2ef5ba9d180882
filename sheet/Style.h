// The style the windows are drawn with: the user's own where it holds the design's
// fixed geometry, every text whole, unclipped and clear of its neighbours at the
// design's places; else Fusion, which does.
#pragma once

#include <QStringView>

namespace forms {

// Whether the style of this name (a QStyleFactory key, in any case) holds the design.
// The list is checked against each style's own drawing of both windows by the style
// tests (tests/app/StyleTest.cpp).
bool HoldsTheDesign(QStringView style);

// Keeps the application's style where it holds the design, else sets Fusion. Once the
// application exists, before any window is made.
void UseAStyleThatHoldsTheDesign();

}  // namespace forms
