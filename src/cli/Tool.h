// kvorcfg as a whole: the list of its commands (each one a Command, see Command.h) and the run
// of one command line.
#pragma once

#include <span>
#include <string>

#include "cli/Environment.h"

namespace kvor::cli {

// Runs one command line (without the program's name). Returns the exit code; throws CliError.
int Run(std::span<const std::string> args, const Environment& env);

}  // namespace kvor::cli
