// Edit_to_data: takes what the window's controls hold into Settings, tab by tab.
//
// Each tab has a validator that reads its controls in a fixed order, converts each value into
// the field it feeds and writes the field at once. At the first value that can't be taken it
// stops and returns that control (Control::None when the whole tab was taken). A run is no
// transaction: what was taken before the offending control stays taken.
//
// Numbers are converted exactly: the decimal value of the text times the field's scale,
// clamped into the field's range (a bound itself stays), truncated toward zero. So showing a
// stored value and taking it again never changes it. Out of range is never an error.
//
// Which field a control feeds, its scale and its range are the display's facts
// (From_data_to_edit: FindBinding); the validators add only their order and their rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/Def_global.h"
#include "settings/Limits.h"
#include "ui/Controls.h"

namespace kvor {

// ----- conversions --------------------------------------------------------------------------

// A typed number in the field's stored unit: read with `separator`, times 10^scaleDigits,
// clamped into `range`, truncated. Nothing when the text is no number.
std::optional<std::int64_t> ConvertNumber(std::string_view text, std::string_view separator,
                                          int scaleDigits, const Range& range);

// A sensor id: exactly 16 characters 0-9, A-F (upper case only), the first the most
// significant, with a correct check byte (Rom_crc_ok). Only then is `field` written.
bool Hex_to_rom(std::string_view text, std::uint64_t& field);

// A location name: the first six characters in code page 1251, padded with spaces; every byte
// below 32 becomes a space. Never refused.
void StoreLocationName(std::string_view text, LocationName& field);

// A Wi-Fi/MQTT text of at most n characters into the first n bytes of `field` (zeros behind
// the text; bytes from n on are left as they are); characters from the (n + 1)-th on are
// dropped. The converted bytes are stored even when the text is refused. Refused when one of
// its first n characters is outside space .. "z".
bool StoreText(std::string_view text, std::uint8_t* field, std::size_t n);

// Characters kept of the Wi-Fi/MQTT texts: kShortTextChars, kServerTextChars (Def_global).

// ----- the tab validators, in tab order ------------------------------------------------------

Control Edit_to_data_TCH(Controls& c);  // tab 0; every sensor id is tried, see the .cpp
Control Edit_to_data_FST(Controls& c);  // tab 1
Control Edit_to_data_HEA(Controls& c);  // tab 2
Control Edit_to_data_DIS(Controls& c);  // tab 3; never refuses
// Tab 4 into the record of series `series` (0..7, the item index of ComboBox19); the other
// records are not touched. Outside 0..7 nothing is taken.
Control Edit_to_data_OT(Controls& c, int series);
Control Edit_to_data_DIO(Controls& c);  // tab 5
Control Edit_to_data_PRS(Controls& c);  // tab 6
Control Edit_to_data_PID(Controls& c);  // tab 7
Control Edit_to_data_MQT(Controls& c);  // tab 8

// The validator of tab 0..8 (tab 4 with the series that ComboBox19 selects).
Control ValidatePage(Controls& c, int page);

// Runs the nine validators in tab order. At the first that refuses a control: opens its tab,
// focuses the control, sounds the error and returns false; the later tabs don't run.
bool Edit_to_data_all(Controls& c);

}  // namespace kvor
