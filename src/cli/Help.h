// The help texts of kvorcfg, in Russian like the window's texts, with the window's labels: the
// tool's overview, each command's help (from its entry, see Command.h), and the pieces that
// several helps share.
#pragma once

#include <string>
#include <string_view>

#include "ui/Controls.h"

namespace kvor::cli {

// The tool's overview: commands, exit codes, numbers and the locale.
std::string ToolHelp(std::string_view separator);
// One command's help; "" for an unknown command.
std::string CommandHelp(std::string_view command, std::string_view separator);

// ----- pieces of the helps ---------------------------------------------------------------------

// «text»
std::string Guillemets(std::string_view text);
// The caption of a button, radio button or check box of the window, in guillemets.
std::string ButtonText(Control c);
// The tabs of the window, a line each: "<indent>K  caption".
std::string TabList(const char* indent);
// The reasons of a failed send, one a line, each under `indent`.
std::string LinkReasons(const char* indent);

}  // namespace kvor::cli
