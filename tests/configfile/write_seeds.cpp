// Writes the configuration-file seeds of the fuzz targets into the folder given: the file that
// the writer makes of the defaults and the one it makes of the every-field sample. The seeds are
// made by this program (scripts/make-fuzz-seeds), never edited by hand; FuzzCorpus checks that
// the committed ones are still what it makes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "configfile/Savetofile.h"
#include "sample_settings.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  using kvor::WriteConfigImage;
  if (!Write(folder / "defaults.kcfg", WriteConfigImage(kvor::test::DefaultSettings())) ||
      !Write(folder / "every-field-changed.kcfg", WriteConfigImage(kvor::test::EveryFieldChanged()))) {
    std::fprintf(stderr, "write_seeds: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
