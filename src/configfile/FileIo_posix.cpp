// Files on POSIX systems: the save by rename(2), with the target's links followed.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "configfile/FileIo.h"
#include "platform/SystemError.h"

namespace kvor {

namespace {

std::string ErrnoText(int err) { return SystemErrorText(err); }

std::string ModeText(mode_t mode) { return NotAFileText(S_ISDIR(mode)); }

// The target of the symbolic link at `path`, however long: the size that lstat reports is not
// always the length of the target (a link of /proc says 64 whatever it names), so the buffer
// grows until the target fits in it with room to spare.
bool ReadLink(const std::string& path, std::size_t reported, std::string& target, int& err) {
  std::size_t size = (reported > 0 ? reported : 255) + 1;
  constexpr std::size_t kLongest = std::size_t{1} << 16;  // far beyond any path the system takes
  for (;;) {
    target.assign(size, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      err = errno;
      return false;
    }
    if (static_cast<std::size_t>(n) < size) {
      target.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (size >= kLongest) {
      err = ENAMETOOLONG;
      return false;
    }
    size *= 2;
  }
}

// Writes all bytes, going on after short writes and interrupted calls.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, int& err) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (w == 0) {
      err = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The file that a save writes: `path`, or the file that its symbolic links lead to, which a
// dangling link makes the save create.
struct SaveTarget {
  std::string path;
  bool exists = false;
  struct stat st {};
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// False with `err` when the path can't be followed: a loop of links, a folder that refuses to
// be looked into.
bool FindTarget(const std::string& path, SaveTarget& target, int& err) {
  std::string current = path;
  constexpr int kMaxLinks = 40;  // as the kernel allows
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        err = errno;
        return false;
      }
      target.path = current;
      target.exists = false;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      target.path = current;
      target.exists = true;
      target.st = st;
      return true;
    }
    std::string link;
    if (!ReadLink(current, static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0), link, err)) return false;
    if (link.empty()) {
      err = ENOENT;
      return false;
    }
    if (link[0] != '/') {
      const std::string folder = FolderOf(current);
      link = (folder == "/" ? "" : folder) + "/" + link;
    }
    current = link;
  }
  err = ELOOP;
  return false;
}

constexpr std::size_t kTemporarySuffix = 6;  // the XXXXXX of mkostemp

// A new temporary file, 0600 (mkostemp's mode), locked for as long as it is open, so that the
// clean-up of another save never takes it for a leftover.
int CreateTemporary(const std::string& folder, const std::string& prefix, std::string& temp, int& err) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = (folder == "/" ? "" : folder) + "/" + prefix + std::string(kTemporarySuffix, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      err = errno;
      return -1;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A clean-up may have removed it between its creation and the lock.
    struct stat mine, named;
    if (::fstat(fd, &mine) == 0 && ::lstat(temp.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev) {
      return fd;
    }
    ::close(fd);
  }
  err = EEXIST;
  return -1;
}

// Removes the temporary files of saves of the same target that were killed before their
// rename: files of this user with the target's prefix that no running save holds.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kTemporarySuffix || name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      ::unlinkat(dfd, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {

// The file that a save of `path` replaces or makes, if it may be written.
std::optional<SaveOutcome> CheckTarget(const std::string& path, SaveTarget& target) {
  int err = 0;
  if (!FindTarget(path, target, err)) return SaveOutcome{SaveResult::CannotCreate, ErrnoText(err)};
  if (target.exists) {
    if (!S_ISREG(target.st.st_mode)) return SaveOutcome{SaveResult::CannotCreate, ModeText(target.st.st_mode)};
    if (::access(target.path.c_str(), W_OK) != 0) return SaveOutcome{SaveResult::CannotCreate, ErrnoText(errno)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SaveTargetProblem(const std::string& path) {
  SaveTarget target;
  if (const std::optional<SaveOutcome> refused = CheckTarget(path, target)) return refused->error;
  // The new file is made beside the target and renamed over it: the folder must be writable.
  const std::string folder = FolderOf(target.path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? FolderNotWritableText(folder) : ErrnoText(errno);
  }
  return std::nullopt;
}

SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  SaveTarget target;
  int err = 0;
  if (const std::optional<SaveOutcome> refused = CheckTarget(path, target)) return *refused;
  const struct stat& st = target.st;

  const std::string folder = FolderOf(target.path);
  const std::string prefix = SaveTemporaryPrefix(NameOf(target.path));
  std::string temp;
  const int fd = CreateTemporary(folder, prefix, temp, err);
  if (fd < 0) {
    // The target may be writable while its folder is not, and a save needs the folder.
    if (err == EACCES || err == EPERM) return {SaveResult::CannotCreate, FolderNotWritableText(folder)};
    return {SaveResult::CannotCreate, ErrnoText(err)};
  }

  const auto fail = [&](int e) {
    ::unlink(temp.c_str());
    ::close(fd);
    return SaveOutcome{SaveResult::WriteFailed, ErrnoText(e), false};
  };

  // The temporary file stays 0600 while it fills: a save killed on the way leaves the
  // passwords to its owner alone. A new file keeps that mode; a replaced one gets its own back
  // just before the rename.
  if (!WriteAll(fd, bytes.data(), bytes.size(), err)) return fail(err);
  if (::fsync(fd) != 0) return fail(errno);
  if (target.exists) {
    // Only root can give the file back to its owner; for anyone else it is theirs already.
    if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) return fail(errno);
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, st.st_mode & 07777) != 0) return fail(errno);
  }
  // Renamed while still open and locked, so that no clean-up can take it away meanwhile.
  if (::rename(temp.c_str(), target.path.c_str()) != 0) return fail(errno);
  ::close(fd);  // the data is on the disk already (fsync)

  // Make the rename itself durable.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  RemoveLeftovers(folder, prefix);
  SaveOutcome saved;
  saved.othersMayRead = target.exists && (st.st_mode & 044) != 0;
  return saved;
}

namespace detail {
void RestoreAfterKilledSave(const std::string&) {}
}  // namespace detail

}  // namespace kvor
