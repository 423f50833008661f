// Costs of the configuration-file writer and reader: build/bin/config_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "configfile/Tegi.h"

namespace {

using namespace kvor;

// The image that is written and the settings that each parse starts from both come from here.
ControllerSettings Defaults() {
  ControllerSettings s{};
  s.MQT = BuiltInMqtStartValues();
  ResetToDefaults(s);
  return s;
}

// Times ParseConfig over an image the caller has already built, so making the image costs nothing
// here. The settings are prepared once and never reset between iterations: from the second one on,
// the parser writes over what the one before left.
void Parse(benchmark::State& state, const std::vector<std::uint8_t>& image) {
  ControllerSettings s = Defaults();
  for (auto _ : state) {
    ParseConfig(s, image.data(), static_cast<std::int64_t>(image.size()));
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
}

void BM_WriteDefaults(benchmark::State& state) {
  const ControllerSettings s = Defaults();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The image is allocated and freed inside the loop, so the figure includes the vector's memory
    // work.
    std::vector<std::uint8_t> image = WriteConfigImage(s);
    bytes += image.size();
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteDefaults);

void BM_ParseDefaults(benchmark::State& state) { Parse(state, WriteConfigImage(Defaults())); }
BENCHMARK(BM_ParseDefaults);

void BM_ParseRandom(benchmark::State& state) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(state.range(0)));
  // The fixed seed gives the same bytes on each run, which keeps runs comparable.
  std::mt19937_64 rng(1);
  // Fills whole 8-byte words only; a shorter tail would stay zero. Both sizes below, 1 MiB and 64
  // MiB, divide by 8.
  for (std::size_t i = 0; i + 8 <= image.size(); i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(image.data() + i, &v, 8);
  }
  Parse(state, image);
}
BENCHMARK(BM_ParseRandom)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

// The hard cases for a tag search: every section open over the whole image with none of its
// fields in it, one tag after the other, and an image that is nothing but '['.
void BM_ParseWideSections(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string opening, closing;
  // Both strings follow the same order, so the section opened first is also closed first: the
  // sections overlap instead of nesting.
  for (const SectionRef& ref : FileOrder()) {
    const FileSection& s = SectionOf(ref.group);
    const Tegi::OpeningTag o = Tegi::SectionOpening(s.tmpl, ref.number);
    const Tegi::ClosingTag c = Tegi::SectionClosing(s.tmpl, ref.number);
    opening.append(o.data(), o.size());
    closing.append(c.data(), c.size());
  }
  std::vector<std::uint8_t> image(size, 'x');
  // The size must hold both tag strings, since neither copy checks it and the subtraction below is
  // unsigned.
  std::memcpy(image.data(), opening.data(), opening.size());
  std::memcpy(image.data() + size - closing.size(), closing.data(), closing.size());
  Parse(state, image);
}
BENCHMARK(BM_ParseWideSections)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

// Every byte part of a tag that eight open sections watch.
void BM_ParseDenseTags(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::string image;
  // No closing tags are added for these sections.
  for (int n = 1; n <= kSeriesCount; ++n) {
    const Tegi::OpeningTag o = Tegi::SectionOpening(Tegi::KOTx, n);
    image.append(o.data(), o.size());
  }
  while (image.size() + 13 <= size) image += "[otkf][/otkf]";
  // The pair is 6 + 7 = 13 bytes, so at most 12 spaces are added here.
  image.resize(size, ' ');
  Parse(state, std::vector<std::uint8_t>(image.begin(), image.end()));
}
BENCHMARK(BM_ParseDenseTags)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseBrackets(benchmark::State& state) {
  // Parentheses matter: braces would make a two-element list instead of a filled vector.
  Parse(state, std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), '['));
}
BENCHMARK(BM_ParseBrackets)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
