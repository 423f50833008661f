// The real Win32 window as a window under test of the shared window cases: the user's actions
// as the messages his mouse produces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "configfile/Loadfromfile.h"
#include "settings/Def_global.h"
#include "ui/Layout.h"
#include "ui/win32/Kvor_config.h"
#include "win32_test_support.h"
#include "window_cases.h"

#include <shlobj.h>

namespace kvor::win32 {

using C = Control;

// The real TForm1 with the scripted sender and dialogs; every action goes through the controls.
class Win32WindowUnderTest final : public ScriptedRealWindow<TForm1> {
 public:
  using ScriptedRealWindow::ScriptedRealWindow;

  // The balloon on show: the tracking tooltip is up, pointing at the control.
  std::optional<Balloon> ShownBalloon() const override {
    if (!IsWindowVisible(window_.BalloonWindow())) return std::nullopt;
    return BalloonOf(window_.Balloon());
  }
  std::string Shown(Control c) const override { return ShownText(window_, c); }
  std::string ShownHint(Control c) const override {
    return ToolTipText(window_.ToolTips(), window_.Handle(), window_.Window(c));
  }
  void Settle() override { Pump(window_); }

  void Click(Control button) override {
    ClickAndGoOn(button);
    // A send's reports go out on a thread of their own; the window answers when they have.
    ASSERT_TRUE(PumpUntil(window_, [this] { return !window_.Sending(); }, 10000)) << "the send did not end";
  }
  // A control is reached on its page: the page is opened first (and its controls made, if they
  // are not yet).
  void ClickAndGoOn(Control button) override {
    CloseOpenList();
    ShowPageOf(button);
    HWND w = window_.Window(button);
    ASSERT_EQ(ClassOf(w), L"Button") << ControlName(button);
    ASSERT_TRUE(IsWindowVisible(w) && IsWindowEnabled(w)) << ControlName(button);
    win32::Click(window_, w);
  }

