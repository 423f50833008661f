// Limits: the allowed range of every numeric field in its stored unit, and the values that the
// list fields can take, by the field's name: Limits::hete, Limits::PSA::pshi. They are the
// ranges of the catalogue's rows (Def_global.h), where each is written down once; the
// configuration-file reader, the input validation and kvorcfg all take their ranges from there.
#pragma once

#include <cstdint>

#include "settings/Def_global.h"
#include "settings/Range.h"

namespace kvor {

namespace Limits {

#define KVOR_LIMIT_N(type, member, def, min, max, decimals) inline constexpr Range member{min, max};
#define KVOR_LIMIT_B(type, member, def)
// One namespace per group; the names of all groups are found in Limits itself too, but for
// pshi and pslo, which both pressure groups have: Limits::PSK::pshi, Limits::PSA::pshi.
#define KVOR_LIMITS_OF(group, Record, LIST) \
  namespace group {                          \
  LIST(KVOR_LIMIT_N, KVOR_LIMIT_B)           \
  }                                          \
  using namespace group;
KVOR_GROUPS(KVOR_LIMITS_OF)
#undef KVOR_LIMITS_OF
#undef KVOR_LIMIT_B
#undef KVOR_LIMIT_N

// The PID setpoint and sensitivity of an analog source ("Ain1", "Ain2"), in 0.01; their rows
// give those of a temperature source, in 0.1.
inline constexpr Range pdus_analog{0, 65000};
inline constexpr Range pdse_analog{0, 999};

// The first PID source that is no temperature channel ("Ain1"); a smaller source, no
// selection (-1) included, is a temperature source.
inline constexpr std::int32_t kFirstAnalogSource = 8;

}  // namespace Limits

// The range and the scale of the PID setpoint and sensitivity follow the source.
constexpr bool IsTemperatureSource(std::int32_t pdso) { return pdso < Limits::kFirstAnalogSource; }
constexpr const Range& PidSetpointRange(std::int32_t pdso) {
  return IsTemperatureSource(pdso) ? Limits::pdus : Limits::pdus_analog;
}
constexpr const Range& PidSensitivityRange(std::int32_t pdso) {
  return IsTemperatureSource(pdso) ? Limits::pdse : Limits::pdse_analog;
}
// Decimals shown of the setpoint and sensitivity: those of their rows with a temperature
// source, 2 otherwise.
constexpr int PidDecimals(std::int32_t pdso) {
  return IsTemperatureSource(pdso) ? KVOR_FIELD(PidGroup, pdus).decimals : 2;
}
// The minimum power stays below the maximum power: a minimum at or above the maximum becomes
// the maximum - 1; where that leaves no room above the lowest minimum, the maximum makes way.
// The file reader and the validation both end with this.
constexpr void KeepMinimumPowerBelowMaximum(PidGroup& pid) {
  if (pid.pdmn >= pid.pdmx) pid.pdmn = static_cast<std::uint8_t>(pid.pdmx - 1);
  if (pid.pdmn < Limits::pdmn.min) {
    pid.pdmn = static_cast<std::uint8_t>(Limits::pdmn.min);
    pid.pdmx = static_cast<std::uint8_t>(Limits::pdmn.min + 1);
  }
}

// Stored units per typed unit: 10 (0.1 °C) with a temperature source, 100 (0.01) otherwise.
constexpr int PidScale(std::int32_t pdso) {
  int scale = 1;
  for (int i = 0; i < PidDecimals(pdso); ++i) scale *= 10;
  return scale;
}

}  // namespace kvor
