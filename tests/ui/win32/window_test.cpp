// The Win32 window: its controls against the expected layout at the screen's DPI, every text
// measured with its control's font, its start-up state, and the handlers reached with the
// messages that a user's mouse and keyboard produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExpectedLayout.h"
#include "same_controls.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/hid_common.h"
#include "settings/Def_global.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Edit_to_data.h"
#include "ui/Pressure_calibration.h"
#include "ui/ValueState.h"
#include "win32_harness.h"

namespace kvor {
namespace {

using namespace expected;
using namespace win32;
using C = Control;

class Win32Test : public Win32WindowTest {
 protected:
  std::string Shown(C c) const { return ShownText(*window, c); }
  int S(int pixels) const { return window->Scaled(pixels); }
};

// The layout at the screen's DPI: these tests run at 96 and again at 144 DPI.
using Win32Layout = Win32Test;
using Win32Window = Win32Test;

LONG_PTR Style(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE); }

LOGFONTW FontOf(HWND w) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// The width of a text in the control's own font.
SIZE Extent(HWND w, const std::wstring& text) {
  HDC dc = GetDC(w);
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, before);
  ReleaseDC(w, dc);
  return size;
}

// ----- the controls at the screen's DPI

TEST_F(Win32Layout, TheWindowIsDrawnAtTheScreensDpi) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(window->Dpi(), dpi);
  // scripts/test-windows runs this suite a second time with the screen at 144 DPI.
  if (const char* wanted = std::getenv("KVOR_EXPECT_DPI")) { EXPECT_EQ(window->Dpi(), std::atoi(wanted)); }
}

TEST_F(Win32Layout, EveryControlIsAWindowOfItsClassWithItsItemsMaxLengthAndHint) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const C id = *ControlByName(e.name);
    HWND w = W(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetDlgCtrlID(w), kControlIdBase + ControlIndex(id));
    EXPECT_EQ(window->ControlOf(w), id);
    const LONG_PTR style = Style(w);
    switch (e.kind) {
      case 'e':
      case 'm': {
        EXPECT_EQ(ClassOf(w), L"Edit");
        EXPECT_EQ((style & ES_PASSWORD) != 0, e.kind == 'm');
        const auto limit = static_cast<int>(SendMessageW(w, EM_GETLIMITTEXT, 0, 0));
        if (e.maxLength > 0) {
          EXPECT_EQ(limit, e.maxLength);
        } else {
          EXPECT_GT(limit, 65535);  // no limit of the program's own
        }
        break;
      }
      case 'l':
      case 'c': {
        EXPECT_EQ(ClassOf(w), L"ComboBox");
        EXPECT_EQ(style & 3, e.kind == 'c' ? CBS_DROPDOWN : CBS_DROPDOWNLIST);
        std::vector<std::string> items;
        for (const std::string& item : Split(e.items)) items.push_back(item);
        EXPECT_EQ(window->Items(id), items);
        break;
      }
      case 'x': EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX); break;
      case 'r': EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON); break;
      case 'b': EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON); break;
      case 'L':
        EXPECT_EQ(ClassOf(w), L"Static");
        EXPECT_NE(style & SS_NOPREFIX, 0);
        break;
      case 'i':
        EXPECT_EQ(ClassOf(w), L"Static");
        EXPECT_EQ(style & SS_TYPEMASK, SS_OWNERDRAW);
        break;
      case 'P':
      case 'T':
        EXPECT_EQ(ClassOf(w), L"KvorPanel");
        EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
        break;
      case 't':
        EXPECT_EQ(ClassOf(w), L"SysTabControl32");
        EXPECT_NE(style & TCS_BUTTONS, 0);
        EXPECT_NE(style & TCS_FLATBUTTONS, 0);
        break;
      default: ADD_FAILURE() << "kind " << e.kind;
    }
    if (e.kind == 'x' || e.kind == 'r' || e.kind == 'b') { EXPECT_EQ(ClassOf(w), L"Button"); }

    // Parent: the window, the tab control (a page), or the named panel or page.
    HWND parent = GetParent(w);
    if (*e.parent == '\0') {
      EXPECT_EQ(parent, window->Handle());
    } else {
      EXPECT_EQ(parent, W(*ControlByName(e.parent)));
    }
    // The text beside the control stands in a static text of the same parent.
    if (*e.beside != '\0') {
      bool beside = false;
      for (HWND s = GetWindow(parent, GW_CHILD); s != nullptr; s = GetWindow(s, GW_HWNDNEXT)) {
        beside = beside || (ClassOf(s) == L"Static" && TextOf(s) == e.beside);
      }
      EXPECT_TRUE(beside) << e.beside;
    }
    EXPECT_EQ(window->Hint(id), ExpectedHint(id));
    if (!ExpectedHint(id).empty()) {
      EXPECT_EQ(ToolTipText(window->ToolTips(), window->Handle(), w), ExpectedHint(id));
    }
  }
  EXPECT_EQ(static_cast<int>(std::size(kExpected)), kControlCount);
}

