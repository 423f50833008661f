// Limits: the allowed range of every numeric field in its stored unit, and the values that
// the list fields can take. Both the configuration-file reader and the input validation take
// their ranges from here; nothing else writes a range down.
#pragma once

#include <cstdint>

namespace kvor {

struct Range {
  std::int32_t min;  // inclusive
  std::int32_t max;  // inclusive

  constexpr bool Contains(std::int64_t v) const { return v >= min && v <= max; }
  constexpr std::int64_t Clamp(std::int64_t v) const { return v < min ? min : (v > max ? max : v); }
  // The same range with its minimum dropped to 0: some reader rules check only the maximum.
  constexpr Range UpToMax() const { return {0, max}; }
};

namespace Limits {

// ----- numeric fields, stored units -----
// FST
inline constexpr Range fstk{0, 1500}, fstc = fstk, fstd = fstk;  // 0.1 °C
inline constexpr Range fsti{1, 999};                              // h
inline constexpr Range fsui{1, 99};                               // min
inline constexpr Range fsp1{1, 65000};                            // 0.01 kPa
inline constexpr Range fsa1{0, 1500}, fsa2 = fsa1, fsa3 = fsa1, fsa4 = fsa1;  // 0.1 °C
// HEA
inline constexpr Range heux{300, 2500};  // each of the eight power steps, 0.1
inline constexpr Range hete{10, 1000};   // 0.1 °C
inline constexpr Range hepw{100, 9999};  // W
inline constexpr Range hemf{200, 2000};  // 0.001
inline constexpr Range heof{-150, 150};  // 0.1 V, signed
// OT
inline constexpr Range otst{0, 900};    // min
inline constexpr Range oper{1, 3600};   // s
inline constexpr Range obes{1, 1000};   // 0.1 %
inline constexpr Range omis{1, 1000};   // 0.1 %
inline constexpr Range odos{0, 500};    // 0.1 %
inline constexpr Range osrv{0, 100};    // %
inline constexpr Range ospc{0, 350}, ostc = ospc, ospd = ospc, ostd = ospc;  // 0.1 °C
inline constexpr Range opct{1, 9999};
inline constexpr Range optm{1, 9999};   // min
inline constexpr Range optk{1, 1250}, opcg = optk;  // 0.1 °C
inline constexpr Range opdi{1, 3};
inline constexpr Range opsd{8, 99};     // %
inline constexpr Range oton{1, 1250}, otof = oton;  // 0.1 °C
// DO
inline constexpr Range dotn{1, 1250}, dotf = dotn;  // 0.1 °C
// PER
inline constexpr Range prfc{1, 2000}, prfp = prfc;  // Hz
// PSK
inline constexpr Range psk_pshi{0, 65000}, psk_pslo = psk_pshi;  // 0.01 kPa
inline constexpr Range psot{-9, 9};                              // 0.1 °C, signed
inline constexpr Range psfx{0, 2000};                            // 0.01 kPa
// PSA
inline constexpr Range psa_pshi{0, 65000}, psa_pslo = psa_pshi;  // 0.01 kPa
// PID
inline constexpr Range pdus_temperature{1, 1250};  // 0.1 °C, source "Т1".."Т8"
inline constexpr Range pdus_analog{0, 65000};      // 0.01, source "Ain1", "Ain2"
inline constexpr Range pdkp{0, 9999}, pdki = pdkp, pdkd = pdkp;  // 0.01
inline constexpr Range pdpd{1, 90};                // s
inline constexpr Range pdse_temperature{0, 999};   // 0.1
inline constexpr Range pdse_analog{0, 999};        // 0.01
inline constexpr Range pdmx{5, 100};               // %
inline constexpr Range pdmn{5, 100};               // %
// MQT: the port takes the whole 16-bit range; no limit applies.
inline constexpr Range mqpt{0, 65535};

// ----- list fields: the values that their lists give -----
inline constexpr Range coun{1, 8};                                  // ComboBox9, index + 1
inline constexpr Range chku{0, 8}, chni = chku, chve = chku, chde = chku;  // channels, then "K"
inline constexpr Range cha1{0, 7}, cha2 = cha1, cha3 = cha1, cha4 = cha1;  // channels 1..8
inline constexpr Range fsdi{0, 3};
inline constexpr Range fsno{1, 8};                                  // ComboBox11, index + 1
inline constexpr Range hedi{0, 3};
inline constexpr Range hedu{1, 9}, hetu = hedu;                     // steps 1..8, "П"; index + 1
inline constexpr Range hevn{0, 2};
inline constexpr Range heno{0, 1};
inline constexpr Range dico{0, 9};
inline constexpr Range dicu{0, 3};
inline constexpr Range otkf{0, 1};
inline constexpr Range otsm{0, 2};
inline constexpr Range ocvn{0, 1};
inline constexpr Range omeo{0, 5};
inline constexpr Range onva{0, 9}, onvo = onva;
inline constexpr Range doch{0, 7};
inline constexpr Range doty{0, 1}, dooc = doty;                     // bits 0 and 1 of the type list
inline constexpr Range dost{0, 2};
inline constexpr Range dity{0, 1};
inline constexpr Range pron{0, 1};
inline constexpr Range pst1{0, 2};
inline constexpr Range psnk{0, 2};
inline constexpr Range psty{0, 1};
inline constexpr Range pdso{0, 9};
inline constexpr Range pdmd{0, 1};

// The first PID source that is no temperature channel ("Ain1"); a smaller source, no
// selection (-1) included, is a temperature source.
inline constexpr std::int32_t kFirstAnalogSource = 8;

}  // namespace Limits

// The range and the scale of the PID setpoint and sensitivity follow the source.
constexpr bool IsTemperatureSource(std::int32_t pdso) { return pdso < Limits::kFirstAnalogSource; }
constexpr const Range& PidSetpointRange(std::int32_t pdso) {
  return IsTemperatureSource(pdso) ? Limits::pdus_temperature : Limits::pdus_analog;
}
constexpr const Range& PidSensitivityRange(std::int32_t pdso) {
  return IsTemperatureSource(pdso) ? Limits::pdse_temperature : Limits::pdse_analog;
}
// Stored units per typed unit: 10 (0.1 °C) with a temperature source, 100 (0.01) otherwise.
constexpr int PidScale(std::int32_t pdso) { return IsTemperatureSource(pdso) ? 10 : 100; }

}  // namespace kvor
