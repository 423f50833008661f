#include "configfile/FileIo.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "platform/Codepage.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/SmallFile.h"

namespace kvor {

FileImage::FileImage(FileImage&& other) noexcept { *this = std::move(other); }

FileImage& FileImage::operator=(FileImage&& other) noexcept {
  if (this != &other) {
    Close();
    open_ = std::exchange(other.open_, false);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    owned_ = std::exchange(other.owned_, nullptr);
#ifdef _WIN32
    mapping_ = std::exchange(other.mapping_, nullptr);
#endif
  }
  return *this;
}

FileImage::~FileImage() { Close(); }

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

#ifndef _WIN32

namespace {

std::string ErrnoText(int err) { return SystemErrorText(err); }

std::string ModeText(mode_t mode) { return NotAFileText(S_ISDIR(mode)); }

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
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) {
      err = errno;
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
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

SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  SaveTarget target;
  int err = 0;
  if (!FindTarget(path, target, err)) return {SaveResult::CannotCreate, ErrnoText(err)};
  const struct stat& st = target.st;
  if (target.exists) {
    if (!S_ISREG(st.st_mode)) return {SaveResult::CannotCreate, ModeText(st.st_mode)};
    if (::access(target.path.c_str(), W_OK) != 0) return {SaveResult::CannotCreate, ErrnoText(errno)};
  }

  const std::string folder = FolderOf(target.path);
  const std::string prefix = SaveTemporaryPrefix(NameOf(target.path));
  std::string temp;
  const int fd = CreateTemporary(folder, prefix, temp, err);
  if (fd < 0) return {SaveResult::CannotCreate, ErrnoText(err)};

  const auto fail = [&](int e) {
    ::unlink(temp.c_str());
    ::close(fd);
    return SaveOutcome{SaveResult::WriteFailed, ErrnoText(e)};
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
  return {};
}

bool FileImage::Open(const std::string& path, std::string* error) {
  Close();
  const auto failed = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failed(ErrnoText(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return failed(ErrnoText(e));
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder, a pipe or a device has no fixed length to read; /dev/zero would never end.
    ::close(fd);
    return failed(ModeText(st.st_mode));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On a 32-bit system a file can be longer than memory can ever hold: refused, not cut short.
  if (static_cast<std::uintmax_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) {
    ::close(fd);
    return failed(ErrnoText(EFBIG));
  }
  size_ = static_cast<std::size_t>(st.st_size);
  if (size_ > 0) {
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, size_, MADV_SEQUENTIAL);
      data_ = static_cast<const std::uint8_t*>(p);
      mapped_ = true;
    } else {
      // Some file systems can't be mapped: read the file instead.
      owned_ = static_cast<std::uint8_t*>(std::malloc(size_));
      if (!owned_) {
        ::close(fd);
        size_ = 0;
        return failed(ErrnoText(ENOMEM));
      }
      std::size_t got = 0;
      while (got < size_) {
        const ssize_t r = ::read(fd, owned_ + got, size_ - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
      }
      size_ = got;  // a file that shrank while read is taken as far as it goes
      data_ = owned_;
    }
  }
  ::close(fd);
  open_ = true;
  return true;
}

void FileImage::Close() {
  if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  std::free(owned_);
  owned_ = nullptr;
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

#else  // _WIN32

namespace {

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// The reason for a Windows error code: in the program's words where it has them, as the other
// systems' reasons are, else in the system's own.
std::string SystemMessage(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return SystemErrorText(ENOENT);
    case ERROR_ACCESS_DENIED: return SystemErrorText(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return SystemErrorText(EBUSY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return SystemErrorText(ENOSPC);
    case ERROR_WRITE_PROTECT: return SystemErrorText(EROFS);
    case ERROR_DIRECTORY: return SystemErrorText(ENOTDIR);
    default: break;
  }
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::string out;
  if (n > 0 && buf) {
    out = WideToUtf8(std::wstring_view(buf, n));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
      out.pop_back();
    }
  }
  if (buf) LocalFree(buf);
  return out.empty() ? "ошибка Windows " + std::to_string(code) : out;
}

// The full path with backslashes only, "." and ".." resolved. The folder of the temporary file
// and the replace are taken from it: ReplaceFileW of Wine (and older code paths of Windows)
// finds the folder of its argument by backslashes only, so that "x.kcfg" or "sub/x.kcfg" fail
// with "Directory name invalid" where "sub\x.kcfg" works.
bool FullPath(const std::wstring& path, std::wstring& full) {
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (int attempt = 0; attempt < 2 && n > 0; ++attempt) {
    full.assign(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got > 0 && got < n) {  // without the terminator when it fit
      full.resize(got);
      return true;
    }
    n = got;  // the current folder changed between the calls: the size it needs now
  }
  return false;
}

// NUL, CON, COM1, a pipe: names of the device namespace ("\\.\NUL" in full), no files.
bool IsDevicePath(const std::wstring& full) { return full.rfind(L"\\\\.\\", 0) == 0; }

// The six characters after the prefix, as mkostemp makes them elsewhere.
constexpr std::size_t kTemporarySuffix = 6;

std::wstring TemporaryName(const std::wstring& dir, const std::wstring& prefix) {
  static unsigned counter = 0;
  unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                            (static_cast<unsigned long long>(++counter) * 0x9E3779B97F4A7C15ULL);
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring name = dir + L"\\" + prefix;
  for (std::size_t i = 0; i < kTemporarySuffix; ++i) {
    name += kChars[seed % 36];
    seed = seed / 36 ^ (seed << 7);
  }
  return name;
}

// Removes the temporary files that saves of the same target left behind when they were killed:
// files with its prefix, left alone for a minute (a save still running finishes in far less)
// and held open by nobody (a running save holds its file without sharing it).
void RemoveLeftovers(const std::wstring& dir, const std::wstring& prefix) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir + L"\\" + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr unsigned long long kMinute = 60ULL * 10000000ULL;  // in 100 ns
  do {
    const std::wstring name = found.cFileName;
    if (name.size() != prefix.size() + kTemporarySuffix || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        ticks(now) < ticks(found.ftLastWriteTime) + kMinute) {
      continue;
    }
    DeleteFileW((dir + L"\\" + name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

bool PathExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::wstring target;
  if (!FullPath(Wide(path), target)) return {SaveResult::CannotCreate, SystemMessage(GetLastError())};
  if (IsDevicePath(target)) return {SaveResult::CannotCreate, NotAFileText(false)};
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {SaveResult::CannotCreate, NotAFileText(true)};
    if (attributes & FILE_ATTRIBUTE_READONLY) return {SaveResult::CannotCreate, SystemMessage(ERROR_ACCESS_DENIED)};
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return {SaveResult::CannotCreate, SystemMessage(GetLastError())};
    // NUL, CON, a pipe: a name that is no file on a disk.
    const bool disk = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    if (!disk) return {SaveResult::CannotCreate, NotAFileText(false)};
  }
  const std::size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == target.size()) {
    return {SaveResult::CannotCreate, SystemMessage(ERROR_INVALID_NAME)};
  }
  const std::wstring dir = target.substr(0, slash);
  const std::wstring prefix = Wide(SaveTemporaryPrefix(WideToUtf8(target.substr(slash + 1))));

  // Not shared while it fills: nobody reads it half-written, and no clean-up takes it away.
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = TemporaryName(dir, prefix);
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return {SaveResult::CannotCreate, SystemMessage(GetLastError())};

  const auto fail = [&](DWORD code, bool close) {
    if (close) CloseHandle(h);
    DeleteFileW(temp.c_str());
    return SaveOutcome{SaveResult::WriteFailed, SystemMessage(code)};
  };
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return fail(GetLastError(), true);
    p += written;
    left -= written;
  }
  if (!FlushFileBuffers(h)) return fail(GetLastError(), true);
  if (!CloseHandle(h)) return fail(GetLastError(), false);

  if (!exists) {
    // No old file to keep: a name that can't be made ("a<b>.kcfg", a folder that went away)
    // is a file that can't be created.
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD code = GetLastError();
      DeleteFileW(temp.c_str());
      return {SaveResult::CannotCreate, SystemMessage(code)};
    }
    RemoveLeftovers(dir, prefix);
    return {};
  }
  // ReplaceFile keeps the old file's attributes and access rights. With a backup name the old
  // file is never deleted before the new one has its name: without one, a replace that fails
  // half-way leaves the old file gone and the new bytes under the temporary name. The backup
  // is no temporary file: no clean-up removes it, should a save die before it is deleted.
  std::wstring backup;
  do {
    backup = TemporaryName(dir, prefix) + L".bak";
  } while (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES);
  if (!ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                    nullptr, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The old file went to the backup name and the new one could not follow: put it back.
      MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    return fail(code, false);
  }
  DeleteFileW(backup.c_str());
  RemoveLeftovers(dir, prefix);
  return {};
}

bool FileImage::Open(const std::string& path, std::string* error) {
  Close();
  const std::wstring wide = Wide(path);
  std::wstring full;
  if (FullPath(wide, full) && IsDevicePath(full)) {
    if (error) *error = NotAFileText(false);
    return false;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (error) *error = NotAFileText(true);
    return false;
  }
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = SystemMessage(GetLastError());
    return false;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    // A pipe or a device has no fixed length to read.
    if (error) *error = NotAFileText(false);
    CloseHandle(file);
    return false;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    if (error) *error = SystemMessage(GetLastError());
    CloseHandle(file);
    return false;
  }
  size_ = static_cast<std::size_t>(size.QuadPart);
  if (size_ > 0) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view) {
      if (error) *error = SystemMessage(GetLastError());
      if (mapping) CloseHandle(mapping);
      CloseHandle(file);
      size_ = 0;
      return false;
    }
    mapping_ = mapping;
    data_ = static_cast<const std::uint8_t*>(view);
    mapped_ = true;
  }
  CloseHandle(file);
  open_ = true;
  return true;
}

void FileImage::Close() {
  if (mapped_) {
    UnmapViewOfFile(data_);
    CloseHandle(static_cast<HANDLE>(mapping_));
  }
  std::free(owned_);
  owned_ = nullptr;
  mapping_ = nullptr;
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

#endif

}  // namespace kvor
