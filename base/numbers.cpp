#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace vexa {
namespace {

// Exponents are saturated here: far beyond any double, and short to write.
constexpr long kExponentLimit = 100000;

// Reads a text left to right, stepping over blanks, tabs and line feeds wherever they stand.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}

  // The next significant character, or NUL at the end.
  char Peek() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Next() { ++pos_; }

 private:
  static bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of c as a digit of radix, or -1.
int DigitValue(char c, int radix) {
  int value = -1;
  if (IsDigit(c)) {
    value = c - '0';
  } else if (Upper(c) >= 'A' && Upper(c) <= 'F') {
    value = Upper(c) - 'A' + 10;
  }
  return value < radix ? value : -1;
}

// "&H..." or "&O...", the cursor on the ampersand.
double ReadRadixNumber(NumberCursor& in) {
  in.Next();
  const char kind = Upper(in.Peek());
  if (kind != 'H' && kind != 'O') return 0.0;
  const int radix = kind == 'H' ? 16 : 8;
  in.Next();
  double value = 0.0;
  for (int digit = DigitValue(in.Peek(), radix); digit >= 0; digit = DigitValue(in.Peek(), radix)) {
    value = value * radix + digit;
    in.Next();
  }
  return value;
}

// Digits with at most one "."; appended to out. Returns the number of digits.
std::size_t ReadMantissa(NumberCursor& in, std::string& out) {
  std::size_t digits = 0;
  bool point = false;
  for (char c = in.Peek();; c = in.Peek()) {
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return digits;
    }
    out.push_back(c);
    in.Next();
  }
}

// An optional exponent: the letter, an optional sign and at least one digit. Without digits the
// letter is not part of the number and the exponent is 0.
long ReadExponent(NumberCursor& in) {
  const char letter = Upper(in.Peek());
  if (letter != 'E' && letter != 'D') return 0;
  in.Next();
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Next();
  }
  long exponent = 0;
  bool any = false;
  for (char c = in.Peek(); IsDigit(c); c = in.Peek()) {
    any = true;
    if (exponent < kExponentLimit) exponent = exponent * 10 + (c - '0');
    in.Next();
  }
  if (!any) return 0;
  return negative ? -exponent : exponent;
}

// The result for a mantissa and exponent beyond the range of a double: the decimal order of
// magnitude decides between overflow (infinity) and underflow (0).
double OutOfRange(const std::string& mantissa, long exponent) {
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string::npos) return 0.0;
  long magnitude =
      first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  magnitude += exponent;
  return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

double ReadDecimalNumber(NumberCursor& in) {
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Next();
  }
  std::string text = "0";  // a leading "." still parses
  if (ReadMantissa(in, text) == 0) return 0.0;
  const long exponent = ReadExponent(in);
  const std::size_t mantissa_end = text.size();
  text += 'e';
  text += std::to_string(exponent);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = OutOfRange(text.substr(0, mantissa_end), exponent);
  }
  if (value == 0.0) return 0.0;  // never a negative zero
  return negative ? -value : value;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  NumberCursor in(text);
  if (in.Peek() == '&') return ReadRadixNumber(in);
  return ReadDecimalNumber(in);
}

std::optional<int> RoundHalfEven(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
  if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(rounded);
}

}  // namespace vexa
