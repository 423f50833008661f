// Def_global: the one complete set of controller settings, its field descriptors and the
// sensor-id check.
//
// Every field carries the name of its four-letter tag in the configuration file. The groups
// are plain records; other units reach them directly through `Settings`. Generic code (file
// writer and reader, packet encoders, display, validation, kvorcfg) addresses fields through
// `FieldRef` descriptors made with KVOR_FIELD, so that the struct member stays the one place
// where a field's width and signedness are written down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace kvor {

// Groups, named by their configuration-file sections, in the order of the record.
enum class Group : std::uint8_t { TCH, FST, HEA, DIS, OT, DO, DI, PER, PSK, PSA, PID, MQT };
inline constexpr int kGroupCount = 12;

// Take-off series, discrete outputs and discrete inputs.
inline constexpr int kSeriesCount = 8;
inline constexpr int kOutputCount = 2;
inline constexpr int kInputCount = 3;
inline constexpr int kChannelCount = 8;

// Widths of the byte-string fields.
inline constexpr std::size_t kNameBytes = 6;      // nma1..nma4 in the file and in packets
inline constexpr std::size_t kShortTextBytes = 14; // mqlw, mqpw, mqlm, mqpm
inline constexpr std::size_t kServerTextBytes = 30; // mqsr

// A location name: six code page 1251 bytes, followed in memory by one zero byte that belongs
// to no field, so that the name can be used as a terminated string.
using LocationName = std::array<std::uint8_t, kNameBytes + 1>;
using ShortText = std::array<std::uint8_t, kShortTextBytes>;
using ServerText = std::array<std::uint8_t, kServerTextBytes>;

// Temperature channels.
struct TchGroup {
  std::uint8_t chku;  // channel of the still: 0..7 = "1".."8", 8 = "K"
  std::uint8_t chni;  // lower column point
  std::uint8_t chve;  // upper column point
  std::uint8_t chde;  // dephlegmator
  std::uint8_t cha1, cha2, cha3, cha4;  // channels of the four additional locations, 0..7
  LocationName nma1, nma2, nma3, nma4;  // names of the additional locations
  std::uint8_t coun;  // number of channels in use, 1..8
  // 1-Wire ROM codes: family code in byte 7, CRC in byte 0 (little-endian copies).
  std::uint64_t rom1, rom2, rom3, rom4, rom5, rom6, rom7, rom8;
};

// Stop setpoints.
struct FstGroup {
  std::uint16_t fstk;  // still temperature limit, 0.1 °C
  std::uint16_t fstc;  // column temperature limit, 0.1 °C
  std::uint16_t fstd;  // dephlegmator temperature limit, 0.1 °C
  std::uint8_t fsdi;   // stopping discrete input, 0 = none
  std::uint16_t fsti;  // run time limit, h
  std::uint8_t fsno;   // stop after the take-off of this series, 1..8
  std::uint16_t fsui;  // time of reduced voltage, min
  std::uint16_t fsp1;  // still pressure limit, 0.01 kPa
  std::uint16_t fsa1, fsa2, fsa3, fsa4;  // limits of the additional locations, 0.1 °C
};

// Heater.
struct HeaGroup {
  std::uint16_t hete;  // temperature threshold, 0.1 °C
  std::uint8_t hetu;   // heating step chosen by temperature, item + 1
  std::int32_t hevn;   // temperature source, index
  std::uint8_t hedi;   // discrete input that chooses a step, 0 = none
  std::uint8_t hedu;   // heating step chosen by that input, item + 1
  std::uint16_t heu1, heu2, heu3, heu4, heu5, heu6, heu7, heu8;  // step levels, 0.1
  std::uint16_t hemf;  // voltmeter multiplier, 0.001
  std::int16_t heof;   // voltmeter offset, 0.1 V, signed
  std::uint16_t hepw;  // heater power, W
  std::uint8_t heno;   // noise suppression flag
};

// Display.
struct DisGroup {
  std::uint8_t dico;  // colour combination, index
  std::int32_t dicu;  // cursor type, index
};

