// The subcommands of kvorcfg.
#pragma once

#include <span>
#include <string>

#include "settings/Def_global.h"

namespace kvor::cli {

// What kvorcfg takes from its surroundings, as the window does: the locale's decimal separator
// and the Wi-Fi/MQTT values that the window starts with.
struct Environment {
  std::string decimalSeparator;
  MqtGroup startMqt;
};

// Runs one command line (without the program's name). Returns the exit code; throws CliError.
int Run(std::span<const std::string> args, const Environment& env);

}  // namespace kvor::cli
