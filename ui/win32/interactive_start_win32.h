#pragma once
// The About box and the main window on Windows: the Win32 backend draws them from the layout
// tables of ui/window_layout.h, in the screen's pixels.

#include <memory>

#include "base/result.h"
#include "platform/win32/win32_windows.h"
#include "ui/editor_mode_options.h"
#include "ui/system_info.h"

namespace vexa::win32_ui {

// The About box, hidden until it runs: OK (Enter, Escape) closes it, "&System Info..." starts
// the system information tool through services.
Result<std::unique_ptr<platform::win32::Window>> MakeAboutBox(const SysInfoServices& services);

// The main window, showing options as they stand and as they change while it exists; a click
// on an option that is not selected selects it, which stores it through the options' change
// handler.
class MainWindow {
 public:
  static Result<std::unique_ptr<MainWindow>> Make(EditorModeOptions& options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  platform::win32::Window& Window() { return *window_; }
  // The control of the option of EditorMode index.
  static std::size_t OptionControl(EditorMode mode);

 private:
  MainWindow(EditorModeOptions& options, std::unique_ptr<platform::win32::Window> window);
  EditorModeOptions& options_;
  std::unique_ptr<platform::win32::Window> window_;
};

// Where a window with this outer size goes to stand in the middle of the screen: centred in
// twips (CentredPosition) at the screen's resolution, in pixels.
platform::win32::PixelPoint CentredPlace(platform::win32::PixelSize screen,
                                         platform::win32::PixelSize frame,
                                         platform::win32::DotsPerInch dpi);

}  // namespace vexa::win32_ui
