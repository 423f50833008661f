// Replays the fuzz target's seed corpus through the same checks as the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "configfile/Savetofile.h"
#include "sample_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kvor {
namespace {

const std::filesystem::path kCorpus = KVOR_FUZZ_CORPUS;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seeds stay what the writer makes of the defaults and of the every-field sample, so that
// they also pin the writer's bytes. They are made by scripts/make-fuzz-seeds, not by hand.
TEST(FuzzCorpus, SeedsAreTheWrittenFiles) {
  EXPECT_EQ(ReadFile(kCorpus / "defaults.kcfg"), WriteConfigImage(test::DefaultSettings()))
      << "after a change of the format: bash scripts/make-fuzz-seeds";
  EXPECT_EQ(ReadFile(kCorpus / "every-field-changed.kcfg"), WriteConfigImage(test::EveryFieldChanged()))
      << "after a change of the format: bash scripts/make-fuzz-seeds";
}

TEST(FuzzCorpus, EveryInputPassesTheFuzzChecks) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    if (!entry.is_regular_file()) continue;
    std::vector<std::uint8_t> data = ReadFile(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    LLVMFuzzerTestOneInput(data.data(), data.size());  // aborts on a failed check
    // Every prefix as well: truncated files are the commonest damage.
    for (std::size_t n = 0; n < data.size(); n += 97) {
      std::vector<std::uint8_t> prefix(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
      LLVMFuzzerTestOneInput(prefix.data(), prefix.size());
    }
    ++inputs;
  }
  EXPECT_GE(inputs, 2);
}

}  // namespace
}  // namespace kvor
