// From_data_to_edit: shows the settings in the window's controls.
//
// Each page has one table of bindings, control by control in the order the display sets them:
// which field the control stands for, in which record and by which conversion. The scale and
// the limits of a number are those of its field's catalogue row. The display walks these
// tables; the validation and kvorcfg read the same facts from them (FindBinding) instead of
// writing them down again.
//
// The display only writes controls; the settings (Settings unless others are given) stay as
// they are. It reads no control but ComboBox19 (the series on show) and ComboBox25 (for the
// enabled state of ComboBox24).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "settings/Def_global.h"
#include "settings/Limits.h"
#include "ui/Controls.h"

namespace kvor {

enum class Conversion : std::uint8_t {
  Index,         // list's item index = value; a value outside the items selects nothing
  IndexPlusOne,  // item index = value - 1 (0 selects nothing)
  FlagIndex,     // list: item 1 ("Вкл.") when nonzero, item 0 ("Выкл.") when zero
  Check,         // check box: checked when nonzero
  Integer,       // decimal digits, no grouping
  Scaled,        // value / 10^decimals, exactly the row's decimals, the locale's separator
  SourceScaled,  // PID setpoint and sensitivity: Scaled, with the decimals and range of the
                 // source (PidDecimals, PidSetpointRange in Limits.h)
  SensorId,      // 16 upper-case hexadecimal digits, most significant first
  Name,          // location name: code page 1251 up to the first zero byte or the width
  Text,          // Wi-Fi/MQTT text, decoded the same way
  Port,          // shown as Integer; typed as a whole number
  OutputType,    // item index = doty + 2 * dooc of the output (`field` is doty)
  EndCondition,  // Edit63: the field that omeo of the series selects (`field` is omeo),
                 // see EndConditionBindings
};

// `record` of the take-off fields: the series that ComboBox19 shows.
inline constexpr std::int8_t kSeriesOnShow = -1;

struct FieldBinding {
  Control control;
  FieldRef field;
  std::int8_t record;     // series, output or input from 0; kSeriesOnShow for the OT fields
  Conversion conversion;  // Integer or Scaled for a number, by the decimals of its row

  // Scaled: 1, 2 or 3, i.e. 10, 100 or 1000 stored units per unit; 0 otherwise.
  int decimals() const;
  // Integer and Scaled: the field's range; nullptr otherwise.
  const Range* limits() const;
};

// The bindings of page 0..8 in display order; empty outside.
std::span<const FieldBinding> PageBindings(int page);
// The binding of the control that stands for a field (Edit63: its EndCondition binding);
// nullptr for controls that no field feeds.
const FieldBinding* FindBinding(Control c);
// The six end conditions of a series by omeo index: opct, optm, optk, opcg, opdi, opsd, all
// shown in Edit63.
std::span<const FieldBinding> EndConditionBindings();
// The one that `omeo` selects, nullptr for any other value.
const FieldBinding* EndConditionBinding(std::int64_t omeo);
// The sensor-id edit boxes of channels 1..8 (Edit2..Edit9), each with its rom field.
std::span<const FieldBinding> SensorIdBindings();

// 995 with 1 decimal and "," gives "99,5"; -15 gives "-1,5"; 5 with 2 decimals "0,05". Exact.
std::string FormatScaled(std::int64_t value, int decimals, std::string_view separator);
// 0x1E gives "000000000000001E".
std::string FormatSensorId(std::uint64_t id);

// One control from its field of `s`. `series` (0..7) stands for kSeriesOnShow.
void ShowBinding(Controls& c, const FieldBinding& b, int series, const ControllerSettings& s = Settings);

// Every group, in page order; tab 4 shows the series that ComboBox19 selects.
void ShowSettings(Controls& c, const ControllerSettings& s = Settings);
// Tab 4 from series n (0..7 = series 1..8); ComboBox19 is not changed.
void ShowSeries(Controls& c, int n, const ControllerSettings& s = Settings);
// Tab 7; the setpoint and sensitivity in the scale of the source.
void ShowPid(Controls& c, const ControllerSettings& s = Settings);
// Edit63 from the end condition (omeo) of series n: its value, or "" for no condition.
void ShowEndConditionValue(Controls& c, int n, const ControllerSettings& s = Settings);

// The steps of ShowSettings.
void ShowChannels(Controls& c, const ControllerSettings& s = Settings);        // tab 0
void ShowStopSetpoints(Controls& c, const ControllerSettings& s = Settings);   // tab 1
void ShowHeater(Controls& c, const ControllerSettings& s = Settings);          // tab 2
void ShowDisplayGroup(Controls& c, const ControllerSettings& s = Settings);    // tab 3
void ShowDiscrete(Controls& c, const ControllerSettings& s = Settings);        // tab 5
void ShowPressure(Controls& c, const ControllerSettings& s = Settings);        // tab 6
void ShowMqtt(Controls& c, const ControllerSettings& s = Settings);            // tab 8

}  // namespace kvor
