/*
 * Turns errno values into Russian reasons and reads a small file whole in a single pass, with one
 * reader for POSIX and one for Windows. Both refuse folders, pipes and devices and compare the
 * size with the cap before reading. A path that leads nowhere comes back as Missing, other
 * failures as Failed with a reason. Handles are closed by hand, so a new early return after the
 * open must close its handle too.
 */
#include "platform/SmallFile.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/Codepage.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvor {

std::string SystemErrorText(int err) {
  switch (err) {
    case ENOENT: return "нет такого файла или папки";
    case EACCES:
    case EPERM: return "нет доступа";
    case EISDIR: return "это папка";
    case ENOTDIR: return "часть пути — не папка";
    case EROFS: return "файловая система доступна только для чтения";
    case ENOSPC: return "на диске нет места";
#ifdef EDQUOT
    case EDQUOT: return "превышена дисковая квота";
#endif
    case EFBIG: return "файл слишком велик";
    case ENAMETOOLONG: return "слишком длинное имя файла";
#ifdef ELOOP
    case ELOOP: return "символические ссылки образуют петлю";
#endif
    case EIO: return "ошибка ввода-вывода";
    case ENOMEM: return "не хватает памяти";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return "файл занят";
    default: return std::strerror(err);
  }
}

std::string NotAFileText(bool folder) {
  return folder ? SystemErrorText(EISDIR) : "это не обычный файл, а канал, сокет или устройство";
}

namespace {

std::string TooLargeText(std::size_t maxBytes) {
  // The division rounds down: 65536 gives 64 КиБ, and 1536 gives 1 КиБ.
  return "файл больше " + std::to_string(maxBytes / 1024) + " КиБ";
}

// Starts from a fresh SmallFile, so a failure half-way through hands back none of the text read so
// far.
SmallFile Failed(std::string why) {
  SmallFile out;
  out.status = SmallFile::Status::Failed;
  out.reason = std::move(why);
  return out;
}

}  // namespace

#ifndef _WIN32

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  SmallFile out;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal from
  // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started by
  // exec.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return out;
    return Failed(SystemErrorText(errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so the value is saved before it.
    const int e = errno;
    ::close(fd);
    return Failed(SystemErrorText(e));
  }
  // Judged on the open descriptor, not the path, so the file checked is the file read even if the
  // path is replaced meanwhile.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failed(NotAFileText(S_ISDIR(st.st_mode)));
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return Failed(TooLargeText(maxBytes));
  }
  out.othersMayRead = (st.st_mode & 077) != 0;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; nothing is lost by asking again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return Failed(SystemErrorText(e));
    }
    if (n == 0) break;
    out.text.append(buffer, static_cast<std::size_t>(n));
    // The size check above can't bound a file that reports size 0, as those in /proc do; this one
    // can. With a cap of 10000, 8192 bytes pass and 12288 are refused.
    if (out.text.size() > maxBytes) {  // it grew while read
      ::close(fd);
      return Failed(TooLargeText(maxBytes));
    }
  }
  ::close(fd);
  out.status = SmallFile::Status::Read;
  return out;
}

#else  // _WIN32

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
  SmallFile out;
  const std::wstring wide = Utf8ToWide(path);
  // A folder can't be opened as a file at all ("access denied"): say what it is.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would look
  // like a folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failed(NotAFileText(true));
  }
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return out;
    if (code == ERROR_ACCESS_DENIED) return Failed(SystemErrorText(EACCES));
    if (code == ERROR_SHARING_VIOLATION) return Failed(SystemErrorText(EBUSY));
    return Failed("ошибка Windows " + std::to_string(code));
  }
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return Failed(NotAFileText(false));
  }
  if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    CloseHandle(file);
    return Failed(TooLargeText(maxBytes));
  }
  out.text.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD got = 0;
  // An empty file needs no read: got stays 0 and the result is an empty text with status Read.
  const BOOL ok = out.text.empty() || ReadFile(file, out.text.data(), static_cast<DWORD>(out.text.size()), &got, nullptr);
  CloseHandle(file);
  if (!ok) return Failed(SystemErrorText(EIO));
  // Cuts the unused tail if the file shrank after its size was taken: 100 bytes expected and 60
  // read leaves 60.
  out.text.resize(got);
  out.status = SmallFile::Status::Read;
  return out;
}

#endif

}  // namespace kvor