TEST_F(Win32Layout, CaptionsAndDesignTexts) {
  for (const ExpectedText& t : kExpectedTexts) {
    SCOPED_TRACE(ControlName(t.c));
    const ControlKind kind = LayoutOf(t.c).kind;
    if (kind == ControlKind::Page) {
      EXPECT_EQ(window->Text(t.c), t.text);
    } else if (kind == ControlKind::Edit) {
      if (LayoutOf(t.c).text[0] != '\0') { EXPECT_EQ(Shown(t.c), t.text); }
    } else if (kind != ControlKind::List && kind != ControlKind::Combo) {
      // A button's caption, the letter of its accelerator marked.
      EXPECT_EQ(UnmarkedCaption(Shown(t.c)), t.text);
      EXPECT_EQ(window->Text(t.c), t.text);
    }
  }
  HWND tabs = W(C::PageControl1);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), kPageCount);
  same_controls::ExpectMarkedCaptions(*window, [this](C c) { return Shown(c); });
}

TEST_F(Win32Layout, PlacesFontsAndComponentsAtTheDpi) {
  // Taller than the design by what the rows of tabs beyond one take.
  RECT tabs;
  GetWindowRect(W(C::PageControl1), &tabs);
  const int extra = (tabs.bottom - tabs.top) - S(361);
  EXPECT_GE(extra, 0);
  EXPECT_EQ(extra > 0, SendMessageW(W(C::PageControl1), TCM_GETROWCOUNT, 0, 0) > 1);
  RECT client;
  GetClientRect(window->Handle(), &client);
  EXPECT_EQ(client.right, S(818));
  EXPECT_EQ(client.bottom, S(367) + extra);
  const LONG_PTR style = Style(window->Handle());
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);  // the size can't be changed
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);

  const auto placeOf = [&](C c) {
    RECT r;
    GetWindowRect(W(c), &r);
    MapWindowPoints(nullptr, GetParent(W(c)), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  struct Row { C c; int x, y, w, h; };
  const Row rows[] = {
      {C::PageControl1, 8, 8, 655, 361}, {C::Panel6, 672, 8, 128, 346},
      {C::Image1, 40, 166, 41, 37},      {C::Button5, 24, 280, 81, 25},
      {C::Panel11, 3, 3, 254, 320},      {C::Edit2, 104, 60, 140, 22},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(ControlName(r.c));
    const RECT p = placeOf(r.c);
    EXPECT_EQ(p.left, S(r.x));
    EXPECT_EQ(p.top, S(r.y));
    EXPECT_EQ(p.right - p.left, S(r.w));
    EXPECT_EQ(p.bottom - p.top, S(r.h) + (r.c == C::PageControl1 ? extra : 0));
  }
  for (int page = 0; page < kPageCount; ++page) {
    window->SetActivePage(page);
    const RECT p = placeOf(PageControl(page));
    EXPECT_EQ(p.right - p.left, S(651)) << page;
    EXPECT_EQ(p.bottom - p.top, S(331)) << page;
    // The page ends with the window's client area.
    POINT bottom{0, p.bottom};
    MapWindowPoints(W(C::PageControl1), window->Handle(), &bottom, 1);
    EXPECT_LE(bottom.y, client.bottom) << page;
    EXPECT_TRUE(IsWindowVisible(W(PageControl(page)))) << page;
  }

  // Times New Roman bold and Tahoma at the table's pixel heights, with Cyrillic.
  struct FontRow { C c; const wchar_t* face; int pixels; bool bold; };
  const FontRow fonts[] = {
      {C::Edit14, L"Times New Roman", 15, true}, {C::Label118, L"Times New Roman", 15, true},
      {C::Button5, L"Times New Roman", 15, true}, {C::Edit2, L"Tahoma", 11, false},
      {C::ComboBox1, L"Tahoma", 13, false},      {C::Button6, L"Tahoma", 11, true},
  };
  for (const FontRow& f : fonts) {
    SCOPED_TRACE(ControlName(f.c));
    const LOGFONTW font = FontOf(W(f.c));
    EXPECT_EQ(std::wstring(font.lfFaceName), f.face);
    EXPECT_EQ(font.lfHeight, -S(f.pixels));
    EXPECT_EQ(font.lfWeight >= FW_BOLD, f.bold);
    EXPECT_EQ(font.lfCharSet, RUSSIAN_CHARSET);
  }
  // Red texts where the table says so: the colour the window gives the control to draw with.
  for (C c : {C::Label118, C::Edit41, C::Edit45, C::Edit14}) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    const UINT msg = ClassOf(W(c)) == L"Edit" ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    SendMessageW(GetParent(W(c)), msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(W(c)));
    const bool red = LayoutOf(c).font.red;
    EXPECT_EQ(GetTextColor(dc) == RGB(255, 0, 0), red) << ControlName(c);
    DeleteDC(dc);
  }

  // The components without a place.
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(window->ImageList1(), &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  EXPECT_EQ(ImageList_GetImageCount(window->ImageList1()), 2);
  EXPECT_EQ(window->Timer1Interval(), 5000);
  EXPECT_FALSE(window->Timer1Running());
}

// No caption, static text, item or shown value is cut: each measured with its control's font.
TEST_F(Win32Layout, EveryTextFitsItsControl) {
  window->SetText(C::Edit3, "28FFD4C1B2A3D5CD");  // a sensor id of the usual digits and letters
  const auto fits = [](HWND w, const std::wstring& text, int room, const char* what) {
    const SIZE need = Extent(w, text);
    EXPECT_LE(need.cx, room) << what << " '" << WideToUtf8(text) << "'";
  };
  const int checkBox = GetSystemMetrics(SM_CXMENUCHECK);
  for (const ControlSpec& s : WindowLayout()) {
    HWND w = nullptr;
    if (s.id != C::None) {
      w = W(s.id);
    } else {
      // An unnamed static text: the one of its parent with that text.
      HWND parent = s.parent == C::None ? window->Handle() : W(s.parent);
      for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr && w == nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) < kControlIdBase && ClassOf(c) == L"Static" && TextOf(c) == s.text) w = c;
      }
    }
    ASSERT_NE(w, nullptr) << s.text;
    const char* name = s.id != C::None ? ControlName(s.id) : s.text;
    RECT client;
    GetClientRect(w, &client);
    std::wstring text = Utf8ToWide(TextOf(w));
    // A button draws its caption without the mark of its accelerator.
    if (s.kind == ControlKind::PushButton || s.kind == ControlKind::CheckBox || s.kind == ControlKind::RadioButton) {
      text = Utf8ToWide(UnmarkedCaption(TextOf(w)));
    }
    switch (s.kind) {
      case ControlKind::Label:
        if (text.empty()) break;
        if (s.lines > 1) break;  // below, with each of its texts
        fits(w, text, client.right, name);
        EXPECT_LE(Extent(w, text).cy, client.bottom) << name;
        break;
      case ControlKind::PushButton:
        fits(w, text, client.right - 2 * GetSystemMetrics(SM_CXEDGE), name);
        break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        fits(w, text, client.right - checkBox - S(4), name);
        break;
      case ControlKind::List:
      case ControlKind::Combo: {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(w, &info)) << name;
        for (const std::string& item : window->Items(s.id)) {
          fits(w, Utf8ToWide(item), info.rcItem.right - info.rcItem.left, name);
        }
        break;
      }
      case ControlKind::Edit:
      case ControlKind::MaskedEdit: {
        const auto margins = static_cast<DWORD>(SendMessageW(w, EM_GETMARGINS, 0, 0));
        std::wstring shown = text;
        if (const auto mask = static_cast<wchar_t>(SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0)); mask != 0) {
          shown.assign(text.size(), mask);
        }
        fits(w, shown, client.right - LOWORD(margins) - HIWORD(margins), name);
        break;
      }
      default:
        break;
    }
  }
  // The line of what was sent: each of its texts, with a date of another year the longest, its
  // words wrapped into the label's width, the lines within its height.
  HWND sent = W(C::Label119);
  EXPECT_EQ(GetWindowLongPtrW(sent, GWL_STYLE) & SS_CENTERIMAGE, 0) << "a text of one line only";
  for (const std::string& text : {std::string(kNeverSent), std::string(kChangedSinceSent),
                                  std::string(kNotEveryTabSent), SentAtText(1420070340000)}) {
    const std::wstring wide = Utf8ToWide(text);
    RECT client;
    GetClientRect(sent, &client);
    RECT need{0, 0, client.right, 0};
    HDC dc = GetDC(sent);
    HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(sent, WM_GETFONT, 0, 0)));
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    SelectObject(dc, before);
    ReleaseDC(sent, dc);
    EXPECT_LE(need.right, client.right) << text;
    EXPECT_LE(need.bottom, client.bottom) << text;
  }
}

