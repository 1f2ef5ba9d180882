#include "Placement.h"

#include <gtest/gtest.h>

namespace {

// Frames as window managers draw them: left, top, right, bottom.
const QMargins NoFrame;
const QMargins Metacity(0, 37, 0, 0);
const QMargins Openbox(1, 20, 1, 5);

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

TEST(Placement, FirstSizeAndPlaceFitTheWorkArea) {
  const QPoint designed(210, 115);
  const QSize client(1070, 651);
  const struct {
    const char* name;
    QRect area;
    QMargins frame;
    placement::Fit fit;
  } cases[] = {
      {"room enough: as designed", {0, 0, 1920, 1200}, Openbox, {{210, 115}, {1070, 651}}},
      {"1366 x 768: up just enough", {0, 0, 1366, 768}, Openbox, {{210, 92}, {1070, 651}}},
      {"1366 x 768 under a title bar of 37", {0, 0, 1366, 768}, Metacity, {{210, 80}, {1070, 651}}},
      {"1280 x 720: up just enough", {0, 0, 1280, 720}, Openbox, {{208, 44}, {1070, 651}}},
      {"1024 x 768: narrower and to the left edge", {0, 0, 1024, 768}, Openbox, {{0, 92}, {1022, 651}}},
      {"a bottom panel of 40", {0, 0, 1366, 728}, Openbox, {{210, 52}, {1070, 651}}},
      {"a top panel of 27", {0, 27, 1366, 741}, Metacity, {{210, 80}, {1070, 651}}},
      {"a left panel of 48", {48, 0, 1318, 768}, NoFrame, {{210, 115}, {1070, 651}}},
      {"no manager, 800 x 600", {0, 0, 800, 600}, NoFrame, {{0, 0}, {800, 600}}},
      {"no manager, 640 x 480", {0, 0, 640, 480}, NoFrame, {{0, 0}, {640, 480}}},
      {"1920 x 1080 at scale 1.5, under a title bar", {0, 0, 1280, 720}, Metacity, {{210, 32}, {1070, 651}}},
      {"a second screen to the right", {1920, 0, 1366, 768}, Openbox, {{1920, 92}, {1070, 651}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const placement::Fit fit = placement::FitInside(c.area, c.frame, designed, client);
    EXPECT_EQ(fit.frameAt, c.fit.frameAt);
    EXPECT_EQ(fit.client, c.fit.client);
    const QRect frame(fit.frameAt, fit.client.grownBy(c.frame));
    EXPECT_TRUE(c.area.contains(frame)) << "the whole frame is inside the work area";
  }
}

}  // namespace
