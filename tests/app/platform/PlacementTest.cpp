/*
 * Checks the arithmetic that places windows, with plain rectangles and no window at all. The
 * tables cover three questions: where a frame is centred on a screen, how a designed frame is
 * moved or cut to fit a work area, and how a frame that has gone out of reach is brought back.
 * Sizes are those of the outer frame, title bar included.
 */
#include "Placement.h"

#include <gtest/gtest.h>

namespace {

// Half of the space left over goes before the frame: 1366 - 442 = 924 gives 462, and 768 - 307 =
// 461 gives 230. A frame larger than the screen starts at its corner instead of at a negative
// place.
TEST(Placement, CentredByTheWholeFrame) {
  const struct {
    const char* name;
    QRect screen;
    QSize frame;
    QPoint at;
  } cases[] = {
      {"no frame", {0, 0, 1280, 1024}, {442, 270}, {419, 377}},
      {"a title bar counts", {0, 0, 1366, 768}, {442, 307}, {462, 230}},
      {"odd leftovers drop the fraction", {0, 0, 1367, 769}, {442, 270}, {462, 249}},
      {"a second screen", {1920, 0, 1366, 768}, {444, 291}, {1920 + 461, 238}},
      {"never left of or above the screen", {0, 0, 400, 200}, {444, 291}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(placement::Centred(c.screen, c.frame), c.at) << c.name;
}

// Moving comes before shrinking. In a height of 720 the frame would end at 115 + 651 = 766, so it
// moves up to 720 - 651 = 69; in a width of 1024 moving can't help, so 1070 is cut to 1024.
TEST(Placement, FirstFrameFitsTheWorkArea) {
  const QRect designed(210, 115, 1070, 651);  // the frame's place and outer size
  const struct {
    const char* name;
    QRect area;
    QRect frame;
  } cases[] = {
      {"room enough: as designed", {0, 0, 1920, 1200}, designed},
      {"1366 x 768: as designed, with a pixel to spare", {0, 0, 1366, 768}, designed},
      {"1280 x 720: up just enough", {0, 0, 1280, 720}, {210, 69, 1070, 651}},
      {"1024 x 768: narrower and to the left edge", {0, 0, 1024, 768}, {0, 115, 1024, 651}},
      {"a bottom panel of 40", {0, 0, 1366, 728}, {210, 77, 1070, 651}},
      {"a top panel of 27", {0, 27, 1366, 741}, designed},
      {"a top panel of 150 pushes it down", {0, 150, 1366, 618}, {210, 150, 1070, 618}},
      {"a left panel of 250 pushes it right", {250, 0, 1116, 768}, {250, 115, 1070, 651}},
      {"800 x 600", {0, 0, 800, 600}, {0, 0, 800, 600}},
      {"640 x 480", {0, 0, 640, 480}, {0, 0, 640, 480}},
      {"1920 x 1080 at scale 1.5", {0, 0, 1280, 720}, {210, 69, 1070, 651}},
      {"a second screen to the right", {1920, 0, 1366, 768}, {1920, 115, 1070, 651}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect fit = placement::FitInside(c.area, designed);
    EXPECT_EQ(fit, c.frame);
    EXPECT_TRUE(c.area.contains(fit)) << "the whole frame is inside the work area";
  }
}

// A frame past the edge ends at it: 1024 - 444 = 580 and 768 - 291 = 477. Across two screens the
// larger overlap wins: of the 444 pixels from x = 900, 124 lie on the first and 320 on the second.
TEST(Placement, FramesOutOfReachAreBroughtInside) {
  const QRect large(0, 0, 1920, 1080), small(0, 0, 1024, 768), right(1024, 0, 1280, 1024);
  const QRect sheet(210, 115, 1072, 676), selection(1400, 750, 444, 291);
  const struct {
    const char* name;
    QList<QRect> areas;
    QRect frame, reachable;
  } cases[] = {
      {"inside: kept where the user put it", {large}, selection, selection},
      {"the sheet on a screen shrunk to 1024 x 768: left edge, narrower", {small}, sheet, {0, 92, 1024, 676}},
      {"the selection window past the shrunk screen: moved, not shrunk",
       {small},
       selection,
       {580, 477, 444, 291}},
      {"a frame above and left of the area: moved down and right",
       {{100, 50, 800, 600}},
       {0, 0, 300, 200},
       {100, 50, 300, 200}},
      {"whole on the second screen: kept", {small, right}, {1100, 300, 444, 291}, {1100, 300, 444, 291}},
      {"across both screens: into the one it overlaps most",
       {small, right},
       {900, 100, 444, 291},
       {1024, 100, 444, 291}},
      {"its screen gone: into the first", {small}, {2000, 100, 444, 291}, {580, 100, 444, 291}},
      {"no screen: left as it is", {}, sheet, sheet},
  };
  for (const auto& c : cases) EXPECT_EQ(placement::Reachable(c.areas, c.frame), c.reachable) << c.name;
}

}  // namespace
