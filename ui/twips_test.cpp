#include "ui/twips.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

struct CentreCase {
  int screen_width, screen_height, window_width, window_height;
  TwipPoint expected;
};

TEST(CentredPosition, HalvesGoToEvenAndNegativesToZero) {
  const CentreCase cases[] = {
      {15360, 11520, 5060, 3120, {5150, 4200}},  // even differences: exact
      {15360, 11520, 5055, 3115, {5152, 4202}},  // 5152.5 and 4202.5 go down to even
      {15360, 11520, 5045, 3105, {5158, 4208}},  // 5157.5 and 4207.5 go up to even
      {15361, 11521, 5060, 3120, {5150, 4200}},  // 5150.5, 4200.5
      {4800, 3600, 5055, 2745, {0, 428}},        // wider than the screen: left 0
      {4800, 2400, 4000, 2745, {400, 0}},        // taller than the screen: top 0
      {4000, 2000, 5055, 2745, {0, 0}},          // larger both ways
      {5055, 2745, 5055, 2745, {0, 0}},          // just as large
      {5056, 2746, 5055, 2745, {0, 0}},          // 0.5 goes to 0
      {5058, 2748, 5055, 2745, {2, 2}},          // 1.5 goes to 2
  };
  for (const CentreCase& c : cases) {
    EXPECT_EQ(CentredPosition(c.screen_width, c.screen_height, c.window_width, c.window_height),
              c.expected)
        << c.screen_width << "x" << c.screen_height << " " << c.window_width << "x"
        << c.window_height;
  }
}

TEST(Twips, PixelsByTheLogicalResolution) {
  struct Case {
    int twips;
    double dpi;
    int pixels;
  };
  const Case cases[] = {
      {4935, 96, 329},  {2355, 96, 157}, {1140, 96, 76}, {255, 96, 17}, {4935, 120, 411},  // 411.25
      {4935, 144, 494},  // 493.5 goes to even
      {375, 96, 25},    {0, 96, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
  }
  EXPECT_EQ(PixelsToTwips(1024, 96), 15360);
  EXPECT_EQ(PixelsToTwips(1024, 120), 12288);
  EXPECT_EQ(PixelsToTwips(1, 144), 10);
}

}  // namespace
}  // namespace vexa
