/*
 * Turns a WindowDescription into a real dialog and runs it. Window::Make creates an empty, hidden
 * dialog whose WM_INITDIALOG builds the fonts, icons and controls, and Show or RunModal then
 * brings it up. The dialog procedure and the Window share one State, reached from the window
 * handle through DWLP_USER; WM_DESTROY clears its handle, and that is how IsOpen and the message
 * loop learn of the closing. Clicks come back as WM_COMMAND and run the description's handlers.
 * Delayed actions are thread timers, so they run only while a message loop does.
 */
#include "platform/win32/win32_windows.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "platform/win32/win32_errors.h"

namespace vexa::platform::win32 {
namespace {

// The controls' ids: kFirstControlId + their index in the description.
constexpr int kFirstControlId = 100;

// Every window made and not yet destroyed, for FindProgramWindow.
std::vector<Window*>& LiveWindows() {
  // The pointers do not own their windows: the constructor of Window adds itself and the
  // destructor takes itself out.
  static std::vector<Window*> windows;
  return windows;
}

int ControlId(std::size_t index) { return kFirstControlId + static_cast<int>(index); }

HFONT MakeFont(const Font& font, HDC screen) {
  // Points become pixels at the screen's resolution: 9 points at 96 dots per inch give -12. The
  // minus sign asks for the height of the characters rather than of the whole cell.
  const int height =
      -static_cast<int>(std::lround(font.points * GetDeviceCaps(screen, LOGPIXELSY) / 72.0));
  return CreateFontA(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, font.face.c_str());
}

// An icon of the image's own size: the colours with their alpha, and a mask that is set where
// the image is transparent.
HICON MakeIcon(const Image& image) {
  // The loops below read width * height pixels, so an image whose data has another size gives no
  // icon.
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != static_cast<std::size_t>(image.width) * image.height) {
    return nullptr;
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;  // rows from the top
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  // The mask: one bit a pixel, rows padded to 16 bits.
  const int mask_stride = ((image.width + 15) / 16) * 2;
  // The stride is in bytes: 16 pixels need 2 and 17 pixels need 4. The mask starts as all opaque,
  // and the loop sets bits only for transparent pixels.
  std::vector<BYTE> mask(static_cast<std::size_t>(mask_stride) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
      const bool opaque = (image.argb[at] >> 24) != 0;
      // Alpha ends up as all or nothing: 0x40FF0000 becomes 0xFFFF0000, while a pixel with alpha 0
      // becomes 0 whatever its colour.
      pixels[at] = opaque ? (image.argb[at] | 0xFF000000u) : 0u;
      if (!opaque) {
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in the row's second
        // byte.
        mask[static_cast<std::size_t>(y) * mask_stride + x / 8] |=
            static_cast<BYTE>(0x80u >> (x % 8));
      }
    }
  }
  GdiFlush();
  HBITMAP mask_bitmap = CreateBitmap(image.width, image.height, 1, 1, mask.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask_bitmap;
  info.hbmColor = colour;
  HICON icon = mask_bitmap == nullptr ? nullptr : CreateIconIndirect(&info);
  // CreateIconIndirect makes its own copies of both bitmaps, so they are deleted here whether or
  // not the icon was made.
  if (mask_bitmap != nullptr) DeleteObject(mask_bitmap);
  DeleteObject(colour);
  return icon;
}

// Adds an enabled window to the list of windows at list (for EnumThreadWindows).
BOOL CALLBACK CollectEnabled(HWND window, LPARAM list) {
  // Windows that are already disabled are left out, so that RunModal later enables only those it
  // disabled itself. Returning TRUE keeps the enumeration going.
  if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

bool IsOption(const ControlDescription& control) { return control.kind == ControlKind::kOption; }

// How a kind of control is made: its window class and style, whether it shows the description's
// image (drawn by the window, see State::Draw), takes the title font, or is the button that
// Enter presses.
struct ControlClass {
  ControlKind kind;
  const char* window_class;
  DWORD style;
  bool shows_image = false;
  bool title_font = false;
  bool is_default = false;
};

// Every kind, in the order of ControlKind. An option is an automatic one: a click or an arrow
// key of the keyboard checks it and clears the others of its group before the click handler
// runs. The keyboard stops at the group's checked option (the button moves WS_TABSTOP to the
// option checked), or at its first while none is: ControlStyle gives the first option of each
// group WS_TABSTOP.
constexpr ControlClass kControlClasses[] = {
    {ControlKind::kLabel, "STATIC", SS_LEFT | SS_NOPREFIX},
    {ControlKind::kCentredLabel, "STATIC", SS_CENTER | SS_NOPREFIX},
    {ControlKind::kTitleLabel, "STATIC", SS_LEFT | SS_NOPREFIX, false, true},
    {ControlKind::kButton, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::kDefaultButton, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, false, false, true},
    {ControlKind::kOption, "BUTTON", BS_AUTORADIOBUTTON},
    {ControlKind::kIcon, "STATIC", SS_OWNERDRAW, true},
    {ControlKind::kPicture, "STATIC", SS_OWNERDRAW | WS_TABSTOP, true},
};

// Checked while compiling, because ClassOf uses the kind as an index into the table without
// looking at the kind stored there. A kind added to ControlKind needs its row at the same
// position, and kPicture has to stay the last one or be replaced here.
constexpr bool InOrderOfKind() {
  for (std::size_t at = 0; at < std::size(kControlClasses); ++at) {
    if (static_cast<std::size_t>(kControlClasses[at].kind) != at) return false;
  }
  return std::size(kControlClasses) == static_cast<std::size_t>(ControlKind::kPicture) + 1;
}
static_assert(InOrderOfKind(), "every kind of control once, in the order of ControlKind");

const ControlClass& ClassOf(ControlKind kind) {
  return kControlClasses[static_cast<std::size_t>(kind)];
}

// The style of control index of list: its kind's, visible, and WS_GROUP on every control but
// an option that follows an option, which joins that option's group.
DWORD ControlStyle(const std::vector<ControlDescription>& list, std::size_t index) {
  const ControlDescription& control = list[index];
  // For a label, two options and a button, the label, the first option and the button start
  // groups. The second option gets neither WS_GROUP nor WS_TABSTOP, so the arrow keys move between
  // the two options and Tab leaves them.
  const bool starts_group = !IsOption(control) || index == 0 || !IsOption(list[index - 1]);
  DWORD style = WS_CHILD | WS_VISIBLE | ClassOf(control.kind).style;
  if (starts_group) style |= WS_GROUP;
  if (starts_group && IsOption(control)) style |= WS_TABSTOP;
  return style;
}

}  // namespace

// What a Window owns in Windows: the dialog, its icons and its fonts. It lives on the heap because
// the dialog keeps its address in DWLP_USER, which must stay the same when Make hands the state
// over to the Window.
struct Window::State {
  WindowDescription description;
  HWND window = nullptr;
  // In the order of description.controls, so one index serves the description, the handles, the
  // images and the control ids. Emptied when the window is destroyed.
  std::vector<HWND> controls;
  std::vector<HICON> images;  // by control; nullptr for controls without an image
  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  HFONT control_font = nullptr;
  HFONT title_font = nullptr;