// Every tab's caption is in sight, whole, without scrolling, whichever page is open: the tabs
// that don't fit into one row go on in the next, above the pages, which keep their places below
// the rows; a click on any tab opens its page.
TEST_F(Win32Layout, EveryTabCaptionIsWhollyVisible) {
  HWND tabs = W(C::PageControl1);
  EXPECT_EQ(FindWindowExW(tabs, nullptr, UPDOWN_CLASSW, nullptr), nullptr);  // no scroll arrows
  // Nine captions of this font take two rows at the control's width.
  EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 2);
  RECT client;
  GetClientRect(tabs, &client);
  for (const C on : {C::Edit2, C::Edit73, C::ComboBox19, C::Edit2}) {  // pages 0, 8, 4, 0
    const int open = PageOf(on);
    SCOPED_TRACE(open);
    harness->ShowPageOf(on);
    ASSERT_EQ(window->ActivePage(), open);
    RECT page;
    GetWindowRect(W(PageControl(open)), &page);
    MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&page), 2);
    EXPECT_EQ(page.bottom - page.top, S(331));
    EXPECT_EQ(page.bottom, client.bottom - S(2));  // at the control's bottom, inside its border
    std::vector<RECT> shown;
    for (int i = 0; i < kPageCount; ++i) {
      RECT r{};
      ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) << i;
      EXPECT_GE(r.left, client.left) << i;
      EXPECT_LE(r.right, client.right) << i;
      EXPECT_GE(r.top, client.top) << i;
      EXPECT_LE(r.bottom, page.top) << i;  // above the pages
      const SIZE caption = Extent(tabs, Utf8ToWide(window->Text(PageControl(i))));
      EXPECT_GE(r.right - r.left, caption.cx) << i;
      EXPECT_GE(r.bottom - r.top, caption.cy) << i;
      for (const RECT& other : shown) {
        RECT both;
        EXPECT_FALSE(IntersectRect(&both, &other, &r)) << i;
      }
      shown.push_back(r);
    }
  }
  for (int page = 0; page < kPageCount; ++page) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(page), reinterpret_cast<LPARAM>(&r));
    ClickAt(*window, tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(window->ActivePage(), page);
  }
  // The side panel stays where it was.
  RECT panel;
  GetWindowRect(W(C::Panel6), &panel);
  MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&panel), 2);
  EXPECT_EQ(panel.left, S(672));
  EXPECT_EQ(panel.top, S(8));
}

