// Another program that rewrites a file again and again while the tests read it: cut to nothing
// first, as cp does, then one of two images written whole or only its first half, in turn.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvor {

class FileRewriter {
 public:
  // Starts the rewriting child; Started() says whether it runs, Stop() ends it.
  FileRewriter(const std::string& path, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
      : child_(::fork()) {
    if (child_ != 0) return;
    for (int i = 0;; ++i) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      const std::vector<std::uint8_t>& data = i % 2 ? a : b;
      const std::size_t n = i % 3 == 0 ? data.size() / 2 : data.size();
      if (fd >= 0) {
        if (::write(fd, data.data(), n) < 0) _exit(1);
        ::close(fd);
      }
    }
  }
  // Also when a test ends early: the child never outlives it.
  ~FileRewriter() { Stop(); }
  FileRewriter(const FileRewriter&) = delete;
  FileRewriter& operator=(const FileRewriter&) = delete;

  bool Started() const { return child_ > 0; }

  void Stop() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_;
};

}  // namespace kvor
#endif