  ~State() {
    // The window goes first, since its controls still use the fonts and icons freed below.
    // DestroyWindow calls Procedure with WM_DESTROY before it returns, while the members still
    // exist.
    if (window != nullptr) DestroyWindow(window);
    for (HICON image : images) {
      if (image != nullptr) DestroyIcon(image);
    }
    if (big_icon != nullptr) DestroyIcon(big_icon);
    if (small_icon != nullptr) DestroyIcon(small_icon);
    if (control_font != nullptr) DeleteObject(control_font);
    if (title_font != nullptr) DeleteObject(title_font);
  }

  static State* Of(HWND window) {
    return reinterpret_cast<State*>(GetWindowLongPtrA(window, DWLP_USER));
  }

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Sent from inside CreateDialogIndirectParamA, with the State that Make passed as its last
    // argument. The address and the handle are stored before Build, which needs the handle and
    // causes further messages to this procedure.
    if (message == WM_INITDIALOG) {
      auto* state = reinterpret_cast<State*>(lparam);
      SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      state->window = window;
      state->Build();
      return FALSE;  // the keyboard goes to a control when the window is shown
    }
    State* state = Of(window);
    // There is no state before WM_INITDIALOG has stored it or after WM_DESTROY has cleared it;
    // such messages get the default handling.
    if (state == nullptr) return FALSE;
    switch (message) {
      case WM_COMMAND:
        return state->OnCommand(LOWORD(wparam), HIWORD(wparam));
      case WM_CLOSE:
        DestroyWindow(window);
        return TRUE;
      case WM_DRAWITEM:
        return state->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      case WM_PAINT:
        state->PaintLines();
        return TRUE;
      case WM_DESTROY:
        // From here on the window counts as closed: IsOpen is false, RunUntilClosed ends and
        // Control gives nullptr. The icons and fonts stay until the State itself is destroyed.
        state->window = nullptr;
        state->controls.clear();
        SetWindowLongPtrA(window, DWLP_USER, 0);
        return TRUE;
      default:
        return FALSE;
    }
  }

