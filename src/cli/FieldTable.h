// The fields that `kvorcfg set` takes, tab by tab, as its help lists them.
#pragma once

#include <string>
#include <string_view>

namespace kvor::cli {

// One line a field under the caption of each tab: the tag as set takes it, the window's label,
// and what TEXT may be (with the locale's decimal separator `separator`).
std::string FieldTable(std::string_view separator);

}  // namespace kvor::cli