// One take-off series.
struct OtSeries {
  std::uint16_t otkf;  // speed follows the still temperature, flag
  std::uint16_t osrv;  // servo, %
  std::uint16_t oper;  // period, s
  std::uint16_t obes;  // initial speed, 0.1 %
  std::uint16_t omis;  // minimum speed, 0.1 %
  std::uint16_t odos;  // step of speed reduction, 0.1 %
  std::uint16_t ocvn;  // column point watched, index
  std::uint16_t ospc;  // stop at this rise, 0.1 °C
  std::uint16_t ostc;  // start again at this rise, 0.1 °C
  std::uint16_t ospd;  // stop at this difference, 0.1 °C
  std::uint16_t ostd;  // start again at this difference, 0.1 °C
  std::int32_t omeo;   // end criterion, index 0..5
  std::uint16_t optk;  // criterion 2: still temperature, 0.1 °C
  std::uint16_t opcg;  // criterion 3: column temperature, 0.1 °C
  std::uint16_t opct;  // criterion 0: number of take-offs
  std::uint16_t optm;  // criterion 1: time, min
  std::uint8_t opdi;   // criterion 4: discrete input 1..3
  std::uint16_t otst;  // stabilisation time, min
  std::int32_t otsm;   // stabilisation mode, index
  std::uint16_t opsd;  // criterion 5: share of the volume, %
  std::uint8_t onva;   // heating step above "Твыкл<", index
  std::uint8_t onvo;   // heating step above "Твкл>", index
  std::uint16_t oton;  // the "Твкл>" temperature, 0.1 °C
  std::uint16_t otof;  // the "Твыкл<" temperature, 0.1 °C
};

// One discrete output.
struct DoOutput {
  std::uint16_t doch;  // temperature channel, index
  std::uint16_t dotn;  // switching temperature, rising, 0.1 °C
  std::uint16_t dotf;  // switching temperature, falling, 0.1 °C
  std::uint16_t doty;  // contact type flag: 0 normally open, 1 normally closed
  std::int32_t dost;   // state without heating, index
  std::uint16_t dooc;  // the "о" variant of the output type, flag
};

// One discrete input.
struct DiInput {
  std::uint8_t dity;  // input type, index
};

// Peristaltic pump.
struct PerGroup {
  std::uint8_t pron;   // pump in use, flag
  std::uint16_t prfc;  // maximum frequency in continuous running, Hz
  std::uint16_t prfp;  // frequency in periodic running, Hz
};

// Still pressure sensor.
struct PskGroup {
  std::int32_t pst1;   // sensor mode, index
  std::uint16_t pshi;  // pressure at the top of the converter range, 0.01 kPa
  std::uint16_t pslo;  // pressure at converter reading 512, 0.01 kPa
  std::int32_t psnk;   // still temperature referred to normal pressure, index
  std::int8_t psot;    // still temperature correction, 0.1 °C, signed
  std::uint16_t psfx;  // fixed pressure, 0.01 kPa
};

// Additional pressure sensor.
struct PsaGroup {
  std::uint8_t psty;   // sensor in use, flag
  std::uint16_t pshi;  // pressure at the top of the converter range, 0.01 kPa
  std::uint16_t pslo;  // pressure at converter reading 512, 0.01 kPa
};

// PID regulator.
struct PidGroup {
  std::int32_t pdso;   // source, index: 0..7 temperature channels, 8 and 9 analog inputs
  std::uint16_t pdus;  // setpoint: 0.1 °C with a temperature source, else 0.01
  std::uint16_t pdkp;  // proportional gain, 0.01
  std::uint16_t pdki;  // integral gain, 0.01
  std::uint16_t pdkd;  // derivative gain, 0.01
  std::uint16_t pdpd;  // sampling period, s
  std::uint8_t pdmx;   // maximum power, %
  std::uint8_t pdmn;   // minimum power, %, below pdmx
  std::uint16_t pdse;  // sensitivity, same scale as pdus
  std::uint8_t pdmd;   // mode, index
};

// Wi-Fi and MQTT: zero-terminated texts followed by zero bytes.
struct MqtGroup {
  ShortText mqlw;   // Wi-Fi network name
  ShortText mqpw;   // Wi-Fi password
  ServerText mqsr;  // MQTT broker host name
  std::uint16_t mqpt;  // MQTT broker port
  ShortText mqlm;   // MQTT login
  ShortText mqpm;   // MQTT password
};

