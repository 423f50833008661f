/*
 * Converts text between UTF-8 and UTF-16 with the Win32 calls, each made twice: first without an
 * output buffer to learn the length, then to fill a string of exactly that size.
 */
#include "ui/win32/Wide.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace kvor::win32 {
namespace {

// Win32 takes lengths as int, so a longer text throws here instead of being narrowed to a wrong
// count.
int Length(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long");
  return static_cast<int>(n);
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  // The Win32 call fails for a length of 0.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), Length(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), Length(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), Length(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), Length(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace kvor::win32
