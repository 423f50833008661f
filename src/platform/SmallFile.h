// Reading the small files of the program's own (the start values) without surprises: regular
// files only, without waiting for a pipe's writer, up to a size cap; the reason of a failure in
// the program's language. Also the system's reasons themselves, for every file message.
#pragma once

#include <cstddef>
#include <string>

namespace kvor {

// The system's reason for `err` (an errno value) in Russian, or in the system's own words for
// an unusual one.
std::string SystemErrorText(int err);

// The reason that a path names a folder, a pipe or a device instead of a file.
std::string NotAFileText(bool folder);

struct SmallFile {
  enum class Status { Read, Missing, Failed };
  Status status = Status::Missing;
  std::string text;    // the file's bytes when Read
  std::string reason;  // why not, when Failed
  bool othersMayRead = false;  // the file's mode lets its group or others read it (POSIX)
};

// Reads the file at `path` (UTF-8) whole, if it is a regular file of at most `maxBytes`.
SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes);

}  // namespace kvor
