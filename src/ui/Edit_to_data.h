// Edit_to_data: takes what the window's controls hold into Settings, tab by tab.
//
// Each tab has a validator that reads its controls in a fixed order, converts each value into
// the field it feeds and writes the field at once (into Settings unless other settings are
// given). At the first value that can't be taken it
// stops and returns that control (Control::None when the whole tab was taken). A run is no
// transaction: what was taken before the offending control stays taken.
//
// Numbers are converted exactly: the decimal value of the text times the field's scale,
// clamped into the field's range (a bound itself stays), truncated toward zero. So showing a
// stored value and taking it again never changes it. Out of range is never an error.
//
// Which field a control feeds is the display's fact (From_data_to_edit: FindBinding), its scale
// and range its catalogue row's; the validators add only their order and their rules.
//
// A refusal says which control, why, and what the control takes; the window's balloon tip and
// kvorcfg's message take their words from RefusalReasonText and RefusalAllowedText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Def_global.h"
#include "settings/Limits.h"
#include "ui/Controls.h"

namespace kvor {

// ----- refusals -----------------------------------------------------------------------------

enum class RefusalReason : std::uint8_t {
  None,
  Empty,              // nothing typed where a number or an item of a list is wanted
  NotANumber,
  OtherSeparator,     // a number, but written with a decimal separator other than the user's
  NotAWholeNumber,    // the port
  OutOfRange,         // the port: a whole number beyond what the field holds
  NotAnItem,          // the text of an editable list (ComboBox9, ComboBox33) is none of its items
  SensorIdLength,     // not 16 characters
  SensorIdCharacter,  // a character other than 0-9, A-F
  SensorIdCheckByte,  // 16 hexadecimal digits whose check byte is wrong
  TextCharacter,      // a character that the text field can't hold
  TextTooLong,        // more characters than the text field holds
  AboveInitialSpeed,  // the minimum speed above the initial speed (omis, obes)
  NotAboveStart,      // a stop value not above the start value stored (ospc, ospd)
  NotBelowStop,       // a start value not below the stop value (ostc, ostd)
};

// Which characters a text field holds.
enum class TextCharacters : std::uint8_t {
  None,
  Latin,     // Wi-Fi/MQTT texts: space .. "z" (IsMqtTextCharacter)
  CodePage,  // location names: whatever code page 1251 has
};

// What a validation refused; Control::None in `control` when nothing was.
struct Refusal {
  Control control = Control::None;
  RefusalReason reason = RefusalReason::None;
  // Numbers: the values that the control takes, in the field's stored unit (for the rules,
  // as far as the other value allows; min above max when none does), and its decimals.
  std::optional<Range> limits;
  std::uint8_t decimals = 0;
  std::int64_t partner = 0;   // the rules: the other value, in the same unit
  // Texts: the characters kept and which ones; the first character refused (sensor ids,
  // texts), UTF-8, empty where it is not to be repeated (a password): then `position` tells
  // which one it is (from 1). A byte that starts no UTF-8 character is `badByte`.
  std::uint8_t maxChars = 0;
  TextCharacters characters = TextCharacters::None;
  std::string character;
  std::size_t position = 0;
  std::optional<std::uint8_t> badByte;
  // An editable list: its items, which are what it takes.
  std::vector<std::string> items;