// A dropped list shows every one of its items, whole, below its box: for the design's items
// and for the items the program gives it.
TEST_F(Win32Layout, EveryListDropsWithAllItsItemsInView) {
  const auto dropsWhole = [&](C c) {
    SCOPED_TRACE(ControlName(c));
    harness->ShowPageOf(c);
    HWND box = W(c);
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    ASSERT_TRUE(IsWindowVisible(info.hwndList));
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    const int itemHeight = static_cast<int>(SendMessageW(info.hwndList, LB_GETITEMHEIGHT, 0, 0));
    RECT list, client, closed;
    GetWindowRect(info.hwndList, &list);
    GetClientRect(info.hwndList, &client);
    GetWindowRect(box, &closed);
    SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_GT(itemHeight, S(10));
    EXPECT_EQ(client.bottom, count * itemHeight);
    EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_GE(list.top, closed.bottom - S(2));
  };
  for (const ControlSpec& s : WindowLayout()) {
    if (KindHasItems(s.kind)) dropsWhole(s.id);
  }
  for (const int count : {2, 12}) {
    std::vector<std::string> series;
    for (int i = 1; i <= count; ++i) series.push_back(std::to_string(i));
    window->SetItems(C::ComboBox19, series);
    dropsWhole(C::ComboBox19);
  }
}

// ----- start-up

