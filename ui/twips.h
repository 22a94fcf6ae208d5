#pragma once
// Window geometry is given in twips (1440 to the inch) and turned into the screen's pixels by
// its logical resolution.

namespace vexa {

inline constexpr double kTwipsPerInch = 1440.0;

struct TwipPoint {
  int left = 0;
  int top = 0;
  bool operator==(const TwipPoint&) const = default;
};

// The nearest whole number of pixels (halves to even) for a length in twips, and back.
int TwipsToPixels(int twips, double dots_per_inch);
int PixelsToTwips(int pixels, double dots_per_inch);

// Where a window goes to stand in the middle of the screen, all in twips, the window's size
// with its frame: (screen - window) / 2 on each axis in floating point, to the nearest whole
// number with halves to even, and 0 where that is negative.
TwipPoint CentredPosition(int screen_width, int screen_height, int window_width, int window_height);

}  // namespace vexa
