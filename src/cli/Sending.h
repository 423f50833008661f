// What the commands that send, or would send, share: the --tab option and the controllers
// found among the HID interfaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "link/Sender_to_kvor.h"

namespace kvor::cli {

// The tab of --tab (0..8), -1 for a number of no tab (which sends nothing), nothing without
// --tab; bad usage for a text that is no number.
std::optional<int> TabOption(const ParsedArgs& a);

// Why no controller was found by the last enumeration of `hid`.
LinkError WhyNoController(HIDLibrary<DataUSB_t>& hid);

// The paths of the interfaces named exactly like the controller, in the order in which a send
// tries them (the first one gets every packet).
std::vector<std::string> Controllers(HIDLibrary<DataUSB_t>& hid);

}  // namespace kvor::cli
