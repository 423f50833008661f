// The known controllers' table is the one source of their USB ids: the udev rule that gives the
// user access and the AppStream files that tell software centres which hardware the packages
// serve must carry exactly the table's models. A model added to the table and not to these
// files would be found by the program and stay closed to its user.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "link/KnownControllers.h"

namespace kvor {
namespace {

using IdPair = std::pair<unsigned, unsigned>;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<IdPair> TableIds() {
  std::set<IdPair> ids;
  for (const ControllerModel& m : kControllerModels) ids.insert({m.ids.vendor, m.ids.product});
  return ids;
}

// The vendor and product of every rule line (comments left out) that matches on both.
std::set<IdPair> UdevIds(const std::string& rules) {
  std::set<IdPair> ids;
  const std::regex vendor(R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})")re");
  const std::regex product(R"re(ATTRS\{idProduct\}=="([0-9a-f]{4})")re");
  std::size_t at = 0;
  while (at < rules.size()) {
    std::size_t end = rules.find('\n', at);
    if (end == std::string::npos) end = rules.size();
    const std::string line = rules.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::smatch v, p;
    EXPECT_TRUE(std::regex_search(line, v, vendor) && std::regex_search(line, p, product))
        << "a rule that names no vendor and product: " << line;
    if (!v.empty() && !p.empty()) ids.insert({std::stoul(v[1], nullptr, 16), std::stoul(p[1], nullptr, 16)});
  }
  return ids;
}

std::set<IdPair> ModaliasIds(const std::string& metainfo) {
  std::set<IdPair> ids;
  const std::regex modalias(R"re(<modalias>usb:v([0-9A-F]{4})p([0-9A-F]{4})d\*</modalias>)re");
  for (std::sregex_iterator m(metainfo.begin(), metainfo.end(), modalias), none; m != none; ++m) {
    ids.insert({std::stoul((*m)[1], nullptr, 16), std::stoul((*m)[2], nullptr, 16)});
  }
  return ids;
}

TEST(ModelsTable, UdevRuleGrantsAccessToEveryModelAndNoOther) {
  EXPECT_EQ(UdevIds(ReadText(KVOR_SOURCE_DIR "/packaging/70-kvor-configurator.rules")), TableIds());
}

TEST(ModelsTable, AppStreamFilesNameEveryModelAndNoOther) {
  for (const char* file : {"kvorcfg.metainfo.xml", "kvor-configurator.metainfo.xml"}) {
    EXPECT_EQ(ModaliasIds(ReadText(std::string(KVOR_SOURCE_DIR "/packaging/") + file)), TableIds()) << file;
  }
}

// The readers above find what they must: a rule and a modalias of another model are told apart.
TEST(ModelsTable, TheFileReadersSeeEachModel) {
  EXPECT_EQ(UdevIds("# 0912:a077\nSUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0912\", ATTRS{idProduct}==\"a078\", "
                    "TAG+=\"uaccess\"\n"),
            (std::set<IdPair>{{0x0912, 0xA078}}));
  EXPECT_EQ(ModaliasIds("<modalias>usb:v0912pA077d*</modalias>\n<modalias>usb:v1234pABCDd*</modalias>"),
            (std::set<IdPair>{{0x0912, 0xA077}, {0x1234, 0xABCD}}));
}

}  // namespace
}  // namespace kvor
