// Files on Windows: the save by one rename (MoveFileExW), with the old file's access rights and
// attributes given to the new one.
#include <windows.h>

#include <aclapi.h>

#include <cerrno>
#include <vector>

#include "configfile/FileIo.h"
#include "platform/Codepage.h"
#include "platform/SystemError.h"

namespace kvor {
namespace {

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// The full path with backslashes only, "." and ".." resolved: the folder of the temporary file
// is taken from it, and Windows' own functions take paths so spelt in every version.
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

// The file that a symbolic link (a reparse point) at `full` leads to, however long its path:
// the system says how much room the path needs, and the buffer grows to it. False with the
// system's error where the link can't be followed (it dangles, or loops).
bool FollowLink(const std::wstring& full, std::wstring& target) {
  HANDLE h = CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = 0;
  for (;;) {
    n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0 || n < path.size()) break;
    path.assign(n + 1, L'\0');  // n: the size it needs, its terminator included
  }
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (n == 0) {
    SetLastError(error);
    return false;
  }
  path.resize(n);
  // "\\?\C:\..." and "\\?\UNC\server\...": the ordinary spelling of the same path.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    path = L"\\\\" + path.substr(8);
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  target = path;
  return true;
}

// How often an open or a rename that a reader or another save holds up for a moment is tried
// again, 10 ms apart: a second at most.
constexpr int kBusyAttempts = 100;

// The six characters after the prefix, as mkostemp makes them elsewhere.
constexpr std::size_t kTemporarySuffix = 6;
// Earlier versions replaced the file with a backup of the old one under the temporary name and
// this ending; a killed save could leave it, and with it the target gone.
constexpr wchar_t kBackupEnding[] = L".bak";
constexpr std::size_t kBackupEndingLength = 4;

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

// A running save holds its temporary file open for writing, sharing it for reading and deleting
// (the rename) only. An open that doesn't share writing fails while such a handle exists; once
// it succeeds, nobody is writing the file, and it goes when the handle closes.
bool DeleteIfNobodyHolds(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// What killed saves of the same target left in its folder: temporary files (prefix and six
// characters) and the backups of earlier versions (the same and ".bak"); `backups` or not.
std::vector<std::wstring> Leftovers(const std::wstring& dir, const std::wstring& prefix, bool backups) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((dir + L"\\" + prefix + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::size_t plain = prefix.size() + kTemporarySuffix;
    const bool temporary = name.size() == plain;
    const bool backup = name.size() == plain + kBackupEndingLength && name.compare(plain, std::wstring::npos, kBackupEnding) == 0;
    if (backups ? backup : temporary) found.push_back(dir + L"\\" + name);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return found;
}

void RemoveLeftovers(const std::wstring& dir, const std::wstring& prefix) {
  for (const bool backups : {false, true}) {
    for (const std::wstring& path : Leftovers(dir, prefix, backups)) DeleteIfNobodyHolds(path);
  }
}

// The old file's access list and attributes (hidden, archive, ...) for the new one, which
// otherwise has the folder's: a file that its owner kept to himself stays so.
bool TakeOverRights(const std::wstring& old, HANDLE replacement, DWORD attributes) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::wstring name = old;
  DWORD code = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     &dacl, nullptr, &sd);
  if (code == ERROR_SUCCESS) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    code = SetSecurityInfo(replacement, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    LocalFree(sd);
  }
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return false;
  }
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(replacement, FileBasicInfo, &basic, sizeof basic)) return false;
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  basic.FileAttributes = (attributes & kKept) != 0 ? (attributes & kKept) : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(replacement, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The path for the user: a full path the system gave, in the program's UTF-8.
std::string Shown(const std::wstring& path) { return WideToUtf8(path); }

}  // namespace

bool PathExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The full path of the file that a save of `path` replaces or makes (a link followed), and its
// folder, if it may be written.
std::optional<SaveOutcome> CheckTarget(const std::string& path, std::wstring& target, std::wstring& dir) {
  if (!FullPath(Wide(path), target)) return SaveOutcome{SaveResult::CannotCreate, WindowsErrorText(GetLastError())};
  if (IsDevicePath(target)) return SaveOutcome{SaveResult::CannotCreate, NotAFileText(false)};
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A symbolic link: the file it names is replaced, as on other systems, never the link.
    std::wstring followed;
    if (!FollowLink(target, followed)) return SaveOutcome{SaveResult::CannotCreate, WindowsErrorText(GetLastError())};
    target = followed;
    attributes = GetFileAttributesW(target.c_str());
  }
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SaveOutcome{SaveResult::CannotCreate, NotAFileText(true)};
    if (attributes & FILE_ATTRIBUTE_READONLY) return SaveOutcome{SaveResult::CannotCreate, WindowsErrorText(ERROR_ACCESS_DENIED)};
    // Another save of the same file holds it for a moment after its rename: wait for that.
    HANDLE probe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
      probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
      Sleep(10);
    }
    if (probe == INVALID_HANDLE_VALUE) return SaveOutcome{SaveResult::CannotCreate, WindowsErrorText(GetLastError())};
    // NUL, CON, a pipe: a name that is no file on a disk.
    const bool disk = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    if (!disk) return SaveOutcome{SaveResult::CannotCreate, NotAFileText(false)};
  }
  const std::size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == target.size()) {
    return SaveOutcome{SaveResult::CannotCreate, WindowsErrorText(ERROR_INVALID_NAME)};
  }
  dir = target.substr(0, slash);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SaveTargetProblem(const std::string& path) {
  std::wstring target, dir;
  if (const std::optional<SaveOutcome> refused = CheckTarget(path, target, dir)) return refused->error;
  // The new file is made beside the target: a file made there and gone again when closed.
  HANDLE probe = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && probe == INVALID_HANDLE_VALUE; ++attempt) {
    probe = CreateFileW(TemporaryName(dir, L".kvor-probe-").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) return FolderNotWritableText(Shown(dir));
    return WindowsErrorText(code);
  }
  CloseHandle(probe);
  return std::nullopt;
}

