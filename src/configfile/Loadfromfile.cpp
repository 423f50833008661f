#include "configfile/Loadfromfile.h"

#include <cstring>
#include <map>
#include <vector>

#include "configfile/Tegi.h"
#include "settings/Limits.h"

namespace kvor {

void ResetToDefaults(ControllerSettings& s) {
  s.TCH = DefaultTch();
  s.FST = DefaultFst();
  s.HEA = DefaultHea();
  s.DIS = DefaultDis();
  for (int n = 1; n <= kSeriesCount; ++n) s.OT[static_cast<std::size_t>(n - 1)] = DefaultSeries(n);
  for (int n = 1; n <= kOutputCount; ++n) s.DO[static_cast<std::size_t>(n - 1)] = DefaultOutput(n);
  s.DI.fill(DefaultInput());
  s.PER = DefaultPer();
  s.PSK = DefaultPsk();
  s.PSA = DefaultPsa();
  s.PID = DefaultPid();
  // MQT is left as it is.
}

void ResetToDefaults() { ResetToDefaults(Settings); }

ControllerSettings StartSettings(const MqtGroup& mqt) {
  ControllerSettings s{};
  s.MQT = mqt;
  ResetToDefaults(s);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Tag search

namespace {

constexpr std::int64_t kOpening = static_cast<std::int64_t>(Tegi::kOpeningBytes);
constexpr std::int64_t kClosing = static_cast<std::int64_t>(Tegi::kClosingBytes);

// The last position at which the reader compares a tag: a closing tag must fit behind it.
constexpr std::int64_t LastPosition(std::int64_t length) { return length - kClosing; }

// The first position p in from..to at which the n bytes of `pattern` stand, or -1. The caller
// keeps to + n within the image. A file is full of '[': a search by its first byte alone stops
// every few bytes, so where the C library has memmem, the whole pattern is searched at once.
std::int64_t FindFirst(const std::uint8_t* image, std::int64_t from, std::int64_t to, const char* pattern,
                       std::size_t n) {
  if (to < from) return -1;
#if defined(__GLIBC__)
  const void* hit = ::memmem(image + from, static_cast<std::size_t>(to - from) + n, pattern, n);
  return hit ? static_cast<const std::uint8_t*>(hit) - image : -1;
#else
  const auto first = static_cast<unsigned char>(pattern[0]);
  for (std::int64_t p = from; p <= to; ++p) {
    const void* hit = std::memchr(image + p, first, static_cast<std::size_t>(to - p + 1));
    if (!hit) return -1;
    p = static_cast<const std::uint8_t*>(hit) - image;
    if (std::memcmp(image + p, pattern, n) == 0) return p;
  }
  return -1;
#endif
}

}  // namespace

TagSpan FindTag(const char* tag, const std::uint8_t* image, std::int64_t length, std::int64_t start,
                std::int64_t span) {
  if (start < 0) start = 0;
  const std::int64_t last = LastPosition(length);
  if (!image || start > last) return {};
  // end = start + span, but not beyond the last position (computed without overflow).
  const std::int64_t end = span >= last - start ? last : start + span;
  if (end < start) return {};
  const std::int64_t p = FindFirst(image, start, end, tag, Tegi::kOpeningBytes);
  if (p < 0) return {};
  TagSpan result{p + kOpening, 0};
  Tegi::OpeningTag opening{};
  std::memcpy(opening.data(), tag, opening.size());
  const Tegi::ClosingTag closing = Tegi::ClosingOf(opening);
  const std::int64_t q = FindFirst(image, result.start, end, closing.data(), closing.size());
  if (q >= 0) result.length = q - result.start;
  return result;
}

// ---------------------------------------------------------------------------------------------
// The one-pass index
//
// Every tag begins with '[': the pass jumps from one '[' to the next (memchr) and looks the
// four characters behind it up in a small hash table of the codes that the reader searches.
// Each code is watched by the sections and fields that search it (a series tag by the eight
// series). Because the pass visits positions in ascending order, the first hit that a search
// sees is its first match: a section's search starts at 0, its closing tag's and its fields'
// searches right after its opening tag, a field's closing tag's right after the field's opening
// tag; hits behind a section's closing tag no longer count for its fields. That is exactly
// what FindTag gives for the same searches, at the cost of one pass and constant memory.

namespace {

struct Watch {
  std::uint8_t section;  // index in FileOrder()
  std::int8_t row;       // row of the section's table; -1 for the section's own tag
};

// Open addressing over the four-character codes; a slot without watches is free.
class CodeTable {
 public:
  static constexpr std::size_t kSlots = 512;  // a quarter full: about 130 codes

  CodeTable() {
    std::map<std::uint32_t, std::vector<Watch>> byCode;
    const auto order = FileOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
      const FileSection& section = SectionOf(order[i].group);
      const auto index = static_cast<std::uint8_t>(i);
      byCode[Code(Tegi::SectionOpening(section.tmpl, order[i].number).data() + 1)].push_back({index, -1});
      for (std::size_t r = 0; r < section.fields.size(); ++r) {
        const FileField& f = section.fields[r];
        byCode[Code(FieldTag(f).data() + 1)].push_back({index, static_cast<std::int8_t>(r)});
      }
    }
    for (const auto& [code, watches] : byCode) {
      std::size_t i = Hash(code);
      while (slots_[i].count != 0) i = (i + 1) & (kSlots - 1);
      slots_[i] = {code, static_cast<std::uint16_t>(watches_.size()), static_cast<std::uint16_t>(watches.size())};
      watches_.insert(watches_.end(), watches.begin(), watches.end());
    }
  }

  static std::uint32_t Code(const void* p) {
    std::uint32_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
  }

  // The watches of a code (an empty range for a code nobody searches).
  std::pair<const Watch*, const Watch*> WatchesOf(std::uint32_t code) const {
    std::size_t i = Hash(code);
    while (slots_[i].count != 0) {
      if (slots_[i].code == code) {
        const Watch* w = watches_.data() + slots_[i].first;
        return {w, w + slots_[i].count};
      }
      i = (i + 1) & (kSlots - 1);
    }
    return {nullptr, nullptr};
  }

 private:
  struct Slot {
    std::uint32_t code = 0;
    std::uint16_t first = 0;
    std::uint16_t count = 0;
  };

  static std::size_t Hash(std::uint32_t code) { return (code * 2654435761u) >> 23; }

  std::array<Slot, kSlots> slots_{};
  std::vector<Watch> watches_;
};

const CodeTable& Codes() {
  static const CodeTable table;
  return table;
}

}  // namespace

TagIndex::TagIndex(const std::uint8_t* image, std::int64_t length) : image_(image), length_(length) {
  constexpr std::int64_t kNone = -1;
  struct Found {
    std::int64_t open = kNone, close = kNone;
  };
  std::array<Found, kSectionCount> sections;
  std::array<std::array<Found, kMaxSectionFields>, kSectionCount> fields;
  std::size_t unclosed = kSectionCount;

  const CodeTable& codes = Codes();
  const auto hit = [&](std::int64_t p, std::uint32_t code, bool closing) {
    const auto [begin, end] = codes.WatchesOf(code);
    for (const Watch* w = begin; w != end; ++w) {
      Found& section = sections[w->section];
      if (w->row < 0) {
        if (!closing) {
          if (section.open == kNone) section.open = p;
        } else if (section.open != kNone && section.close == kNone && p >= section.open + kOpening) {
          section.close = p;
          --unclosed;
        }
        continue;
      }
      // Fields count from behind their section's opening tag up to its closing tag.
      if (section.open == kNone || p < section.open + kOpening) continue;
      if (section.close != kNone && p > section.close) continue;
      Found& field = fields[w->section][static_cast<std::size_t>(w->row)];
      if (!closing) {
        if (field.open == kNone) field.open = p;
      } else if (field.open != kNone && field.close == kNone && p >= field.open + kOpening) {
        field.close = p;
      }
    }
  };

  const std::int64_t last = LastPosition(length);
  for (std::int64_t p = 0; image && p <= last && unclosed > 0; ++p) {
    if (image[p] != '[') {  // runs of brackets need no call each
      const void* at = std::memchr(image + p, '[', static_cast<std::size_t>(last - p + 1));
      if (!at) break;
      p = static_cast<const std::uint8_t*>(at) - image;
    }
    // p <= length - 7, so p + 6 is inside the image.
    if (image[p + 5] == ']') hit(p, CodeTable::Code(image + p + 1), false);
    if (image[p + 1] == '/' && image[p + 6] == ']') hit(p, CodeTable::Code(image + p + 2), true);
  }

  for (std::size_t i = 0; i < kSectionCount; ++i) {
    const Found& s = sections[i];
    if (s.open == kNone) continue;
    TagSpan& span = spans_[i].section;
    span.start = s.open + kOpening;
    if (s.close == kNone) continue;  // skipped by the reader; its fields stay (0, 0)
    span.length = s.close - span.start;
    for (std::size_t r = 0; r < kMaxSectionFields; ++r) {
      const Found& f = fields[i][r];
      if (f.open == kNone) continue;
      TagSpan& field = spans_[i].fields[r];
      field.start = f.open + kOpening;
      if (f.close != kNone) field.length = f.close - field.start;
    }
  }
}

const TagIndex::Spans& TagIndex::Of(const SectionRef& section) const { return spans_[FileIndex(section)]; }

const TagSpan& TagIndex::Section(const SectionRef& section) const { return Of(section).section; }

const TagSpan& TagIndex::Field(const SectionRef& section, std::size_t row) const {
  return Of(section).fields.at(row);
}

// ---------------------------------------------------------------------------------------------
// Acceptance rules and the section readers

namespace {

// The value of a field from its file bytes, little-endian: sign-extended for the signed fields
// that stand in the file at full width, zero-extended for all others, the 32-bit
// choice indexes given by their low byte included.
std::int64_t ValueOf(const FileField& f, const std::uint8_t* v) {
  std::uint64_t u = 0;
  for (std::size_t i = 0; i < f.width && i < 8; ++i) u |= static_cast<std::uint64_t>(v[i]) << (8 * i);
  if (f.field.kind == FieldKind::Signed && f.width == f.field.size && f.width < 8) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * f.width - 1);
    return static_cast<std::int64_t>(u ^ sign) - static_cast<std::int64_t>(sign);
  }
  return static_cast<std::int64_t>(u);
}

