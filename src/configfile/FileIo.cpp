#include "configfile/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "settings/Codepage.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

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

mode_t NewFileMode() {
  // The mode a plain new file would get: 0666 less the process's umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string target = path;
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return {SaveResult::CannotCreate, ErrnoText(EISDIR)};
    // Replace the file that a symbolic link names, not the link.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    if (::access(target.c_str(), W_OK) != 0) return {SaveResult::CannotCreate, ErrnoText(errno)};
  }

  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + (dir == "/" ? "" : "/") + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {SaveResult::CannotCreate, ErrnoText(errno)};

  const auto fail = [&](int err, bool close) {
    if (close) ::close(fd);
    ::unlink(temp.c_str());
    return SaveOutcome{SaveResult::WriteFailed, ErrnoText(err)};
  };

  int err = 0;
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) return fail(errno, true);
  if (exists && ::geteuid() == 0) {
    // Only root can give the file back to its owner; for anyone else it is theirs already.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) return fail(errno, true);
  }
  if (!WriteAll(fd, bytes.data(), bytes.size(), err)) return fail(err, true);
  if (::fsync(fd) != 0) return fail(errno, true);
  if (::close(fd) != 0) return fail(errno, false);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno, false);

  // Make the rename itself durable; the data is already on the disk.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

bool FileImage::Open(const std::string& path, std::string* error) {
  Close();
  const auto failed = [&](int err) {
    if (error) *error = ErrnoText(err);
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return failed(e);
  }
  if (!S_ISREG(st.st_mode)) {
    // A folder, a pipe or a device has no fixed length to read; /dev/zero would never end.
    ::close(fd);
    return failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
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
        return failed(ENOMEM);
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

std::string SystemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::string out;
  if (n > 0 && buf) {
    out = WideToUtf8(std::wstring_view(buf, n));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  }
  if (buf) LocalFree(buf);
  return out;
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

// A name beside `target` that nothing has, ending in `suffix`.
std::wstring FreeName(const std::wstring& dir, const std::wstring& base, int attempt,
                      const wchar_t* suffix) {
  wchar_t mark[24];
  swprintf(mark, 24, L".%08lx%02x", static_cast<unsigned long>(GetTickCount()), attempt & 0xFF);
  return dir + L"\\." + base + mark + suffix;
}

}  // namespace

bool PathExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::wstring target;
  if (!FullPath(Wide(path), target)) return {SaveResult::CannotCreate, SystemMessage(GetLastError())};
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return {SaveResult::CannotCreate, SystemMessage(ERROR_ACCESS_DENIED)};
    }
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return {SaveResult::CannotCreate, SystemMessage(GetLastError())};
    CloseHandle(probe);
  }
  const std::size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == target.size()) {
    return {SaveResult::CannotCreate, SystemMessage(ERROR_INVALID_NAME)};
  }
  const std::wstring dir = target.substr(0, slash);
  const std::wstring base = target.substr(slash + 1);

  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = FreeName(dir, base, attempt, L".tmp");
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
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return fail(GetLastError(), false);
    return {};
  }
  // ReplaceFile keeps the old file's attributes and access rights. With a backup name the old
  // file is never deleted before the new one has its name: without one, a replace that fails
  // half-way leaves the old file gone and the new bytes under the temporary name.
  std::wstring backup;
  for (int attempt = 0; attempt < 16; ++attempt) {
    backup = FreeName(dir, base, attempt, L".bak");
    if (GetFileAttributesW(backup.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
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
  return {};
}

bool FileImage::Open(const std::string& path, std::string* error) {
  Close();
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = SystemMessage(GetLastError());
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
