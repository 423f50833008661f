// What the commands that send, or would send, share: the --tab option, the --device option and
// the list of the devices found.
#pragma once

#include <optional>
#include <string>

#include "cli/Args.h"
#include "link/SendTypes.h"

namespace kvor::cli {

// The tab of --tab (0..8), -1 for a number of no tab (which sends nothing), nothing without
// --tab; bad usage for a text that is no number.
std::optional<int> TabOption(const ParsedArgs& a);

// The devices of a search, one to a line: the candidates numbered from 1 (the numbers of
// --device), then the devices with a controller's ids that are no controller, marked "-".
std::string DeviceLines(const DeviceSearch& search);

// The device that --device names (its number in DeviceLines, or its path), or without it the one
// candidate. Several candidates and no --device: bad usage, listing them; a number that names
// none: bad usage; a path that names none: the send fails.
SendTarget ChooseDevice(const DeviceSearch& search, const std::optional<std::string>& option);

// A Russian sentence with a small first letter, to follow "kvorcfg: ...: ".
std::string LowerFirst(std::string text);

}  // namespace kvor::cli
