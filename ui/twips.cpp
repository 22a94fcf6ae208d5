/*
 * Converts lengths between twips and pixels and centres a window, passing each result through
 * Nearest, which gives 0 where RoundHalfEven has no value.
 */
#include "ui/twips.h"

#include <algorithm>

#include "base/numbers.h"

namespace vexa {
namespace {

int Nearest(double value) { return RoundHalfEven(value).value_or(0); }

// The cast comes before the subtraction, so extreme ints cannot overflow.
int CentredOffset(int screen, int window) {
  return std::max(0, Nearest((static_cast<double>(screen) - window) / 2.0));
}

}  // namespace

int TwipsToPixels(int twips, double dots_per_inch) {
  return Nearest(twips * dots_per_inch / kTwipsPerInch);
}

int PixelsToTwips(int pixels, double dots_per_inch) {
  return Nearest(pixels * kTwipsPerInch / dots_per_inch);
}

TwipPoint CentredPosition(int screen_width, int screen_height, int window_width,
                          int window_height) {
  return {CentredOffset(screen_width, window_width), CentredOffset(screen_height, window_height)};
}

}  // namespace vexa
