#pragma once
// Modal message boxes. Style and answer values are the classic message-box ones, so a caller
// can name the combination a box is documented with (e.g. 36 = Yes/No + question icon).

#include <string>
#include <string_view>

namespace vexa::platform {

namespace box {
inline constexpr int kOkOnly = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kButtonsMask = 0x0F;
inline constexpr int kIconMask = 0xF0;

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
}  // namespace box

// A box as one line of text where no window shows it, "caption: text", with the text's line
// breaks shown as " / " (without a final line end).
std::string MessageLine(std::string_view text, std::string_view caption);

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a modal box and returns the button chosen (box::kAnswer...).
  virtual int Show(std::string_view text, std::string_view caption, int style) = 0;
};

}  // namespace vexa::platform
