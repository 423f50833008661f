// Lines of standard input for kvorcfg: texts that must not stand on the command line, where
// every user of the machine can see them.
#pragma once

#include <cstddef>
#include <string>

namespace kvor::cli {

// One line of standard input without its line end; false at its end. At a terminal the user is
// asked for it by `prompt`, and what is typed isn't shown.
bool ReadInputLine(const std::string& prompt, std::string& line);

// All of standard input as UTF-8 (at a Windows console up to Ctrl+Z); false when it holds more
// than `maxBytes`.
bool ReadAllInput(std::string& text, std::size_t maxBytes);

}  // namespace kvor::cli
