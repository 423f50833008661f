#include "ui/win32/Kvor_config.h"

#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Pressure_calibration.h"
#include "ui/ResultPictures.h"
#include "ui/SendWords.h"
#include "ui/ValueState.h"
#include "platform/Codepage.h"
#include "platform/SystemLibrary.h"
#include "platform/UserFolders.h"

namespace kvor {
namespace {


constexpr wchar_t kWindowClass[] = L"TForm1";
// Pages and panels: containers that pass their controls' notifications on to the window.
constexpr wchar_t kPanelClass[] = L"KvorPanel";
// The mark of a value that differs from its default: a sibling above its control that the
// mouse goes through.
constexpr wchar_t kMarkClass[] = L"KvorValueMark";

// The ids of a value's context menu: its values from 1, the editing entries from 100.
constexpr UINT kFirstValueCommand = 1;
enum EditCommand : UINT { kUndo = 100, kCut, kCopy, kPaste, kClear, kSelectAll };

// The pages lie in the tab control below its rows of tabs, as wide as the control less its
// border (kTabBorder), at its bottom (Layout.h: kPageClientWidth x kPageClientHeight).
constexpr int kBevel = 3;
constexpr int kEditMargin = 2;

constexpr COLORREF kRed = RGB(255, 0, 0);

[[noreturn]] void Refuse(const char* what, Control c) {
  throw std::invalid_argument(std::string(what) + " does not apply to " + ControlName(c));
}

// The DPI the window is drawn at. A window that Windows scales itself (no per-monitor
// awareness) draws at 96 there; Wine scales nothing and reports the screen's own resolution
// through the device context, which is then the one to draw at.
int WindowDpi(HWND hwnd) {
  // Functions that older Windows versions lack.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  using GetContextFn = HANDLE(WINAPI*)(HWND);
  using GetAwarenessFn = int(WINAPI*)(HANDLE);
  static const auto dpiForWindow = SystemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  static const auto context = SystemFunction<GetContextFn>(L"user32.dll", "GetWindowDpiAwarenessContext");
  static const auto awareness =
      SystemFunction<GetAwarenessFn>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
  constexpr int kUnaware = 0;  // DPI_AWARENESS_UNAWARE
  if (dpiForWindow != nullptr && context != nullptr && awareness != nullptr &&
      awareness(context(hwnd)) > kUnaware) {
    if (const UINT dpi = dpiForWindow(hwnd); dpi > 0) return static_cast<int>(dpi);
  }
  HDC dc = GetDC(hwnd);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  if (dc != nullptr) ReleaseDC(hwnd, dc);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

std::wstring WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

std::wstring ItemText(HWND box, int index) {
  const LRESULT n = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const LRESULT got =
      SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR ? 0 : static_cast<std::size_t>(got));
  return text;
}

int ItemCount(HWND box) { return static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0)); }

// Adds the items to a list with its drawing held: its list box is then measured and drawn once
// for all of them instead of once for each (under Wine that halves the time a list of nine
// items takes to fill).
template <class Items> void AddItems(HWND box, const Items& items) {
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  for (const auto& item : items) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
  }
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
}

// The item of exactly this text (CB_FINDSTRINGEXACT ignores case), or -1.
int FindItem(HWND box, const std::wstring& text) {
  const int n = ItemCount(box);
  for (int i = 0; i < n; ++i) {
    if (ItemText(box, i) == text) return i;
  }
  return -1;
}

// "name|pattern|name|pattern" into the common dialogs' "name\0pattern\0...\0\0".
std::wstring DialogFilter(const char* vclFilter) {
  std::wstring filter = Utf8ToWide(vclFilter);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

// The XPM data of a result picture as a colour bitmap and its mask (set bits: transparent).
struct PictureBitmaps {
  HBITMAP colour = nullptr;
  HBITMAP mask = nullptr;
};

PictureBitmaps BitmapsFromXpm(const char* const* xpm) {
  int width = 0, height = 0, colours = 0, perPixel = 0;
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 ||
      perPixel != 1 || width <= 0 || height <= 0) {
    throw std::logic_error("result picture: unexpected XPM header");
  }
  struct Entry {
    char key;
    bool transparent;
    COLORREF rgb;
  };
  std::vector<Entry> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string_view line = xpm[i];
    const std::string_view value = line.substr(line.find(" c ") + 3);
    Entry e{line[0], value == "None", 0};
    if (!e.transparent) {
      const unsigned long v = std::stoul(std::string(value.substr(1)), nullptr, 16);
      e.rgb = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    palette.push_back(e);
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  PictureBitmaps out;
  out.colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Monochrome rows are padded to 16 bits.
  const int maskStride = ((width + 15) / 16) * 2;
  std::vector<BYTE> mask(static_cast<std::size_t>(maskStride * height), 0);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    const char* row = xpm[1 + colours + y];
    for (int x = 0; x < width; ++x) {
      const auto e = std::find_if(palette.begin(), palette.end(),
                                  [&](const Entry& p) { return p.key == row[x]; });
      const bool transparent = e == palette.end() || e->transparent;
      DWORD bgr = 0;  // transparent pixels black, as the mask expects
      if (!transparent) bgr = (GetRValue(e->rgb) << 16) | (GetGValue(e->rgb) << 8) | GetBValue(e->rgb);
      if (pixels != nullptr) pixels[y * width + x] = bgr;
      if (transparent) mask[static_cast<std::size_t>(y * maskStride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  out.mask = CreateBitmap(width, height, 1, 1, mask.data());
  return out;
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // A panel's raised bevel; a page has none (its width is 0).
      const int width = static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      if (width > 0) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW);
        const RECT top{r.left, r.top, r.right, r.top + width};
        const RECT left{r.left, r.top, r.left + width, r.bottom};
        FillRect(dc, &top, light);
        FillRect(dc, &left, light);
        for (int i = 0; i < width; ++i) {
          // Bottom and right edges, mitred at the corners.
          const RECT bottom{r.left + i, r.bottom - 1 - i, r.right, r.bottom - i};
          const RECT right{r.right - 1 - i, r.top + i, r.right - i, r.bottom};
          FillRect(dc, &bottom, dark);
          FillRect(dc, &right, dark);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK MarkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // the control below takes the mouse
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH brush = CreateSolidBrush(RGB(kValueMarkColour.red, kValueMarkColour.green, kValueMarkColour.blue));
      FillRect(dc, &r, brush);  // the window's region is the triangle
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

void RegisterClasses() {
  static const bool registered = [] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW main{};
    main.cbSize = sizeof main;
    main.lpfnWndProc = DefWindowProcW;  // replaced by TForm1's own at creation
    main.hInstance = instance;
    main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    main.lpszClassName = kWindowClass;
    main.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0,
                                               LR_DEFAULTSIZE | LR_SHARED));
    main.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterClassExW(&main);

    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);

    WNDCLASSEXW mark{};
    mark.cbSize = sizeof mark;
    mark.lpfnWndProc = MarkProc;
    mark.hInstance = instance;
    mark.lpszClassName = kMarkClass;
    RegisterClassExW(&mark);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES |
                                                       ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    return true;
  }();
  (void)registered;
}

}  // namespace

std::string UserDecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1) {
    return WideToUtf8(separator);
  }
  return ",";
}

std::string CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

void ShowErrorDialog(HWND owner, std::string_view message) {
  MessageBoxW(owner, Utf8ToWide(message).c_str(), Utf8ToWide(WindowFrame().runCaption).c_str(),
              MB_OK | MB_ICONERROR);
}

