// Settings as text: lines in set's own grammar, TAG=TEXT, one a field, grouped by the window's
// tabs, that `kvorcfg set --from` reads back. export and diff --as-set write such texts; every
// number in them is written with "." whatever the locale, and their first line names the
// program's version and that separator, so that a text means the same on every machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Environment.h"
#include "cli/Typist.h"
#include "settings/Def_global.h"

namespace kvor::cli {

// Limits of a text that set reads: a longer line or a larger text is refused (nothing a text of
// settings holds comes near them).
inline constexpr std::size_t kMaxTextLineBytes = 4096;
inline constexpr std::size_t kMaxTextBytes = 1 << 20;

// What a text is to hold.
struct TextRequest {
  bool all = false;      // every field, not only those in which the target differs from the base
  int tab = -1;          // only the fields of this tab (0..8), each of them; -1: every tab
  bool secrets = false;  // the passwords too; without it a comment line stands in for each
  std::string about;     // what the text is, for its second line ("все поля")
};

struct SettingsText {
  std::string text;
  // Where set --from of the text on `base` would not give `target` back: the lines that it
  // would refuse, the fields that would come out otherwise.
  std::vector<std::string> warnings;
};

// The lines that turn `base` into `target`, as requested, in the window's order. Besides the
// fields asked for, it holds those that typing the others would change (the end condition of a
// series after its values, say), so that set --from of the text on `base` gives `target`; the
// text is checked so, and what would not come back is in the warnings.
SettingsText WriteSettingsText(const ControllerSettings& base, const ControllerSettings& target,
                               const TextRequest& request, const Environment& env);
// The text on standard output, its warnings on standard error.
void PrintSettingsText(const SettingsText& t);

// The assignments of a text, in order: blank lines and lines whose first character other than
// a blank is "#" are skipped; every other line is TAG=TEXT (blanks around TAG don't count, TEXT
// is all after the "=" as it is). A line that is no assignment, names no field, is longer than
// kMaxTextLineBytes or is no UTF-8 text is bad usage, named by `origin` (the file, "" for none)
// and its number.
std::vector<Assignment> ReadSettingsText(std::string_view text, const std::string& origin);

// "a.txt, строка 3" ("строка 3" without an origin).
std::string LinePlace(const std::string& origin, int line);

}  // namespace kvor::cli
