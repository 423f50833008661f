// One command of kvorcfg as the dispatcher, the option parser and the help see it. Each command
// is defined in its own file under commands/ and listed once in Tool.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/Args.h"
#include "cli/Environment.h"

namespace kvor::cli {

struct Command {
  const char* name;  // "set"
  // What follows "kvorcfg NAME" on its line under "Использование:" in the tool's help; "" for
  // none.
  const char* usage;
  // What it does, on its line under "Команды:" in the tool's help.
  std::string (*summary)();
  // The options it takes besides --help; the option parser takes only these.
  std::span<const OptionSpec> options;
  // Its own help (kvorcfg NAME --help); `separator` is the locale's decimal separator.
  std::string (*help)(std::string_view separator);
  // Runs it on the parsed command line; returns the exit code, throws CliError.
  int (*run)(const ParsedArgs& args, const Environment& env);
};

// Every command, in the order in which the help lists them.
std::span<const Command* const> AllCommands();
// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

}  // namespace kvor::cli