  // Makes the controls, the fonts and the icons once the dialog exists, and gives the dialog
  // its inside size.
  void Build() {
    SetWindowTextA(window, description.caption.c_str());
    // The fonts have to exist before AddControl hands them to the controls.
    MakeFontsAndIcons();
    SizeToInside();
    for (std::size_t index = 0; index < description.controls.size(); ++index) {
      AddControl(index);
    }
  }

  void MakeFontsAndIcons() {
    HDC screen = GetDC(nullptr);
    control_font = MakeFont(description.control_font, screen);
    title_font = MakeFont(description.title_font, screen);
    ReleaseDC(nullptr, screen);
    // An icon that is absent from the description or cannot be made leaves the handle null, and
    // the window is then used without it.
    if (description.big_icon) big_icon = MakeIcon(*description.big_icon);
    if (description.small_icon) small_icon = MakeIcon(*description.small_icon);
    if (big_icon != nullptr) SendMessageA(window, WM_SETICON, ICON_BIG, LPARAM(big_icon));
    if (small_icon != nullptr) SendMessageA(window, WM_SETICON, ICON_SMALL, LPARAM(small_icon));
  }

  // Gives the window the outer size whose inside is the description's.
  void SizeToInside() {
    // The inside starts at 0,0 and the rectangle grows outwards. With a 3-pixel frame and a
    // 20-pixel caption, 300 by 200 becomes -3,-23,303,203, so the outer size is the differences,
    // 306 by 226.
    RECT outer{0, 0, description.inside.width, description.inside.height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Makes control index as its kind says, with its image and font. A control that cannot be
  // made stays in the list as nullptr (Make reports it).
  void AddControl(std::size_t index) {
    const ControlDescription& control = description.controls[index];
    const ControlClass& made = ClassOf(control.kind);
    // For a child window the menu argument carries the control's id, which comes back in
    // WM_COMMAND and WM_DRAWITEM.
    HWND child = CreateWindowExA(
        0, made.window_class, control.text.c_str(), ControlStyle(description.controls, index),
        control.place.left, control.place.top, control.place.width, control.place.height, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(index))), GetModuleHandleA(nullptr),
        nullptr);
    // Added even when it is nullptr, and the image likewise, so that later controls keep the index
    // they have in the description.
    controls.push_back(child);
    images.push_back(made.shows_image ? MakeIcon(control.image) : nullptr);
    if (child == nullptr) return;
    HFONT font = made.title_font ? title_font : control_font;
    if (font != nullptr) SendMessageA(child, WM_SETFONT, WPARAM(font), FALSE);
    // Tells the dialog which button Enter presses; the button's own style only gives it the look.
    if (made.is_default) SendMessageA(window, DM_SETDEFID, WPARAM(ControlId(index)), 0);
  }

  INT_PTR OnCommand(int id, int code) {
    if (id == IDCANCEL) {  // Escape, or the close button
      // Without escape_closes the key is still taken as handled and does nothing. Window::Close is
      // not affected, as it sends WM_CLOSE.
      if (description.escape_closes) DestroyWindow(window);
      return TRUE;
    }
    // Enter in a dialog without a default button sends IDOK, which is 1: that gives index -99 and
    // is not a control of the description.
    const int index = id - kFirstControlId;
    if (index < 0 || static_cast<std::size_t>(index) >= description.controls.size()) {
      return FALSE;
    }
    if (code != BN_CLICKED) return FALSE;
    const ControlDescription& control = description.controls[static_cast<std::size_t>(index)];
    if (control.on_click) control.on_click();
    // The handler may have closed the window already; WM_DESTROY has then set window to nullptr,
    // and it must not be destroyed twice.
    if (control.closes_window && window != nullptr) DestroyWindow(window);
    return TRUE;
  }