int RunMessageLoop(TForm1& form) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (form.PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

// ----- creation

template <class Handler> void TForm1::Run(Handler&& handler) {
  try {
    handler();
    // Whatever the user did may have changed the values on screen.
    if (hwnd_ != nullptr) ShowValueState(*this);
  } catch (...) {
    ShowErrorDialog(hwnd_, CurrentErrorMessage());
  }
}

TForm1::TForm1(std::string decimalSeparator)
    : held_(decimalSeparator), decimalSeparator_(std::move(decimalSeparator)) {
  RegisterClasses();
  const FrameSpec& frame = WindowFrame();
  timer1Interval_ = frame.timerInterval;
  // A fixed single border with system menu, minimise and close, no maximise.
  // Files may be dropped onto it (WS_EX_ACCEPTFILES, as DragAcceptFiles would set).
  hwnd_ = CreateWindowExW(WS_EX_ACCEPTFILES, kWindowClass, Utf8ToWide(frame.designCaption).c_str(),
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                          0, 0, frame.clientWidth, frame.clientHeight, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) throw std::runtime_error("the window could not be created");
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm1::WindowProc));
  dpi_ = WindowDpi(hwnd_);
  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  MakeImageList();
  Build();
  PlaceWindow();
  Run([this] { FormCreate(*this); });
  // What the controllers hold, as far as this computer knows.
  Run([this] { ReadTheRecordOfSends(*this, Dialogs(), *this); });
}

TForm1::~TForm1() {
  // A send under way ends within the time a report may take; its answer is then dropped.
  if (worker_.joinable()) worker_.join();
  if (hwnd_ != nullptr) {
    // Nothing reaches this object from the window any more.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    KillTimer(hwnd_, kTimer1Id);
    DestroyWindow(hwnd_);
  }
  if (imageList1_ != nullptr) ImageList_Destroy(imageList1_);
  FreeFonts(fonts_);
}

void TForm1::Show(int how) {
  // The open page comes up complete with the window; each other one when it is first shown or
  // needed (ShowPageWindows, Reachable).
  MakePage(ActivePage());
  ShowWindow(hwnd_, how);
  UpdateWindow(hwnd_);
}

HWND TForm1::MakeBalloonTip() {
  if (balloonTip_ != nullptr) return balloonTip_;
  // One tracking tooltip, placed beside the control it points at.
  balloonTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (balloonTip_ == nullptr) throw std::runtime_error("the balloon tip could not be created");
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  info.hwnd = hwnd_;
  info.uId = 0;
  info.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(balloonTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  return balloonTip_;
}

void TForm1::MakeImageList() {
  const int size = WindowFrame().pictureSize;
  imageList1_ = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0);
  for (const char* const* xpm : {pictures::kSendSucceeded, pictures::kSendFailed}) {
    const PictureBitmaps b = BitmapsFromXpm(xpm);
    ImageList_Add(imageList1_, b.colour, b.mask);
    DeleteObject(b.colour);
    DeleteObject(b.mask);
  }
}

HWND TForm1::Create(const ControlSpec& s, HWND parent) {
  const std::wstring text = Utf8ToWide(s.text);
  // Buttons show '&' as the mark of their accelerator letter.
  const std::wstring caption = Utf8ToWide(MarkedCaption(s.id, s.text));
  const HMENU id = s.id == Control::None
                       ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1))
                       : reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + ControlIndex(s.id)));
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // A value's control leaves the mark above it alone when it paints.
  const DWORD child = WS_CHILD | WS_VISIBLE |
                      (s.id != Control::None && FindBinding(s.id) != nullptr ? WS_CLIPSIBLINGS : 0);
  const RECT p = PlaceOf(s);
  const auto make = [&](const wchar_t* cls, DWORD style, DWORD ex, const wchar_t* caption) {
    HWND w = CreateWindowExW(ex, cls, caption, style, p.left, p.top, p.right - p.left,
                             p.bottom - p.top, parent, id, instance, nullptr);
    if (w != nullptr) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(Font(s.font)), FALSE);
    if (w != nullptr && s.kind == ControlKind::Panel) SetWindowLongPtrW(w, GWLP_USERDATA, Scaled(kBevel));
    return w;
  };
  switch (s.kind) {
    case ControlKind::TabControl:
      // The pages are the tab control's children: it leads the keyboard into the open one.
      return make(WC_TABCONTROLW,
                  // Every tab in sight: as many rows as the captions need, none stretched.
                  child | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_FLATBUTTONS |
                      TCS_MULTILINE | TCS_RAGGEDRIGHT |
                      TCS_FOCUSNEVER,
                  WS_EX_CONTROLPARENT, nullptr);
    case ControlKind::Page:
      // Its tab is in the tab control from the start (Build).
      return make(kPanelClass, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  nullptr);
    case ControlKind::Panel:
      return make(kPanelClass, child | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, nullptr);
    case ControlKind::Edit:
    case ControlKind::MaskedEdit: {
      DWORD style = child | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
      if (s.kind == ControlKind::MaskedEdit) style |= ES_PASSWORD;
      HWND edit = make(WC_EDITW, style, WS_EX_CLIENTEDGE, text.c_str());
      SendMessageW(edit, EM_SETLIMITTEXT, s.maxLength, 0);  // 0: no limit
      SetEditMargins(edit);
      return edit;
    }
    case ControlKind::List:
    case ControlKind::Combo: {
      const DWORD style = child | WS_TABSTOP | WS_GROUP | WS_VSCROLL |
                          (s.kind == ControlKind::List ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
      HWND box = make(WC_COMBOBOXW, style, 0, nullptr);
      AddItems(box, s.items);
      SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(s.itemIndex), 0);
      if (s.kind == ControlKind::Combo && s.itemIndex < 0) SetWindowTextW(box, text.c_str());
      return box;
    }
    case ControlKind::CheckBox: {
      HWND check = make(WC_BUTTONW, child | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, caption.c_str());
      SendMessageW(check, BM_SETCHECK, s.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      return check;
    }
    case ControlKind::RadioButton: {
      // Radio buttons of one panel are one group: the first opens it and takes the Tab key,
      // the arrows move within it; the next other control closes it.
      bool first = true;
      for (const Row& r : rows_) {
        if (r.spec->parent == s.parent) first = r.spec->kind != ControlKind::RadioButton;
      }
      const DWORD style = child | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0);
      HWND radio = make(WC_BUTTONW, style, 0, caption.c_str());
      SendMessageW(radio, BM_SETCHECK, s.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      return radio;
    }
    case ControlKind::PushButton:
      return make(WC_BUTTONW, child | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, caption.c_str());
    case ControlKind::Label: {
      DWORD align = SS_LEFT;
      if (s.align == TextAlign::Center) align = SS_CENTER;
      if (s.align == TextAlign::Right) align = SS_RIGHT;
      // One line centred vertically; a text of several lines wraps its words from the top.
      const DWORD lines = s.lines > 1 ? 0 : SS_CENTERIMAGE;
      return make(WC_STATICW, child | WS_GROUP | SS_NOPREFIX | lines | align, 0, text.c_str());
    }
    case ControlKind::Picture:
      // SS_NOTIFY: the mouse reaches it, and with the mouse its hint.
      return make(WC_STATICW, child | SS_OWNERDRAW | SS_NOTIFY, 0, nullptr);
  }
  return nullptr;
}

int TForm1::RowPage(const ControlSpec& s) {
  return PageOf(s.id != Control::None ? s.id : s.parent);
}

void TForm1::Build() {
  // The series selector and the two channel lists are watched for what Windows has no
  // notification of: a choice about to be made, the mouse coming in.
  watched_ = {Watched{this, Control::ComboBox19, false}, Watched{this, Control::ComboBox26, false},
              Watched{this, Control::ComboBox28, false}};
  for (const ControlSpec& s : WindowLayout()) {
    if (s.kind == ControlKind::Page) {
      // Every tab from the start, in page order; the page itself is made with its controls.
      std::wstring caption = Utf8ToWide(s.text);
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = caption.data();
      SendMessageW(Window(Control::PageControl1), TCM_INSERTITEMW,
                   static_cast<WPARAM>(PageIndex(s.id)), reinterpret_cast<LPARAM>(&item));
    } else if (RowPage(s) < 0) {
      MakeRow(s);
    }
  }
  MeasureTabRows();
  SetActivePage(WindowFrame().designPage);
}

