// The help texts of kvorcfg, in Russian like the window's texts, with the window's labels.
#pragma once

#include <string>
#include <string_view>

namespace kvor::cli {

// The tool's overview: commands, exit codes, numbers and the locale.
std::string ToolHelp(std::string_view separator);
// One command's help; "" for an unknown command.
std::string CommandHelp(std::string_view command, std::string_view separator);

}  // namespace kvor::cli
