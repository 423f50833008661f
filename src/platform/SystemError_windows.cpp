/*
 * Turns a Windows error code into a Russian reason. Codes with an errno counterpart go through
 * SystemErrorText, so a failure reads the same on both systems. The rest get their number,
 * followed by the system's own message where there is one.
 */
#include <windows.h>

#include <cerrno>

#include "platform/Codepage.h"
#include "platform/SystemError.h"

namespace kvor {

std::string WindowsErrorText(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    // A drive or network path that isn't there counts as a missing file or folder.
    case ERROR_BAD_NETPATH: return SystemErrorText(ENOENT);
    case ERROR_ACCESS_DENIED: return SystemErrorText(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return SystemErrorText(EBUSY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return SystemErrorText(ENOSPC);
    case ERROR_WRITE_PROTECT: return SystemErrorText(EROFS);
    case ERROR_DIRECTORY: return SystemErrorText(ENOTDIR);
    case ERROR_FILENAME_EXCED_RANGE: return SystemErrorText(ENAMETOOLONG);
    case ERROR_INVALID_NAME: return SystemErrorText(EINVAL);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return SystemErrorText(EEXIST);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return SystemErrorText(ENOMEM);
    case ERROR_TOO_MANY_OPEN_FILES: return SystemErrorText(EMFILE);
    case ERROR_NOT_SAME_DEVICE: return SystemErrorText(EXDEV);
    case ERROR_CANT_RESOLVE_FILENAME: return SystemErrorText(ELOOP);
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE: return SystemErrorText(EIO);
    // SystemErrorText has no text for this state, so it is given here.
    case ERROR_NOT_READY: return "диск не готов";
    case ERROR_NOT_SUPPORTED: return SystemErrorText(EOPNOTSUPP);
    default: break;
  }
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the function allocates the text and stores its address in buf, hence the
  // cast of &buf. IGNORE_INSERTS leaves placeholders such as %1 alone, since no arguments are
  // passed for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::string out;
  if (n > 0 && buf) {
    out = WideToUtf8(std::wstring_view(buf, n));
    // System messages usually end with a full stop and a line break, which would look wrong inside
    // the brackets below: "Text.\r\n" becomes "Text".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
      out.pop_back();
    }
  }
  // LocalFree is the release that belongs to ALLOCATE_BUFFER; the text has already been copied
  // into out.
  if (buf) LocalFree(buf);
  // Russian whatever the language of the user's Windows; the system's words follow for the
  // unusual code.
  std::string text = "системная ошибка Windows " + std::to_string(code);
  if (!out.empty()) text += " (" + out + ")";
  return text;
}

}  // namespace kvor
