// Paths and UTF-8: the program keeps every text in UTF-8, file names included; a path is made
// from such a text and turned back into one here, the same way everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kvor {

// A path as UTF-8, the form the file functions take.
inline std::string PathUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The path that a UTF-8 text names.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace kvor
