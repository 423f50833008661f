// File access for Save and Open: a save that never destroys the file it replaces, and the
// bytes of a file read whole, never half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/RegularFile.h"

namespace kvor {

// The largest file that Open reads. A configuration file is 5014 bytes; a file this large holds
// something else, and reading it whole would cost its size in memory.
inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{64} << 20;

enum class SaveResult {
  Saved,         // the target now holds exactly the new bytes
  CannotCreate,  // the target may not be written, or no temporary file could be made beside it
  WriteFailed,   // a write, the flush or the rename failed; the old file is as it was
};

struct SaveOutcome {
  SaveResult result = SaveResult::Saved;
  std::string error;  // the system's message for a failure (UTF-8), empty on success
  // When Saved: the permissions of the file written let other users read it (an existing
  // file keeps its permissions, and the passwords are then theirs to read too).
  bool othersMayRead = false;
};

// Writes `bytes` to a new temporary file in the target's folder, checks every write, flushes it
// to the disk and renames it over the target in one step, so that the target holds either its
// old bytes or the new ones, never a mixture, and never goes missing. The file holds passwords:
// a new one is readable by its owner alone (0600; on Windows it takes the folder's inherited
// rights), and the temporary file stays so until just before the rename; an existing target
// keeps its permissions. A symbolic link is followed and the file it names is replaced, or
// created where the link dangles; a loop of links, a link that can't be read, a folder, a pipe
// or a device is refused with its reason. A save removes the temporary files that killed saves
// of the same target left behind (and, on Windows, the backups of earlier versions' saves).
// `path` is UTF-8; `error` texts are in Russian.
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

// A file read whole into memory, for reading only. Read, not mapped: a file that another
// program cuts shorter while it is read must not crash the program, and a file that changes
// while it is read is read again or refused (ReadRegularFile).
class FileImage {
 public:
  // Reads `path` (UTF-8): a regular file of at most kMaxConfigFileBytes, without waiting for a
  // pipe's writer. On failure returns false and leaves the image empty; `error` (if given)
  // receives the reason. On Windows, a file that a killed save of an earlier version left
  // under its backup name is put back first. `filter` is for tests (ReadRegularFile).
  bool Open(const std::string& path, std::string* error = nullptr, const ReadFilter& filter = {});
  void Close();

  bool IsOpen() const { return open_; }
  const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(bytes_.data()); }
  std::size_t size() const { return bytes_.size(); }
  // Which file was read; whether its permissions let other users read it.
  const FileIdentity& identity() const { return identity_; }
  bool othersMayRead() const { return othersMayRead_; }

 private:
  bool open_ = false;
  std::string bytes_;
  FileIdentity identity_;
  bool othersMayRead_ = false;
};

namespace detail {
// What a killed save may have left where the file should be (Windows: the old file under a
// backup name, the target gone), put back before `path` is read. Nothing on POSIX systems,
// where a save cannot leave the target missing.
void RestoreAfterKilledSave(const std::string& path);
}  // namespace detail

}  // namespace kvor