void Take(void* record, const FileField& f, const std::uint8_t* v) {
  switch (f.rule) {
    case Accept::Clamp: SetInt(record, f.field, f.range.Clamp(ValueOf(f, v))); break;
    case Accept::OnlyIf:
      if (const std::int64_t x = ValueOf(f, v); f.range.Contains(x)) SetInt(record, f.field, x);
      break;
    case Accept::FirstByteOnlyIf:
      if (f.range.Contains(v[0])) SetInt(record, f.field, v[0]);
      break;
    case Accept::FirstByte: SetInt(record, f.field, v[0]); break;
    case Accept::Unchecked: SetBytes(record, f.field, v, f.width); break;
    case Accept::RomId:
      if (Rom_crc_ok(v)) SetBytes(record, f.field, v, f.width);
      break;
    case Accept::PidSetpoint: {
      const auto& pid = *static_cast<const PidGroup*>(record);
      SetInt(record, f.field, PidSetpointRange(pid.pdso).Clamp(ValueOf(f, v)));
      break;
    }
    case Accept::PidSensitivity: {
      const auto& pid = *static_cast<const PidGroup*>(record);
      SetInt(record, f.field, PidSensitivityRange(pid.pdso).Clamp(ValueOf(f, v)));
      break;
    }
    case Accept::PidMinPower:
      SetInt(record, f.field, f.range.Clamp(ValueOf(f, v)));
      KeepMinimumPowerBelowMaximum(*static_cast<PidGroup*>(record));
      break;
  }
}

}  // namespace