TEST_F(Win32Window, StartUpState) {
  EXPECT_EQ(TextOf(window->Handle()), "КВОР конфигуратор 1.07");
  EXPECT_EQ(window->ActivePage(), 0);
  EXPECT_TRUE(IsWindowVisible(W(C::Tab_ChanelT)));
  EXPECT_FALSE(IsWindowVisible(W(C::Tab_Otbr)));
  EXPECT_EQ(window->Text(C::ComboBox19), "1");
  EXPECT_EQ(window->ShownPicture(), Picture::None);
  EXPECT_EQ(Shown(C::Label118), "");
  EXPECT_EQ(Shown(C::Edit14), "99,1");
  EXPECT_EQ(Shown(C::Edit2), "280000000000001E");
  EXPECT_EQ(Shown(C::Edit21), "1,085");
  EXPECT_EQ(window->Text(C::ComboBox35), "Ain1");
  EXPECT_EQ(SendMessageW(W(C::RadioButton1), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(W(C::CheckBox1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(W(C::ComboBox24)));

  // Every control as the in-memory window shows it after the same start.
  FormState expected;
  FormCreate(expected);
  same_controls::ExpectSame(*window, expected);
  // Without a separator given, the window takes the user's.
  const TForm1 users;
  EXPECT_EQ(users.DecimalSeparator(), UserDecimalSeparator());
  wchar_t separator[8] = {};
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8), 1);
  EXPECT_EQ(UserDecimalSeparator(), WideToUtf8(separator));
}

// The page of a row of the layout; -1 for the frame's rows and the side panel.
int PageOfRow(const ControlSpec& s) { return PageOf(s.id != C::None ? s.id : s.parent); }

// Every control of `page` is a window of the window, on show; no control of a page that is not
// made has one.
void ExpectTheControlsOfThePageOnShow(TForm1& window, int page) {
  ASSERT_EQ(window.ActivePage(), page);
  ASSERT_TRUE(window.PageMade(page)) << page;
  for (const ControlSpec& s : WindowLayout()) {
    if (s.id == C::None) continue;
    SCOPED_TRACE(ControlName(s.id));
    const int on = PageOfRow(s);
    if (on == page || on < 0) {
      ASSERT_NE(window.Window(s.id), nullptr);
      EXPECT_TRUE(IsWindowVisible(window.Window(s.id)));
    } else if (!window.PageMade(on)) {
      EXPECT_EQ(window.Window(s.id), nullptr);
    } else {
      EXPECT_FALSE(IsWindowVisible(window.Window(s.id)));
    }
  }
}

// The window comes up with its open page and the side panel; each other page's controls are made
// when the user first opens it (here before anything else could make them), with what the
// program set while they were held in memory.
TEST(Win32Start, EveryPageComesWithItsControlsAndTheirValuesWhenFirstShown) {
  Settings = ControllerSettings{};
  Settings.MQT = BuiltInMqtStartValues();
  TimersHeld held;
  TForm1 window(",");
  FormState expected(",");
  FormCreate(expected);
  for (int page = 0; page < kPageCount; ++page) { EXPECT_FALSE(window.PageMade(page)) << page; }
  EXPECT_EQ(window.Window(C::Edit2), nullptr);
  same_controls::ExpectSame(window, expected);

  // What the program sets now is held for the controls not yet made.
  const std::vector<std::string> series = {"a", "b"};
  const std::function<void(Controls&)> steps[] = {
      [](Controls& c) { c.SetText(C::Edit73, "fourteen_chars"); },
      [](Controls& c) { c.SetText(C::Edit2, "28FFD4C1B2A3D5CD"); },
      [](Controls& c) { c.SetItemIndex(C::ComboBox20, 1); },
      [](Controls& c) { c.SetText(C::ComboBox33, "вкл."); },
      [](Controls& c) { c.SetText(C::ComboBox9, "9"); },
      [&series](Controls& c) { c.SetItems(C::ComboBox19, series); },
      [](Controls& c) { c.SetItemIndex(C::ComboBox19, 1); },
      [](Controls& c) { c.SetChecked(C::RadioButton2, true); },
      [](Controls& c) { c.SetChecked(C::CheckBox5, true); },
      [](Controls& c) { c.SetEnabled(C::Edit14, false); },
      [](Controls& c) { c.SetEnabled(C::Panel20, false); },
      [](Controls& c) { c.SetHint(C::Edit15, "подсказка"); },
      [](Controls& c) { c.SetHint(C::Edit3, ""); },
      [](Controls& c) { c.SetText(C::Label108, "Улица, C >"); },
      [](Controls& c) { c.SetText(C::Tab_Disp, "Экран"); },
  };
  for (const auto& step : steps) {
    step(expected);
    step(window);
  }
  same_controls::ExpectSame(window, expected);
  EXPECT_EQ(window.Window(C::Edit73), nullptr);

  window.Show();
  SetForegroundWindow(window.Handle());
  Pump(window);
  ExpectTheControlsOfThePageOnShow(window, 0);
  for (int page = 1; page < kPageCount; ++page) { EXPECT_FALSE(window.PageMade(page)) << page; }
  EXPECT_EQ(TextOf(window.Window(C::Edit2)), "28FFD4C1B2A3D5CD");
  EXPECT_EQ(TextOf(window.Window(C::ComboBox9)), "9");
  EXPECT_EQ(ToolTipText(window.ToolTips(), window.Handle(), window.Window(C::Edit3)), "");
  EXPECT_EQ(ToolTipText(window.ToolTips(), window.Handle(), window.Window(C::Edit4)),
            LayoutOf(C::Edit4).hint);

  // A click on each tab in turn: the page comes with its controls, the others not yet.
  Win32WindowUnderTest harness(window);
  for (int page = 1; page < kPageCount; ++page) {
    SCOPED_TRACE(page);
    harness.ShowPageOf(PageControl(page));
    expected.SetActivePage(page);
    PageControl1Change(expected);  // what the user's tab change runs, and after it
    ShowValueState(expected);      // the title and the marks of the values that it shows
    ExpectTheControlsOfThePageOnShow(window, page);
    for (int later = page + 1; later < kPageCount; ++later) { EXPECT_FALSE(window.PageMade(later)); }
  }
  same_controls::ExpectSame(window, expected);
  // What the windows show.
  EXPECT_EQ(TextOf(window.Window(C::Edit73)), "fourteen_chars");
  EXPECT_EQ(SendMessageW(window.Window(C::ComboBox20), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(window.Window(C::ComboBox33)), "вкл.");
  EXPECT_EQ(SendMessageW(window.Window(C::ComboBox19), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(window.Window(C::RadioButton2), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(window.Window(C::RadioButton1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(window.Window(C::CheckBox5), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(window.Window(C::Edit14)));
  EXPECT_FALSE(IsWindowEnabled(window.Window(C::Panel20)));
  EXPECT_EQ(ToolTipText(window.ToolTips(), window.Handle(), window.Window(C::Edit15)), "подсказка");
  EXPECT_EQ(TextOf(window.Window(C::Label108)), expected.Text(C::Label108));
  ResetToDefaults();
}

// Nothing the user can reach is missing: the keyboard goes only through controls that are made
// and on show, and a control that the program focuses comes with its page. Nothing else is
// made by itself: a page that is neither shown nor needed stays in memory however long the
// window runs.
TEST(Win32Start, TheUserReachesOnlyControlsThatAreMadeAndNothingIsMadeByItself) {
  Settings = ControllerSettings{};
  Settings.MQT = BuiltInMqtStartValues();
  FormState expected(",");
  FormCreate(expected);
  TForm1 window(",");
  {
    TimersHeld held;
    window.Show();
    SetForegroundWindow(window.Handle());
    Pump(window);
    ASSERT_FALSE(window.PageMade(8));
    // Every stop of the Tab key, round the whole window.
    HWND first = GetNextDlgTabItem(window.Handle(), nullptr, FALSE);
    ASSERT_NE(first, nullptr);
    int stops = 0;
    for (HWND w = first; stops == 0 || w != first; w = GetNextDlgTabItem(window.Handle(), w, FALSE)) {
      const C c = window.ControlOf(w);
      ASSERT_NE(c, C::None);
      EXPECT_TRUE(IsWindowVisible(w)) << ControlName(c);
      const int page = PageOf(c);
      EXPECT_TRUE(page < 0 || page == 0) << ControlName(c);
      ASSERT_LT(++stops, 100);
    }
    EXPECT_GT(stops, 10);
    // A refusal of a control whose page is not made yet: its page comes to the front, made,
    // with the control focused to be mended.
    Win32WindowUnderTest harness(window);
    window.SetText(C::Edit73, "[mqpw]");  // spells a tag of the file
    harness.Click(C::Button4);
    EXPECT_EQ(window.ActivePage(), 8);
    EXPECT_TRUE(window.PageMade(8));
    EXPECT_EQ(window.Focused(), C::Edit73);
    EXPECT_EQ(GetFocus(), window.Window(C::Edit73));
    EXPECT_TRUE(IsWindowVisible(window.Window(C::Edit73)));
    EXPECT_EQ(harness.Dialogs().errors.size(), 1u);
    EXPECT_FALSE(window.PageMade(7));
    expected.SetText(C::Edit73, "[mqpw]");
    ShowValueState(expected);  // as after any action of the user's
  }
  // With the timers running, a while later: the pages in between are still not made.
  PumpUntil(window, [] { return false; }, 500);
  for (int page = 1; page < 8; ++page) { EXPECT_FALSE(window.PageMade(page)) << page; }
  for (const ControlSpec& s : WindowLayout()) {
    const int page = PageOfRow(s);
    if (s.id != C::None && page >= 1 && page < 8) { EXPECT_EQ(window.Window(s.id), nullptr) << ControlName(s.id); }
  }
  expected.SetActivePage(8);
  same_controls::ExpectSame(window, expected);
  ResetToDefaults();
}

// ----- Controls over the window handles

TEST_F(Win32Window, ControlsBehaveAsTheInMemoryWindow) {
  same_controls::BehaveAsTheInMemoryWindow(*window);

  // What the windows show.
  EXPECT_EQ(Shown(C::Edit73), "fourteen_chars");
  EXPECT_EQ(Shown(C::ComboBox9), "9");
  EXPECT_EQ(Shown(C::Label108), same_controls::kLabelWithMarkup);  // no mnemonic: shown as it is
  EXPECT_FALSE(IsWindowEnabled(W(C::Edit14)));
  EXPECT_TRUE(IsWindowVisible(W(C::Tab_PID)));
  EXPECT_EQ(ToolTipText(window->ToolTips(), window->Handle(), W(C::Edit15)), same_controls::kHintWithMarkup);
}

// What the user's typing leaves in an edit box with a maximum length is a case of the window's
// actions (window_cases.cpp).
TEST_F(Win32Window, TypingStopsAtTheMaxLengthButTheProgramsTextIsWhole) {
  // A longer text from the program stays whole, and the user can't make it longer still.
  window->SetActivePage(8);
  window->SetText(C::Edit73, "fourteen_chars");
  window->SetFocus(C::Edit73);
  SendMessageW(W(C::Edit73), EM_SETSEL, 14, 14);
  Type(*window, W(C::Edit73), "x");
  EXPECT_EQ(Shown(C::Edit73), "fourteen_chars");
  // A shorter one brings the design's limit back.
  window->SetText(C::Edit73, "ssid");
  EXPECT_EQ(SendMessageW(W(C::Edit73), EM_GETLIMITTEXT, 0, 0), 13);
  // A masked edit shows one mask character per character typed.
  window->SetFocus(C::Edit74);
  SetWindowTextW(W(C::Edit74), L"");
  Type(*window, W(C::Edit74), "тайна");
  EXPECT_EQ(window->Text(C::Edit74), "тайна");
  EXPECT_NE(SendMessageW(W(C::Edit74), EM_GETPASSWORDCHAR, 0, 0), 0);
}

// The focus is a case of the window's actions (window_cases.cpp); here the balloon that the
// window keeps for the refused control as well.
TEST_F(Win32Window, ErrorSignalFocusesTheControl) {
  for (C c : {C::Edit14, C::ComboBox9, C::ComboBox35, C::CheckBox1, C::Button5}) {
    window->SetActivePage(PageOf(c) >= 0 ? PageOf(c) : 0);
    ErrorSignal(*window, NumberRefusal(c, "x", ",", std::nullopt, 0));
    EXPECT_EQ(window->Focused(), c) << ControlName(c);
    // The reason in a balloon that points at the control.
    ASSERT_TRUE(window->Balloon().has_value()) << ControlName(c);
    EXPECT_EQ(window->Balloon()->at, c);
  }
}

// ----- balloons

// How many points of the balloon's window show the balloon's own colour on the screen itself:
// read back from the screen, not from the window's memory.
int DrawnPoints(HWND tip) {
  RECT r;
  GetWindowRect(tip, &r);
  HDC screen = GetDC(nullptr);
  const COLORREF face = GetSysColor(COLOR_INFOBK);
  int drawn = 0;
  for (int y = r.top + 2; y < r.bottom - 2; y += 3) {
    for (int x = r.left + 2; x < r.right - 2; x += 3) drawn += GetPixel(screen, x, y) == face;
  }
  ReleaseDC(nullptr, screen);
  return drawn;
}

TEST_F(Win32Window, ARefusalBalloonShowsAtItsControlAndGoesAtTheNextKeyOrClick) {
  window->SetText(C::Edit15, "95.0");
  const Refusal refused = Edit_to_data_FST(*window);
  ASSERT_EQ(refused, C::Edit15);
  window->SetActivePage(1);
  ErrorSignal(*window, refused);
  Pump(*window);
  HWND tip = window->BalloonWindow();
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(IsWindowVisible(tip));
  ASSERT_TRUE(window->Balloon().has_value());
  EXPECT_EQ(window->Balloon()->title, "Не число: дробную часть отделяет «,»");
  EXPECT_EQ(ToolTipText(tip, window->Handle(), nullptr), "Допустимо от 0,0 до 150,0");
  EXPECT_NE(GetWindowLongPtrW(tip, GWL_STYLE) & TTS_BALLOON, 0);
  // On the screen, its point at the middle of the control's lower edge: the bubble below it,
  // reaching over that middle, and nothing of the window moved to make room.
  UpdateWindow(tip);
  EXPECT_GT(DrawnPoints(tip), 50);
  RECT control, bubble;
  GetWindowRect(W(C::Edit15), &control);
  GetWindowRect(tip, &bubble);
  const int middle = (control.left + control.right) / 2;
  EXPECT_LE(bubble.left, middle);
  EXPECT_GT(bubble.right, middle);
  EXPECT_GE(bubble.top, control.bottom - S(4));
  EXPECT_LE(bubble.top, control.bottom + S(4));
  RECT after;
  GetWindowRect(W(C::Edit15), &after);
  EXPECT_TRUE(EqualRect(&control, &after));

  // The next key: it goes, and the key still reaches the control.
  ASSERT_EQ(window->Focused(), C::Edit15);
  SendMessageW(W(C::Edit15), EM_SETSEL, 4, 4);
  PressKeys(*window, {VK_HOME});
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_LT(DrawnPoints(tip), 10);  // the page shows again where it was
  EXPECT_FALSE(window->Balloon().has_value());
  DWORD start = 1, end = 1;
  SendMessageW(W(C::Edit15), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
  // The next click, elsewhere: it goes, and the click still reaches its control.
  ErrorSignal(*window, refused);
  Pump(*window);
  ASSERT_TRUE(IsWindowVisible(tip));
  Click(*window, W(C::Edit14));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(window->Focused(), C::Edit14);
}

TEST_F(Win32Window, ANoticeGoesByItselfAndAFailureStaysUntilHidden) {
  window->ShowBalloon(C::Button4, BalloonKind::Notice, kSavedBalloon, "колонна.kcfg");
  Pump(*window);
  HWND tip = window->BalloonWindow();
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(IsWindowVisible(tip));
  ASSERT_TRUE(window->Balloon().has_value());
  EXPECT_EQ(window->Balloon()->title, kSavedBalloon);
  EXPECT_EQ(ToolTipText(tip, window->Handle(), nullptr), "колонна.kcfg");
  UpdateWindow(tip);
  EXPECT_GT(DrawnPoints(tip), 50);
  const ULONGLONG shown = GetTickCount64();
  EXPECT_TRUE(PumpUntil(*window, [tip] { return !IsWindowVisible(tip); }, kNoticeBalloonMs + 2000));
  EXPECT_GE(GetTickCount64() - shown, static_cast<ULONGLONG>(kNoticeBalloonMs * 9 / 10));  // a coarse timer may end 5% early
  EXPECT_FALSE(window->Balloon().has_value());

  // A failure stays, keys and clicks notwithstanding, until the program hides it; hiding another
  // control's balloon leaves it. Its lines are the tooltip's lines.
  window->ShowBalloon(C::Image1, BalloonKind::Failure, "", "Контроллер не найден\nвторая строка");
  Pump(*window);
  ASSERT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(ToolTipText(tip, window->Handle(), nullptr), "Контроллер не найден\r\nвторая строка");
  window->SetFocus(C::Button5);
  PressKeys(*window, {'A'});
  Click(*window, W(C::RadioButton2));
  PumpUntil(*window, [] { return false; }, 50);
  EXPECT_TRUE(IsWindowVisible(tip));
  window->HideBalloon(C::Button4);
  EXPECT_TRUE(IsWindowVisible(tip));
  window->HideBalloon(C::Image1);
  EXPECT_FALSE(IsWindowVisible(tip));
}

// ----- handlers

TEST_F(Win32Window, ProgramChangesRaiseNoHandler) {
  same_controls::ProgramChangesRaiseNoHandler(*window, [this] { Pump(*window); }, [this](C c) { return Shown(c); });
}

// Ctrl+Tab's tab change is a case of the window's actions (window_cases.cpp); the keyboard
// follows into the page that it opens.
TEST_F(Win32Window, TheKeyboardFollowsIntoThePageThatCtrlTabOpens) {
  window->SetActivePage(1);
  window->SetFocus(C::Edit14);
  PressKeys(*window, {VK_CONTROL, VK_TAB});
  EXPECT_EQ(window->ActivePage(), 2);
  EXPECT_TRUE(IsWindowVisible(GetFocus()));
}

TEST_F(Win32Window, KeyboardMovesAsInADialog) {
  // Tab and Shift+Tab follow the layout's order.
  window->SetActivePage(1);
  window->SetFocus(C::Edit14);
  PressKeys(*window, {VK_TAB});
  EXPECT_EQ(window->Focused(), C::Edit15);
  PressKeys(*window, {VK_TAB});
  PressKeys(*window, {VK_TAB});
  EXPECT_EQ(window->Focused(), C::ComboBox10);
  PressKeys(*window, {VK_SHIFT, VK_TAB});
  EXPECT_EQ(window->Focused(), C::Edit16);
  // From the page's last control on to the side panel.
  window->SetFocus(C::Edit72);
  PressKeys(*window, {VK_TAB});
  EXPECT_EQ(window->Focused(), C::Button3);

  // The arrows move within the radio group and check the button they reach.
  window->SetFocus(C::RadioButton1);
  PressKeys(*window, {VK_DOWN});
  EXPECT_EQ(window->Focused(), C::RadioButton2);
  EXPECT_TRUE(window->Checked(C::RadioButton2));
  EXPECT_FALSE(window->Checked(C::RadioButton1));
  PressKeys(*window, {VK_UP});
  EXPECT_TRUE(window->Checked(C::RadioButton1));

  // Enter and Space press the focused button: "R" of tab 0 replaces an invalid id.
  window->SetActivePage(0);
  window->SetText(C::Edit3, "bad");
  window->SetFocus(C::Button6);
  PressKeys(*window, {VK_RETURN});
  EXPECT_EQ(Shown(C::Edit3), kResetSensorId);
  window->SetText(C::Edit3, "worse");
  window->SetFocus(C::Button6);
  PressKeys(*window, {VK_SPACE});
  EXPECT_EQ(Shown(C::Edit3), kResetSensorId);
  // Enter in an edit presses nothing.
  window->SetText(C::Edit4, "bad");
  window->SetFocus(C::Edit5);
  PressKeys(*window, {VK_RETURN});
  EXPECT_EQ(Shown(C::Edit4), "bad");
}

// No button is the window's default: only the focused push button is drawn as one, as Enter
// presses it; once the keyboard has passed over a button and gone into an edit, none is.
TEST_F(Win32Window, OnlyTheFocusedButtonIsDrawnAsTheDefault) {
  const auto drawnDefault = [&] {
    std::vector<C> drawn;
    for (const C b : {C::Button1, C::Button3, C::Button4, C::Button5, C::Button6, C::Button7, C::Button8}) {
      if ((Style(W(b)) & 0xF) == BS_DEFPUSHBUTTON) drawn.push_back(b);
    }
    return drawn;
  };
  window->SetActivePage(1);
  window->SetFocus(C::Edit72);
  PressKeys(*window, {VK_TAB});
  ASSERT_EQ(window->Focused(), C::Button3);
  EXPECT_EQ(drawnDefault(), std::vector<C>{C::Button3});
  PressKeys(*window, {VK_TAB});
  ASSERT_EQ(window->Focused(), C::Button4);
  EXPECT_EQ(drawnDefault(), std::vector<C>{C::Button4});
  // Into an edit with the mouse, and with the keyboard: no button looks like the default.
  Click(*window, W(C::Edit14));
  ASSERT_EQ(window->Focused(), C::Edit14);
  EXPECT_TRUE(drawnDefault().empty());
  window->SetFocus(C::Edit72);
  PressKeys(*window, {VK_TAB, VK_TAB});
  PressKeys(*window, {VK_SHIFT, VK_TAB});
  PressKeys(*window, {VK_SHIFT, VK_TAB});
  ASSERT_EQ(window->Focused(), C::Edit72);
  EXPECT_TRUE(drawnDefault().empty());
  // And Enter there does what no button drawn promises: nothing.
  PressKeys(*window, {VK_RETURN});
  EXPECT_TRUE(harness->Dialogs().openStarts.empty());
  EXPECT_TRUE(harness->Sender().calls.empty());
}

// Every sensor-id box shows any valid id whole: 16 of the widest hexadecimal digit of the font
// that the box gets, and the widest valid id made of it, within its margins.
TEST_F(Win32Layout, EverySensorIdBoxShowsTheWidestValidIdInItsFont) {
  for (const C c : {C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8, C::Edit9}) {
    SCOPED_TRACE(ControlName(c));
    HWND edit = W(c);
    wchar_t widest = L'0';
    for (const wchar_t digit : std::wstring(L"0123456789ABCDEF")) {
      if (Extent(edit, std::wstring(1, digit)).cx > Extent(edit, std::wstring(1, widest)).cx) widest = digit;
    }
    const int hex = widest <= L'9' ? widest - L'0' : widest - L'A' + 10;
    const std::uint64_t id =
        ValidSensorId(static_cast<std::uint8_t>(hex * 0x11), 0x111111111111ULL * static_cast<std::uint64_t>(hex));
    window->SetText(c, HexId(id));
    RECT client;
    GetClientRect(edit, &client);
    const auto margins = static_cast<DWORD>(SendMessageW(edit, EM_GETMARGINS, 0, 0));
    const int room = client.right - LOWORD(margins) - HIWORD(margins);
    EXPECT_LE(Extent(edit, Utf8ToWide(Shown(c))).cx, room) << Shown(c);
    EXPECT_LE(Extent(edit, std::wstring(16, widest)).cx, room);
    // Shown from its first digit: nothing scrolled out of sight.
    EXPECT_EQ(LOWORD(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(margins) + 1, client.bottom / 2))), 0);
  }
}

// The hint that names a list's channel comes as the mouse enters the list (a case of the
// window's actions, window_cases.cpp); moving on inside the list is no new entering.
TEST_F(Win32Window, MovingOnInsideAListIsNoNewEntering) {
  window->SetActivePage(5);
  window->SetItemIndex(C::ComboBox3, 2);
  window->SetItemIndex(C::ComboBox26, 0);
  window->SetItemIndex(C::ComboBox4, 0);
  PostMessageW(W(C::ComboBox26), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  Pump(*window);
  ASSERT_EQ(window->Hint(C::ComboBox26), "Температура куба");
  window->SetItemIndex(C::ComboBox26, 1);
  PostMessageW(W(C::ComboBox26), WM_MOUSEMOVE, 0, MAKELPARAM(5, 4));
  Pump(*window);
  EXPECT_EQ(window->Hint(C::ComboBox26), "Температура куба");
}

TEST_F(Win32Window, Timer1ClearsThePictureOnceAndAStartWhileItRunsChangesNothing) {
  window->SetTimer1Interval(300);
  window->ShowPicture(Picture::Success);
  window->StartTimer1();
  const ULONGLONG started = GetTickCount64();
  Sleep(150);
  window->StartTimer1();  // no effect: the interval is not begun again
  EXPECT_TRUE(window->Timer1Running());
  ASSERT_TRUE(PumpUntil(*window, [&] { return !window->Timer1Running(); }));
  const ULONGLONG elapsed = GetTickCount64() - started;
  EXPECT_LT(elapsed, 420u);
  EXPECT_EQ(window->ShownPicture(), Picture::None);
  // It fired once: it stopped itself.
  Sleep(400);
  Pump(*window);
  EXPECT_FALSE(window->Timer1Running());
}

}  // namespace
}  // namespace kvor
