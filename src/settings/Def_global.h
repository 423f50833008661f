// Def_global: the one complete set of controller settings, the catalogue of its fields and the
// sensor-id check.
//
// Every field is written down once, as one row of its group's list below: its type, its name
// (the four-letter tag of the configuration file), its default, its range and the decimals that
// the window shows. The group's record, its defaults, its value limits (Limits.h) and its
// descriptors (`FieldRef`) are all made from that list. Generic code (file writer and reader,
// packet encoders, display, validation, kvorcfg) addresses fields through the descriptors, and
// the tables of those units name a field by its record and member (KVOR_FIELD), so that each of
// them holds only what is its own: an order and a rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "settings/Range.h"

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

// The Wi-Fi/MQTT texts: the characters that the controller takes (space to "z": Cyrillic
// letters and "{", "|", "}", "~" are refused) and how many of them each field keeps: the
// zero-terminated text leaves one byte of a short text, two of the server's. The window's
// validation, the start-values file and kvorcfg all go by these.
inline constexpr char32_t kFirstTextCharacter = 32;
inline constexpr char32_t kLastTextCharacter = 122;
constexpr bool IsMqtTextCharacter(char32_t c) { return c >= kFirstTextCharacter && c <= kLastTextCharacter; }
inline constexpr std::size_t kShortTextChars = kShortTextBytes - 1;    // mqlw, mqpw, mqlm, mqpm
inline constexpr std::size_t kServerTextChars = kServerTextBytes - 2;  // mqsr

// The default sensor id: family 0x28, serial number zero, CRC 0x1E.
inline constexpr std::uint64_t kDefaultRom = 0x280000000000001EULL;

// A text of a default: its bytes, then zeros.
template <std::size_t N> constexpr std::array<std::uint8_t, N> FixedText(std::string_view s) {
  std::array<std::uint8_t, N> a{};
  for (std::size_t i = 0; i < s.size() && i < N; ++i) a[i] = static_cast<std::uint8_t>(s[i]);
  return a;
}

// ---------------------------------------------------------------------------------------------
// The fields of each group, in the order of its record. One row per field:
//
//   N(type, member, default, min, max, decimals)
//     a number: its range in the stored unit (for a list or a flag: the values that its list
//     or check box gives) and how many decimals the window shows (one stored unit is
//     10^-decimals of a typed one: 1 for 0.1 °C, 2 for 0.01 kPa, 0 for whole numbers)
//   B(type, member, default)
//     a sensor id or a text, checked by its own rules: no range, no decimals
//
// The default of a series or an output may use `n`, its number (1..8, 1..2). The MQT defaults
// are the built-in start values of Wi-Fi and MQTT (the reset leaves that group alone).

// Temperature channels.
#define KVOR_TCH_FIELDS(N, B)                                                                   \
  N(std::uint8_t, chku, 3, 0, 8, 0)  /* channel of the still: 0..7 = "1".."8", 8 = "K" */       \
  N(std::uint8_t, chni, 2, 0, 8, 0)  /* lower column point */                                   \
  N(std::uint8_t, chve, 1, 0, 8, 0)  /* upper column point */                                   \
  N(std::uint8_t, chde, 0, 0, 8, 0)  /* dephlegmator */                                         \
  N(std::uint8_t, cha1, 4, 0, 7, 0)  /* channels of the four additional locations, 0..7 */      \
  N(std::uint8_t, cha2, 5, 0, 7, 0)                                                             \
  N(std::uint8_t, cha3, 6, 0, 7, 0)                                                             \
  N(std::uint8_t, cha4, 7, 0, 7, 0)                                                             \
  /* names of the additional locations, code page 1251: "Радиат", "Улица ", "Водавх", "Спирт " */ \
  B(LocationName, nma1, FixedText<kNameBytes + 1>("\xD0\xE0\xE4\xE8\xE0\xF2"))                  \
  B(LocationName, nma2, FixedText<kNameBytes + 1>("\xD3\xEB\xE8\xF6\xE0\x20"))                  \
  B(LocationName, nma3, FixedText<kNameBytes + 1>("\xC2\xEE\xE4\xE0\xE2\xF5"))                  \
  B(LocationName, nma4, FixedText<kNameBytes + 1>("\xD1\xEF\xE8\xF0\xF2\x20"))                  \
  N(std::uint8_t, coun, 1, 1, 8, 0)  /* number of channels in use, list item + 1 */             \
  /* 1-Wire ROM codes: family code in byte 7, CRC in byte 0 (little-endian copies) */           \
  B(std::uint64_t, rom1, kDefaultRom) B(std::uint64_t, rom2, kDefaultRom)                       \
  B(std::uint64_t, rom3, kDefaultRom) B(std::uint64_t, rom4, kDefaultRom)                       \
  B(std::uint64_t, rom5, kDefaultRom) B(std::uint64_t, rom6, kDefaultRom)                       \
  B(std::uint64_t, rom7, kDefaultRom) B(std::uint64_t, rom8, kDefaultRom)

