/*
 * Supplies the failure texts and the read loop that the POSIX and Windows readers share. Each
 * reader passes in its own system read, and the loop gathers chunks until the end of the file, an
 * error or the cap.
 */
#include "platform/RegularFile.h"

namespace kvor {

std::string TooLargeText(std::size_t maxBytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Only whole mebibytes get the larger unit: 2097152 gives 2 МиБ, while 1572864 falls through to
  // 1536 КиБ.
  if (maxBytes >= kMiB && maxBytes % kMiB == 0) return "файл больше " + std::to_string(maxBytes / kMiB) + " МиБ";
  return "файл больше " + std::to_string(maxBytes / 1024) + " КиБ";
}

std::string ChangedWhileReadText() {
  return "файл менялся, пока его читали (его записывает другая программа?); попробуйте ещё раз";
}

namespace detail {

ReadEnd ReadToEnd(const ReadSome& system, const ReadFilter& filter, std::size_t maxBytes, std::string& bytes,
                  std::string& reason) {
  // A retry passes the same string again, so the bytes of the earlier attempt must go first.
  bytes.clear();
  char buffer[64 * 1024];
  for (;;) {
    // One byte more than allowed tells a file at the cap from one over it.
    const std::size_t room = maxBytes - bytes.size() + 1;
    const std::size_t n = room < sizeof buffer ? room : sizeof buffer;
    const std::int64_t got = filter ? filter(system, buffer, n, reason) : system(buffer, n, reason);
    if (got < 0) return ReadEnd::Failed;
    if (got == 0) return ReadEnd::Done;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Leaving here keeps the size within maxBytes at the top of the loop, so the subtraction for
    // room can't wrap around.
    if (bytes.size() > maxBytes) return ReadEnd::TooLarge;
  }
}

}  // namespace detail
}  // namespace kvor
