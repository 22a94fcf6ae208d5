#pragma once
// The layout of the program's two windows, the same for every toolkit that draws them: the
// controls' rectangles in twips (left, top, width, height, relative to the window's inside),
// their captions and the facts of their fonts. Each toolkit turns the twips into its screen's
// pixels (ui/twips.h).

#include <array>
#include <string>
#include <string_view>

#include "base/program_title.h"

namespace vexa::layout {

struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// "Version " followed by the numbers given, joined by dots, each in decimal.
inline std::string VersionLine(int major, int minor) {
  return "Version " + std::to_string(major) + "." + std::to_string(minor);
}
inline std::string VersionLine(int major, int minor, int patch) {
  return VersionLine(major, minor) + "." + std::to_string(patch);
}

// The controls' font: 8 points; the About box's title: 9.75 points, bold.
inline constexpr double kControlFontPoints = 8.0;
inline constexpr double kTitleFontPoints = 9.75;

// The About box: a fixed dialog frame, modal. Its version line is VersionLine(major, minor,
// patch).
namespace about {

inline constexpr std::string_view kCaptionPrefix = "About ";  // followed by kProgramTitle
inline constexpr std::string_view kDescription = "G-code import for Winner90";
inline constexpr std::string_view kDisclaimer =
    "Warning: this program is protected by copyright law. Unauthorised reproduction or "
    "distribution of this program, or of any part of it, may bring civil and criminal "
    "penalties.";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kSysInfo = "&System Info...";  // Alt+S

inline constexpr TwipsRect kInside{0, 0, 5730, 3660};
inline constexpr TwipsRect kIcon{240, 240, 300, 300};  // the 16 x 16 icon
inline constexpr TwipsRect kTitle{960, 240, 4485, 360};
inline constexpr TwipsRect kVersion{960, 720, 3915, 195};
inline constexpr TwipsRect kDescriptionPlace{360, 1560, 4965, 450};
inline constexpr TwipsRect kDisclaimerPlace{255, 2265, 3870, 1185};
inline constexpr TwipsRect kOkPlace{4320, 2280, 1260, 345};
inline constexpr TwipsRect kSysInfoPlace{4320, 2760, 1245, 345};

// The etched separator: a white line two pixels thick under a grey one (red, green and blue
// 128) one pixel thick, both starting at kSeparatorLeft on kSeparatorTop.
inline constexpr int kSeparatorLeft = 120;
inline constexpr int kSeparatorTop = 2160;
inline constexpr int kSeparatorWhiteRight = 5669;
inline constexpr int kSeparatorGreyRight = 5684;

inline std::string Caption() { return std::string(kCaptionPrefix) + std::string(kProgramTitle); }

}  // namespace about

// The main window: caption kProgramTitle, the three editor-mode options, the picture and the
// version line VersionLine(major, minor).
namespace main_window {

inline constexpr TwipsRect kInside{0, 0, 4935, 2355};
inline constexpr TwipsRect kPicture{240, 1200, 1140, 975};  // 72 x 61 pixels in a sunken frame
inline constexpr TwipsRect kVersion{120, 720, 4335, 375};   // centred text

// The options by EditorMode index (0 show, 1 hide, 2 show and pause); on screen they stand in
// the order 1, 0, 2 from top to bottom, and the keyboard takes them in the order 0, 1, 2.
inline constexpr std::array<std::string_view, 3> kOptionCaptions = {
    "Show Winner90 Editor", "Hide Winner90 Editor", "Show Winner90 Editor and pause"};
inline constexpr std::array<TwipsRect, 3> kOptionPlaces = {TwipsRect{1920, 1540, 2295, 255},
                                                           TwipsRect{1920, 1200, 2295, 255},
                                                           TwipsRect{1920, 1800, 2775, 375}};

}  // namespace main_window

}  // namespace vexa::layout