// Stop setpoints.
#define KVOR_FST_FIELDS(N, B)                                                                   \
  N(std::uint16_t, fstk, 991, 0, 1500, 1)   /* still temperature limit, °C */                   \
  N(std::uint16_t, fstc, 950, 0, 1500, 1)   /* column temperature limit, °C */                  \
  N(std::uint16_t, fstd, 750, 0, 1500, 1)   /* dephlegmator temperature limit, °C */            \
  N(std::uint8_t, fsdi, 3, 0, 3, 0)         /* stopping discrete input, 0 = none */             \
  N(std::uint16_t, fsti, 72, 1, 999, 0)     /* run time limit, h */                             \
  N(std::uint8_t, fsno, 5, 1, 8, 0)         /* stop after the take-off of this series */        \
  N(std::uint16_t, fsui, 1, 1, 99, 0)       /* time of reduced voltage, min */                  \
  N(std::uint16_t, fsp1, 650, 1, 65000, 2)  /* still pressure limit, kPa */                     \
  N(std::uint16_t, fsa1, 1500, 0, 1500, 1)  /* limits of the additional locations, °C */        \
  N(std::uint16_t, fsa2, 1500, 0, 1500, 1)                                                      \
  N(std::uint16_t, fsa3, 1500, 0, 1500, 1)                                                      \
  N(std::uint16_t, fsa4, 1500, 0, 1500, 1)

// Heater.
#define KVOR_HEA_FIELDS(N, B)                                                                   \
  N(std::uint16_t, hete, 740, 10, 1000, 1)  /* temperature threshold, °C */                     \
  N(std::uint8_t, hetu, 7, 1, 9, 0)         /* heating step chosen by temperature, item + 1 */  \
  N(std::int32_t, hevn, 1, 0, 2, 0)         /* temperature source, index */                     \
  N(std::uint8_t, hedi, 0, 0, 3, 0)         /* discrete input that chooses a step, 0 = none */  \
  N(std::uint8_t, hedu, 5, 1, 9, 0)         /* heating step chosen by that input, item + 1 */   \
  N(std::uint16_t, heu1, 300, 300, 2500, 1) /* levels of the heating steps 1..8 */              \
  N(std::uint16_t, heu2, 500, 300, 2500, 1)                                                     \
  N(std::uint16_t, heu3, 800, 300, 2500, 1)                                                     \
  N(std::uint16_t, heu4, 1000, 300, 2500, 1)                                                    \
  N(std::uint16_t, heu5, 1150, 300, 2500, 1)                                                    \
  N(std::uint16_t, heu6, 1500, 300, 2500, 1)                                                    \
  N(std::uint16_t, heu7, 1850, 300, 2500, 1)                                                    \
  N(std::uint16_t, heu8, 2500, 300, 2500, 1)                                                    \
  N(std::uint16_t, hemf, 1085, 200, 2000, 3) /* voltmeter multiplier */                         \
  N(std::int16_t, heof, 0, -150, 150, 1)    /* voltmeter offset, V, signed */                   \
  N(std::uint16_t, hepw, 2000, 100, 9999, 0) /* heater power, W */                              \
  N(std::uint8_t, heno, 0, 0, 1, 0)         /* noise suppression flag */

// Display.
#define KVOR_DIS_FIELDS(N, B)                                                                   \
  N(std::uint8_t, dico, 2, 0, 9, 0)  /* colour combination, index */                            \
  N(std::int32_t, dicu, 0, 0, 3, 0)  /* cursor type, index */

