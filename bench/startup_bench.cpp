// Start-up of the window program against a plain Qt window with the same mix of widgets: from
// spawning the program to the X server mapping its window, to its first paint, and to the
// program going idle, with its processor time until then (start_watch.h), measured side by
// side (window, plain, window, plain, ...) so that a drift of the machine's speed hits both
// alike, once started in an ordinary folder and once in a folder of 3,000 files. It reports
// the medians and the ratios; it judges nothing.
//
//   startup_bench [--runs N] [--window PROGRAM] [--plain PROGRAM]
//
// The programs default to kvor-configurator and kvor-plain-window beside this one. Without
// DISPLAY it starts an X server of its own (Xvfb) and stops it at the end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "start_watch.h"

namespace {

using namespace start_watch;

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

// One start of `program` in `folder`, as a user's desktop starts it.
StartFigures StartOnce(StartWatch& watch, const std::string& program, const fs::path& folder) {
  const std::optional<StartFigures> figures = watch.Run({program}, folder, {{"QT_QPA_PLATFORM", "xcb"}});
  if (!figures) Fail("startup_bench: " + program + " showed no window");
  return *figures;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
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
  StartWatch watch(display);

  const ScratchFolder usual(0);
  const ScratchFolder crowded(3000);
  struct Case {
    const char* name;
    const fs::path& folder;
  };
  const Case cases[] = {{"empty folder", usual.Path()}, {"3,000 files", crowded.Path()}};

  std::printf("Start-up from spawn, in ms, X server %s, %d runs each (after 2 not counted)\n",
              display.c_str(), runs);
  std::printf("Load average at the start %s; %ld processors\n", LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("  %-14s %-15s %10s %10s %8s\n", "started in", "", "window", "plain", "ratio");
  for (const Case& c : cases) {
    for (int i = 0; i < 2; ++i) {
      StartOnce(watch, window, c.folder);
      StartOnce(watch, plain, c.folder);
    }
    std::vector<StartFigures> mine, theirs;
    for (int i = 0; i < runs; ++i) {
      mine.push_back(StartOnce(watch, window, c.folder));
      theirs.push_back(StartOnce(watch, plain, c.folder));
    }
    for (const Figure& col : kFigures) {
      std::vector<double> a, b, ratios;
      for (int i = 0; i < runs; ++i) {
        a.push_back(mine[static_cast<std::size_t>(i)].*col.field);
        b.push_back(theirs[static_cast<std::size_t>(i)].*col.field);
        ratios.push_back(a.back() / b.back());
      }
      // The ratio is the median of the pairs' ratios: each pair ran at the same moment.
      std::printf("  %-14s %-15s %10.1f %10.1f %8.2f%s\n", c.name, col.what, Median(a), Median(b),
                  Median(ratios), col.field == &StartFigures::painted ? "  (goal: at most 1.20)" : "");
    }
  }
  std::printf("Load average at the end %s\n", LoadAverage().c_str());
  return 0;
}
