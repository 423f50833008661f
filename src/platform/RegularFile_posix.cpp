#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegularFile.h"

namespace kvor {
namespace {

// What tells one state of a file from another: a file rewritten in place changes its time of
// change (and usually its size); one replaced by a rename is another file.
bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

RegularFile Failed(std::string why) {
  RegularFile out;
  out.status = RegularFile::Status::Failed;
  out.reason = std::move(why);
  return out;
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes, const ReadFilter& filter) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) {
    if (errno == ENOENT) return {};
    return Failed(SystemErrorText(errno));
  }
  struct stat before;
  if (::fstat(file.fd, &before) != 0) return Failed(SystemErrorText(errno));
  if (!S_ISREG(before.st_mode)) {
    // A folder, a pipe or a device has no fixed length to read; /dev/zero would never end.
    return Failed(NotAFileText(S_ISDIR(before.st_mode)));
  }
  if (static_cast<unsigned long long>(before.st_size) > maxBytes) return Failed(TooLargeText(maxBytes));
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

  const ReadSome system = [fd = file.fd](void* buffer, std::size_t n, std::string& reason) -> std::int64_t {
    for (;;) {
      const ssize_t got = ::read(fd, buffer, n);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      reason = SystemErrorText(errno);
      return -1;
    }
  };
  RegularFile out;
  for (int attempt = 0; attempt < detail::kReadAttempts; ++attempt) {
    if (attempt > 0) {
      ::usleep(20000 * attempt);  // give the writer time to finish
      if (::fstat(file.fd, &before) != 0) return Failed(SystemErrorText(errno));
    }
    if (::lseek(file.fd, 0, SEEK_SET) != 0) return Failed(SystemErrorText(errno));
    switch (detail::ReadToEnd(system, filter, maxBytes, out.bytes, out.reason)) {
      case detail::ReadEnd::Failed: return Failed(out.reason);
      case detail::ReadEnd::TooLarge: return Failed(TooLargeText(maxBytes));
      case detail::ReadEnd::Done: break;
    }
    struct stat after;
    if (::fstat(file.fd, &after) != 0) return Failed(SystemErrorText(errno));
    // A file of the kernel's (/proc) reports no size: only its state can tell.
    const bool whole = before.st_size == 0 || out.bytes.size() == static_cast<std::size_t>(before.st_size);
    if (SameState(before, after) && whole) {
      out.status = RegularFile::Status::Read;
      out.othersMayRead = (after.st_mode & 044) != 0;
      out.identity = {static_cast<std::uint64_t>(after.st_dev), static_cast<std::uint64_t>(after.st_ino)};
      return out;
    }
  }
  return Failed(ChangedWhileReadText());
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool OthersMayRead(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 044) != 0;
}

}  // namespace kvor