// One take-off series.
#define KVOR_OT_FIELDS(N, B)                                                                    \
  N(std::uint16_t, otkf, 0, 0, 1, 0)         /* speed follows the still temperature, flag */    \
  N(std::uint16_t, osrv, 55, 0, 100, 0)      /* servo, % */                                     \
  N(std::uint16_t, oper, 10 + n, 1, 3600, 0) /* period, s */                                    \
  N(std::uint16_t, obes, 500, 1, 1000, 1)    /* initial speed, % */                             \
  N(std::uint16_t, omis, 50, 1, 1000, 1)     /* minimum speed, % */                             \
  N(std::uint16_t, odos, 10, 0, 500, 1)      /* step of speed reduction, % */                   \
  N(std::uint16_t, ocvn, 1, 0, 1, 0)         /* column point watched, index */                  \
  N(std::uint16_t, ospc, 3, 0, 350, 1)       /* stop at this rise, °C */                        \
  N(std::uint16_t, ostc, 1, 0, 350, 1)       /* start again at this rise, °C */                 \
  N(std::uint16_t, ospd, 3, 0, 350, 1)       /* stop at this difference, °C */                  \
  N(std::uint16_t, ostd, 1, 0, 350, 1)       /* start again at this difference, °C */           \
  N(std::int32_t, omeo, 1, 0, 5, 0)          /* end criterion, index */                         \
  N(std::uint16_t, optk, 921, 1, 1250, 1)    /* criterion 2: still temperature, °C */           \
  N(std::uint16_t, opcg, 965, 1, 1250, 1)    /* criterion 3: column temperature, °C */          \
  N(std::uint16_t, opct, 200, 1, 9999, 0)    /* criterion 0: number of take-offs */             \
  N(std::uint16_t, optm, 60, 1, 9999, 0)     /* criterion 1: time, min */                       \
  N(std::uint8_t, opdi, 1, 1, 3, 0)          /* criterion 4: discrete input */                  \
  N(std::uint16_t, otst, 0, 0, 900, 0)       /* stabilisation time, min */                      \
  N(std::int32_t, otsm, 0, 0, 2, 0)          /* stabilisation mode, index */                    \
  N(std::uint16_t, opsd, 8, 8, 99, 0)        /* criterion 5: share of the volume, % */          \
  N(std::uint8_t, onva, 0, 0, 9, 0)          /* heating step above "Твыкл<", index */           \
  N(std::uint8_t, onvo, 0, 0, 9, 0)          /* heating step above "Твкл>", index */            \
  N(std::uint16_t, oton, 400, 1, 1250, 1)    /* the "Твкл>" temperature, °C */                  \
  N(std::uint16_t, otof, 300, 1, 1250, 1)    /* the "Твыкл<" temperature, °C */

// One discrete output.
#define KVOR_DO_FIELDS(N, B)                                                                    \
  N(std::uint16_t, doch, n - 1, 0, 7, 0)                   /* temperature channel, index */     \
  N(std::uint16_t, dotn, n == 1 ? 400 : 500, 1, 1250, 1)   /* switching temperature, rising */  \
  N(std::uint16_t, dotf, n == 1 ? 300 : 400, 1, 1250, 1)   /* switching temperature, falling */ \
  N(std::uint16_t, doty, 0, 0, 1, 0)  /* contact type flag: 0 normally open, 1 normally closed */ \
  N(std::int32_t, dost, 1, 0, 2, 0)   /* state without heating, index */                        \
  N(std::uint16_t, dooc, 0, 0, 1, 0)  /* the "о" variant of the output type, flag */

// One discrete input.
#define KVOR_DI_FIELDS(N, B) N(std::uint8_t, dity, 0, 0, 1, 0) /* input type, index */

// Peristaltic pump.
#define KVOR_PER_FIELDS(N, B)                                                                   \
  N(std::uint8_t, pron, 0, 0, 1, 0)        /* pump in use, flag */                              \
  N(std::uint16_t, prfc, 150, 1, 2000, 0)  /* maximum frequency in continuous running, Hz */    \
  N(std::uint16_t, prfp, 250, 1, 2000, 0)  /* frequency in periodic running, Hz */

// Still pressure sensor.
#define KVOR_PSK_FIELDS(N, B)                                                                   \
  N(std::int32_t, pst1, 0, 0, 2, 0)         /* sensor mode, index */                            \
  N(std::uint16_t, pshi, 689, 0, 65000, 2)  /* pressure at the top of the converter range, kPa */ \
  N(std::uint16_t, pslo, 47, 0, 65000, 2)   /* pressure at converter reading 512, kPa */        \
  N(std::int32_t, psnk, 0, 0, 2, 0)         /* still temperature referred to normal pressure */ \
  N(std::int8_t, psot, 0, -9, 9, 1)         /* still temperature correction, °C, signed */      \
  N(std::uint16_t, psfx, 400, 0, 2000, 2)   /* fixed pressure, kPa */