  // The list is opened by a click (unless it is open already) and the item clicked in it.
  void Pick(Control list, int index) override {
    if (!Dropped(window_.Window(list))) {
      CloseOpenList();
      ShowPageOf(list);
    }
    HWND box = window_.Window(list);
    ASSERT_EQ(ClassOf(box), L"ComboBox") << ControlName(list);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    ASSERT_TRUE(index >= 0 && index < count) << ControlName(list) << " " << index;
    if (!Dropped(box)) win32::Click(window_, box);
    ASSERT_TRUE(Dropped(box)) << "the list of " << ControlName(list) << " did not open";
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    HWND items = info.hwndList;
    const int top = static_cast<int>(SendMessageW(items, LB_GETTOPINDEX, 0, 0));
    RECT itemRect{};
    SendMessageW(items, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&itemRect));
    RECT client;
    GetClientRect(items, &client);
    if (index < top || itemRect.bottom > client.bottom) {
      SendMessageW(items, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
      SendMessageW(items, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&itemRect));
    }
    ClickAt(window_, items, {(itemRect.left + itemRect.right) / 2, (itemRect.top + itemRect.bottom) / 2});
    ASSERT_FALSE(Dropped(box)) << ControlName(list);
    ASSERT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), index) << ControlName(list);
  }

  void OpenList(Control list) override {
    ASSERT_EQ(list, C::ComboBox19);
    CloseOpenList();
    ShowPageOf(list);
    win32::Click(window_, window_.Window(list));  // the list stays open for a pick
  }

  // Timer1 runs to the end of its interval at once, through its own WM_TIMER.
  void Timer1Elapses() override {
    if (!window_.Timer1Running()) return;
    const int interval = window_.Timer1Interval();
    window_.SetTimer1Interval(1);
    EXPECT_TRUE(PumpUntil(window_, [this] { return !window_.Timer1Running(); }));
    window_.SetTimer1Interval(interval);
  }

  // A click into the box, all of its text selected, Backspace, then the characters typed.
  void Type(Control c, std::string_view text) override {
    CloseOpenList();
    ShowPageOf(c);
    HWND w = window_.Window(c);
    HWND edit = w;
    if (LayoutOf(c).kind == ControlKind::Combo) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      ASSERT_TRUE(GetComboBoxInfo(w, &info));
      edit = info.hwndItem;
    }
    ASSERT_EQ(ClassOf(edit), L"Edit") << ControlName(c);
    win32::Click(window_, edit);
    ASSERT_EQ(GetFocus(), edit) << ControlName(c);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    PostMessageW(edit, WM_CHAR, VK_BACK, 1);
    Pump(window_);
    ASSERT_EQ(TextOf(edit), "") << ControlName(c);
    win32::Type(window_, edit, std::string(text));
  }

  // Keys of the keyboard (SendInput); Alt with a letter as the character that the keyboard's
  // layout gives it (WM_SYSCHAR), so that a Cyrillic letter needs no Russian layout.
  void PressKeys(std::string_view keys) override {
    CloseOpenList();
    const struct {
      std::string_view keys;
      std::vector<WORD> pressed;
    } named[] = {
        {"Enter", {VK_RETURN}},
        {"Ctrl+Tab", {VK_CONTROL, VK_TAB}},
        {"Ctrl+Shift+Tab", {VK_CONTROL, VK_SHIFT, VK_TAB}},
        {"Ctrl+PgUp", {VK_CONTROL, VK_PRIOR}},
        {"Ctrl+PgDn", {VK_CONTROL, VK_NEXT}},
    };
    const auto* key = std::find_if(std::begin(named), std::end(named), [keys](const auto& k) { return k.keys == keys; });
    if (key != std::end(named)) {
      win32::PressKeys(window_, key->pressed);
    } else if (keys.starts_with("Ctrl+") && keys.size() == 6) {
      win32::PressKeys(window_, {VK_CONTROL, static_cast<WORD>(keys[5])});
    } else if (keys.starts_with("Alt+")) {
      const std::wstring letter = Utf8ToWide(keys.substr(4));
      HWND focus = GetFocus() != nullptr ? GetFocus() : window_.Handle();
      PostMessageW(focus, WM_SYSCHAR, letter.at(0), 1 | (1 << 29));  // bit 29: Alt held
      Pump(window_);
    } else {
      FAIL() << keys;
    }
    ASSERT_TRUE(PumpUntil(window_, [this] { return !window_.Sending(); }, 10000)) << "the send did not end";
  }

  // The mouse's first move inside the control, and its leaving (TrackMouseEvent's message).
  void MouseEnters(Control c) override {
    CloseOpenList();
    ShowPageOf(c);
    PostMessageW(window_.Window(c), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    Pump(window_);
  }
  void MouseLeaves(Control c) override {
    PostMessageW(window_.Window(c), WM_MOUSELEAVE, 0, 0);
    Pump(window_);
  }

  void GiveFiles(const std::vector<std::filesystem::path>& files) override {
    window_.OpenFromOutside(std::span<const std::filesystem::path>(files));
  }
  // The message that Explorer's drop produces, onto a window that takes files.
  void Drop(const std::filesystem::path& file) override {
    ASSERT_NE(GetWindowLongPtrW(window_.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    const std::wstring path = file.wstring();
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    PostMessageW(window_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    Pump(window_);
  }

  // The window's close button: WM_CLOSE, as the system sends it.
  bool Close() override {
    CloseOpenList();
    HWND w = window_.Handle();
    PostMessageW(w, WM_CLOSE, 0, 0);
    Pump(window_);
    return !IsWindow(w);
  }

  // A right click on the control; the menu is read and closed again.
  std::vector<MenuEntry> ContextMenu(Control at) override {
    std::vector<MenuEntry> entries;
    CloseOpenList();
    ShowPageOf(at);
    HWND target = MenuTarget(at);
    MenuAnswer answer([&entries](HWND, HMENU menu) {
      for (const auto& [position, e] : MenuAnswer::Entries(menu)) entries.push_back({e.label, e.enabled});
      EndMenu();
      return true;
    });
    const POINT inside = CentreOf(target);
    PostMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inside.x, inside.y));
    PostMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
    Pump(window_);
    EXPECT_TRUE(answer.Answered()) << "no context menu for " << ControlName(at);
    return entries;
  }

  // Shift+F10 on the focused control, the entry reached with the arrow keys, taken with Enter.
  void ChooseFromContextMenu(Control at, std::string_view label) override {
    CloseOpenList();
    ShowPageOf(at);
    HWND target = MenuTarget(at);
    ::SetFocus(target);
    bool found = true;
    MenuAnswer answer([&](HWND w, HMENU menu) {
      for (const auto& [position, e] : MenuAnswer::Entries(menu)) {
        if (e.label.rfind(std::string(label), 0) != 0) continue;
        if (!e.enabled) break;
        PostMessageW(w, WM_KEYDOWN, e.highlighted ? VK_RETURN : VK_DOWN, 0);
        return e.highlighted;
      }
      found = false;
      EndMenu();
      return true;
    });
    win32::PressKeys(window_, {VK_SHIFT, VK_F10});
    EXPECT_TRUE(PumpUntil(window_, [&answer] { return answer.Answered() && MenuAnswer::OpenMenuWindow() == nullptr; }));
    EXPECT_TRUE(found) << "no enabled entry " << label << " for " << ControlName(at);
  }

  // The window that takes the mouse and the keys: a combo one types into has its own edit.
  HWND MenuTarget(Control at) const {
    HWND w = window_.Window(at);
    if (LayoutOf(at).kind == ControlKind::Combo) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      if (GetComboBoxInfo(w, &info) && info.hwndItem != nullptr) return info.hwndItem;
    }
    return w;
  }

  // A user opens the page of a control by a click on its tab.
  void ShowPageOf(Control c) {
    const int page = PageOf(c);
    if (page >= 0 && page != window_.ActivePage()) ClickTab(page);
  }
  // The row of tabs is scrolled to the tab first when it is out of sight.
  void ClickTab(int page) override {
    CloseOpenList();
    HWND tabs = window_.Window(C::PageControl1);
    HWND arrows = FindWindowExW(tabs, nullptr, UPDOWN_CLASSW, nullptr);
    RECT row{};
    const auto rectOf = [&](int tab) {
      RECT r{};
      SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
      return r;
    };
    const auto shown = [&](int tab) {
      GetClientRect(tabs, &row);
      if (arrows != nullptr && IsWindowVisible(arrows)) {
        RECT a;
        GetWindowRect(arrows, &a);
        MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&a), 2);
        row.right = a.left;
      }
      const RECT r = rectOf(tab);
      return r.right > r.left && r.left >= 0 && r.right <= row.right;  // a tab scrolled away has no width
    };
    const auto visible = [&] { return shown(page); };
    for (int steps = 0; !visible() && arrows != nullptr && steps < 2 * kPageCount; ++steps) {
      int first = 0;
      while (first < kPageCount && !shown(first)) ++first;
      RECT a;
      GetClientRect(arrows, &a);
      // The left half scrolls back, the right half on.
      const POINT at{page < first ? a.right / 4 : a.right * 3 / 4, a.bottom / 2};
      ClickAt(window_, arrows, at);
    }
    const RECT item = rectOf(page);
    ASSERT_TRUE(visible()) << "the tab of page " << page << " stays out of sight";
    ClickAt(window_, tabs, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_EQ(window_.ActivePage(), page);
  }

  bool RunUntil(const std::function<bool()>& done, int ms) override { return PumpUntil(window_, done, ms); }
  // A message sent to the window is answered.
  bool HandlesItsEvents() override {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window_.Handle(), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 1000, &answer) != 0;
  }
  bool IsOpen() const override { return window_.Handle() != nullptr && IsWindow(window_.Handle()); }
  bool ListOpen(Control list) const override { return Dropped(window_.Window(list)); }

  // A list left open by OpenList is closed with Escape before the user does anything else.
  void CloseOpenList() override {
    for (C list : {C::ComboBox19, C::ComboBox35}) {
      HWND box = window_.Window(list);
      if (!Dropped(box)) continue;
      PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageW(box, WM_KEYUP, VK_ESCAPE, 0xC0000001);
      Pump(window_);
      EXPECT_FALSE(Dropped(box)) << ControlName(list);
    }
  }

  void ChooseSeries(SeriesChoice way) override {
    HWND box = window_.Window(C::ComboBox19);
    switch (way) {
      case SeriesChoice::Down: PostMessageW(box, WM_KEYDOWN, VK_DOWN, 1); break;
      case SeriesChoice::End: PostMessageW(box, WM_KEYDOWN, VK_END, 1); break;
      case SeriesChoice::Digit: PostMessageW(box, WM_CHAR, L'3', 1); break;
      case SeriesChoice::Wheel: {
        POINT at = CentreOf(box);
        ClientToScreen(box, &at);
        PostMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(at.x, at.y));
        break;
      }
      case SeriesChoice::List: win32::Click(window_, box); break;
    }
    Pump(window_);
  }

  static bool Dropped(HWND box) { return SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) != FALSE; }
};