void TForm1::MeasureTabRows() {
  // The tab control lays its tabs out in rows at its width; what it needs above its pages
  // beyond the design's one row is added to its height and to the window's.
  HWND tabs = Window(Control::PageControl1);
  const ControlSpec& spec = LayoutOf(Control::PageControl1);
  const int width = Scaled(spec.place.width), design = Scaled(spec.place.height);
  SetWindowPos(tabs, nullptr, 0, 0, width, design, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT display{0, 0, width, design};
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  const int pages = Scaled(kPageClientHeight) + Scaled(kTabBorder);
  tabRowsExtra_ = std::max(0, static_cast<int>(display.top) + pages - design);
  for (const Row& r : rows_) {
    if (r.spec->kind != ControlKind::TabControl && r.spec->kind != ControlKind::Page) continue;
    const RECT p = PlaceOf(*r.spec);
    SetWindowPos(r.hwnd, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm1::MakeRow(const ControlSpec& s) {
  HWND parent = s.parent == Control::None ? hwnd_ : hwnds_[Slot(s.parent)];
  if (parent == nullptr) throw std::logic_error("layout: a parent comes after its child");
  HWND w = Create(s, parent);
  if (w == nullptr) throw std::runtime_error(std::string("no window for ") + ControlName(s.id));
  rows_.push_back({&s, w});
  if (s.id == Control::None) return;
  hwnds_[Slot(s.id)] = w;
  Restore(s);
  for (Watched& watched : watched_) {
    if (watched.control != s.id) continue;
    const SUBCLASSPROC proc = s.id == Control::ComboBox19 ? &TForm1::SeriesSelectorProc : &TForm1::MouseEnterProc;
    SetWindowSubclass(w, proc, 1, reinterpret_cast<DWORD_PTR>(&watched));
  }
  if (FindBinding(s.id) != nullptr) {
    // The value's context menu comes from its own window: an edit box would show its own, and
    // the menu a list passes on to its parent need not say which control it came from.
    SetWindowSubclass(w, &TForm1::ValueMenuProc, 2, reinterpret_cast<DWORD_PTR>(this));
    if (s.kind == ControlKind::Combo) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      if (GetComboBoxInfo(w, &info) && info.hwndItem != nullptr && info.hwndItem != w) {
        SetWindowSubclass(info.hwndItem, &TForm1::ValueMenuProc, 2, reinterpret_cast<DWORD_PTR>(this));
      }
    }
  }
}

void TForm1::Restore(const ControlSpec& s) {
  // The window was made in the design's state: only what the program changed since is set.
  const Control c = s.id;
  if (KindHasItems(s.kind)) {
    const std::vector<std::string> items = held_.Items(c);
    if (!std::equal(items.begin(), items.end(), s.items.begin(), s.items.end())) SetItems(c, items);
    if (s.kind == ControlKind::Combo) {
      SetText(c, held_.Text(c));
    } else {
      SetItemIndex(c, held_.ItemIndex(c));
    }
  } else if (KindHasText(s.kind) && s.kind != ControlKind::Page) {  // a tab's caption is set at once
    if (std::string text = held_.Text(c); text != s.text) SetText(c, text);
  }
  if (KindHasCheck(s.kind) && held_.Checked(c) != s.checked) SetChecked(c, held_.Checked(c));
  if (!held_.Enabled(c)) SetEnabled(c, false);
  if (std::string hint = held_.Hint(c); !hint.empty()) SetHint(c, hint);
  if (held_.Marked(c)) SetMarked(c, true);
}

void TForm1::MakePage(int page) {
  if (page < 0 || page >= kPageCount || pageMade_[static_cast<std::size_t>(page)]) return;
  pageMade_[static_cast<std::size_t>(page)] = true;
  for (const ControlSpec& s : WindowLayout()) {
    if (RowPage(s) == page) MakeRow(s);
  }
  // The open page is on show (its window is made hidden, as every page's).
  if (page == ActivePage()) ShowWindow(Window(PageControl(page)), SW_SHOWNA);
}

bool TForm1::PageMade(int page) const {
  return page >= 0 && page < kPageCount && pageMade_[static_cast<std::size_t>(page)];
}

bool TForm1::AllPagesMade() const {
  return std::all_of(pageMade_.begin(), pageMade_.end(), [](bool made) { return made; });
}

int TForm1::Scaled(int pixels) const { return MulDiv(pixels, dpi_, USER_DEFAULT_SCREEN_DPI); }

HFONT TForm1::Font(const FontSpec& spec) {
  // Red is the text's colour, not the font's.
  for (const auto& [s, font] : fonts_) {
    if (s.face == spec.face && s.pixels == spec.pixels && s.bold == spec.bold && s.italic == spec.italic) {
      return font;
    }
  }
  // The table's heights are character heights (the em), hence negative.
  HFONT font = CreateFontW(-Scaled(spec.pixels), 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL,
                           spec.italic ? TRUE : FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                           OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH | (spec.face == FontFace::TimesNewRoman ? FF_ROMAN : FF_SWISS),
                           spec.face == FontFace::TimesNewRoman ? L"Times New Roman" : L"Tahoma");
  fonts_.emplace_back(spec, font);
  return font;
}

void TForm1::FreeFonts(std::vector<std::pair<FontSpec, HFONT>>& fonts) {
  for (const auto& [spec, font] : fonts) DeleteObject(font);
  fonts.clear();
}

// Where a row's window goes at dpi_. A list's window is its closed box: with the common
// controls 6 the dropped list takes its height from its number of items (up to
// CB_SETMINVISIBLE's, 30), not from the window's. A taller window would only have the list
// sized once more while the box is made, which costs a start under Wine dearly.
RECT TForm1::PlaceOf(const ControlSpec& s) const {
  int x = Scaled(s.place.x), y = Scaled(s.place.y);
  const int w = Scaled(s.place.width);
  int h = Scaled(s.place.height);
  // The rows of tabs beyond the design's one make the tab control taller; the pages stay at
  // its bottom.
  if (s.kind == ControlKind::TabControl) h += tabRowsExtra_;
  if (s.kind == ControlKind::Page) {
    const ControlSpec& tabs = LayoutOf(Control::PageControl1);
    x = (Scaled(tabs.place.width) - w) / 2;
    y = Scaled(tabs.place.height) + tabRowsExtra_ - h - Scaled(kTabBorder);
  }
  return {x, y, x + w, y + h};
}

void TForm1::SetEditMargins(HWND edit) const {
  // The margins that the font would give leave a narrow box (46 pixels for "100,0") too little
  // room; two pixels at 96 DPI, as a box of the table's design has.
  SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
               MAKELPARAM(Scaled(kEditMargin), Scaled(kEditMargin)));
}

void TForm1::Arrange() {
  std::vector<std::pair<FontSpec, HFONT>> old;
  old.swap(fonts_);
  for (const Row& r : rows_) {
    const ControlSpec& s = *r.spec;
    if (s.kind == ControlKind::Panel) SetWindowLongPtrW(r.hwnd, GWLP_USERDATA, Scaled(kBevel));
    SendMessageW(r.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(s.font)), FALSE);
    if (s.kind == ControlKind::Edit || s.kind == ControlKind::MaskedEdit) SetEditMargins(r.hwnd);
    const RECT p = PlaceOf(s);
    SetWindowPos(r.hwnd, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FreeFonts(old);
  for (const Control c : ValueControls()) {
    if (marks_[Slot(c)] != nullptr) PlaceMark(c);
  }
  MeasureTabRows();
  PlaceWindow();
}

void TForm1::PlaceWindow() {
  // The client area at the DPI, the window at the work area's top-left corner.
  const FrameSpec& frame = WindowFrame();
  RECT rect{0, 0, Scaled(frame.clientWidth), Scaled(frame.clientHeight) + tabRowsExtra_};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = SystemFunction<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust != nullptr && dpi_ != WindowDpi(nullptr)) {
    adjust(&rect, style, FALSE, 0, static_cast<UINT>(dpi_));
  } else {
    AdjustWindowRectEx(&rect, style, FALSE, 0);
  }
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(hwnd_, nullptr, work.left, work.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, Scaled(360));
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TForm1::AddTool(HWND tool) {
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = hwnd_;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  if (SendMessageW(tooltips_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) return;
  info.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

// ----- events

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return form->Handle(msg, wp, lp);
  } catch (...) {
    // Nothing may unwind through Windows' own code.
    ShowErrorDialog(hwnd, CurrentErrorMessage());
    return 0;
  }
}

LRESULT TForm1::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  HWND self = hwnd_;
  switch (msg) {
    case WM_COMMAND:
      OnCommand(reinterpret_cast<HWND>(lp), LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (header->hwndFrom == Window(Control::PageControl1) && header->code == TCN_SELCHANGE) {
        OnTabChosen();
      }
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (item->hwndItem == Window(Control::Image1)) {
        PaintPicture(*item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return ControlColour(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_TIMER:
      if (wp == kTimer1Id) {
        Run([this] { Timer1Timer(*this); });
        return 0;
      }
      if (wp == kNoticeTimerId) {
        KillTimer(hwnd_, kNoticeTimerId);
        if (balloon_ && balloon_->kind == BalloonKind::Notice) HideBalloon(balloon_->at);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wp);
      Arrange();
      // Where Windows suggests, at the size that Arrange gave: the rows of tabs need what the
      // fonts at the new DPI need, not the old size scaled.
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      RECT size;
      GetWindowRect(hwnd_, &size);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, size.right - size.left,
                   size.bottom - size.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DROPFILES:
      DroppedFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_CONTEXTMENU: {
      // Where the system passes a value's menu on from the control itself (see ValueMenuProc).
      const Control c = ValueControlOf(reinterpret_cast<HWND>(wp));
      if (c == Control::None) break;
      const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ShowValueMenu(c, lp == -1 ? std::nullopt : std::optional<POINT>(at));
      return 0;
    }
    case WM_QUERYENDSESSION: {
      // Windows is about to end the session: the same question as before closing; "Отмена"
      // keeps the session for the values.
      bool end = false;
      Run([this, &end] { end = MayReplaceValues(*this, Dialogs()); });
      return end ? TRUE : FALSE;
    }
    case WM_CLOSE: {
      // An error on the way keeps the window, so that what it shows is not lost.
      bool close = false;
      Run([this, &close] {
        close = MayClose(*this, Dialogs(), send_, [this] {
          if (hwnd_ != nullptr) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        });
      });
      if (close && hwnd_ != nullptr) DestroyWindow(hwnd_);
      return 0;
    }
    case kWorkDoneMessage:
      WorkDone();
      return 0;
    case WM_DESTROY:
      if (quitWhenClosed_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(self, msg, wp, lp);
}

void TForm1::OnCommand(HWND from, int id, int code) {
  if (id == IDOK) {
    // Enter: the focused push button is pressed; elsewhere Enter does nothing.
    HWND focus = GetFocus();
    const Control c = ControlOf(focus);
    if (c != Control::None && Window(c) == focus && Spec(c).kind == ControlKind::PushButton) {
      SendMessageW(focus, BM_CLICK, 0, 0);
    }
    return;
  }
  const Control c = ControlOf(from);
  if (c == Control::None || Window(c) != from) return;
  const ControlKind kind = Spec(c).kind;
  // Typed into a box of upper-case letters: taken so, then as anything typed (below).
  if (code == EN_CHANGE && Spec(c).upperCase && !settingText_) TakeInUpperCase(from);
  if (kind == ControlKind::PushButton && code == BN_CLICKED) {
    switch (c) {
      case Control::Button5: Run([this] { Button5Click(*this, Dialogs(), send_); }); break;
      case Control::Button4: Run([this] { Button4Click(*this, Dialogs()); }); break;
      case Control::Button3: Run([this] { Button3Click(*this, Dialogs()); }); break;
      case Control::Button6: Run([this] { Button6Click(*this); }); break;
      case Control::Button7: Run([this] { Button7Click(*this, Dialogs()); }); break;
      case Control::Button8: Run([this] { Button8Click(*this, Dialogs()); }); break;
      case Control::Button1: Run([this] { Button1Click(*this); }); break;
      default: break;
    }
    return;
  }
  if (c == Control::CheckBox1 && code == BN_CLICKED) {
    Run([this] { CheckBox1Click(*this); });
    return;
  }
  if (KindHasItems(kind) && code == CBN_SELCHANGE) {
    if (const ListHandler handler = ListChangeHandler(c)) {
      Run([this, handler] { handler(*this); });
    } else if (FindBinding(c) != nullptr) {
      Run([] {});
    }
    return;
  }
  // What the user types into a value, or a check box of one clicked: the title and the marks
  // follow at once. An edit box says EN_CHANGE for the program's texts too.
  const bool typed = programSets_ == 0 && !settingText_ &&
                     (code == EN_CHANGE || code == CBN_EDITCHANGE || (kind == ControlKind::CheckBox && code == BN_CLICKED));
  if (typed && FindBinding(c) != nullptr) {
    Run([] {});
    return;
  }
  if (c == Control::ComboBox19 && code == CBN_DROPDOWN) {
    // Opened by the mouse or a key, the series on show was taken just before (the watch of
    // the selector). Opened any other way it is taken now; a refusal closes the list again.
    if (seriesChecked_) return;
    if (!SeriesSelectorChoosing()) PostMessageW(from, CB_SHOWDROPDOWN, FALSE, 0);
  }
}

void TForm1::TakeInUpperCase(HWND edit) {
  // What the user typed or pasted, not what the program set; ES_UPPERCASE would change the
  // program's texts too.
  const std::wstring text = WindowText(edit);
  std::wstring upper = text;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  if (upper == text) return;
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  settingText_ = true;
  SetWindowTextW(edit, upper.c_str());
  settingText_ = false;
  SendMessageW(edit, EM_SETSEL, from, to);
}

void TForm1::KeepDefaultLookOnFocus() {
  // No button is the window's default: only the focused push button looks like one, as Enter
  // presses it. The dialog manager gives a button the look when it gets the focus and, in a
  // window that is no dialog, leaves it there when the focus moves on.
  HWND focus = GetFocus();
  for (const Row& r : rows_) {
    if (r.spec->kind != ControlKind::PushButton) continue;
    const bool looks = (GetWindowLongPtrW(r.hwnd, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
    const bool should = r.hwnd == focus;
    if (looks != should) SendMessageW(r.hwnd, BM_SETSTYLE, should ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void TForm1::ShowPageWindows() {
  const int open = ActivePage();
  // A page on show has its controls: made now if they are not yet.
  if (IsWindowVisible(hwnd_)) MakePage(open);
  for (int page = 0; page < kPageCount; ++page) {
    HWND w = Window(PageControl(page));
    if (w == nullptr) continue;
    const bool shown = page == open;
    // The page's own state: while the window is hidden every page is out of sight.
    const bool showing = (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != showing) ShowWindow(w, shown ? SW_SHOWNA : SW_HIDE);
  }
  // The keyboard does not stay in a page that went out of sight.
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(hwnd_, focus) && !IsWindowVisible(focus)) {
    HWND page = Window(PageControl(open));
    HWND first = page != nullptr ? GetNextDlgTabItem(page, nullptr, FALSE) : nullptr;
    ::SetFocus(first != nullptr && IsChild(page, first) ? first : hwnd_);
  }
}

void TForm1::OnTabChosen() {
  ShowPageWindows();
  Run([this] { PageControl1Change(*this); });
}

void TForm1::ChooseTab(int delta) {
  HWND tabs = Window(Control::PageControl1);
  const int next = (ActivePage() + delta + kPageCount) % kPageCount;
  SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
  OnTabChosen();
}

bool TForm1::SeriesSelectorChoosing() {
  bool taken = false;
  Run([this, &taken] { taken = ComboBox19DropDown(*this); });
  return taken;
}

LRESULT CALLBACK TForm1::SeriesSelectorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                            DWORD_PTR data) {
  auto* watched = reinterpret_cast<Watched*>(data);
  TForm1* form = watched->form;
  const bool dropped = SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool opens = false, chooses = false;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      opens = !dropped;
      break;
    case WM_SYSKEYDOWN:  // Alt+Down, Alt+Up
      opens = !dropped && (wp == VK_DOWN || wp == VK_UP);
      break;
    case WM_KEYDOWN:
      if (dropped) break;
      opens = wp == VK_F4;
      // A choice without the list: the arrows, the page keys, Home and End.
      chooses = !ctrl && (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT ||
                          wp == VK_PRIOR || wp == VK_NEXT || wp == VK_HOME || wp == VK_END);
      break;
    case WM_CHAR:  // the search for an item by its first letters
      chooses = !dropped && wp >= 0x20;
      break;
    case WM_MOUSEWHEEL:
      chooses = !dropped;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &TForm1::SeriesSelectorProc, 1);
      break;
    default:
      break;
  }
  if (opens || chooses) {
    // The series on show is taken before the choice; a refused series stays on show, with its
    // control focused to be mended, and the choice is not made.
    if (!form->SeriesSelectorChoosing()) return 0;
    form->seriesChecked_ = true;
    const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
    form->seriesChecked_ = false;
    return result;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TForm1::MouseEnterProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                        DWORD_PTR data) {
  auto* watched = reinterpret_cast<Watched*>(data);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!watched->mouseInside) {
        watched->mouseInside = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        TForm1* form = watched->form;
        if (watched->control == Control::ComboBox26) {
          form->Run([form] { ComboBox26MouseEnter(*form); });
        } else {
          form->Run([form] { ComboBox28MouseEnter(*form); });
        }
      }
      break;
    case WM_MOUSELEAVE:
      watched->mouseInside = false;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &TForm1::MouseEnterProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

bool TForm1::PreTranslate(MSG& msg) {
  if (hwnd_ == nullptr || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  // A refusal or a notice goes at the user's next key press or mouse click.
  if (balloon_ && balloon_->kind != BalloonKind::Failure && balloon_->kind != BalloonKind::Sent &&
      (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_LBUTTONDOWN ||
       msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)) {
    HideBalloon(balloon_->at);
  }
  // The menu key and Shift+F10 on a value open its context menu; their release is theirs too.
  const bool menuKey = (msg.message == WM_KEYDOWN && msg.wParam == VK_APPS) ||
                       ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
                        msg.wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0);
  if (menuKey) {
    if (const Control c = ValueControlOf(GetFocus()); c != Control::None) {
      menuKeyDown_ = true;
      ShowValueMenu(c, std::nullopt);
      return true;
    }
  }
  if (menuKeyDown_ && (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) &&
      (msg.wParam == VK_APPS || msg.wParam == VK_F10)) {
    menuKeyDown_ = false;
    return true;
  }
  if (msg.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    // Ctrl+O and Ctrl+S: "Открыть" and "Сохранить", as a click on them (the keys' virtual
    // codes are those of the Latin letters in every keyboard layout).
    for (const CtrlShortcut& k : CtrlShortcuts()) {
      if (msg.wParam != static_cast<WPARAM>(k.key)) continue;
      HWND button = Window(k.button);
      if (IsWindowEnabled(button)) SendMessageW(button, BM_CLICK, 0, 0);
      return true;
    }
  }
  if (msg.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    int delta = 0;
    if (msg.wParam == VK_TAB) delta = shift ? -1 : 1;
    if (msg.wParam == VK_NEXT) delta = 1;
    if (msg.wParam == VK_PRIOR) delta = -1;
    // A dropped list keeps its keys.
    HWND focus = GetFocus();
    const Control c = ControlOf(focus);
    const bool listOpen = c != Control::None && KindHasItems(Spec(c).kind) &&
                          SendMessageW(Window(c), CB_GETDROPPEDSTATE, 0, 0) != FALSE;
    if (delta != 0 && !listOpen) {
      Run([this, delta] { ChooseTab(delta); });
      return true;
    }
  }
  if (msg.message == WM_SYSCHAR) {
    // Alt with a letter: the control whose caption has it underlined, in either case (the
    // dialog manager of Wine compares Cyrillic letters by their case).
    std::string letter;
    AppendUtf8(letter, static_cast<char32_t>(msg.wParam));
    const Control c = AcceleratorControl(letter);
    if (c != Control::None && IsWindowEnabled(Window(c)) && IsWindowVisible(Window(c))) {
      if (Spec(c).kind == ControlKind::RadioButton) ::SetFocus(Window(c));
      SendMessageW(Window(c), BM_CLICK, 0, 0);
      KeepDefaultLookOnFocus();
      return true;
    }
  }
  const bool handled = IsDialogMessageW(hwnd_, &msg) != FALSE;
  if (hwnd_ != nullptr && ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                           msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP)) {
    KeepDefaultLookOnFocus();
  }
  return handled;
}

void TForm1::PaintPicture(const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(item.hDC, &r, face);
  if (picture_ == Picture::None) return;
  // The 16 x 16 picture on the panel's colour (its transparent pixels show the panel), then
  // stretched to the picture's place.
  const int size = WindowFrame().pictureSize;
  HDC memory = CreateCompatibleDC(item.hDC);
  HBITMAP bitmap = CreateCompatibleBitmap(item.hDC, size, size);
  HGDIOBJ before = SelectObject(memory, bitmap);
  const RECT square{0, 0, size, size};
  FillRect(memory, &square, face);
  ImageList_Draw(imageList1_, picture_ == Picture::Success ? 0 : 1, memory, 0, 0, ILD_TRANSPARENT);
  SetStretchBltMode(item.hDC, COLORONCOLOR);
  StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, size, size,
             SRCCOPY);
  SelectObject(memory, before);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

LRESULT TForm1::ControlColour(UINT msg, HDC dc, HWND from) {
  // Controls and static texts in red where the table says so.
  bool red = false;
  for (const Row& r : rows_) {
    if (r.hwnd == from || (r.spec->kind == ControlKind::Combo && IsChild(r.hwnd, from))) {
      red = r.spec->font.red;
      break;
    }
  }
  if (red) SetTextColor(dc, kRed);
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
    if (!red) SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  if (!red) SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::DroppedFiles(HDROP drop) {
  // A file dropped onto the window opens as "Открыть" opens it; of several, the first. Shell32
  // is loaded at the first drop.
  const auto query = RequireSystemFunction<decltype(&DragQueryFileW)>(L"shell32.dll", "DragQueryFileW");
  const auto finish = RequireSystemFunction<decltype(&DragFinish)>(L"shell32.dll", "DragFinish");
  std::wstring file;
  if (query(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT n = query(drop, 0, nullptr, 0);
    file.resize(n + 1);
    file.resize(query(drop, 0, file.data(), n + 1));
  }
  finish(drop);
  if (file.empty()) return;
  SetForegroundWindow(hwnd_);
  OpenFromOutside(std::filesystem::path(file));
}

void TForm1::OpenFromOutside(const std::filesystem::path& file) {
  Run([this, &file] { OpenGivenFile(*this, Dialogs(), send_, file); });
}

void TForm1::OpenFromOutside(std::span<const std::filesystem::path> files) {
  Run([this, files] { OpenGivenFiles(*this, Dialogs(), send_, files); });
}

void TForm1::RunInBackground(std::function<void()> work,
                             std::function<void(std::exception_ptr)> done) {
  if (worker_.joinable()) worker_.join();  // the one before has ended: its answer is here
  worker_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
    const std::exception_ptr error = RunCatching(work);
    {
      std::lock_guard lock(doneMutex_);
      done_.push_back([done = std::move(done), error] { done(error); });
    }
    PostMessageW(hwnd_, kWorkDoneMessage, 0, 0);
  });
}

void TForm1::WorkDone() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(doneMutex_);
      if (done_.empty()) return;
      next = std::move(done_.front());
      done_.pop_front();
    }
    Run(next);
  }
}

// ----- lookups

HWND TForm1::Window(Control c) const { return c == Control::None ? nullptr : hwnds_[Slot(c)]; }

Control TForm1::ControlOf(HWND hwnd) const {
  for (HWND w = hwnd; w != nullptr && w != hwnd_; w = GetParent(w)) {
    const int id = GetDlgCtrlID(w) - kControlIdBase;
    if (id >= 0 && id < kControlCount && hwnds_[static_cast<std::size_t>(id)] == w) {
      return static_cast<Control>(id);
    }
  }
  return Control::None;
}

HWND TForm1::Require(Control c, bool ok(ControlKind), const char* what) const {
  if (!ok(Spec(c).kind)) Refuse(what, c);
  return hwnds_[Slot(c)];
}

HWND TForm1::Reachable(Control c) {
  if (!Made(c)) MakePage(PageOf(c));
  return Window(c);
}

// ----- Controls

std::string TForm1::Caption() const { return WideToUtf8(WindowText(hwnd_)); }
void TForm1::SetCaption(std::string_view text) { SetWindowTextW(hwnd_, Utf8ToWide(text).c_str()); }

std::string TForm1::Text(Control c) const {
  HWND w = Require(c, KindHasText, "Text");
  if (!Made(c) && Spec(c).kind != ControlKind::Page) return held_.Text(c);
  switch (Spec(c).kind) {
    case ControlKind::List: {
      const int index = static_cast<int>(SendMessageW(w, CB_GETCURSEL, 0, 0));
      return index >= 0 ? WideToUtf8(ItemText(w, index)) : std::string();
    }
    case ControlKind::Page: {
      wchar_t caption[256] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = caption;
      item.cchTextMax = 255;
      SendMessageW(Window(Control::PageControl1), TCM_GETITEMW,
                   static_cast<WPARAM>(PageIndex(c)), reinterpret_cast<LPARAM>(&item));
      return WideToUtf8(item.pszText);
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      return UnmarkedCaption(WideToUtf8(WindowText(w)));
    default:
      return WideToUtf8(WindowText(w));
  }
}

void TForm1::SetEditText(Control c, HWND edit, std::string_view text) {
  // The program's text is never cut to the number of characters the user may type: the limit
  // is raised for a longer text and goes back to the design's for a shorter one.
  const std::wstring value = Utf8ToWide(text);
  const int design = Spec(c).maxLength;
  if (design > 0) {
    const int limit = std::max(design, static_cast<int>(value.size()));
    SendMessageW(edit, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
  }
  settingText_ = true;
  SetWindowTextW(edit, value.c_str());
  settingText_ = false;
}

void TForm1::SetText(Control c, std::string_view text) {
  HWND w = Require(c, KindHasText, "SetText");
  if (!Made(c) && Spec(c).kind != ControlKind::Page) return held_.SetText(c, text);
  const ProgramSets sets(*this);
  switch (Spec(c).kind) {
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
      SetEditText(c, w, text);
      break;
    case ControlKind::List:
      // A list shows only its items: a text selects the item that has it, or nothing.
      SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(FindItem(w, Utf8ToWide(text))), 0);
      break;
    case ControlKind::Combo: {
      const std::wstring value = Utf8ToWide(text);
      SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(FindItem(w, value)), 0);
      SetWindowTextW(w, value.c_str());
      break;
    }
    case ControlKind::Page: {
      std::wstring caption = Utf8ToWide(text);
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = caption.data();
      SendMessageW(Window(Control::PageControl1), TCM_SETITEMW,
                   static_cast<WPARAM>(PageIndex(c)), reinterpret_cast<LPARAM>(&item));
      break;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      SetWindowTextW(w, Utf8ToWide(MarkedCaption(c, text)).c_str());
      break;
    default:
      SetWindowTextW(w, Utf8ToWide(text).c_str());
      break;
  }
}

int TForm1::ItemIndex(Control c) const {
  HWND w = Require(c, KindHasItems, "ItemIndex");
  if (!Made(c)) return held_.ItemIndex(c);
  // The typed text of a combo selects the item that has exactly this text, or none.
  if (Spec(c).kind == ControlKind::Combo) return FindItem(w, WindowText(w));
  return static_cast<int>(SendMessageW(w, CB_GETCURSEL, 0, 0));
}

void TForm1::SetItemIndex(Control c, int index) {
  HWND w = Require(c, KindHasItems, "SetItemIndex");
  if (!Made(c)) return held_.SetItemIndex(c, index);
  const ProgramSets sets(*this);
  const int valid = index >= 0 && index < ItemCount(w) ? index : -1;
  SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(valid), 0);
  if (valid < 0 && Spec(c).kind == ControlKind::Combo) SetWindowTextW(w, L"");
}

std::vector<std::string> TForm1::Items(Control c) const {
  HWND w = Require(c, KindHasItems, "Items");
  if (!Made(c)) return held_.Items(c);
  std::vector<std::string> items;
  const int n = ItemCount(w);
  items.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) items.push_back(WideToUtf8(ItemText(w, i)));
  return items;
}

void TForm1::SetItems(Control c, std::span<const std::string> items) {
  HWND w = Require(c, KindHasItems, "SetItems");
  if (!Made(c)) return held_.SetItems(c, items);
  const ProgramSets sets(*this);
  SendMessageW(w, CB_RESETCONTENT, 0, 0);
  AddItems(w, items);
  SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

bool TForm1::Checked(Control c) const {
  HWND w = Require(c, KindHasCheck, "Checked");
  if (!Made(c)) return held_.Checked(c);
  return SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetChecked(Control c, bool checked) {
  HWND w = Require(c, KindHasCheck, "SetChecked");
  if (!Made(c)) return held_.SetChecked(c, checked);
  const ProgramSets sets(*this);
  const ControlSpec& s = Spec(c);
  if (checked && s.kind == ControlKind::RadioButton) {
    // Radio buttons of one panel form one group.
    for (const Row& r : rows_) {
      if (r.spec->kind == ControlKind::RadioButton && r.spec->parent == s.parent && r.hwnd != w) {
        SendMessageW(r.hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
  }
  SendMessageW(w, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TForm1::Enabled(Control c) const {
  Spec(c);
  if (!Made(c)) return held_.Enabled(c);
  return IsWindowEnabled(hwnds_[Slot(c)]) != FALSE;
}

void TForm1::SetEnabled(Control c, bool enabled) {
  Spec(c);
  if (!Made(c)) return held_.SetEnabled(c, enabled);
  EnableWindow(hwnds_[Slot(c)], enabled ? TRUE : FALSE);
}

std::string TForm1::Hint(Control c) const {
  Spec(c);
  if (!Made(c)) return held_.Hint(c);
  return hints_[Slot(c)];
}

void TForm1::SetHint(Control c, std::string_view text) {
  Spec(c);
  if (!Made(c)) return held_.SetHint(c, text);
  hints_[Slot(c)] = text;
  HWND w = hwnds_[Slot(c)];
  // The mouse may rest on a combo's own edit.
  std::vector<HWND> tools{w};
  if (Spec(c).kind == ControlKind::Combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(w, &info) && info.hwndItem != nullptr && info.hwndItem != w) {
      tools.push_back(info.hwndItem);
    }
  }
  // A tooltip breaks its lines at CR LF.
  std::wstring tip;
  for (wchar_t ch : Utf8ToWide(text)) {
    if (ch == L'\n') tip += L'\r';
    tip += ch;
  }
  for (HWND tool : tools) {
    AddTool(tool);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = tip.data();
    SendMessageW(tooltips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    // A tooltip on show follows its control's new hint: the reason of a failed send leaves
    // with the picture that Timer1 cleared.
    TTTOOLINFOW current{};
    current.cbSize = sizeof current;
    if (SendMessageW(tooltips_, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)) &&
        current.uId == reinterpret_cast<UINT_PTR>(tool)) {
      SendMessageW(tooltips_, tip.empty() ? TTM_POP : TTM_UPDATE, 0, 0);
    }
  }
}

Control TForm1::Focused() const { return ControlOf(GetFocus()); }

void TForm1::SetFocus(Control c) {
  Require(c, KindTakesFocus, "SetFocus");
  ::SetFocus(Reachable(c));
  KeepDefaultLookOnFocus();
}

void TForm1::SelectAll(Control c) {
  HWND w = Require(c, KindIsTyped, "SelectAll");
  if (!Made(c)) return held_.SelectAll(c);
  if (Spec(c).kind == ControlKind::Combo) {
    SendMessageW(w, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  } else {
    SendMessageW(w, EM_SETSEL, 0, -1);
  }
}

std::string TForm1::SelectedText(Control c) const {
  HWND w = Require(c, KindIsTyped, "SelectedText");
  if (!Made(c)) return held_.SelectedText(c);
  DWORD from = 0, to = 0;
  if (Spec(c).kind == ControlKind::Combo) {
    SendMessageW(w, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  } else {
    SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  }
  const std::wstring text = WindowText(w);
  to = std::min<DWORD>(to, static_cast<DWORD>(text.size()));
  return from < to ? WideToUtf8(text.substr(from, to - from)) : std::string();
}

int TForm1::ActivePage() const {
  return static_cast<int>(SendMessageW(Window(Control::PageControl1), TCM_GETCURSEL, 0, 0));
}

void TForm1::SetActivePage(int page) {
  if (page < 0 || page >= kPageCount) return;
  // Opening a page from the program is no tab change of the user's: TCM_SETCURSEL sends no
  // TCN_SELCHANGE.
  SendMessageW(Window(Control::PageControl1), TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  ShowPageWindows();
}

void TForm1::ShowPicture(Picture picture) {
  picture_ = picture;
  InvalidateRect(Window(Control::Image1), nullptr, TRUE);
}

void TForm1::StartTimer1() {
  // A running timer goes on with its interval.
  if (timer1Running_) return;
  timer1Running_ = SetTimer(hwnd_, kTimer1Id, static_cast<UINT>(timer1Interval_), nullptr) != 0;
}

void TForm1::StopTimer1() {
  KillTimer(hwnd_, kTimer1Id);
  timer1Running_ = false;
}

void TForm1::SetTimer1Interval(int ms) {
  timer1Interval_ = ms;
  if (timer1Running_) SetTimer(hwnd_, kTimer1Id, static_cast<UINT>(ms), nullptr);
}

void TForm1::ErrorSound() {
  ++errorSounds_;
  MessageBeep(MB_ICONERROR);
}

void TForm1::ShowBalloon(Control at, BalloonKind kind, std::string_view title, std::string_view text) {
  LayoutOf(at);  // a control of the window
  HWND target = Reachable(at);
  HWND balloonTip = MakeBalloonTip();
  balloon_ = BalloonState{at, kind, std::string(title), std::string(text)};
  // Lines are split at '\n'; the tooltip breaks them at "\r\n".
  std::wstring lines;
  for (wchar_t ch : Utf8ToWide(text)) {
    if (ch == L'\n') lines += L'\r';
    lines += ch;
  }
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = hwnd_;
  info.uId = 0;
  info.lpszText = lines.data();
  SendMessageW(balloonTip, TTM_SETMAXTIPWIDTH, 0, Scaled(360));
  const bool information = kind == BalloonKind::Notice || kind == BalloonKind::Sent;
  SendMessageW(balloonTip, TTM_SETTITLEW, information ? TTI_INFO : TTI_ERROR,
               reinterpret_cast<LPARAM>(Utf8ToWide(title).c_str()));
  SendMessageW(balloonTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  // The stem points at the middle of the control's lower edge.
  RECT r;
  GetWindowRect(target, &r);
  SendMessageW(balloonTip, TTM_TRACKPOSITION, 0, MAKELPARAM((r.left + r.right) / 2, r.bottom - Scaled(2)));
  SendMessageW(balloonTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
  KillTimer(hwnd_, kNoticeTimerId);
  if (kind == BalloonKind::Notice) SetTimer(hwnd_, kNoticeTimerId, kNoticeBalloonMs, nullptr);
}

void TForm1::HideBalloon(Control at) {
  if (!balloon_ || balloon_->at != at) return;
  balloon_.reset();
  KillTimer(hwnd_, kNoticeTimerId);
  if (balloonTip_ == nullptr) return;
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = hwnd_;
  info.uId = 0;
  SendMessageW(balloonTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
}

bool TForm1::Marked(Control c) const {
  LayoutOf(c);
  if (!Made(c)) return held_.Marked(c);
  return marked_[Slot(c)];
}

void TForm1::SetMarked(Control c, bool marked) {
  LayoutOf(c);
  if (!Made(c)) return held_.SetMarked(c, marked);
  marked_[Slot(c)] = marked;
  HWND& mark = marks_[Slot(c)];
  if (mark == nullptr) {
    if (!marked) return;
    mark = CreateWindowExW(0, kMarkClass, nullptr, WS_CHILD, 0, 0, 0, 0, GetParent(Window(c)), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (mark == nullptr) return;
    PlaceMark(c);
  }
  if (marked) SetWindowPos(mark, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(mark, marked ? SW_SHOWNA : SW_HIDE);
}

void TForm1::PlaceMark(Control c) {
  HWND mark = marks_[Slot(c)];
  const RECT p = PlaceOf(Spec(c));
  const int size = Scaled(kValueMarkSize);
  SetWindowPos(mark, HWND_TOP, p.left, p.top, size, size, SWP_NOACTIVATE);
  const POINT corner[] = {{0, 0}, {size, 0}, {0, size}};
  SetWindowRgn(mark, CreatePolygonRgn(corner, 3, WINDING), TRUE);  // the window owns it
}

Control TForm1::ValueControlOf(HWND hwnd) const {
  const Control c = ControlOf(hwnd);
  return c != Control::None && FindBinding(c) != nullptr ? c : Control::None;
}

LRESULT CALLBACK TForm1::ValueMenuProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* form = reinterpret_cast<TForm1*>(data);
  switch (msg) {
    case WM_CONTEXTMENU:
      if (const Control c = form->ValueControlOf(hwnd); c != Control::None) {
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        form->ShowValueMenu(c, lp == -1 ? std::nullopt : std::optional<POINT>(at));
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &TForm1::ValueMenuProc, 2);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void TForm1::ShowValueMenu(Control c, std::optional<POINT> screen) {
  if (hwnd_ == nullptr) return;
  HWND control = Reachable(c);
  std::vector<ValueChoice> choices;
  Run([&] { choices = ValueChoices(*this, c); });
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    AppendMenuW(menu, MF_STRING | (choices[i].enabled ? MF_ENABLED : MF_GRAYED),
                kFirstValueCommand + i, Utf8ToWide(choices[i].label).c_str());
  }
  // The usual entries of an edit box below the values.
  HWND edit = nullptr;
  const ControlKind kind = Spec(c).kind;
  if (kind == ControlKind::Edit || kind == ControlKind::MaskedEdit) edit = control;
  if (kind == ControlKind::Combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(control, &info)) edit = info.hwndItem;
  }
  if (edit != nullptr) {
    DWORD from = 0, to = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    const bool selected = to > from;
    const bool secret = kind == ControlKind::MaskedEdit;
    const auto entry = [menu](UINT id, const wchar_t* text, bool enabled) {
      AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
    };
    if (!choices.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    entry(kUndo, L"Отменить", SendMessageW(edit, EM_CANUNDO, 0, 0) != FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    entry(kCut, L"Вырезать", selected && !secret);
    entry(kCopy, L"Копировать", selected && !secret);
    entry(kPaste, L"Вставить", IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE);
    entry(kClear, L"Удалить", selected);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    entry(kSelectAll, L"Выделить все", GetWindowTextLengthW(edit) > 0);
  }
  POINT at{};
  if (screen) {
    at = *screen;
  } else {
    RECT r;
    GetWindowRect(control, &r);
    at = {r.left, r.bottom};
  }
  const UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                        at.x, at.y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  if (command >= kFirstValueCommand && command < kFirstValueCommand + choices.size()) {
    const ValueChoice& choice = choices[command - kFirstValueCommand];
    Run([&] { TakeValueChoice(*this, c, choice); });
    return;
  }
  if (edit == nullptr) return;
  switch (command) {
    case kUndo: SendMessageW(edit, WM_UNDO, 0, 0); break;
    case kCut: SendMessageW(edit, WM_CUT, 0, 0); break;
    case kCopy: SendMessageW(edit, WM_COPY, 0, 0); break;
    case kPaste: SendMessageW(edit, WM_PASTE, 0, 0); break;
    case kClear: SendMessageW(edit, WM_CLEAR, 0, 0); break;
    case kSelectAll: SendMessageW(edit, EM_SETSEL, 0, -1); break;
    default: break;
  }
}

// ----- WindowDialogs

namespace {

std::optional<std::filesystem::path> RunFileDialog(HWND owner, bool save, const std::filesystem::path& start) {
  const FrameSpec& frame = WindowFrame();
  const std::wstring filter = DialogFilter(frame.dialogFilter);
  const std::wstring suffix = Utf8ToWide(frame.defaultSuffix);
  // It starts in the folder of the file last opened or saved, with its name selected; else in
  // the user's documents folder with an empty name box (never the program's folder or the
  // working folder that a shortcut gave).
  std::wstring file(32768, L'\0');
  const std::wstring name = start.filename().wstring();
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), file.size() - 1)), file.begin());
  std::wstring folder = start.has_parent_path() ? start.parent_path().wstring() : std::wstring();
  if (folder.empty()) folder = DocumentsFolder().wstring();
  if (folder.empty()) {
    std::error_code ignored;
    folder = std::filesystem::current_path(ignored).wstring();
  }
  OPENFILENAMEW ofn{};
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // The common dialogs are loaded when first asked for.
  if (save) {
    // Save asks its own question before it overwrites a file.
    ofn.lpstrDefExt = suffix.c_str();
    const auto run = RequireSystemFunction<decltype(&GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
    if (!run(&ofn)) return std::nullopt;
  } else {
    ofn.Flags |= OFN_FILEMUSTEXIST;
    const auto run = RequireSystemFunction<decltype(&GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    if (!run(&ofn)) return std::nullopt;
  }
  return std::filesystem::path(file.c_str());
}

}  // namespace

std::optional<std::filesystem::path> TForm1::RunOpenDialog(const std::filesystem::path& start) {
  return RunFileDialog(hwnd_, false, start);
}
std::optional<std::filesystem::path> TForm1::RunSaveDialog(const std::filesystem::path& start) {
  return RunFileDialog(hwnd_, true, start);
}

bool TForm1::AskYesNo(std::string_view question) {
  // No is the default: Enter pressed without reading overwrites nothing and replaces nothing.
  return MessageBoxW(hwnd_, Utf8ToWide(question).c_str(), Utf8ToWide(kWarningTitle).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

SaveChoice TForm1::AskSaveChanges(std::string_view question) {
  constexpr int kSave = 100, kDontSave = 101;
  const std::wstring text = Utf8ToWide(question), title = Utf8ToWide(kWarningTitle);
  using TaskDialogFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  // Common controls 6 (the manifest's) have it; older ones don't.
  const auto taskDialog = reinterpret_cast<TaskDialogFn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
  if (taskDialog != nullptr) {
    const std::wstring save = Utf8ToWide(kSaveCaption), dontSave = Utf8ToWide(kDontSaveCaption),
                       cancel = Utf8ToWide(kCancelCaption);
    const TASKDIALOG_BUTTON buttons[] = {{kSave, save.c_str()}, {kDontSave, dontSave.c_str()}, {IDCANCEL, cancel.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = hwnd_;
    // Esc and the close button answer "Отмена".
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = text.c_str();
    config.cButtons = 3;
    config.pButtons = buttons;
    config.nDefaultButton = kSave;
    int chosen = IDCANCEL;
    if (SUCCEEDED(taskDialog(&config, &chosen, nullptr, nullptr))) {
      if (chosen == kSave) return SaveChoice::Save;
      if (chosen == kDontSave) return SaveChoice::DontSave;
      return SaveChoice::Cancel;
    }
  }
  const std::wstring asked = text + L"\n\n«Да» — сохранить, «Нет» — не сохранять.";
  switch (MessageBoxW(hwnd_, asked.c_str(), title.c_str(), MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES: return SaveChoice::Save;
    case IDNO: return SaveChoice::DontSave;
    default: return SaveChoice::Cancel;
  }
}

void TForm1::ShowNotice(std::string_view message) {
  MessageBoxW(hwnd_, Utf8ToWide(message).c_str(), Utf8ToWide(Caption()).c_str(), MB_OK | MB_ICONINFORMATION);
}

void TForm1::Beep() { MessageBeep(MB_OK); }

void TForm1::ShowError(std::string_view message) { ShowErrorDialog(hwnd_, message); }

namespace {

// A dialog's template in memory: the frame, then its items, each on a DWORD boundary.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short cx, short cy, std::wstring_view title, WORD items) {
    Dword(style | DS_SETFONT);
    Dword(0);  // extended style
    Word(items);
    Short(0), Short(0), Short(cx), Short(cy);
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
    Word(8);  // points
    Text(L"MS Shell Dlg");
  }
  void Item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id,
            std::wstring_view text) {
    while (words_.size() % 2 != 0) words_.push_back(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Short(x), Short(y), Short(cx), Short(cy);
    Word(id);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Short(short v) { words_.push_back(static_cast<WORD>(v)); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(std::wstring_view text) {
    for (wchar_t ch : text) words_.push_back(static_cast<WORD>(ch));
    words_.push_back(0);
  }
  std::vector<WORD> words_;  // WORD-aligned, as the system reads it
};

struct ChoiceDialog {
  std::span<const std::string> rows;
};

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto* choice = reinterpret_cast<const ChoiceDialog*>(lp);
      HWND list = GetDlgItem(dialog, kControllerListId);
      HDC dc = GetDC(list);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
      LONG widest = 0;
      for (const std::string& row : choice->rows) {
        const std::wstring text = Utf8ToWide(row);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max(widest, size.cx);
      }
      SelectObject(dc, old);
      ReleaseDC(list, dc);
      SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
      SendMessageW(list, LB_SETCURSEL, 0, 0);
      SetFocus(list);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == IDOK || (id == kControllerListId && HIWORD(wp) == LBN_DBLCLK)) {
        const LRESULT row = SendMessageW(GetDlgItem(dialog, kControllerListId), LB_GETCURSEL, 0, 0);
        EndDialog(dialog, row == LB_ERR ? 0 : row + 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return FALSE;
}

}  // namespace

std::optional<std::size_t> TForm1::ChooseController(std::string_view question,
                                                    std::span<const std::string> rows) {
  // In dialog units: a list as wide as the question, as tall as its rows up to ten.
  constexpr short kWidth = 320, kMargin = 7, kRowHeight = 10;
  const short listHeight = static_cast<short>(kRowHeight * std::clamp<int>(static_cast<int>(rows.size()), 2, 10) + 4);
  const short listTop = 30;
  const short buttonsTop = static_cast<short>(listTop + listHeight + kMargin);
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, kWidth,
                   static_cast<short>(buttonsTop + 14 + kMargin), Utf8ToWide(kChooseControllerTitle), 4);
  t.Item(0x0082, SS_LEFT, kMargin, kMargin, kWidth - 2 * kMargin, 20, 0xFFFF, Utf8ToWide(question));
  t.Item(0x0083, WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
         kMargin, listTop, kWidth - 2 * kMargin, listHeight, kControllerListId, L"");
  t.Item(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - kMargin - 2 * 50 - 6, buttonsTop, 50, 14, IDOK, L"OK");
  t.Item(0x0080, BS_PUSHBUTTON | WS_TABSTOP, kWidth - kMargin - 50, buttonsTop, 50, 14, IDCANCEL, Utf8ToWide(kCancelCaption));
  ChoiceDialog choice{rows};
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), hwnd_, ChoiceProc,
                                                 reinterpret_cast<LPARAM>(&choice));
  if (answer <= 0) return std::nullopt;
  return static_cast<std::size_t>(answer - 1);
}

}  // namespace kvor
