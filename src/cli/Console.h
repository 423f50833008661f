// kvorcfg's standard output and standard error. Every text of the program is UTF-8; this is
// the one place where it leaves the program.
//
// On Windows a console gets the text as UTF-16 through WriteConsoleW, so that Cyrillic reads
// right whatever the console's code page and the C runtime's locale; a file or a pipe gets the
// UTF-8 bytes unchanged, with the platform's CR LF line ends. Elsewhere both get the bytes as
// they are.
#pragma once

#include <string_view>

namespace kvor::cli {

enum class Stream { Out, Err };

void Write(Stream stream, std::string_view utf8);

// To standard output.
inline void Print(std::string_view utf8) { Write(Stream::Out, utf8); }

// "kvorcfg: предупреждение: <message>" on standard error: the command goes on.
void Warn(std::string_view message);

// Flushes standard output; false when any write to it failed (a full disk, a closed pipe).
bool FinishOutput();

}  // namespace kvor::cli
