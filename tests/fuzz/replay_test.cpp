// Replays the seed corpus of one fuzz target (KVOR_FUZZ_CORPUS) through the target's own
// checks, which abort on a finding: the fuzz targets' properties hold in every normal build.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(FuzzSeeds, EverySeedAndItsPrefixesPassTheChecks) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KVOR_FUZZ_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    for (std::size_t n = 0; n <= data.size(); ++n) LLVMFuzzerTestOneInput(data.data(), n);
    ++seeds;
  }
  EXPECT_GE(seeds, 2) << KVOR_FUZZ_CORPUS;
}

}  // namespace
