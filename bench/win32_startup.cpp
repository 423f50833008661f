// Start-up of the Windows window program under Wine against its two yardsticks, seen from the X
// server (start_watch.h): a bare window with one label and a plain window that makes all the
// same controls before it shows. The three start in turn, round after round, in the Wine of
// the caller (scripts/with-wine), so that a drift of the machine's speed hits all alike. It
// prints every figure, the medians and the ratios of the goals; it judges nothing.
//
//   win32_startup --rounds N --window EXE --eager EXE --bare EXE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "start_watch.h"

namespace {

using namespace start_watch;

struct Program {
  const char* name;
  std::string exe;
  std::vector<StartFigures> runs;
};

StartFigures Once(StartWatch& watch, const Program& p) {
  const fs::path here = fs::current_path();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Wine now and then ends a start at once without a window; that start is made again.
    if (const auto figures = watch.Run({"wine", p.exe}, here, {})) return *figures;
  }
  Fail(std::string("win32_startup: ") + p.exe + " showed no window under Wine");
}

std::vector<double> Column(const Program& p, double StartFigures::*field) {
  std::vector<double> v;
  for (const StartFigures& f : p.runs) v.push_back(f.*field);
  return v;
}

// The median of the rounds' ratios: the two of one round started moments apart.
double Ratio(const Program& a, const Program& b, double StartFigures::*field) {
  std::vector<double> v;
  for (std::size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i) v.push_back(a.runs[i].*field / b.runs[i].*field);
  return Median(v);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 21;
  Program window{"kvor-configurator", "", {}}, eager{"eager plain window", "", {}}, bare{"bare window", "", {}};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--window") {
      window.exe = argv[i + 1];
    } else if (arg == "--eager") {
      eager.exe = argv[i + 1];
    } else if (arg == "--bare") {
      bare.exe = argv[i + 1];
    }
  }
  const char* display = std::getenv("DISPLAY");
  if (window.exe.empty() || eager.exe.empty() || bare.exe.empty() || display == nullptr) {
    std::fprintf(stderr, "usage: win32_startup --rounds N --window EXE --eager EXE --bare EXE (under Wine, DISPLAY set)\n");
    return 2;
  }
  StartWatch watch(display);
  const std::string loadBefore = LoadAverage();
  Program* programs[] = {&window, &eager, &bare};
  // Two starts of each first, not counted: Wine reads its own files into the cache.
  for (int i = 0; i < 2; ++i) {
    for (Program* p : programs) Once(watch, *p);
  }
  for (int i = 0; i < rounds; ++i) {
    for (Program* p : programs) p->runs.push_back(Once(watch, *p));
  }

  std::printf("Start-up under Wine, from spawning \"wine EXE\", in ms; %d rounds, the three in turn\n", rounds);
  std::printf("Load average before %s, after %s; %ld processors\n", loadBefore.c_str(), LoadAverage().c_str(),
              ::sysconf(_SC_NPROCESSORS_ONLN));
  for (const Program* p : programs) {
    std::printf("%s (%s)\n", p->name, p->exe.c_str());
    for (const Figure& c : kFigures) {
      std::printf("  %-15s median %7.1f:", c.what, Median(Column(*p, c.field)));
      for (double v : Column(*p, c.field)) std::printf(" %.0f", v);
      std::printf("\n");
    }
  }
  std::printf("Ratios (median of the rounds' ratios)\n");
  std::printf("  first paint,    window / eager plain: %.2f (goal: at most 0.60)\n",
              Ratio(window, eager, &StartFigures::painted));
  std::printf("  CPU until idle, window / eager plain: %.2f (goal: at most 0.50)\n",
              Ratio(window, eager, &StartFigures::cpu));
  std::printf("  idle,           window / eager plain: %.2f\n", Ratio(window, eager, &StartFigures::idle));
  std::printf("  first paint,    window / bare:        %.2f\n", Ratio(window, bare, &StartFigures::painted));
  std::printf("  CPU until idle, window / bare:        %.2f\n", Ratio(window, bare, &StartFigures::cpu));
  return 0;
}
