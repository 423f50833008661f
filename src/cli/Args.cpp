/*
 * Turns a command line into operands, flags and option values, following a table of option specs,
 * and reads whole numbers from text. ParseArgs walks the arguments once from left to right and
 * ends at the first mistake by throwing a CliError that carries an exit code and a message. Value
 * then looks an option up by the name in its spec, not by its alias.
 */
#include "cli/Args.h"

#include <limits>

namespace kvor::cli {

void Fail(std::string message) { throw CliError{kExitFailed, std::move(message)}; }
void Usage(std::string message) { throw CliError{kExitUsage, std::move(message)}; }

std::optional<std::string> ParsedArgs::Value(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> options,
                     std::string_view command) {
  ParsedArgs parsed;
  const std::string see = " (см. kvorcfg " + std::string(command) + " --help)";
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are operands too, as is everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after a help request, so a mistake further along still throws.
      parsed.help = true;
      continue;
    }
    // Only long options split at '='. "-o=x" is looked up whole, matches no "-o" and is refused.
    const std::size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, eq);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : options) {
      if (name == o.name || (o.alias != nullptr && name == o.alias)) spec = &o;
    }
    if (spec == nullptr) {
      // Named only when it looks like an option: a stray argument may be a password.
      bool looksLikeOne = name.size() == 2 || name.rfind("--", 0) == 0;
      for (std::size_t c = 1; c < name.size(); ++c) {
        looksLikeOne = looksLikeOne && ((name[c] >= 'a' && name[c] <= 'z') || name[c] == '-');
      }
      Usage((looksLikeOne ? "неизвестный параметр " + name : std::string("неизвестный параметр (сам он не выводится)")) + see);
    }
    if (!spec->takesValue) {
      if (eq != std::string::npos) Usage("параметр " + std::string(spec->name) + " не принимает значения" + see);
      parsed.flags.insert(spec->name);
      continue;
    }
    // Given twice, one of the two would be dropped without a word: `-o a.kcfg ... -o b.kcfg`
    // would write only one of them.
    if (parsed.values.count(spec->name) != 0) {
      Usage("параметр " + std::string(spec->name) + " указан дважды" + see);
    }
    if (eq != std::string::npos) {
      parsed.values[spec->name] = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even when it begins with '-'.
      parsed.values[spec->name] = args[++i];
    } else {
      Usage("параметру " + std::string(spec->name) + " нужно значение" + see);
    }
  }
  return parsed;
}

std::optional<long long> ParseWhole(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  // Empty text and a lone "-" hold no digits and give no number.
  if (i == text.size()) return std::nullopt;
  unsigned long long magnitude = 0;
  constexpr unsigned long long kLimit = std::numeric_limits<long long>::max();
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<unsigned long long>(ch - '0');
    // Checked before the multiplication, which would wrap: 18446744073709551618 is no 2.
    if (magnitude > (kLimit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  const long long value = static_cast<long long>(magnitude);
  // The magnitude never exceeds the largest long long, so negating can't overflow; the smallest
  // long long itself is therefore refused.
  return negative ? -value : value;
}

}  // namespace kvor::cli