  INT_PTR Draw(const DRAWITEMSTRUCT& item) {
    const int index = static_cast<int>(item.CtlID) - kFirstControlId;
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) return FALSE;
    const auto at = static_cast<std::size_t>(index);
    const ControlDescription& control = description.controls[at];
    RECT area = item.rcItem;
    // The dialog's face colour is laid down first, because it shows through wherever the icon's
    // mask is transparent.
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_3DFACE));
    int x = area.left;
    int y = area.top;
    if (control.kind == ControlKind::kPicture) {
      DrawEdge(item.hDC, &area, EDGE_SUNKEN, BF_RECT);
      // The sunken edge is two pixels wide, so the image starts inside it.
      x += 2;
      y += 2;
    } else {
      // An icon is centred from top to bottom only: 32 pixels in an area of 48 start 8 pixels
      // down.
      y += (area.bottom - area.top - control.image.height) / 2;
    }
    if (images[at] != nullptr) {
      DrawIconEx(item.hDC, x, y, images[at], control.image.width, control.image.height, 0, nullptr,
                 DI_NORMAL);
    }
    return TRUE;
  }

  void PaintLines() {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint are needed even with no lines to draw: they mark the area as
    // painted, and without them WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    for (const Line& line : description.lines) {
      RECT area{line.left, line.top, line.left + line.width, line.top + line.thickness};
      // The description holds red in the high byte and Windows wants it in the low one: 0x112233
      // is taken apart into red 0x11, green 0x22 and blue 0x33.
      HBRUSH brush =
          CreateSolidBrush(RGB((line.rgb >> 16) & 0xFF, (line.rgb >> 8) & 0xFF, line.rgb & 0xFF));
      FillRect(dc, &area, brush);
      DeleteObject(brush);
    }
    EndPaint(window, &paint);
  }

  HWND Control(std::size_t index) const {
    // Gives nullptr for an index out of range, for a control that could not be made and, once the
    // window is closed, for every index.
    return index < controls.size() ? controls[index] : nullptr;
  }

  // Gives the keyboard to the first control that takes it: the checked option of a group.
  void FocusFirstControl() {
    for (std::size_t index = 0; index < controls.size(); ++index) {
      HWND child = controls[index];
      // The style is read from the live control and not from the description, because WS_TABSTOP
      // moves to whichever option is checked.
      if (child == nullptr || !(GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP)) continue;
      // Sent to the dialog instead of calling SetFocus, so that the dialog also keeps its default
      // button up to date.
      SendMessageA(window, WM_NEXTDLGCTL, WPARAM(child), TRUE);
      return;
    }
  }
};

Result<std::unique_ptr<Window>> Window::Make(const WindowDescription& description) {
  auto state = std::make_unique<State>();
  state->description = description;
  // The template of an empty dialog: the controls are made in code, in pixels.
  struct alignas(4) Template {
    DLGTEMPLATE header;
    // These three zero words must follow the header directly: they say no menu, the standard
    // dialog class and an empty title. Build sets the caption later.
    WORD menu = 0;
    WORD window_class = 0;
    WORD title = 0;
  } dialog{};
  // WS_VISIBLE is left out, so the dialog stays hidden until Show or RunModal.
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_NOIDLEMSG;
  if (description.minimise_box) style |= WS_MINIMIZEBOX;
  if (description.dialog_frame) style |= DS_MODALFRAME;
  dialog.header.style = style;
  dialog.header.dwExtendedStyle = description.minimise_box ? WS_EX_APPWINDOW : 0u;
  dialog.header.cdit = 0;
  // Build has already run when this call returns, so the list of controls can be checked right
  // after it.
  HWND window =
      CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &dialog.header, nullptr,
                                 &State::Procedure, reinterpret_cast<LPARAM>(state.get()));
  if (window == nullptr) return LastError();
  // Returning here destroys the State, and with it the dialog and whatever controls were made.
  if (std::find(state->controls.begin(), state->controls.end(), nullptr) != state->controls.end()) {
    return Error{ErrorKind::kUnavailable, "a control of the window could not be made"};
  }
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {
  LiveWindows().push_back(this);
}

