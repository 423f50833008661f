// What the commands that send, or would send, share: the --tab option.
#pragma once

#include <optional>

#include "cli/Args.h"

namespace kvor::cli {

// The tab of --tab (0..8), -1 for a number of no tab (which sends nothing), nothing without
// --tab; bad usage for a text that is no number.
std::optional<int> TabOption(const ParsedArgs& a);

}  // namespace kvor::cli
