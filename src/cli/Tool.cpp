#include "cli/Tool.h"

#include "cli/Args.h"
#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"

namespace kvor::cli {

// Every command, in the order in which the help lists them. Each is defined in its own file
// under commands/: a new command is that file (also in CMakeLists.txt) and its line here.
#define KVORCFG_COMMANDS(X) \
  X(kDefaults)              \
  X(kDump)                  \
  X(kShow)                  \
  X(kDiff)                  \
  X(kExport)                \
  X(kSet)                   \
  X(kPackets)               \
  X(kDevices)               \
  X(kSend)                  \
  X(kHistory)

#define KVORCFG_DECLARE(command) extern const Command command;
#define KVORCFG_ADDRESS(command) &command,
KVORCFG_COMMANDS(KVORCFG_DECLARE)

namespace {
constexpr const Command* kCommands[] = {KVORCFG_COMMANDS(KVORCFG_ADDRESS)};
}  // namespace

#undef KVORCFG_ADDRESS
#undef KVORCFG_DECLARE
#undef KVORCFG_COMMANDS

std::span<const Command* const> AllCommands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
  for (const Command* c : kCommands) {
    if (name == c->name) return c;
  }
  return nullptr;
}

int Run(std::span<const std::string> args, const Environment& env) {
  if (args.empty()) Usage("не задана команда (см. kvorcfg --help)");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() > 1) {
      const std::string help = CommandHelp(args[1], env.decimalSeparator);
      if (help.empty()) Usage("неизвестная команда " + Quote(args[1]) + " (см. kvorcfg --help)");
      Print(help);
    } else {
      Print(ToolHelp(env.decimalSeparator));
    }
    return kExitOk;
  }
  if (command == "--version") {
    Print("kvorcfg " KVOR_VERSION "\n");
    return kExitOk;
  }
  const Command* c = FindCommand(command);
  if (c == nullptr) Usage("неизвестная команда " + Quote(command) + " (см. kvorcfg --help)");
  const ParsedArgs parsed = ParseArgs(args.subspan(1), c->options, c->name);
  if (parsed.help) {
    Print(CommandHelp(c->name, env.decimalSeparator));
    return kExitOk;
  }
  return c->run(parsed, env);
}

}  // namespace kvor::cli
