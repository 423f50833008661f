// What the Win32 window's tests share: the window's messages handled as the program's loop
// handles them, the user's mouse and keyboard as the messages they produce, and modal dialogs
// answered from a timer while they run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

// A modal dialog of this thread (a message box or a common dialog), answered from a timer while
// it runs: every dialog that opens within `waitMs` is offered to `answer` until it takes one.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<bool(HWND)> answer, int waitMs = 10000)
      : answer_(std::move(answer)), end_(GetTickCount64() + static_cast<ULONGLONG>(waitMs)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 30, &ModalAnswer::Tick);
  }
  ~ModalAnswer() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    if (current_ == this) current_ = nullptr;
  }
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  bool Answered() const { return answered_; }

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
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    ModalAnswer* self = current_;
    if (self == nullptr || self->timer_ != id || self->busy_) return;
    self->busy_ = true;
    for (HWND dialog : OpenDialogs()) {
      if (self->answer_(dialog)) {
        self->answered_ = true;
        break;
      }
    }
    if (self->answered_ || GetTickCount64() > self->end_) {
      KillTimer(nullptr, self->timer_);
      self->timer_ = 0;
    }
    self->busy_ = false;
  }

  static inline ModalAnswer* current_ = nullptr;
  std::function<bool(HWND)> answer_;
  ULONGLONG end_;
  UINT_PTR timer_ = 0;
  bool answered_ = false;
  bool busy_ = false;
};

// The popup menu of this thread that is open now (a context menu runs its own loop), answered
// from a timer while it runs: `answer` gets its window and its menu at every tick until it
// returns true.
class MenuAnswer {
 public:
  explicit MenuAnswer(std::function<bool(HWND, HMENU)> answer, int waitMs = 5000)
      : answer_(std::move(answer)), end_(GetTickCount64() + static_cast<ULONGLONG>(waitMs)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 30, &MenuAnswer::Tick);
  }
  ~MenuAnswer() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    if (current_ == this) current_ = nullptr;
  }
  MenuAnswer(const MenuAnswer&) = delete;
  MenuAnswer& operator=(const MenuAnswer&) = delete;

  bool Answered() const { return answered_; }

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
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    MenuAnswer* self = current_;
    if (self == nullptr || self->timer_ != id || self->busy_) return;
    self->busy_ = true;
    if (HWND w = OpenMenuWindow()) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0));
      if (menu != nullptr && self->answer_(w, menu)) self->answered_ = true;
    }
    if (self->answered_ || GetTickCount64() > self->end_) {
      KillTimer(nullptr, self->timer_);
      self->timer_ = 0;
      if (!self->answered_) EndMenu();  // a menu left open would hold the test forever
    }
    self->busy_ = false;
  }

  static inline MenuAnswer* current_ = nullptr;
  std::function<bool(HWND, HMENU)> answer_;
  ULONGLONG end_;
  UINT_PTR timer_ = 0;
  bool answered_ = false;
  bool busy_ = false;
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