// The window as the program starts it: the settings as at program start, FormCreate run in its
// constructor with the decimal separator of the Russian settings, shown and active. By default
// the controls of every page are made (each page opened once by the program, which raises no
// handler, then page 0 again); otherwise only those of the open page, as at the start, and each
// other page's when it is first shown or needed.
class Win32WindowTest : public ::testing::Test {
 protected:
  explicit Win32WindowTest(bool everyPageMade = true) {
    Settings = ControllerSettings{};
    Settings.MQT = BuiltInMqtStartValues();
    window = std::make_unique<TForm1>(",");
    window->Show();
    SetForegroundWindow(window->Handle());
    Pump(*window);
    if (everyPageMade) {
      for (int page = 1; page < kPageCount; ++page) window->SetActivePage(page);
      window->SetActivePage(0);
      EXPECT_TRUE(window->AllPagesMade());
    } else {
      for (int page = 1; page < kPageCount; ++page) { EXPECT_FALSE(window->PageMade(page)) << page; }
    }
    harness = std::make_unique<Win32WindowUnderTest>(*window);
  }
  ~Win32WindowTest() override {
    harness->CloseOpenList();
    harness.reset();
    window.reset();
    ResetToDefaults();
  }

  HWND W(Control c) const { return window->Window(c); }

  OwnRecordOfSends record;  // before the window, which reads it as it comes up
  std::unique_ptr<TForm1> window;
  std::unique_ptr<Win32WindowUnderTest> harness;
};

}  // namespace kvor::win32
