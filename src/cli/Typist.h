// The values of kvorcfg set typed into the window as its user would type them, then taken as
// before a save. They come from the command line and from texts (set --from), which export and
// diff --as-set write.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "cli/Args.h"
#include "cli/Fields.h"
#include "ui/FormState.h"

namespace kvor::cli {

// The decimal separator of the numbers in a text of settings (export, set --from), whatever
// the locale: a text means the same on every machine.
inline constexpr char kTextSeparator[] = ".";

// One TAG=TEXT.
struct Assignment {
  std::string name;    // the tag as written: "fstk", "OT3.oper"
  std::string text;    // everything after the "="
  FieldTarget target;  // for a take-off field: `record` is the series it is typed into
  // Its line in a text (set --from), from 1; 0 on the command line. A text's numbers are
  // written with "." whatever the locale, and one out of its field's range is an error, where
  // the window (and the command line) would take the bound instead.
  int line = 0;
  // From standard input (--stdin): never repeated in a message, whatever the field, since a
  // password meant for another field may have come.
  bool fromInput = false;

  bool FromText() const { return line > 0; }
};

// A refusal that one of the assignments caused: its index among those typed, and the error as
// the command line words it.
struct AssignmentRefused {
  std::size_t index;
  CliError error;
};

// Types `assignments` in order into `form`, a window in which a file was opened, and takes the
// tabs typed into as before a save; Settings holds the result, which then would read back from
// its file as it is. A take-off field goes into its series: the series selector is switched
// (the series on show taken first, as opening its list does) when it shows another one.
// Throws AssignmentRefused when a value is refused, CliError (exit 2) when the window refuses a
// value that no assignment typed.
void TypeAssignments(FormState& form, std::span<const Assignment> assignments);

}  // namespace kvor::cli