Window::~Window() {
  // Runs before state_ is destroyed, so FindProgramWindow can no longer find a window that is
  // being taken down.
  auto& live = LiveWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void Window::RunModal() {
  if (!IsOpen()) return;
  // Every other window of the program's thread is disabled while this one is open.
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
  // The enumeration also finds this window when it is enabled, and it must stay usable.
  disabled.erase(std::remove(disabled.begin(), disabled.end(), state_->window), disabled.end());
  for (HWND other : disabled) EnableWindow(other, FALSE);
  ShowWindow(state_->window, SW_SHOWNORMAL);
  SetForegroundWindow(state_->window);
  state_->FocusFirstControl();
  RunUntilClosed();
  for (HWND other : disabled) {
    // A window may have been destroyed while this one was open, so its handle is tested before
    // use.
    if (IsWindow(other)) EnableWindow(other, TRUE);
  }
}

void Window::Show(const Placement& placement) {
  if (!IsOpen()) return;
  ShowWindow(state_->window, SW_SHOWNORMAL);
  // The placement gets the size of the screen and the outer size of the window and returns the top
  // left corner. With none given, the window stays where it is.
  if (placement) {
    const PixelRect frame = Frame();
    const PixelPoint place = placement(ScreenSize(), {frame.width, frame.height});
    SetWindowPos(state_->window, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetForegroundWindow(state_->window);
  state_->FocusFirstControl();
}

void Window::RunUntilClosed() {
  MSG message;
  while (IsOpen()) {
    // Takes the messages of all windows of the thread and also its timers, so actions given to
    // RunLater run inside this loop.
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    // Zero is WM_QUIT and -1 a failure; both end the loop although the window may still be open.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
      return;
    }
    // Handles Tab, the arrow keys, Enter, Escape and access keys for this window. A message it
    // accepts has been dispatched already and must not be dispatched again.
    if (state_->window != nullptr && IsDialogMessageA(state_->window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Window::Close() {
  // Sent and not posted, so the window is already destroyed when Close returns.
  if (IsOpen()) SendMessageA(state_->window, WM_CLOSE, 0, 0);
}

bool Window::IsOpen() const { return state_->window != nullptr; }

bool Window::IsShown() const { return IsOpen() && IsWindowVisible(state_->window); }

bool Window::IsEnabled() const { return IsOpen() && IsWindowEnabled(state_->window); }

// Checks one option and clears every other option of the window, whatever its group. BM_SETCHECK
// does not report a click, so no on_click handler runs.
void Window::CheckOption(std::size_t index) {
  const auto& list = state_->description.controls;
  for (std::size_t other = 0; other < list.size(); ++other) {
    if (!IsOption(list[other]) || state_->Control(other) == nullptr) continue;
    SendMessageA(state_->Control(other), BM_SETCHECK, other == index ? BST_CHECKED : BST_UNCHECKED,
                 0);
  }
}

std::string Window::Caption() const {
  if (!IsOpen()) return {};
  // A caption longer than 511 bytes is cut, and FindProgramWindow compares with the cut text.
  char text[512] = {};
  GetWindowTextA(state_->window, text, sizeof text);
  return text;
}

PixelSize Window::Inside() const {
  RECT inside{};
  if (IsOpen()) GetClientRect(state_->window, &inside);
  return {inside.right - inside.left, inside.bottom - inside.top};
}

PixelRect Window::Frame() const {
  RECT frame{};
  if (IsOpen()) GetWindowRect(state_->window, &frame);
  return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

std::size_t Window::ControlCount() const { return state_->controls.size(); }

// Returns the first control whose text is exactly the same, case included; an ampersand that marks
// an access key is part of the text.
std::optional<std::size_t> Window::FindControl(std::string_view text) const {
  for (std::size_t index = 0; index < ControlCount(); ++index) {
    if (ControlText(index) == text) return index;
  }
  return std::nullopt;
}

std::string Window::ControlText(std::size_t index) const {
  HWND child = state_->Control(index);
  if (child == nullptr) return {};
  char text[1024] = {};
  GetWindowTextA(child, text, sizeof text);
  return text;
}

PixelRect Window::ControlPlace(std::size_t index) const {
  HWND child = state_->Control(index);
  if (child == nullptr) return {};
  RECT place{};
  GetWindowRect(child, &place);
  // Converts both corners from screen to inside coordinates, the same ones in which the
  // description places its controls.
  MapWindowPoints(nullptr, state_->window, reinterpret_cast<POINT*>(&place), 2);
  return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

bool Window::IsChecked(std::size_t index) const {
  HWND child = state_->Control(index);
  return child != nullptr && SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Window::HasKeyboard(std::size_t index) const {
  HWND child = state_->Control(index);
  // GetFocus sees only windows of the calling thread's message queue, so this has to be asked on
  // the window's own thread.
  return child != nullptr && GetFocus() == child;
}

bool Window::HasIcon() const {
  return IsOpen() && SendMessageA(state_->window, WM_GETICON, ICON_BIG, 0) != 0;
}

void Window::Click(std::size_t index) {
  // A button answers BM_CLICK by sending WM_COMMAND to the dialog, so the on_click handler has
  // finished when Click returns.
  if (HWND child = state_->Control(index)) SendMessageA(child, BM_CLICK, 0, 0);
}

// Posts the key instead of sending it, so that the message loop passes it through IsDialogMessageA
// like a real one; nothing happens until a loop runs.
void Window::PressKey(int virtual_key) {
  HWND target = GetFocus();
  if (target == nullptr) target = state_->window;
  if (target == nullptr) return;
  const auto key = static_cast<WPARAM>(virtual_key);
  // The scan code goes into bits 16 to 23 and the repeat count 1 into the low bits. Enter has scan
  // code 0x1C, which gives 0x001C0001 for the press and 0xC01C0001 for the release.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(virtual_key), 0)) << 16;
  PostMessageA(target, WM_KEYDOWN, key, scan | 1);
  PostMessageA(target, WM_KEYUP, key, scan | 1 | (LPARAM(3) << 30));
}

void Window::PressAccessKey(char letter) {
  HWND target = GetFocus();
  if (target == nullptr) target = state_->window;
  if (target == nullptr) return;
  // The character with Alt held (the context bit 29), as TranslateMessage makes it.
  PostMessageA(target, WM_SYSCHAR, static_cast<WPARAM>(static_cast<unsigned char>(letter)),
               LPARAM(1) | (LPARAM(1) << 29));
}

Window* FindProgramWindow(std::string_view caption) {
  for (Window* window : LiveWindows()) {
    // A closed window stays in the list until its Window object is destroyed, so it is passed over
    // here. Of several with the same caption, the one made first is returned.
    if (window->IsOpen() && window->Caption() == caption) return window;
  }
  return nullptr;
}

namespace {

// Actions still waiting, by the id of their timer; an entry is removed just before its action runs
// or when it is cancelled.
std::map<UINT_PTR, std::function<void()>>& PendingActions() {
  static std::map<UINT_PTR, std::function<void()>> actions;
  return actions;
}

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer of SetTimer fires again and again, so it is stopped at its first call.
  KillTimer(nullptr, timer);
  auto& pending = PendingActions();
  auto found = pending.find(timer);
  // KillTimer does not take back a WM_TIMER already in the queue, so a cancelled timer can still
  // arrive here and finds no entry.
  if (found == pending.end()) return;
  // Moved out and erased before the call, since the action may itself call RunLater or
  // CancelPendingActions and change the map.
  std::function<void()> action = std::move(found->second);
  pending.erase(found);
  action();
}

}  // namespace

void RunLater(unsigned delay_ms, std::function<void()> action) {
  // With no window the requested id is ignored and Windows picks a new one, which becomes the key.
  // The callback comes through the message loop of this thread, so it cannot run before the action
  // is stored.
  const UINT_PTR timer = SetTimer(nullptr, 0, delay_ms, &RunPendingAction);
  if (timer != 0) PendingActions()[timer] = std::move(action);
}

std::size_t CancelPendingActions() {
  auto& pending = PendingActions();
  // Counts the actions that will now not run; one that is running at this moment has left the map
  // and is not included.
  const std::size_t count = pending.size();
  for (const auto& [timer, action] : pending) KillTimer(nullptr, timer);
  pending.clear();
  return count;
}

DotsPerInch ScreenDotsPerInch() {
  HDC screen = GetDC(nullptr);
  DotsPerInch dpi{static_cast<double>(GetDeviceCaps(screen, LOGPIXELSX)),
                  static_cast<double>(GetDeviceCaps(screen, LOGPIXELSY))};
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The size of the primary screen in pixels, which Show passes to the placement.
PixelSize ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace vexa::platform::win32
