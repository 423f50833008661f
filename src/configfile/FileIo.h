// File access for Save and Open: a save that never destroys the file it replaces, and a
// read-only view of a file of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kvor {

enum class SaveResult {
  Saved,         // the target now holds exactly the new bytes
  CannotCreate,  // the target may not be written, or no temporary file could be made beside it
  WriteFailed,   // a write, the flush or the rename failed; the old file is as it was
};

struct SaveOutcome {
  SaveResult result = SaveResult::Saved;
  std::string error;  // the system's message for a failure (UTF-8), empty on success
};

// Writes `bytes` to a new temporary file in the target's folder, checks every write, flushes it
// to the disk and renames it over the target, so that the target holds either its old bytes or
// the new ones, never a mixture. The file holds passwords: a new one is readable by its owner
// alone (0600; on Windows it takes the folder's inherited rights), and the temporary file stays
// so until just before the rename; an existing target keeps its permissions. A symbolic link
// is followed and the file it names is replaced, or created where the link dangles; a loop of
// links, a folder, a pipe or a device is refused with its reason. A successful save removes
// the temporary files that killed saves of the same target left behind. `path` is UTF-8;
// `error` texts are in Russian where the program knows the reason.
SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

// Why a save of `path` could not write it (its folder can't be written, the file is read-only,
// a folder or a device), checked without touching the target; nothing when it could. The
// reasons are those that SaveFileSafely gives.
std::optional<std::string> SaveTargetProblem(const std::string& path);

// The start of the names of the temporary files that a save of the file named `name` (without
// its folder) makes beside it; six characters follow. Of bounded length whatever the name.
std::string SaveTemporaryPrefix(const std::string& name);

// Whether a file (or anything else) exists at `path` (UTF-8).
bool PathExists(const std::string& path);

// A file opened for reading only and viewed as bytes: mapped into memory where the system
// allows it, so that a file of any size costs no more memory than the pages that are read.
class FileImage {
 public:
  FileImage() = default;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;
  FileImage(FileImage&& other) noexcept;
  FileImage& operator=(FileImage&& other) noexcept;
  ~FileImage();

  // Opens `path` (UTF-8) for reading, without waiting for a pipe's writer; only a regular file
  // is taken. On failure returns false and leaves the image empty; `error` (if given) receives
  // the reason.
  bool Open(const std::string& path, std::string* error = nullptr);
  void Close();

  bool IsOpen() const { return open_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  bool open_ = false;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::uint8_t* owned_ = nullptr;  // a copy, where a file could not be mapped
#ifdef _WIN32
  void* mapping_ = nullptr;
#endif
};

}  // namespace kvor