  bool Refused() const { return control != Control::None; }
  // A refusal compares equal to the control it refused (Control::None: nothing refused).
  friend bool operator==(const Refusal& r, Control c) { return r.control == c; }
};

// A number that could not be read from `text`: not a number at all, or one with the other
// separator. `limits` and `decimals` tell what the control takes (none: no limits known).
Refusal NumberRefusal(Control c, std::string_view text, std::string_view separator,
                      std::optional<Range> limits, int decimals);

// Why, in Russian ("Не число"), and what is allowed ("Допустимо от 0,0 до 150,0", "" when
// nothing is to be said), with `separator` in the numbers.
std::string RefusalReasonText(const Refusal& r, std::string_view separator);
std::string RefusalAllowedText(const Refusal& r, std::string_view separator);
// Both on one line, as kvorcfg says them.
std::string RefusalLine(std::string_view reason, std::string_view allowed);

// The error signal for a refused input: the control gets the focus (an edit with its whole text
// selected, so that typing replaces it), the error sound plays and
// a balloon at the control says why and what is allowed (none without a reason: the caller
// says why in a message box).
void ErrorSignal(Controls& c, const Refusal& refused);

// ----- conversions --------------------------------------------------------------------------

// A sensor id: exactly 16 characters 0-9, A-F (upper case only), the first the most
// significant, with a correct check byte (Rom_crc_ok). Only then is `field` written.
bool Hex_to_rom(std::string_view text, std::uint64_t& field);
// Why a text is no sensor id (RefusalReason::None when it is one), with the first character
// that is no digit 0-9, A-F in `character`.
RefusalReason SensorIdProblem(std::string_view text, std::string* character = nullptr);

// A location name: the first six characters in code page 1251, padded with spaces; every byte
// below 32 becomes a space.
void StoreLocationName(std::string_view text, LocationName& field);

// A Wi-Fi/MQTT text of at most n characters into the first n bytes of `field` (zeros behind
// the text; bytes from n on are left as they are); characters from the (n + 1)-th on are
// dropped. The converted bytes are stored even when the text is refused. Refused when one of
// its characters is outside space .. "z" or when it is longer than n characters.
bool StoreText(std::string_view text, std::uint8_t* field, std::size_t n);

// Why a text can't be taken into a text field of `n` characters holding `characters`, or
// nothing: the first character it can't hold (or the first byte that is no UTF-8), else more
// than n characters. `secret`: the character is not repeated, only its position.
std::optional<Refusal> TextProblem(Control c, std::string_view text, std::size_t n,
                                   TextCharacters characters, bool secret);

// ----- the tab validators, in tab order ------------------------------------------------------

Refusal Edit_to_data_TCH(Controls& c, ControllerSettings& s = Settings);  // tab 0; every sensor id is tried
Refusal Edit_to_data_FST(Controls& c, ControllerSettings& s = Settings);  // tab 1
Refusal Edit_to_data_HEA(Controls& c, ControllerSettings& s = Settings);  // tab 2
Refusal Edit_to_data_DIS(Controls& c, ControllerSettings& s = Settings);  // tab 3; never refuses
// Tab 4 into the record of series `series` (0..7, the item index of ComboBox19); the other
// records are not touched. Outside 0..7 nothing is taken.
Refusal Edit_to_data_OT(Controls& c, int series, ControllerSettings& s = Settings);
Refusal Edit_to_data_DIO(Controls& c, ControllerSettings& s = Settings);  // tab 5
Refusal Edit_to_data_PRS(Controls& c, ControllerSettings& s = Settings);  // tab 6
Refusal Edit_to_data_PID(Controls& c, ControllerSettings& s = Settings);  // tab 7
Refusal Edit_to_data_MQT(Controls& c, ControllerSettings& s = Settings);  // tab 8

// The validator of tab 0..8 (tab 4 with the series that ComboBox19 selects).
Refusal ValidatePage(Controls& c, int page, ControllerSettings& s = Settings);

// The first refusal of the nine validators run in tab order, with its tab; the later tabs
// don't run. `refusal` refuses nothing when all tabs were taken.
struct PageRefusal {
  int page = -1;
  Refusal refusal;
};
PageRefusal ValidateAll(Controls& c, ControllerSettings& s = Settings);

// ValidateAll, and at a refusal: opens its tab, gives the error signal (focus, sound, the
// balloon that says why) and returns false.
bool Edit_to_data_all(Controls& c, ControllerSettings& s = Settings);

// The controls that the validator of tab 0..8 takes, in its order (none for another index):
// what the tests hold against the display's bindings, so that no bound control goes untaken.
std::vector<Control> ValidationSteps(int page);

}  // namespace kvor
