#include "cli/Console.h"

#include <algorithm>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/Codepage.h"
#endif

namespace kvor::cli {

#ifdef _WIN32

namespace {

struct Channel {
  FILE* file;
  HANDLE handle;
  bool console;
  bool failed = false;  // a console write failed
};

Channel Prepare(FILE* file, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  const bool console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                       GetConsoleMode(handle, &mode) != 0;
  // A file or a pipe gets exactly the bytes written below: no translation by the C runtime.
  if (!console) _setmode(_fileno(file), _O_BINARY);
  return {file, handle, console};
}

Channel& ChannelOf(Stream stream) {
  static Channel out = Prepare(stdout, STD_OUTPUT_HANDLE);
  static Channel err = Prepare(stderr, STD_ERROR_HANDLE);
  return stream == Stream::Out ? out : err;
}

// The line ends of Windows text: each LF becomes CR LF, as the C runtime's text mode does it,
// so that a reader who turns CR LF back into LF gets exactly the program's text.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool WriteToConsole(HANDLE console, const std::u16string& text) {
  // In pieces: older consoles refuse very long writes. A surrogate pair stays in one piece.
  constexpr std::size_t kPiece = 8192;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t n = std::min(kPiece, text.size() - at);
    if (at + n < text.size() && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + at, static_cast<DWORD>(n), &written, nullptr) ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace

void Write(Stream stream, std::string_view utf8) {
  Channel& channel = ChannelOf(stream);
  const std::string text = WithCrLf(utf8);
  if (channel.console) {
    if (!WriteToConsole(channel.handle, Utf8ToUtf16(text))) channel.failed = true;
  } else {
    std::fwrite(text.data(), 1, text.size(), channel.file);
  }
}

bool FinishOutput() {
  const Channel& out = ChannelOf(Stream::Out);
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  return flushed && !out.failed;
}

#else

void Write(Stream stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream == Stream::Out ? stdout : stderr);
}

bool FinishOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

#endif

void Warn(std::string_view message) {
  Write(Stream::Err, "kvorcfg: предупреждение: " + std::string(message) + "\n");
}

}  // namespace kvor::cli
