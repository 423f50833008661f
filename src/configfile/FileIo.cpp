#include "configfile/FileIo.h"

#include <cerrno>
#include <utility>

namespace kvor {

// The temporary files of a save are ".kvor-" + 16 hex digits of the target's name + "-" + six
// characters: a name of bounded length in the target's folder (a name of 255 bytes leaves no
// room for anything longer), by which a later save of the same target finds what a killed one
// left behind.
std::string SaveTemporaryPrefix(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char ch : name) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string prefix = ".kvor-";
  for (int shift = 60; shift >= 0; shift -= 4) prefix += kHex[(hash >> shift) & 0xF];
  return prefix + "-";
}

bool FileImage::Open(const std::string& path, std::string* error, const ReadFilter& filter) {
  Close();
  detail::RestoreAfterKilledSave(path);
  RegularFile file = ReadRegularFile(path, kMaxConfigFileBytes, filter);
  if (file.status != RegularFile::Status::Read) {
    if (error) {
      *error = file.status == RegularFile::Status::Missing ? SystemErrorText(ENOENT) : std::move(file.reason);
    }
    return false;
  }
  bytes_ = std::move(file.bytes);
  identity_ = file.identity;
  othersMayRead_ = file.othersMayRead;
  open_ = true;
  return true;
}

void FileImage::Close() {
  open_ = false;
  std::string().swap(bytes_);  // a large file's memory goes back at once
  identity_ = {};
  othersMayRead_ = false;
}

}  // namespace kvor
