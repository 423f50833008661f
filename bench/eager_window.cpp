// The yardstick of the window program's start-up (bench/win32-startup): a plain Win32 window
// that makes all the window's controls before it shows, as any Win32 program would. The rows
// of the layout table give it the same classes in the same numbers, with the same parents,
// places, texts, items and the same fonts, and it has the same manifest; it shows no settings,
// scales nothing by the DPI and handles nothing but the tab change and closing.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ui/Layout.h"

namespace {

using kvor::ControlKind;
using kvor::ControlSpec;

// Handles by control index, null until the control is made. Rows without an id are not kept here.
std::array<HWND, kvor::kControlCount> windows{};
// Owns each font made; wWinMain deletes them after the message loop.
std::vector<std::pair<kvor::FontSpec, HFONT>> fonts;

// The length -1 makes the count include the closing zero, which the last resize drops: "Tab" gives
// n = 4 and a string of 3. When the conversion fails, n is 0 and the result is an empty string.
std::wstring Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
  text.resize(text.size() - 1);
  return text;
}

// Gives a reference, so the same call stores a handle and reads it. Callers rule out Control::None
// first.
HWND& WindowOf(kvor::Control c) { return windows[static_cast<std::size_t>(kvor::ControlIndex(c))]; }

// Controls with equal specs share one handle; a font is created only when the linear search finds
// no match.
HFONT FontOf(const kvor::FontSpec& spec) {
  for (const auto& [s, font] : fonts) {
    if (s.face == spec.face && s.pixels == spec.pixels && s.bold == spec.bold && s.italic == spec.italic) {
      return font;
    }
  }
  const bool times = spec.face == kvor::FontFace::TimesNewRoman;
  // A negative height asks for the character height, without the internal leading that a positive
  // one would include.
  HFONT font = CreateFontW(-spec.pixels, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, spec.italic, FALSE, FALSE,
                           RUSSIAN_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH | (times ? FF_ROMAN : FF_SWISS), times ? L"Times New Roman" : L"Tahoma");
  fonts.emplace_back(spec, font);
  return font;
}

// Shows one page and hides the others. An index that matches no page, such as the -1 for no
// selection, hides them all.
void ShowPage(int open) {
  for (int page = 0; page < kvor::kPageCount; ++page) {
    ShowWindow(WindowOf(kvor::PageControl(page)), page == open ? SW_SHOWNA : SW_HIDE);
  }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      HWND tabs = WindowOf(kvor::Control::PageControl1);
      // The controls are made without ids, so the sender is recognised by its handle.
      if (header->hwndFrom == tabs && header->code == TCN_SELCHANGE) {
        ShowPage(static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)));
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// Pages and panels pass the notifications of their controls on to the window.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // GA_ROOT goes straight to the top-level window, however deeply the panels are nested, and its
  // answer is returned to the control.
  if (msg == WM_COMMAND || msg == WM_NOTIFY) return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Creates the window for one layout row and returns its handle. The parent must already exist,
