// What the start-up benchmarks see of a program from outside, on the X server: when its window
// is mapped, when it is first drawn, and when the program has gone idle, with the processor
// time it took until then. Everything is seen through X events (the root window's
// SubstructureNotify, the Damage extension) as they come; the program's processor time is read
// from /proc while waiting for them. Linux only (startup_bench, bench/win32-startup).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace start_watch {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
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
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
               "1280x1024x24", static_cast<char*>(nullptr));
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

// One start, in milliseconds from spawning the program.
struct StartFigures {
  double mapped = 0;     // its first window mapped
  double painted = 0;    // that window first drawn into
  double idle = 0;       // the last time it drew or ran before a quiet spell
  double cpu = 0;        // processor time of the program (user and system, all threads) until then
};

// The figures by name, in the order the benchmarks print them.
struct Figure {
  const char* what;
  double StartFigures::*field;
};
inline constexpr Figure kFigures[] = {{"mapped", &StartFigures::mapped},
                                      {"first paint", &StartFigures::painted},
                                      {"idle", &StartFigures::idle},
                                      {"CPU until idle", &StartFigures::cpu}};

// How a start is judged finished: no drawing by the program and no more than `cpuSlack` of
// processor time (a blinking caret, a tooltip's timer) for `quiet`.
struct IdleRule {
  Clock::duration quiet = std::chrono::milliseconds(500);
  Clock::duration cpuSlack = std::chrono::microseconds(500);
  Clock::duration limit = std::chrono::seconds(30);
};

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of a process, all its live threads, from /proc/PID/task/*/schedstat (in ns).
inline Clock::duration ProcessorTime(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return {};
  long long ns = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string file = tasks + "/" + entry->d_name + "/schedstat";
    if (std::FILE* f = std::fopen(file.c_str(), "r")) {
      long long run = 0;
      if (std::fscanf(f, "%lld", &run) == 1) ns += run;
      std::fclose(f);
    }
  }
  ::closedir(dir);
  return std::chrono::nanoseconds(ns);
}

class StartWatch {
 public:
  explicit StartWatch(const std::string& display) : display_(display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) Fail("cannot connect to the X server " + display);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) Fail("the X server has no Damage extension");
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr) Fail("no _NET_WM_PID atom");
    pidAtom_ = atom->atom;
    std::free(atom);
    // The top-level windows there already (a Wine desktop's, say) are watched as well.
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr)) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) Watch(children[i]);
      std::free(tree);
    }
    xcb_flush(connection_);
  }
  StartWatch(const StartWatch&) = delete;
  StartWatch& operator=(const StartWatch&) = delete;
  ~StartWatch() { xcb_disconnect(connection_); }

  // Starts `argv` in `folder` with `environment` added, watches it until it is idle, then ends
  // it. Nothing when it ended by itself or showed no window in time.
  std::optional<StartFigures> Run(const std::vector<std::string>& argv, const fs::path& folder,
                                  const std::vector<std::pair<std::string, std::string>>& environment,
                                  const IdleRule& rule = {}) {
    Drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) Fail("cannot fork");
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::setenv("DISPLAY", display_.c_str(), 1);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDOUT_FILENO);
      ::dup2(devnull, STDERR_FILENO);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    std::optional<Clock::time_point> mapped, painted;
    Clock::time_point active = start;
    Clock::duration cpuThen{};  // processor time at the last activity
    bool ended = false;
    while (Clock::now() - start < rule.limit) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        const Clock::time_point seen = Clock::now();
        const std::uint8_t type = e->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
          const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(e);
          if (created->parent == root_) Watch(created->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
          watched_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window);
        } else if (type == XCB_MAP_NOTIFY) {
          const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
          if (!mapped && PidOf(window) == pid) {
            mapped = seen;
            first_ = window;
            active = seen;
          }
        } else if (type == damageEvent_) {
          const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(e);
          xcb_damage_subtract(connection_, damage->damage, XCB_NONE, XCB_NONE);
          if (PidOf(damage->drawable) == pid) {
            if (mapped && !painted && damage->drawable == first_) painted = seen;
            active = seen;
          }
        }
        std::free(e);
      }
      xcb_flush(connection_);
      if (xcb_connection_has_error(connection_)) Fail("the X connection broke");
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        ended = true;
        break;
      }
      const Clock::time_point now = Clock::now();
      const Clock::duration cpu = ProcessorTime(pid);
      if (cpu - cpuThen > rule.cpuSlack) {
        cpuThen = cpu;
        active = now;
      }
      if (painted && now - active >= rule.quiet) break;
      pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&p, 1, 2);
    }
    rusage usage{};
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, nullptr, 0, &usage);
    }
    for (auto& [window, known] : watched_) {
      if (known.pid == pid) known.pid = -1;  // pids come again
    }
    if (ended || !painted) return std::nullopt;
    // What it used after going idle (at most the slack) is counted; rusage holds the threads
    // that have ended too.
    const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return StartFigures{Ms(*mapped - start), Ms(*painted - start), Ms(active - start), cpu};
  }

 private:
  struct Known {
    xcb_damage_damage_t damage;
    long pid;  // -1 until known
  };

  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) std::free(e);
  }

  void Watch(xcb_window_t window) {
    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
    xcb_damage_create(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    watched_[window] = Known{damage, -1};
  }

  long PidOf(xcb_window_t window) {
    const auto found = watched_.find(window);
    if (found != watched_.end() && found->second.pid >= 0) return found->second.pid;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
      pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    if (found != watched_.end()) found->second.pid = pid;
    return pid;
  }

  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = 0;
  std::uint8_t damageEvent_ = 0;
  xcb_window_t first_ = 0;
  std::map<xcb_window_t, Known> watched_;
};

// The machine's load averages (1, 5 and 15 minutes), as /proc/loadavg has them: figures taken
// on a busy machine are worth less.
inline std::string LoadAverage() {
  std::string text;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, f) != nullptr) text = line;
    std::fclose(f);
  }
  // The first three fields.
  std::size_t end = 0;
  for (int field = 0; field < 3 && end != std::string::npos; ++field) end = text.find(' ', end + 1);
  return text.substr(0, end);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace start_watch