SaveOutcome SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::wstring target, dir;
  if (const std::optional<SaveOutcome> refused = CheckTarget(path, target, dir)) return *refused;
  const DWORD attributes = GetFileAttributesW(target.c_str());  // of the file a link leads to
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  const std::size_t slash = target.find_last_of(L'\\');
  const std::wstring prefix = Wide(SaveTemporaryPrefix(WideToUtf8(target.substr(slash + 1))));

  // Held for writing until it has the target's name, not shared for writing: no clean-up takes
  // it for a killed save's (DeleteIfNobodyHolds). Shared for reading, since the handle stays
  // open a moment after the rename, when the file is the target that others read.
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = TemporaryName(dir, prefix);
    h = CreateFileW(temp.c_str(), GENERIC_WRITE | WRITE_DAC | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // The target may be writable while its folder is not, and a save needs the folder.
    if (code == ERROR_ACCESS_DENIED) return {SaveResult::CannotCreate, FolderNotWritableText(Shown(dir))};
    return {SaveResult::CannotCreate, WindowsErrorText(code)};
  }

  const auto fail = [&](DWORD code) {
    // Deleted when the handle closes: no half-written file with passwords stays behind.
    FILE_DISPOSITION_INFO remove{TRUE};
    if (!SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove)) {
      CloseHandle(h);
      h = INVALID_HANDLE_VALUE;
      DeleteFileW(temp.c_str());
    }
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return SaveOutcome{SaveResult::WriteFailed, WindowsErrorText(code), false};
  };
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return fail(GetLastError());
    p += written;
    left -= written;
  }
  if (!FlushFileBuffers(h)) return fail(GetLastError());
  if (exists && !TakeOverRights(target, h, attributes)) return fail(GetLastError());

  // One rename, which the system carries out whole or not at all: the target's name never goes
  // missing, as it could between the two renames of ReplaceFile (a killed save left the old
  // file under its backup name and the new under its temporary one; two saves at once found
  // the name missing).
  // Windows replaces no file that is open, whatever the sharing: a program that reads it (the
  // window, kvorcfg, another save a moment after its rename) holds it for milliseconds, so the
  // rename is tried again for a while before the file counts as busy.
  bool moved = false;
  DWORD code = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kBusyAttempts && !moved; ++attempt) {
    if (attempt > 0) Sleep(10);
    moved = MoveFileExW(temp.c_str(), target.c_str(),
                        (exists ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH) != 0;
    code = moved ? ERROR_SUCCESS : GetLastError();
    if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
  }
  if (!moved) {
    if (code == ERROR_ACCESS_DENIED && exists) {
      // The file may be deleted (replaced) by this user: what stands in the way is a program
      // that holds it open.
      HANDLE deletable = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
      if (deletable != INVALID_HANDLE_VALUE) {
        CloseHandle(deletable);
        code = ERROR_SHARING_VIOLATION;
      }
    }
    SaveOutcome failed = fail(code);
    // No old file to keep: a name that can't be made ("a<b>.kcfg", a folder that went away) is
    // a file that can't be created.
    if (!exists) failed.result = SaveResult::CannotCreate;
    return failed;
  }
  CloseHandle(h);
  RemoveLeftovers(dir, prefix);
  return {};
}

namespace detail {

// A save of an earlier version killed between the two renames of ReplaceFile left the old file
// under a backup name and no file under the target's: the old file goes back to its name (a
// backup held by a running save of that version is left to it).
void RestoreAfterKilledSave(const std::string& path) {
  std::wstring target;
  if (!FullPath(Wide(path), target) || IsDevicePath(target)) return;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND) {
    return;
  }
  const std::size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == target.size()) return;
  const std::wstring dir = target.substr(0, slash);
  const std::wstring prefix = Wide(SaveTemporaryPrefix(WideToUtf8(target.substr(slash + 1))));
  // The newest backup is the file that was replaced last.
  std::wstring newest;
  ULONGLONG newestTime = 0;
  for (const std::wstring& backup : Leftovers(dir, prefix, true)) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(backup.c_str(), GetFileExInfoStandard, &data)) continue;
    const ULONGLONG time = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    if (newest.empty() || time > newestTime) {
      newest = backup;
      newestTime = time;
    }
  }
  if (!newest.empty()) MoveFileExW(newest.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
}

}  // namespace detail

}  // namespace kvor
