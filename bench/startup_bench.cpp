// Start-up of the window program against a plain Qt window with the same mix of widgets: the
// time from spawning the program to the X server mapping its window, measured side by side
// (window, plain, window, plain, ...) so that a drift of the machine's speed hits both alike,
// once started in an ordinary folder and once in a folder of 3,000 files. It reports the
// medians and the ratio; it judges nothing.
//
//   startup_bench [--runs N] [--window PROGRAM] [--plain PROGRAM]
//
// The programs default to kvor-configurator and kvor-plain-window beside this one. Without
// DISPLAY it starts an X server of its own (Xvfb) and stops it at the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
  std::exit(1);
}

// An X server of our own, on the first free display (Xvfb chooses it and tells through a pipe).
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (::pipe(fds) != 0) Fail("no pipe");
    pid_ = ::fork();
    if (pid_ < 0) Fail("cannot fork");
    if (pid_ == 0) {
      ::close(fds[0]);
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDOUT_FILENO);
      ::dup2(devnull, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
               "-screen", "0", "1280x1024x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char ch = 0;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (number.empty()) Fail("Xvfb did not start (package xvfb)");
    display_ = ":" + number;
  }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  ~OwnXServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The X connection on which the mapping of every top-level window is seen.
class MapWatch {
 public:
  explicit MapWatch(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) Fail("cannot connect to the X server " + display);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr) Fail("no _NET_WM_PID atom");
    pidAtom_ = atom->atom;
    std::free(atom);
    xcb_flush(connection_);
  }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;
  ~MapWatch() { xcb_disconnect(connection_); }

  // Drops what has come so far.
  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) std::free(e);
  }

  // Waits until a window of process `pid` is mapped; the moment it was seen, or nothing when
  // the process ended first or `limit` passed.
  std::optional<Clock::time_point> WaitForMap(pid_t pid, Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (Clock::now() < end) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        const Clock::time_point seen = Clock::now();
        const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
        std::free(e);
        if (mapped && PidOf(window) == pid) return seen;
      }
      if (xcb_connection_has_error(connection_)) Fail("the X connection broke");
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
      pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    return std::nullopt;
  }

 private:
  long PidOf(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    long pid = -1;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
      pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return pid;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = 0;
};

// One start: spawned in `folder`, the milliseconds until its window was mapped; then ended.
double StartOnce(MapWatch& watch, const std::string& program, const std::string& display,
                 const fs::path& folder) {
  watch.Drain();
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("cannot fork");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::optional<Clock::time_point> mapped = watch.WaitForMap(pid, std::chrono::seconds(20));
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  if (!mapped) Fail(program + " showed no window");
  return std::chrono::duration<double, std::milli>(*mapped - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A folder that lives as long as this object, with `files` empty files in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(int files) {
    char pattern[] = "/tmp/kvor-startup-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Fail("no temporary folder");
    path_ = pattern;
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "settings-%04d.kcfg", i);
      std::FILE* f = std::fopen((path_ / name).c_str(), "wb");
      if (f == nullptr) Fail("cannot create the files of the folder");
      std::fclose(f);
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  std::string window = (here / "kvor-configurator").string();
  std::string plain = (here / "kvor-plain-window").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--runs") {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (i + 1 < argc && arg == "--window") {
      window = argv[++i];
    } else if (i + 1 < argc && arg == "--plain") {
      plain = argv[++i];
    } else {
      std::fprintf(stderr, "usage: startup_bench [--runs N] [--window PROGRAM] [--plain PROGRAM]\n");
      return 2;
    }
  }

  std::optional<OwnXServer> server;
  std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
  if (display.empty()) display = server.emplace().Display();
  MapWatch watch(display);

  const ScratchFolder usual(0);
  const ScratchFolder crowded(3000);
  struct Case {
    const char* name;
    const fs::path& folder;
  };
  const Case cases[] = {{"empty folder", usual.Path()}, {"3,000 files", crowded.Path()}};

  std::printf("Start-up, spawn to mapped window, X server %s, %d runs each (after 2 not counted)\n",
              display.c_str(), runs);
  std::printf("  %-14s %12s %12s %8s\n", "started in", "window, ms", "plain, ms", "ratio");
  for (const Case& c : cases) {
    for (int i = 0; i < 2; ++i) {
      StartOnce(watch, window, display, c.folder);
      StartOnce(watch, plain, display, c.folder);
    }
    std::vector<double> mine, theirs, ratios;
    for (int i = 0; i < runs; ++i) {
      mine.push_back(StartOnce(watch, window, display, c.folder));
      theirs.push_back(StartOnce(watch, plain, display, c.folder));
      ratios.push_back(mine.back() / theirs.back());
    }
    // The ratio is the median of the pairs' ratios: each pair ran at the same moment.
    std::printf("  %-14s %12.1f %12.1f %8.2f\n", c.name, Median(mine), Median(theirs),
                Median(ratios));
  }
  return 0;
}
