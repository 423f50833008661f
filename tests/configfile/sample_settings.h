// Settings for the configuration-file tests: the defaults, a set in which every field differs
// from its default, and a field-by-field comparison that names what differs.
#pragma once

#include <string>
#include <vector>

#include "settings/Def_global.h"

namespace kvor::test {

// All groups at their defaults, MQT at its built-in start values.
ControllerSettings DefaultSettings();

// Every field holds a value other than its default (MQT other than the start values) that the
// reader takes unchanged; fields of equal width within a section hold distinct values where
// their ranges allow, so that two swapped fields can't go unnoticed.
ControllerSettings EveryFieldChanged();

// The fields whose bytes differ, as "OT3.oper" or "TCH.nma2".
std::vector<std::string> Differences(const ControllerSettings& a, const ControllerSettings& b);

// A valid sensor id (family 0x28, the given serial number, its CRC byte).
std::uint64_t RomWithSerial(std::uint64_t serial48);

}  // namespace kvor::test
