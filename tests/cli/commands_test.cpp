// The list of kvorcfg's commands as the dispatcher, the option parser and the helps walk it:
// every command found by its name, and every option it parses explained in its own help.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Help.h"
#include "cli/Window.h"

namespace kvor::cli {
namespace {

TEST(CommandList, EveryCommandIsFoundByItsNameAndNoOther) {
  std::set<std::string> names;
  for (const Command* c : AllCommands()) {
    EXPECT_TRUE(names.insert(c->name).second) << "two commands named " << c->name;
    EXPECT_EQ(FindCommand(c->name), c) << c->name;
  }
  EXPECT_FALSE(names.empty());
  for (const std::string_view other : {"", "help", "--help", "Set", "se", "sets"}) {
    EXPECT_EQ(FindCommand(other), nullptr) << other;
  }
}

TEST(CommandList, EachHelpExplainsTheOptionsThatItsCommandTakes) {
  for (const Command* c : AllCommands()) {
    const std::string help = CommandHelp(c->name, ",");
    EXPECT_EQ(help.rfind(std::string("kvorcfg ") + c->name, 0), 0u) << c->name;
    const std::string first = help.substr(0, help.find('\n'));
    for (const OptionSpec& o : c->options) {
      // In the usage line too ("-o OUT.kcfg", "[--stdin TAG,...]", "[--secrets]"), as in the
      // overview; all but --any-file, which every command that opens a file takes and the
      // overview explains once.
      if (std::string_view(o.name) == kAnyFile) continue;
      const std::string spelt = std::string(o.alias != nullptr ? o.alias : o.name) + (o.takesValue ? " " : "]");
      EXPECT_NE(first.find(spelt), std::string::npos) << c->name << ": " << o.name;
      // The option's line: "  -o, --output OUT   ..." or "  --tab K   ...".
      const std::string line = "\n  " + (o.alias != nullptr ? std::string(o.alias) + ", " : std::string()) + o.name + " ";
      EXPECT_NE(help.find(line), std::string::npos) << c->name << ": " << o.name;
    }
  }
  EXPECT_EQ(CommandHelp("frobnicate", ","), "");
}

TEST(CommandList, TheOverviewListsEveryCommandInItsOrder) {
  const std::string overview = ToolHelp(",");
  std::size_t usage = 0, summary = 0;
  for (const Command* c : AllCommands()) {
    const std::string name = c->name;
    const std::size_t u = overview.find("\n  kvorcfg " + name + (*c->usage != '\0' ? " " : "\n"), usage);
    ASSERT_NE(u, std::string::npos) << name;
    const std::size_t s = overview.find("\n  " + name + " ", summary);
    ASSERT_NE(s, std::string::npos) << name;
    EXPECT_NE(overview.find(c->summary(), s), std::string::npos) << name;
    usage = u + 1;
    summary = s + 1;
  }
}

}  // namespace
}  // namespace kvor::cli
