// What the Win32 window's tests share: the window's messages handled as the program's loop
// handles them, the user's mouse and keyboard as the messages they produce, and modal dialogs
// answered from a timer while they run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/win32/Kvor_config.h"
#include "platform/Codepage.h"

namespace kvor::win32 {

// While one lives, the loop below leaves the timers alone: nothing that the window does by
// itself later (Timer1, a notice's end, the pages made after the start) comes about.
class TimersHeld {
 public:
  TimersHeld() { ++held_; }
  ~TimersHeld() { --held_; }
  TimersHeld(const TimersHeld&) = delete;
  TimersHeld& operator=(const TimersHeld&) = delete;
  static bool Held() { return held_ > 0; }

 private:
  static inline int held_ = 0;
};

// The next message waiting for the thread, if any (no WM_TIMER while timers are held).
inline bool NextMessage(MSG& msg) {
  if (!TimersHeld::Held()) return PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
  return PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
         PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE);
}

// Handles every message waiting for the thread, as the program's loop does.
inline void Pump(TForm1& form) {
  MSG msg;
  while (NextMessage(msg)) {
    if (form.PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps until `done` holds or `ms` have passed; whether it holds.
inline bool PumpUntil(TForm1& form, const std::function<bool()>& done, int ms = 3000) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Pump(form);
    Sleep(1);
  }
  return true;
}

inline POINT CentreOf(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A click of the left mouse button at `at` (client coordinates of `w`): the messages the mouse
// produces, posted to the window under it and handled by the loop.
inline void ClickAt(TForm1& form, HWND w, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(w, WM_MOUSEMOVE, 0, where);
  PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(w, WM_LBUTTONUP, 0, where);
  Pump(form);
}
inline void Click(TForm1& form, HWND w) { ClickAt(form, w, CentreOf(w)); }

// Characters typed into the focused window.
inline void Type(TForm1& form, HWND w, const std::string& utf8) {
  for (wchar_t ch : Utf8ToWide(utf8)) PostMessageW(w, WM_CHAR, ch, 1);
  Pump(form);
}

// Keys pressed and released on the keyboard, held modifiers first (SendInput), then handled.
inline void PressKeys(TForm1& form, std::vector<WORD> keys) {
  std::vector<INPUT> input;
  for (WORD k : keys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    input.push_back(i);
  }
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *k;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(i);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
  // The input reaches the queue a moment later.
  PumpUntil(form, [] { return false; }, 60);
}

inline std::wstring ClassOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

inline std::string TextOf(HWND w) {
  const int n = GetWindowTextLengthW(w);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(GetWindowTextW(w, text.data(), n + 1), 0)));
  return WideToUtf8(text);
}

// What a control shows: its window's text (a button's caption with the '&' before its letter).
inline std::string ShownText(const TForm1& window, Control c) {
  HWND w = window.Window(c);
  if (w == nullptr) {
    ADD_FAILURE() << ControlName(c) << " is not made";
    return {};
  }
  return TextOf(w);
}

// The text of the tool `tool` of `owner` in the tooltip control `tips` (nullptr: its tracking
// tool, the balloon).
inline std::string ToolTipText(HWND tips, HWND owner, HWND tool) {
  wchar_t text[1024] = {};
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
  return WideToUtf8(text);
}

// Something that comes up and runs a loop of its own (a modal dialog, a popup menu), answered
// from a timer while it runs: Offer is asked at every tick, until it answers or `waitMs` have
// passed.
class TimedAnswer {
 public:
  explicit TimedAnswer(int waitMs) : end_(GetTickCount64() + static_cast<ULONGLONG>(waitMs)) {
    timer_ = SetTimer(nullptr, 0, 30, &TimedAnswer::Tick);
    Running()[timer_] = this;
  }
  virtual ~TimedAnswer() { Stop(); }
  TimedAnswer(const TimedAnswer&) = delete;
  TimedAnswer& operator=(const TimedAnswer&) = delete;

  bool Answered() const { return answered_; }

 protected:
  // True when it has answered.
  virtual bool Offer() = 0;
  // What is left open when the time is up.
  virtual void GiveUp() {}

 private:
  static std::map<UINT_PTR, TimedAnswer*>& Running() {
    static std::map<UINT_PTR, TimedAnswer*> running;
    return running;
  }
  void Stop() {
    if (timer_ == 0) return;
    KillTimer(nullptr, timer_);
    Running().erase(timer_);
    timer_ = 0;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Running().find(id);
    if (it == Running().end() || it->second->busy_) return;
    TimedAnswer* self = it->second;
    self->busy_ = true;
    if (self->Offer()) self->answered_ = true;
    if (self->answered_ || GetTickCount64() > self->end_) {
      self->Stop();
      if (!self->answered_) self->GiveUp();
    }
    self->busy_ = false;
  }

  ULONGLONG end_;
  UINT_PTR timer_ = 0;
  bool answered_ = false;
  bool busy_ = false;
};

// A modal dialog of this thread (a message box or a common dialog), answered from a timer while
// it runs: every dialog that opens within `waitMs` is offered to `answer` until it takes one.
class ModalAnswer final : public TimedAnswer {
 public:
  explicit ModalAnswer(std::function<bool(HWND)> answer, int waitMs = 10000)
      : TimedAnswer(waitMs), answer_(std::move(answer)) {}

  // The dialog windows of this thread that are shown now.
  static std::vector<HWND> OpenDialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM list) -> BOOL {
          if (IsWindowVisible(w) && ClassOf(w) == L"#32770") {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

 private:
  bool Offer() override {
    for (HWND dialog : OpenDialogs()) {
      if (answer_(dialog)) return true;
    }
    return false;
  }

  std::function<bool(HWND)> answer_;
};

// The popup menu of this thread that is open now (a context menu runs its own loop), answered
// from a timer while it runs: `answer` gets its window and its menu at every tick until it
// returns true. A menu still open when the time is up is closed.
class MenuAnswer final : public TimedAnswer {
 public:
  explicit MenuAnswer(std::function<bool(HWND, HMENU)> answer, int waitMs = 5000)
      : TimedAnswer(waitMs), answer_(std::move(answer)) {}

  static HWND OpenMenuWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
          if (IsWindowVisible(w) && ClassOf(w) == L"#32768") {
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  struct Entry {
    std::string label;
    bool enabled;
    bool highlighted;
  };
  // The entries of a menu, separators left out, with their positions.
  static std::vector<std::pair<int, Entry>> Entries(HMENU menu) {
    std::vector<std::pair<int, Entry>> out;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if ((state & MF_SEPARATOR) != 0) continue;
      wchar_t text[256] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      out.push_back({i, {WideToUtf8(text), (state & (MF_GRAYED | MF_DISABLED)) == 0, (state & MF_HILITE) != 0}});
    }
    return out;
  }

 private:
  bool Offer() override {
    HWND w = OpenMenuWindow();
    if (w == nullptr) return false;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0));
    return menu != nullptr && answer_(w, menu);
  }
  void GiveUp() override { EndMenu(); }  // a menu left open would hold the test forever

  std::function<bool(HWND, HMENU)> answer_;
};

// The texts of a message box (its static texts), and its button by id.
inline std::vector<std::string> StaticTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == L"Static" && GetWindowTextLengthW(c) > 0) texts.push_back(TextOf(c));
  }
  return texts;
}

}  // namespace kvor::win32
