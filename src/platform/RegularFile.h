// The one way the program reads a file of its own (a configuration file, the start values):
// a regular file only, opened without waiting for a pipe's writer, read whole up to a size cap,
// and never taken half: a read error is a failure with its reason, and a file that another
// program changes while it is read is read again, or refused as changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/SystemError.h"

namespace kvor {

// Which file a path leads to (links followed): the same identity is the same file, whatever
// the spelling of its path.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct RegularFile {
  enum class Status { Read, Missing, Failed };
  Status status = Status::Missing;
  std::string bytes;           // the file's bytes when Read
  std::string reason;          // why not, when Failed
  bool othersMayRead = false;  // the file's permissions let other users read it (POSIX)
  FileIdentity identity;       // when Read
};

// One read of at most `n` bytes into `buffer` at the file's current position: the number of
// bytes read, 0 at the end of the file, or -1 with `reason` set.
using ReadSome = std::function<std::int64_t(void* buffer, std::size_t n, std::string& reason)>;
// A reader put between the file and the routine: given the system's read, it does one read.
// Tests use it to make a read fail half-way or to change the file while it is read.
using ReadFilter = std::function<std::int64_t(const ReadSome& system, void* buffer, std::size_t n,
                                              std::string& reason)>;

// Reads the file at `path` (UTF-8) whole, if it is a regular file of at most `maxBytes`.
// Missing: no such file (or folder on its path). Failed: anything else, with the reason; a file
// that changed while it was read (its size or time of change differs afterwards, or the bytes
// read are not its size) is read again, a few times, then refused as changed.
RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes, const ReadFilter& filter = {});

// The identity of the file that `path` leads to, nothing where there is none (or it can't be
// looked at).
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether the permissions of the file at `path` let users other than its owner read it (its
// group or others may read it); always false on Windows, whose access lists aren't judged.
bool OthersMayRead(const std::string& path);

// The reason for a file over `maxBytes`.
std::string TooLargeText(std::size_t maxBytes);
// The reason for a file that kept changing while it was read.
std::string ChangedWhileReadText();

}  // namespace kvor

namespace kvor::detail {

// The reading common to both systems: reads from the current position to the end of the file,
// through `filter` if there is one. Failed with the reason on a read error, TooLarge once more
// than `maxBytes` came.
enum class ReadEnd { Done, TooLarge, Failed };
ReadEnd ReadToEnd(const ReadSome& system, const ReadFilter& filter, std::size_t maxBytes, std::string& bytes,
                  std::string& reason);

// How often a file that changes while it is read is read again before it is refused.
inline constexpr int kReadAttempts = 4;

}  // namespace kvor::detail
