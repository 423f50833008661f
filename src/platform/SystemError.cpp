/*
 * Makes the Russian texts for failed file operations. Errno values that mean much the same to the
 * user share one text, and the folder case of NotAFileText is taken from the same table, so its
 * wording can't drift apart. Codes that not every platform's errno.h defines stand under #ifdef.
 */
#include "platform/SystemError.h"

#include <cerrno>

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
    case EEXIST: return "файл уже существует";
    case EINVAL: return "недопустимое имя или действие";
    case ENXIO:
    case ENODEV: return "нет такого устройства";
    case EAGAIN:
#if defined(EWOULDBLOCK) && EWOULDBLOCK != EAGAIN
    // Where both names have the same value, as on Linux, a second case label would be a duplicate
    // and wouldn't compile.
    case EWOULDBLOCK:
#endif
      return "файл временно недоступен";
    case EINTR: return "действие прервано";
    case EXDEV: return "файл и папка на разных дисках";
#ifdef ESTALE
    case ESTALE: return "файл на сетевом диске больше недоступен";
#endif
#ifdef ENOTCONN
    case ENOTCONN: return "нет связи с сетевым диском";
#endif
#ifdef ETIMEDOUT
    case ETIMEDOUT: return "время ожидания истекло";
#endif
#ifdef EOVERFLOW
    // The system gives this when a file's size doesn't fit the type that should hold it, hence the
    // same text as for EFBIG.
    case EOVERFLOW: return "файл слишком велик";
#endif
#ifdef EOPNOTSUPP
    case EOPNOTSUPP: return "файловая система не поддерживает это действие";
#endif
    // The number keeps an unlisted code identifiable, and the message stays Russian whatever the
    // system's locale.
    default: return "системная ошибка " + std::to_string(err);
  }
}

std::string NotAFileText(bool folder) {
  return folder ? SystemErrorText(EISDIR) : "это не обычный файл, а канал, сокет или устройство";
}

std::string FolderNotWritableText(const std::string& folder) {
  return "в папку «" + folder + "» нельзя записывать";
}

}  // namespace kvor
