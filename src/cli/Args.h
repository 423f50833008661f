// The command line of kvorcfg: the reason for ending the program with an exit code, and the
// parsing of one subcommand's options and operands.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvor::cli {

// Exit codes: success; the operation failed (file unreadable, no controller, send failed,
// files differ); bad usage or a value that the window would refuse.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Ends the program: main prints "kvorcfg: <message>" on stderr and exits with `code`. Messages
// are in Russian, like the help, and never repeat what may be a password.
struct CliError {
  int code;
  std::string message;
};

[[noreturn]] void Fail(std::string message);   // exit 1
[[noreturn]] void Usage(std::string message);  // exit 2

struct OptionSpec {
  const char* name;   // "--series"
  const char* alias;  // "-o", or nullptr
  bool takesValue;
};

struct ParsedArgs {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;  // by the option's name
  std::set<std::string> flags;                // by the option's name
  bool help = false;                          // --help or -h

  bool Has(const std::string& name) const { return flags.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
};

// Options may stand anywhere among the operands ("--name value", "--name=value", "-o value");
// "--" ends the options, so that an operand may begin with "-". An unknown option, or one
// without its value, is bad usage.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> options,
                     std::string_view command);

// A whole decimal number (an optional "-" and digits), or nothing; also nothing for a number
// that doesn't fit in a long long (never a wrapped one).
std::optional<long long> ParseWhole(std::string_view text);

}  // namespace kvor::cli
