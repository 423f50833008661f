// Conversion between the window's text (UTF-8) and the code page 1251 bytes that the settings
// store. One table for every platform, so that a file or a packet holds the same bytes
// whether it was made on Windows or on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvor {

// Decodes every byte given (callers stop at a zero byte themselves where the field says so).
std::string Cp1251ToUtf8(std::span<const std::uint8_t> bytes);
// Decodes up to the first zero byte or `max` bytes, whichever comes first.
std::string Cp1251ToUtf8UpToZero(const std::uint8_t* bytes, std::size_t max);
// Encodes UTF-8 text; a character that code page 1251 can't represent, or a malformed UTF-8
// sequence, becomes '?'.
std::vector<std::uint8_t> Utf8ToCp1251(std::string_view utf8);
// Whether code page 1251 has a byte for the character.
bool Cp1251Holds(char32_t cp);

// Decodes one code point from UTF-8 at `pos` (advancing it); malformed input gives U+FFFD
// and advances by one byte.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);
// Whether the bytes from `pos` on start with no well-formed UTF-8 character.
bool MalformedUtf8At(std::string_view utf8, std::size_t pos);
void AppendUtf8(std::string& out, char32_t cp);
// Whether the text is well-formed UTF-8 (no stray, cut, overlong or surrogate sequence).
bool IsUtf8(std::string_view text);

// UTF-8 and UTF-16, for the edge to the Windows API (file names, the console, window texts):
// the program's texts are UTF-8 everywhere, and these are the only crossing to UTF-16.
// Malformed UTF-8 and unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

#ifdef _WIN32
// The same for the W functions, whose wchar_t is a UTF-16 code unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline std::wstring Utf8ToWide(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}
inline std::string WideToUtf8(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}
#endif

}  // namespace kvor
