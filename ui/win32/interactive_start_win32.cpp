/*
 * Builds the program's two windows as descriptions, hands them to the Win32 backend and runs them
 * one after the other. Layout rectangles in twips become pixels at the screen's resolution, and a
 * control's position in its description's list is the index it is addressed by later. Choices
 * travel both ways through EditorModeOptions: a click selects a mode there, and the view callback
 * checks the matching control. RunInteractiveStart sets the order: display check, main window,
 * About box, the box's modal run, then the main window's loop.
 */
#include "ui/win32/interactive_start_win32.h"

#include <string>

#include "base/program_title.h"
#include "ui/interactive_start.h"
#include "ui/pictures/program_to_machine_72x61.xpm"
#include "ui/pictures/vexa_icon_16.xpm"
#include "ui/pictures/vexa_icon_32.xpm"
#include "ui/twips.h"
#include "ui/window_layout.h"
#include "ui/xpm_image.h"

namespace vexa {
namespace win32_ui {
namespace {

namespace win32 = platform::win32;

// The controls' font on Windows: the dialog font of the system's own dialogs.
constexpr const char* kFontFace = "Tahoma";

// Each value is rounded on its own, so a right edge may differ by a pixel from its own conversion:
// at 96 dpi, left 20 and width 20 give 1 + 1 = 2, while 40 twips alone give 3.
win32::PixelRect Pixels(const layout::TwipsRect& place, win32::DotsPerInch dpi) {
  return {TwipsToPixels(place.left, dpi.x), TwipsToPixels(place.top, dpi.y),
          TwipsToPixels(place.width, dpi.x), TwipsToPixels(place.height, dpi.y)};
}

win32::Image ImageOf(const Result<PixelImage>& decoded) {
  if (!decoded.ok()) return {};  // drawn as nothing; the pictures are the program's own
  return {decoded->width, decoded->height, decoded->argb};
}

// Only the width and height of inside are used; its left and top have no effect.
win32::WindowDescription Frame(std::string caption, const layout::TwipsRect& inside,
                               win32::DotsPerInch dpi) {
  win32::WindowDescription window;
  window.caption = std::move(caption);
  const win32::PixelRect size = Pixels(inside, dpi);
  window.inside = {size.width, size.height};
  window.control_font = {kFontFace, layout::kControlFontPoints, false};
  window.title_font = {kFontFace, layout::kTitleFontPoints, true};
  return window;
}

win32::ControlDescription Control(win32::ControlKind kind, std::string_view text,
                                  const layout::TwipsRect& place, win32::DotsPerInch dpi) {
  win32::ControlDescription control;
  control.kind = kind;
  control.text = std::string(text);
  control.place = Pixels(place, dpi);
  return control;
}

// The main window's controls in keyboard order: the picture, then the options by index.
constexpr std::size_t kPictureControl = 0;
constexpr std::size_t kFirstOptionControl = 1;

}  // namespace

Result<std::unique_ptr<win32::Window>> MakeAboutBox(const SysInfoServices& services) {
  using namespace layout::about;
  using Kind = win32::ControlKind;
  const win32::DotsPerInch dpi = win32::ScreenDotsPerInch();
  win32::WindowDescription box = Frame(Caption(), kInside, dpi);
  box.dialog_frame = true;
  box.escape_closes = true;
  box.big_icon = ImageOf(DecodeXpm(kVexaIcon32));

  // In keyboard order: OK, the icon, System Info, the description, the disclaimer, the
  // title and the version line.
  win32::ControlDescription ok = Control(Kind::kDefaultButton, kOk, kOkPlace, dpi);
  ok.closes_window = true;
  box.controls.push_back(ok);
  win32::ControlDescription icon = Control(Kind::kIcon, "", kIcon, dpi);
  icon.image = ImageOf(DecodeXpm(kVexaIcon16));
  box.controls.push_back(icon);
  win32::ControlDescription sys_info = Control(Kind::kButton, kSysInfo, kSysInfoPlace, dpi);
  // Captured by value, since the click comes after this call has returned and the caller's object
  // may be gone by then.
  sys_info.on_click = [services] { StartSysInfo(services); };
  box.controls.push_back(sys_info);
  box.controls.push_back(Control(Kind::kLabel, kDescription, kDescriptionPlace, dpi));
  box.controls.push_back(Control(Kind::kLabel, kDisclaimer, kDisclaimerPlace, dpi));
  box.controls.push_back(Control(Kind::kTitleLabel, kProgramTitle, kTitle, dpi));
  box.controls.push_back(Control(
      Kind::kLabel, layout::VersionLine(VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR, VEXA_VERSION_PATCH),
      kVersion, dpi));

  // The etched separator: the white line, then the grey one over its top pixel.
  const int left = TwipsToPixels(kSeparatorLeft, dpi.x);
  const int top = TwipsToPixels(kSeparatorTop, dpi.y);
  // The width is converted from the difference of the two ends, while the heights, 2 and 1, are
  // pixels at every resolution.
  box.lines.push_back(
      {left, top, TwipsToPixels(kSeparatorWhiteRight - kSeparatorLeft, dpi.x), 2, 0xFFFFFF});
  box.lines.push_back(
      {left, top, TwipsToPixels(kSeparatorGreyRight - kSeparatorLeft, dpi.x), 1, 0x808080});
  return win32::Window::Make(box);
}

// The click handlers and the MainWindow keep options by reference, so it must outlive the window.
Result<std::unique_ptr<MainWindow>> MainWindow::Make(EditorModeOptions& options) {
  using namespace layout::main_window;
  using Kind = win32::ControlKind;
  const win32::DotsPerInch dpi = win32::ScreenDotsPerInch();
  win32::WindowDescription window = Frame(std::string(kProgramTitle), kInside, dpi);
  window.minimise_box = true;
  window.big_icon = ImageOf(DecodeXpm(kVexaIcon32));
  window.small_icon = ImageOf(DecodeXpm(kVexaIcon16));

  win32::ControlDescription picture = Control(Kind::kPicture, "", kPicture, dpi);
  picture.image = ImageOf(DecodeXpm(kProgramToMachine));
  window.controls.push_back(picture);
  // OptionControl computes a control's index from OptionIndex, so kEditorModeOptions must list the
  // modes in index order: the option of index 1 has to be pushed second, as control 2.
  for (EditorMode mode : kEditorModeOptions) {
    const std::size_t at = OptionIndex(mode);
    win32::ControlDescription option =
        Control(Kind::kOption, kOptionCaptions[at], kOptionPlaces[at], dpi);
    // Only an option that is not selected yet becomes a choice, stored at once.
    option.on_click = [&options, mode] {
      if (options.Selected() != mode) options.Select(mode);
    };
    window.controls.push_back(option);
  }
  window.controls.push_back(Control(Kind::kCentredLabel,
                                    layout::VersionLine(VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR),
                                    kVersion, dpi));
  // This guards the constants, not the pushes: a control added ahead of the options must raise
  // kFirstOptionControl too.
  static_assert(kPictureControl == 0 && kFirstOptionControl == 1);

  Result<std::unique_ptr<win32::Window>> made = win32::Window::Make(window);
  if (!made.ok()) return made.error();
  // The constructor is private, which rules out std::make_unique here.
  return std::unique_ptr<MainWindow>(new MainWindow(options, std::move(made.value())));
}

MainWindow::MainWindow(EditorModeOptions& options, std::unique_ptr<win32::Window> window)
    : options_(options), window_(std::move(window)) {
  if (std::optional<EditorMode> selected = options_.Selected()) {
    window_->CheckOption(OptionControl(*selected));
  }
  // The callback holds this, which stays valid because the object cannot be copied or moved and
  // its destructor removes the callback.
  options_.SetView([this](EditorMode mode) { window_->CheckOption(OptionControl(mode)); });
}

// The body runs before window_ is destroyed, so a later selection cannot reach a window that is
// gone.
MainWindow::~MainWindow() { options_.SetView(nullptr); }

std::size_t MainWindow::OptionControl(EditorMode mode) {
  return kFirstOptionControl + OptionIndex(mode);
}

// The detour through twips can change the result: at 96 dpi a screen 1024 wide and a frame 337
// wide give (15360 - 5055) / 2 = 5152.5, then 5152 twips and 343 pixels, where halving 687 pixels
// directly would round to 344.
win32::PixelPoint CentredPlace(win32::PixelSize screen, win32::PixelSize frame,
                               win32::DotsPerInch dpi) {
  const TwipPoint place =
      CentredPosition(PixelsToTwips(screen.width, dpi.x), PixelsToTwips(screen.height, dpi.y),
                      PixelsToTwips(frame.width, dpi.x), PixelsToTwips(frame.height, dpi.y));
  return {TwipsToPixels(place.left, dpi.x), TwipsToPixels(place.top, dpi.y)};
}

}  // namespace win32_ui

InteractiveOutcome RunInteractiveStart(EditorModeOptions& options, const SysInfoServices& services,
                                       platform::DisplayProbe& display) {
  Status checked = display.Check();
  // Each step runs only if the one before it succeeded, and otherwise passes its error on, so the
  // single check of about covers the display and both windows.
  Result<std::unique_ptr<win32_ui::MainWindow>> main_window =
      checked.ok() ? win32_ui::MainWindow::Make(options)
                   : Result<std::unique_ptr<win32_ui::MainWindow>>(checked.error());
  Result<std::unique_ptr<platform::win32::Window>> about =
      main_window.ok() ? win32_ui::MakeAboutBox(services)
                       : Result<std::unique_ptr<platform::win32::Window>>(main_window.error());
  if (!about.ok()) {
    services.messages.Show("The window cannot be shown: " + about.error().reason, kProgramTitle,
                           platform::box::kCritical);
    return InteractiveOutcome::kNoWindows;
  }
  // The main window is made first and shown once the modal About box is closed.
  (*about)->RunModal();
  platform::win32::Window& main_frame = (*main_window)->Window();
  const platform::win32::DotsPerInch dpi = platform::win32::ScreenDotsPerInch();
  // The place depends on the outer size, which the callback receives; the layout gives only the
  // inside.
  main_frame.Show([dpi](platform::win32::PixelSize screen, platform::win32::PixelSize frame) {
    return win32_ui::CentredPlace(screen, frame, dpi);
  });
  main_frame.RunUntilClosed();
  return InteractiveOutcome::kClosed;
}

}  // namespace vexa
