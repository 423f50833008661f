#include "cli/Input.h"

#include <cstdio>
#include <optional>

#include "cli/Console.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/Codepage.h"
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace kvor::cli {
namespace {

// Turns the terminal's echo off while a password is typed, and back on.
class EchoOff {
 public:
  EchoOff() {
#ifdef _WIN32
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    on_ = GetConsoleMode(input_, &mode_) && SetConsoleMode(input_, mode_ & ~DWORD{ENABLE_ECHO_INPUT});
#else
    on_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (on_) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      on_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
#endif
  }
  ~EchoOff() {
    if (!on_) return;
#ifdef _WIN32
    SetConsoleMode(input_, mode_);
#else
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
#endif
    Write(Stream::Err, "\n");  // the Enter that wasn't echoed
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  bool on_ = false;
#ifdef _WIN32
  HANDLE input_ = nullptr;
  DWORD mode_ = 0;
#else
  termios saved_{};
#endif
};

bool InputIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
  return ::isatty(STDIN_FILENO) != 0;
#endif
}

}  // namespace

bool ReadInputLine(const std::string& prompt, std::string& line) {
  line.clear();
  const bool terminal = InputIsTerminal();
  std::optional<EchoOff> quiet;
  if (terminal) {
    Write(Stream::Err, prompt);
    quiet.emplace();
  }
#ifdef _WIN32
  if (terminal) {
    // The console gives UTF-16; its code page would lose the Cyrillic letters.
    std::wstring wide;
    wchar_t ch = 0;
    DWORD got = 0;
    bool any = false;
    while (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), &ch, 1, &got, nullptr) && got == 1) {
      any = true;
      if (ch == L'\n') break;
      if (ch != L'\r') wide += ch;
    }
    line = WideToUtf8(wide);
    return any;
  }
#endif
  int ch = 0;
  bool any = false;
  while ((ch = std::fgetc(stdin)) != EOF) {
    any = true;
    if (ch == '\n') break;
    line += static_cast<char>(ch);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool ReadAllInput(std::string& text, std::size_t maxBytes) {
  text.clear();
#ifdef _WIN32
  if (InputIsTerminal()) {
    // The console gives UTF-16, as for ReadInputLine; Ctrl+Z ends the input.
    std::wstring wide;
    wchar_t buffer[512];
    DWORD got = 0;
    while (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer, 512, &got, nullptr) && got > 0) {
      const std::wstring_view piece(buffer, got);
      const std::size_t end = piece.find(L'\x1A');
      wide.append(piece.substr(0, end));
      if (end != std::wstring_view::npos || wide.size() > maxBytes) break;
    }
    text = WideToUtf8(wide);
    return text.size() <= maxBytes;
  }
  // A pipe or a file: its bytes as they are.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    text.append(buffer, n);
    if (text.size() > maxBytes) return false;
  }
  return true;
}

}  // namespace kvor::cli
