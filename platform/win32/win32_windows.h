#pragma once
// Windows of the program's own, drawn with the Win32 controls: a window is made from a plain
// description (its caption, inside size, icons, and its controls with their pixel rectangles,
// texts and click handlers), so the code that knows what the windows show needs no Win32 call.
// Each window is a modeless dialog, so that the keyboard works as in every Windows dialog:
// Tab, the arrow keys in a group of options, access keys (Alt and the underlined letter),
// Enter for the default button and Escape for the cancel action.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vexa::platform::win32 {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The screen's logical resolution (pixels per inch) on each axis.
struct DotsPerInch {
  double x = 96.0;
  double y = 96.0;
};
DotsPerInch ScreenDotsPerInch();

// A picture: width * height pixels, row by row from the top, each 0xAARRGGBB; an alpha of 0
// is a transparent pixel, any other an opaque one.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

struct Font {
  std::string face;
  double points = 8.0;
  bool bold = false;
};

enum class ControlKind {
  kLabel,          // text, left-aligned and wrapped at word ends
  kCentredLabel,   // text, centred
  kTitleLabel,     // text in the title font
  kButton,         // push button
  kDefaultButton,  // push button that Enter presses
  kOption,         // option button; consecutive options form one group
  kIcon,           // the image, unframed, at the left and centred top to bottom
  kPicture,        // the image at the top left inside a sunken frame two pixels wide
};

struct ControlDescription {
  ControlKind kind = ControlKind::kLabel;
  std::string text;  // in the ANSI code page; "&" marks the access key of buttons
  PixelRect place;   // relative to the window's inside
  Image image;       // kIcon and kPicture
  // Buttons and options: called when the control is clicked (mouse, keyboard or BM_CLICK).
  std::function<void()> on_click;
  bool closes_window = false;  // buttons: the window closes after on_click
};

// A line drawn on the window's inside, in the order given.
struct Line {
  int left = 0;
  int top = 0;
  int width = 0;
  int thickness = 1;
  std::uint32_t rgb = 0;  // 0xRRGGBB
};

struct WindowDescription {
  std::string caption;  // in the ANSI code page
  PixelSize inside;     // the client area
  bool minimise_box = false;
  bool dialog_frame = false;  // the thick frame of a dialog box; otherwise a thin fixed one
  bool escape_closes = false;
  std::optional<Image> big_icon;    // the window's icon (32 x 32)
  std::optional<Image> small_icon;  // its caption icon (16 x 16); Windows shrinks the big one
  Font control_font;
  Font title_font;
  // The controls, in keyboard order; the first that takes the keyboard has it at first.
  std::vector<ControlDescription> controls;
  std::vector<Line> lines;
};

// Where a window goes, given the screen's size and the window's outer size with its frame.
using Placement = std::function<PixelPoint(PixelSize screen, PixelSize frame)>;

// A window made from a description, hidden until it is shown; destroyed with the object.
class Window {
 public:
  static Result<std::unique_ptr<Window>> Make(const WindowDescription& description);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the window and keeps it modal until it is closed: every other window of the program
  // is disabled meanwhile. Returns once it is closed (at once when it already is).
  void RunModal();
  // Shows the window, then moves it to where placement says (its size stays), and gives it
  // the keyboard.
  void Show(const Placement& placement);
  // Runs the program's windows until this one is closed.
  void RunUntilClosed();
  // Closes the window as its close button does.
  void Close();
  bool IsOpen() const;
  bool IsShown() const;
  bool IsEnabled() const;

  // Checks option control index (kOption) and clears the other options of the window, without
  // calling any click handler.
  void CheckOption(std::size_t index);

  // What the window shows, read back from the system: for the program's tests.
  std::string Caption() const;
  PixelSize Inside() const;
  PixelRect Frame() const;  // in screen pixels, frame included
  std::size_t ControlCount() const;
  // The first control showing exactly text, if any.
  std::optional<std::size_t> FindControl(std::string_view text) const;
  std::string ControlText(std::size_t index) const;
  PixelRect ControlPlace(std::size_t index) const;  // relative to the inside
  bool IsChecked(std::size_t index) const;
  bool HasKeyboard(std::size_t index) const;
  bool HasIcon() const;
  // Clicks control index as the mouse does (BM_CLICK).
  void Click(std::size_t index);
  // Sends a key press (a virtual-key code) to the control that has the keyboard, through the
  // program's message queue as the keyboard does.
  void PressKey(int virtual_key);
  // Sends Alt and letter (an access key) the same way.
  void PressAccessKey(char letter);

  struct State;

 private:
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The program's open window with exactly this caption (shown or not), or nullptr.
Window* FindProgramWindow(std::string_view caption);

// Runs action once, after delay_ms, from the message loop of whichever window runs then: for
// the program's tests, which act on windows while they run.
void RunLater(unsigned delay_ms, std::function<void()> action);
// Drops every action of RunLater that has not run yet and returns how many there were: a test
// calls it once the loop its actions were meant for has ended, so that none runs later in
// another window's loop, after the test's own variables are gone.
std::size_t CancelPendingActions();

// The screen's size in pixels.
PixelSize ScreenSize();

}  // namespace vexa::platform::win32