bool ReadSection(ControllerSettings& s, const TagIndex& index, const SectionRef& ref) {
  if (index.Section(ref).length == 0) return false;
  void* record = SectionRecord(s, ref);
  const FileSection& section = SectionOf(ref.group);
  for (std::size_t r = 0; r < section.fields.size(); ++r) {
    const FileField& f = section.fields[r];
    const TagSpan& span = index.Field(ref, r);
    if (span.length == f.width) Take(record, f, index.image() + span.start);
  }
  if (section.afterRead != nullptr) section.afterRead(record);
  return true;
}

void ParseConfig(ControllerSettings& s, const std::uint8_t* image, std::int64_t length) {
  ParseConfig(s, TagIndex(image, image ? length : 0));
}

void ParseConfig(ControllerSettings& s, const TagIndex& index) {
  ResetToDefaults(s);
  for (const SectionRef& ref : FileOrder()) ReadSection(s, index, ref);
}

void ParseConfig(const std::uint8_t* image, std::int64_t length) { ParseConfig(Settings, image, length); }

FileGaps FindFileGaps(const TagIndex& index) {
  FileGaps gaps;
  for (const SectionRef& ref : FileOrder()) {
    const TagSpan& span = index.Section(ref);
    if (span.start == 0) {
      gaps.missing.push_back(ref);
    } else if (span.length == 0) {
      gaps.cut.push_back(ref);
    }
  }
  return gaps;
}

FileGaps FindFileGaps(const std::uint8_t* image, std::int64_t length) {
  return FindFileGaps(TagIndex(image, image ? length : 0));
}

std::string SectionName(const SectionRef& section) {
  std::string name = GroupName(section.group);
  if (RecordCount(section.group) > 1) name += std::to_string(section.number);
  return name;
}

int ReadableSections(const std::uint8_t* image, std::int64_t length) {
  const TagIndex index(image, image ? length : 0);
  int n = 0;
  for (const SectionRef& ref : FileOrder()) n += index.Section(ref).length != 0 ? 1 : 0;
  return n;
}

}  // namespace kvor
