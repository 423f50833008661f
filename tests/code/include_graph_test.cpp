// The layers of src/ as ARCHITECTURE.md draws them, kept so: a folder includes only folders
// below it, and within a folder no two units include each other, directly or round a loop. A
// unit is a header and its source (Edit_to_data.h and Edit_to_data.cpp); the window programs'
// folders (ui/qt, ui/win32) are programs on top and are not looked into.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kvor {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KVOR_SOURCE_DIR "/src";

// From the ground up; a folder may include those before it, except the pairs that stand side
// by side.
const std::vector<std::string> kLayers = {"platform", "settings", "configfile", "link", "record", "ui", "cli"};
const std::set<std::pair<std::string, std::string>> kSideBySide = {{"configfile", "link"}, {"link", "configfile"}};

using Graph = std::map<std::string, std::set<std::string>>;  // unit -> units it includes

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every project include of the files directly in `folder`: {folder of the header, its unit}.
std::map<std::string, std::set<std::pair<std::string, std::string>>> IncludesIn(const std::string& folder) {
  std::map<std::string, std::set<std::pair<std::string, std::string>>> out;
  const std::regex include(R"re(#include "([a-z]+)/([A-Za-z0-9_]+)\.h")re");
  for (const auto& entry : fs::directory_iterator(kSource / folder)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
    std::string unit = p.stem().string();
    // A platform's half of a unit (FileIo_posix.cpp) belongs to the unit.
    for (const char* half : {"_posix", "_windows", "_linux"}) {
      const std::string suffix = half;
      if (unit.size() > suffix.size() && unit.ends_with(suffix)) unit.resize(unit.size() - suffix.size());
    }
    out[unit];
    const std::string text = ReadText(p);
    for (std::sregex_iterator m(text.begin(), text.end(), include), end; m != end; ++m) {
      out[unit].insert({(*m)[1], (*m)[2]});
    }
  }
  return out;
}

// The units of `graph` that stand in a loop, each loop's units joined by " -> ".
std::vector<std::string> Loops(const Graph& graph) {
  std::vector<std::string> loops;
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& u) {
    state[u] = 1;
    path.push_back(u);
    const auto it = graph.find(u);
    if (it != graph.end()) {
      for (const std::string& v : it->second) {
        if (state[v] == 1) {
          std::string loop;
          for (auto p = std::find(path.begin(), path.end(), v); p != path.end(); ++p) loop += *p + " -> ";
          loops.push_back(loop + v);
        } else if (state[v] == 0) {
          visit(v);
        }
      }
    }
    path.pop_back();
    state[u] = 2;
  };
  for (const auto& [u, _] : graph) {
    if (state[u] == 0) visit(u);
  }
  return loops;
}

TEST(IncludeGraph, NoUnitsIncludeEachOtherWithinAFolder) {
  for (const std::string& folder : kLayers) {
    Graph graph;
    for (const auto& [unit, includes] : IncludesIn(folder)) {
      graph[unit];
      for (const auto& [where, other] : includes) {
        if (where == folder && other != unit) graph[unit].insert(other);
      }
    }
    EXPECT_GT(graph.size(), 0u) << folder;
    for (const std::string& loop : Loops(graph)) ADD_FAILURE() << "src/" << folder << ": " << loop;
  }
}

TEST(IncludeGraph, AFolderIncludesOnlyTheFoldersBelowIt) {
  for (std::size_t layer = 0; layer < kLayers.size(); ++layer) {
    const std::string& folder = kLayers[layer];
    for (const auto& [unit, includes] : IncludesIn(folder)) {
      for (const auto& [where, other] : includes) {
        if (where == folder) continue;
        const auto below = std::find(kLayers.begin(), kLayers.begin() + static_cast<std::ptrdiff_t>(layer), where);
        EXPECT_TRUE(below != kLayers.begin() + static_cast<std::ptrdiff_t>(layer) &&
                    !kSideBySide.contains({folder, where}))
            << "src/" << folder << "/" << unit << " includes " << where << "/" << other << ".h";
      }
    }
  }
}

// The search finds a loop where there is one, and only there.
TEST(IncludeGraph, ALoopIsFound) {
  EXPECT_EQ(Loops({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}}), std::vector<std::string>{"a -> b -> c -> a"});
  EXPECT_TRUE(Loops({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}).empty());
}

}  // namespace
}  // namespace kvor