struct ControllerSettings {
  TchGroup TCH;
  FstGroup FST;
  HeaGroup HEA;
  DisGroup DIS;
  std::array<OtSeries, kSeriesCount> OT;  // series n is element n - 1
  std::array<DoOutput, kOutputCount> DO;  // output n is element n - 1
  std::array<DiInput, kInputCount> DI;    // input n is element n - 1
  PerGroup PER;
  PskGroup PSK;
  PsaGroup PSA;
  PidGroup PID;
  MqtGroup MQT;
};

// The one instance for the whole run. Every group is zero at program start except MQT, which
// holds its start values (see MqtStartValues below).
extern ControllerSettings Settings;

// ---------------------------------------------------------------------------------------------
// Field descriptors.

enum class FieldKind : std::uint8_t { Unsigned, Signed, Bytes };

struct FieldRef {
  Group group;
  const char* tag;      // the four letters of the file tag
  std::uint16_t offset; // within the group's record (one series, output or input for OT, DO, DI)
  std::uint8_t size;    // bytes in memory (the extra zero byte of a location name excluded)
  FieldKind kind;
};

template <class Record> struct RecordGroup;
template <> struct RecordGroup<TchGroup> { static constexpr Group value = Group::TCH; };
template <> struct RecordGroup<FstGroup> { static constexpr Group value = Group::FST; };
template <> struct RecordGroup<HeaGroup> { static constexpr Group value = Group::HEA; };
template <> struct RecordGroup<DisGroup> { static constexpr Group value = Group::DIS; };
template <> struct RecordGroup<OtSeries> { static constexpr Group value = Group::OT; };
template <> struct RecordGroup<DoOutput> { static constexpr Group value = Group::DO; };
template <> struct RecordGroup<DiInput> { static constexpr Group value = Group::DI; };
template <> struct RecordGroup<PerGroup> { static constexpr Group value = Group::PER; };
template <> struct RecordGroup<PskGroup> { static constexpr Group value = Group::PSK; };
template <> struct RecordGroup<PsaGroup> { static constexpr Group value = Group::PSA; };
template <> struct RecordGroup<PidGroup> { static constexpr Group value = Group::PID; };
template <> struct RecordGroup<MqtGroup> { static constexpr Group value = Group::MQT; };

namespace detail {
template <class T> constexpr FieldKind KindOf() {
  if constexpr (std::is_integral_v<T>) {
    return std::is_signed_v<T> ? FieldKind::Signed : FieldKind::Unsigned;
  } else {
    return FieldKind::Bytes;
  }
}
template <class T> constexpr std::uint8_t SizeOf() {
  if constexpr (std::is_same_v<T, LocationName>) {
    return static_cast<std::uint8_t>(kNameBytes);
  } else {
    return static_cast<std::uint8_t>(sizeof(T));
  }
}
}  // namespace detail

// KVOR_FIELD(FstGroup, fstk): the descriptor of one field, derived from the record itself.
#define KVOR_FIELD(Record, member)                                                        \
  ::kvor::FieldRef {                                                                      \
    ::kvor::RecordGroup<Record>::value, #member,                                          \
        static_cast<std::uint16_t>(offsetof(Record, member)),                             \
        ::kvor::detail::SizeOf<decltype(Record::member)>(),                               \
        ::kvor::detail::KindOf<decltype(Record::member)>()                                \
  }

// All fields of a group in declaration order (one record: one series, output or input).
std::span<const FieldRef> FieldsOf(Group group);
// The field of `group` whose tag is `tag`, or nullptr.
const FieldRef* FindField(Group group, std::string_view tag);
// Section code of the group in the configuration file ("TCH", "OT", ...).
const char* GroupName(Group group);
// How many records the group has: 8 for OT, 2 for DO, 3 for DI, 1 otherwise.
int RecordCount(Group group);

// The record of a group: `index` is the series, output or input from 0 (ignored elsewhere).
void* RecordOf(ControllerSettings& settings, Group group, int index = 0);
const void* RecordOf(const ControllerSettings& settings, Group group, int index = 0);

