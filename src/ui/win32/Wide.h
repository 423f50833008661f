// The window's texts are UTF-8, as everywhere in the program; Windows takes and gives UTF-16.
// These two functions are the only crossing between the two.
#pragma once

#include <string>
#include <string_view>

namespace kvor::win32 {

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace kvor::win32
