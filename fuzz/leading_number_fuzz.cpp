// LeadingNumber over any text: no crash and no undefined behaviour, never NaN, and the parts of
// the text that cannot belong to a number change nothing: blanks in front, and anything after
// a character that ends every number.

#include <cmath>
#include <cstdint>
#include <string>

#include "base/numbers.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double value = vexa::LeadingNumber(text);
  vexa::fuzz::Check(!std::isnan(value), "LeadingNumber gave NaN");
  vexa::fuzz::Check(vexa::LeadingNumber(" \t\n" + text) == value, "leading blanks changed it");
  // "Z" fits no number: not a digit, sign, point, exponent letter or hexadecimal digit.
  vexa::fuzz::Check(vexa::LeadingNumber(text + "Z7") == value, "text after the number counted");
  return 0;
}