// Additional pressure sensor.
#define KVOR_PSA_FIELDS(N, B)                                                                   \
  N(std::uint8_t, psty, 0, 0, 1, 0)         /* sensor in use, flag */                           \
  N(std::uint16_t, pshi, 689, 0, 65000, 2)  /* pressure at the top of the converter range, kPa */ \
  N(std::uint16_t, pslo, 47, 0, 65000, 2)   /* pressure at converter reading 512, kPa */

// PID regulator. The range and the decimals of the setpoint and the sensitivity are those of a
// temperature source; an analog source has its own (Limits.h: PidSetpointRange).
#define KVOR_PID_FIELDS(N, B)                                                                   \
  N(std::int32_t, pdso, 8, 0, 9, 0)        /* source: 0..7 temperature channels, 8, 9 analog */ \
  N(std::uint16_t, pdus, 100, 1, 1250, 1)  /* setpoint */                                       \
  N(std::uint16_t, pdkp, 9000, 0, 9999, 2) /* proportional gain */                              \
  N(std::uint16_t, pdki, 100, 0, 9999, 2)  /* integral gain */                                  \
  N(std::uint16_t, pdkd, 2000, 0, 9999, 2) /* derivative gain */                                \
  N(std::uint16_t, pdpd, 1, 1, 90, 0)      /* sampling period, s */                             \
  N(std::uint8_t, pdmx, 100, 5, 100, 0)    /* maximum power, % */                               \
  N(std::uint8_t, pdmn, 5, 5, 100, 0)      /* minimum power, %, below pdmx */                   \
  N(std::uint16_t, pdse, 4, 0, 999, 1)     /* sensitivity, the scale of pdus */                 \
  N(std::uint8_t, pdmd, 0, 0, 1, 0)        /* mode, index */

// Wi-Fi and MQTT: zero-terminated texts followed by zero bytes, and the port (its whole 16-bit
// range).
#define KVOR_MQT_FIELDS(N, B)                                                                   \
  B(ShortText, mqlw, FixedText<kShortTextBytes>("zilgc_rq"))             /* Wi-Fi network */    \
  B(ShortText, mqpw, FixedText<kShortTextBytes>("qzk_rvt"))              /* Wi-Fi password */   \
  B(ServerText, mqsr, FixedText<kServerTextBytes>("broker.example.org")) /* MQTT broker */      \
  N(std::uint16_t, mqpt, 12345, 0, 65535, 0)                             /* MQTT broker port */ \
  B(ShortText, mqlm, FixedText<kShortTextBytes>("aaivt_wmih"))           /* MQTT login */       \
  B(ShortText, mqpm, FixedText<kShortTextBytes>("dflo_nwyx"))            /* MQTT password */

// Each group calls `G(group, Record, list)`, in the order of the record.
#define KVOR_GROUPS(G)                                                                          \
  G(TCH, TchGroup, KVOR_TCH_FIELDS) G(FST, FstGroup, KVOR_FST_FIELDS)                           \
  G(HEA, HeaGroup, KVOR_HEA_FIELDS) G(DIS, DisGroup, KVOR_DIS_FIELDS)                           \
  G(OT, OtSeries, KVOR_OT_FIELDS) G(DO, DoOutput, KVOR_DO_FIELDS)                               \
  G(DI, DiInput, KVOR_DI_FIELDS) G(PER, PerGroup, KVOR_PER_FIELDS)                              \
  G(PSK, PskGroup, KVOR_PSK_FIELDS) G(PSA, PsaGroup, KVOR_PSA_FIELDS)                           \
  G(PID, PidGroup, KVOR_PID_FIELDS) G(MQT, MqtGroup, KVOR_MQT_FIELDS)

// The records of the groups, one member per row.
#define KVOR_MEMBER_N(type, member, def, min, max, decimals) type member;
#define KVOR_MEMBER_B(type, member, def) type member;
#define KVOR_RECORD(group, Record, LIST) \
  struct Record {                        \
    LIST(KVOR_MEMBER_N, KVOR_MEMBER_B)   \
  };
KVOR_GROUPS(KVOR_RECORD)
#undef KVOR_RECORD
#undef KVOR_MEMBER_B
#undef KVOR_MEMBER_N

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
// The field catalogue: one descriptor per field, made from the rows above.