// because the styles are those of child windows.
HWND Make(const ControlSpec& s, HWND parent, HINSTANCE instance) {
  const std::wstring text = Wide(s.text);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // Common path for all kinds but Page: creates the control at its place in the parent and sets
  // its font, without a redraw.
  const auto make = [&](const wchar_t* cls, DWORD style, DWORD ex, const wchar_t* caption) {
    HWND w = CreateWindowExW(ex, cls, caption, style, s.place.x, s.place.y, s.place.width, s.place.height,
                             parent, nullptr, instance, nullptr);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(s.font)), FALSE);
    return w;
  };
  switch (s.kind) {
    case ControlKind::TabControl:
      // WS_CLIPCHILDREN keeps the tab control from painting over the pages, which are its
      // children.
      return make(WC_TABCONTROLW, child | WS_CLIPCHILDREN | TCS_BUTTONS | TCS_FLATBUTTONS, 0, nullptr);
    case ControlKind::Page: {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      // pszText is not const, hence a copy that can be modified.
      std::wstring caption = text;
      item.pszText = caption.data();
      // The tab goes in before the area is measured, since the height of the tab row reduces the
      // room left for the page. The row's own place is not used.
      SendMessageW(parent, TCM_INSERTITEMW, static_cast<WPARAM>(kvor::PageIndex(s.id)),
                   reinterpret_cast<LPARAM>(&item));
      RECT r{0, 0, 0, 0};
      GetClientRect(parent, &r);
      SendMessageW(parent, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
      // Created without WS_VISIBLE; ShowPage decides which page is seen. WS_EX_CONTROLPARENT lets
      // the Tab key reach the controls inside.
      return CreateWindowExW(WS_EX_CONTROLPARENT, L"EagerPanel", nullptr, WS_CHILD, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parent, nullptr, instance, nullptr);
    }
    case ControlKind::Panel:
      return make(L"EagerPanel", child, WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, nullptr);
    case ControlKind::Edit:
    case ControlKind::MaskedEdit: {
      const DWORD style = child | WS_TABSTOP | ES_AUTOHSCROLL | (s.kind == ControlKind::MaskedEdit ? ES_PASSWORD : 0);
      HWND edit = make(WC_EDITW, style, WS_EX_CLIENTEDGE, text.c_str());
      // Limits typing only, not the text already set. A maxLength of 0 means the largest limit,
      // not an empty field.
      SendMessageW(edit, EM_SETLIMITTEXT, s.maxLength, 0);
      return edit;
    }
    case ControlKind::List:
    case ControlKind::Combo: {
      const DWORD style = child | WS_TABSTOP | WS_VSCROLL | (s.kind == ControlKind::List ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
      HWND box = make(WC_COMBOBOXW, style, 0, nullptr);
      // The temporary string lives until SendMessageW returns, and the box keeps its own copy.
      // Without CBS_SORT the items stay in table order, so itemIndex picks the intended one.
      for (const char* item : s.items) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
      SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(s.itemIndex), 0);
      return box;
    }
    case ControlKind::CheckBox:
      return make(WC_BUTTONW, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, text.c_str());
    case ControlKind::RadioButton:
      // No control sets WS_GROUP, so the radio buttons under one parent form a single group.
      return make(WC_BUTTONW, child | BS_AUTORADIOBUTTON, 0, text.c_str());
    case ControlKind::PushButton:
      return make(WC_BUTTONW, child | WS_TABSTOP | BS_PUSHBUTTON, 0, text.c_str());
    case ControlKind::Label:
      return make(WC_STATICW, child | SS_LEFT, 0, text.c_str());
    case ControlKind::Picture:
      return make(WC_STATICW, child | SS_OWNERDRAW, 0, nullptr);
  }
  return nullptr;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = Proc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = L"EagerWindow";
  RegisterClassExW(&cls);
  // The same structure is registered again with only the procedure and name changed, so both
  // classes share background and cursor.
  cls.lpfnWndProc = PanelProc;
  cls.lpszClassName = L"EagerPanel";
  RegisterClassExW(&cls);

  const kvor::FrameSpec& frame = kvor::WindowFrame();
  RECT rect{0, 0, frame.clientWidth, frame.clientHeight};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // Grows the client size to the outer size. The left edge turns negative: with 3-pixel borders,
  // 0..800 becomes -3..803, so the width is right minus left, 806.
  AdjustWindowRectEx(&rect, style, FALSE, 0);
  HWND window = CreateWindowExW(0, L"EagerWindow", Wide(frame.runCaption).c_str(), style, 0, 0,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  // A parent's row must come before those of its children, because its handle is looked up as each
  // child is made.
  for (const ControlSpec& s : kvor::WindowLayout()) {
    HWND parent = s.parent == kvor::Control::None ? window : WindowOf(s.parent);
    HWND w = Make(s, parent, instance);
    if (s.id != kvor::Control::None) WindowOf(s.id) = w;
  }
  // The pages are still hidden at this point; the first is opened before the window appears.
  ShowPage(0);
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG msg;
  // The result is 0 on WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Handles Tab and arrow keys between controls. A message it takes has already been processed
    // and must not be dispatched again.
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // By now the window and its controls are destroyed, so none of them still uses a font.
  for (const auto& [spec, font] : fonts) DeleteObject(font);
  return 0;
}
