// The sections of the configuration file as tables: one table per section kind with its fields
// in file order, the width of each field in the file and the rule by which the reader takes
// it, and the one order of the 22 sections in a file. The writer (Savetofile) and the reader
// (Loadfromfile) both walk these tables. A field's tag in the file is its catalogue tag in
// brackets, the ranges of the rules are the catalogue's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "configfile/Tegi.h"
#include "settings/Def_global.h"
#include "settings/Range.h"

namespace kvor {

// How the reader takes a field whose value has exactly the field's width in the file.
enum class Accept : std::uint8_t {
  Clamp,            // the value clamped into `range` (signed for a signed field)
  OnlyIf,           // the value if it lies in `range`, else the field keeps its default
  FirstByteOnlyIf,  // the first byte only, if it lies in `range`; the others are not looked at
  FirstByte,        // the first byte only, unchecked
  Unchecked,        // all bytes as they are: integers zero-extended, byte strings copied
  RomId,            // the 8 bytes if their CRC byte matches (Rom_crc_ok)
  PidSetpoint,      // clamped into the setpoint range of the PID source read so far
  PidSensitivity,   // clamped into the sensitivity range of the PID source read so far
  PidMinPower,      // clamped into `range`, then kept below pdmx
};

struct FileField {
  FieldRef field;
  std::uint8_t width;  // bytes in the file: the field's size, the low byte(s) of an S32 field
  Accept rule;
  Range range;         // for Clamp, OnlyIf, FirstByteOnlyIf and PidMinPower: the field's
                       // range, or 0 up to its maximum where the reader checks only that
};

// The opening tag of a field in the file: "[" + its tag + "]".
constexpr Tegi::OpeningTag FieldTag(const FileField& f) { return Tegi::FieldTag(f.field.tag); }

struct FileSection {
  const char* tmpl;  // Tegi section template
  Group group;
  std::span<const FileField> fields;
  // What the reader does with the record after the section's fields, or nullptr.
  void (*afterRead)(void* record);
};

// The table of a section kind (the same for every series, output or input).
const FileSection& SectionOf(Group group);

// One of the 22 sections of a file: the kind and the series, output or input number (1..8,
// 1..2, 1..3; 0 for the kinds that occur once).
struct SectionRef {
  Group group;
  int number;
};
inline constexpr std::size_t kSectionCount = 22;
// The sections in file order: TCH, FST, HEA, DIS, KOT1..KOT8, KDO1, KDO2, KDI1..KDI3, PER,
// PSK, PSA, PID, MQT. The reader reads them in the same order.
std::span<const SectionRef, kSectionCount> FileOrder();
// Position of a section in FileOrder(); throws std::out_of_range for a number that has none.
std::size_t FileIndex(const SectionRef& section);

// The most fields that a section has (a take-off series).
inline constexpr std::size_t kMaxSectionFields = 24;

// Bytes of a field and of a section in the file, and of a whole file: every file has the same
// length, checked at build time against the tables.
inline constexpr std::size_t kFileBytes = 5014;
constexpr std::size_t FieldBytes(const FileField& f) { return 14 + std::size_t{f.width}; }
std::size_t SectionBytes(Group group);

// The record of a section in the settings: the series, output or input of `number`.
void* SectionRecord(ControllerSettings& s, const SectionRef& section);
const void* SectionRecord(const ControllerSettings& s, const SectionRef& section);

}  // namespace kvor
