#include <windows.h>

#include "platform/Codepage.h"
#include "platform/RegularFile.h"

namespace kvor {
namespace {

RegularFile Failed(std::string why) {
  RegularFile out;
  out.status = RegularFile::Status::Failed;
  out.reason = std::move(why);
  return out;
}

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

bool SameState(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow && a.nFileSizeHigh == b.nFileSizeHigh &&
         a.nFileSizeLow == b.nFileSizeLow && a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& i) {
  return (std::uint64_t{i.nFileSizeHigh} << 32) | i.nFileSizeLow;
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& i) {
  return {i.dwVolumeSerialNumber, (std::uint64_t{i.nFileIndexHigh} << 32) | i.nFileIndexLow};
}

// Whether the full path names a device ("\\.\NUL", CON, COM1, a pipe) rather than a file.
bool NamesADevice(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return false;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  return got > 0 && got < n && full.rfind(L"\\\\.\\", 0) == 0;
}

}  // namespace

RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes, const ReadFilter& filter) {
  const std::wstring wide = Utf8ToWide(path);
  if (NamesADevice(wide)) return Failed(NotAFileText(false));
  // A folder can't be opened as a file at all ("access denied"): say what it is.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failed(NotAFileText(true));
  }
  // Shared for deleting too: a save of the same file renames its new file over this one.
  const Handle file{CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return Failed(WindowsErrorText(code));
  }
  // A pipe or a device has no fixed length to read.
  if (GetFileType(file.h) != FILE_TYPE_DISK) return Failed(NotAFileText(false));
  BY_HANDLE_FILE_INFORMATION before;
  if (!GetFileInformationByHandle(file.h, &before)) return Failed(WindowsErrorText(GetLastError()));
  if (SizeOf(before) > maxBytes) return Failed(TooLargeText(maxBytes));

  const ReadSome system = [h = file.h](void* buffer, std::size_t n, std::string& reason) -> std::int64_t {
    DWORD got = 0;
    if (!ReadFile(h, buffer, static_cast<DWORD>(n), &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) return 0;
      reason = WindowsErrorText(code);
      return -1;
    }
    return got;
  };
  RegularFile out;
  for (int attempt = 0; attempt < detail::kReadAttempts; ++attempt) {
    if (attempt > 0) {
      Sleep(20 * static_cast<DWORD>(attempt));  // give the writer time to finish
      if (!GetFileInformationByHandle(file.h, &before)) return Failed(WindowsErrorText(GetLastError()));
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.h, start, nullptr, FILE_BEGIN)) return Failed(WindowsErrorText(GetLastError()));
    switch (detail::ReadToEnd(system, filter, maxBytes, out.bytes, out.reason)) {
      case detail::ReadEnd::Failed: return Failed(out.reason);
      case detail::ReadEnd::TooLarge: return Failed(TooLargeText(maxBytes));
      case detail::ReadEnd::Done: break;
    }
    BY_HANDLE_FILE_INFORMATION after;
    if (!GetFileInformationByHandle(file.h, &after)) return Failed(WindowsErrorText(GetLastError()));
    if (SameState(before, after) && out.bytes.size() == SizeOf(before)) {
      out.status = RegularFile::Status::Read;
      out.identity = IdentityFrom(after);
      return out;
    }
  }
  return Failed(ChangedWhileReadText());
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const Handle file{CreateFileW(Utf8ToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  BY_HANDLE_FILE_INFORMATION info;
  if (file.h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.h, &info)) return std::nullopt;
  return IdentityFrom(info);
}

// Windows keeps a user's files to the user by the access lists that his folders hand down;
// Wine makes an access list of the Unix mode, in which every file is readable by everyone.
// No warning can be told from that one, so none is given on Windows.
bool OthersMayRead(const std::string&) { return false; }

}  // namespace kvor