enum class FieldKind : std::uint8_t { Unsigned, Signed, Bytes };

struct FieldRef {
  Group group;
  const char* tag;      // the four letters of the file tag: the member's name
  std::uint16_t offset; // within the group's record (one series, output or input for OT, DO, DI)
  std::uint8_t size;    // bytes in memory (the extra zero byte of a location name excluded)
  FieldKind kind;
  std::optional<Range> range;  // numbers: the allowed values in the stored unit
  std::uint8_t decimals;       // numbers: decimals shown; stored units per typed one = 10^decimals
  std::uint8_t chars;          // names and Wi-Fi/MQTT texts: the characters kept

  // A field is the same field wherever a table names it: the same member of the same group.
  friend constexpr bool operator==(const FieldRef& a, const FieldRef& b) {
    return a.group == b.group && a.offset == b.offset;
  }
};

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
template <class T> constexpr std::uint8_t CharsOf() {
  if constexpr (std::is_same_v<T, LocationName>) return kNameBytes;
  if constexpr (std::is_same_v<T, ShortText>) return kShortTextChars;
  if constexpr (std::is_same_v<T, ServerText>) return kServerTextChars;
  return 0;
}
template <class T>
constexpr FieldRef Row(Group group, const char* tag, std::size_t offset, std::optional<Range> range,
                       int decimals) {
  return {group, tag, static_cast<std::uint16_t>(offset), SizeOf<T>(), KindOf<T>(), range,
          static_cast<std::uint8_t>(decimals), CharsOf<T>()};
}
template <class Record> struct Catalogue;
}  // namespace detail

// The descriptors of each group in the order of its record: detail::Catalogue<Record>::rows.
#define KVOR_ROW_N(type, member, def, min, max, decimals) \
  detail::Row<type>(kGroup, #member, offsetof(Record, member), Range{min, max}, decimals),
#define KVOR_ROW_B(type, member, def) \
  detail::Row<type>(kGroup, #member, offsetof(Record, member), std::nullopt, 0),
#define KVOR_CATALOGUE(group, RecordType, LIST)                                            \
  template <> struct detail::Catalogue<RecordType> {                                       \
    using Record = RecordType;                                                             \
    static constexpr Group kGroup = Group::group;                                          \
    static constexpr FieldRef rows[] = {LIST(KVOR_ROW_N, KVOR_ROW_B)};                     \
  };
KVOR_GROUPS(KVOR_CATALOGUE)
#undef KVOR_CATALOGUE
#undef KVOR_ROW_B
#undef KVOR_ROW_N

// The groups of the list are those of the enum, in its order.
#define KVOR_GROUP_IN_ORDER(group, Record, LIST) &&n++ == static_cast<int>(Group::group)
static_assert([] {
  int n = 0;
  return true KVOR_GROUPS(KVOR_GROUP_IN_ORDER) && n == kGroupCount;
}());
#undef KVOR_GROUP_IN_ORDER

// All fields of a group in declaration order (one record: one series, output or input).
inline constexpr std::span<const FieldRef> kFields[kGroupCount] = {
#define KVOR_FIELDS_OF(group, Record, LIST) detail::Catalogue<Record>::rows,
    KVOR_GROUPS(KVOR_FIELDS_OF)
#undef KVOR_FIELDS_OF
};
constexpr std::span<const FieldRef> FieldsOf(Group group) { return kFields[static_cast<int>(group)]; }

// The row of one member of a record; what is no member of it stops the build.
template <class Record> constexpr const FieldRef& FieldAt(std::size_t offset) {
  for (const FieldRef& f : detail::Catalogue<Record>::rows) {
    if (f.offset == offset) return f;
  }
  throw std::logic_error("no field at this offset");
}

// KVOR_FIELD(FstGroup, fstk): the catalogue row of one field.
#define KVOR_FIELD(Record, member) ::kvor::FieldAt<Record>(offsetof(Record, member))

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

// The defaults of every group but MQT, from the rows of the catalogue; ResetToDefaults puts them
// into the settings.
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

// The MQT values at program start. They come from a small settings file of the user's
// (see MqtStartValuesPath), and otherwise from the built-in values: the defaults of the MQT rows.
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
// One entry of the Dallas/Maxim CRC-8 table, with which tests make ids with a correct check byte.
std::uint8_t Crc8Table(std::uint8_t index);

}  // namespace kvor