// Integer value of an integer field, sign- or zero-extended.
std::int64_t GetInt(const void* record, const FieldRef& field);
// Stores the low-order bits of `value` at the field's width (two's complement).
void SetInt(void* record, const FieldRef& field, std::int64_t value);
// The field's bytes in memory order of the file and packets: least significant byte first
// for integer fields, stored order for byte strings. `out` receives min(n, size) bytes.
void GetBytes(const void* record, const FieldRef& field, std::uint8_t* out, std::size_t n);
// Sets the first n bytes of the field from little-endian bytes (zero-extending integers when
// n is below their width). n must not exceed the field's size.
void SetBytes(void* record, const FieldRef& field, const std::uint8_t* in, std::size_t n);
// Direct access to a byte-string field.
std::uint8_t* BytesOf(void* record, const FieldRef& field);
const std::uint8_t* BytesOf(const void* record, const FieldRef& field);

// ---------------------------------------------------------------------------------------------
// Defaults and start values.

// The defaults of every group but MQT; ResetToDefaults puts them into the settings.
const TchGroup& DefaultTch();
const FstGroup& DefaultFst();
const HeaGroup& DefaultHea();
const DisGroup& DefaultDis();
OtSeries DefaultSeries(int series);  // series 1..8: oper is 10 + series
DoOutput DefaultOutput(int output);  // output 1 or 2
const DiInput& DefaultInput();
const PerGroup& DefaultPer();
const PskGroup& DefaultPsk();
const PsaGroup& DefaultPsa();
const PidGroup& DefaultPid();

// The default sensor id: family 0x28, serial number zero, CRC 0x1E.
inline constexpr std::uint64_t kDefaultRom = 0x280000000000001EULL;

// The Wi-Fi/MQTT texts: the characters that the controller takes (space to "z": Cyrillic
// letters and "{", "|", "}", "~" are refused) and how many of them each field keeps. The
// window's validation and the start-values file apply the same rule.
constexpr bool IsMqtTextCharacter(char32_t c) { return c >= 32 && c <= 122; }
inline constexpr std::size_t kShortTextChars = kShortTextBytes - 1;    // mqlw, mqpw, mqlm, mqpm
inline constexpr std::size_t kServerTextChars = kServerTextBytes - 2;  // mqsr

// The MQT values at program start. They come from a small settings file of the user's
// (see MqtStartValuesPath), and otherwise from the built-in values below.
MqtGroup BuiltInMqtStartValues();
// Where the start values are looked for: $XDG_CONFIG_HOME/kvor-configurator/start-values.ini
// (~/.config/... without it) on Linux, %APPDATA%\kvor-configurator\start-values.ini on
// Windows. Empty when neither variable nor a home folder is known.
std::string MqtStartValuesPath();
// The start values with what was wrong with their file, one Russian sentence each (the path
// first): a file that can't be read, isn't a regular file or is larger than the cap keeps every
// built-in value; a line that can't be used keeps its key's built-in value; a file that others
// may read is taken with a warning, as it holds passwords. Values are never repeated in them.
struct MqtStartValues {
  MqtGroup values;
  std::vector<std::string> warnings;
};
inline constexpr std::size_t kStartValuesMaxBytes = 8 * 1024;
// Reads the start values from the INI file at `path` (UTF-8); a missing file (or an empty
// path) gives the built-in values without a word.
MqtStartValues ReadMqtStartValues(const std::string& path);
MqtGroup LoadMqtStartValues(const std::string& path);
// Parses the text of such a file; `warnings` (if given) receives one line per unusable line.
MqtGroup ParseMqtStartValues(std::string_view iniText, std::vector<std::string>* warnings = nullptr);
// Puts the start values into Settings.MQT, called once at program start-up; returns the
// warnings, for the program to show.
std::vector<std::string> InitMqtStartValues();

// ---------------------------------------------------------------------------------------------
// Sensor ids.

// True when the 1-Wire CRC-8 of bytes 7 down to 1 equals byte 0 (byte 0 least significant).
bool Rom_crc_ok(const std::uint8_t rom[8]);
bool Rom_crc_ok(std::uint64_t rom);
// One step of the Dallas/Maxim CRC-8 table (exposed for tests and for the sensor-id reset).
std::uint8_t Crc8Table(std::uint8_t index);

}  // namespace kvor
