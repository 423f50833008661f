#include "configfile/Savetofile.h"

#include <array>
#include <cstring>

#include "configfile/Loadfromfile.h"
#include "configfile/Sections.h"
#include "configfile/Tegi.h"

namespace kvor {

namespace {

constexpr std::uint8_t kCr = 0x0D;

// Room for n more bytes at the end of `out`, to be filled.
std::uint8_t* Grow(std::vector<std::uint8_t>& out, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + n);
  return out.data() + at;
}

void Append(std::vector<std::uint8_t>& out, const char* text, std::size_t n) { std::memcpy(Grow(out, n), text, n); }

}  // namespace

void WriteSection(std::vector<std::uint8_t>& out, const ControllerSettings& s, const SectionRef& ref) {
  const int number = ref.number;
  const FileSection& section = SectionOf(ref.group);
  const void* record = SectionRecord(s, ref);
  const Tegi::OpeningTag opening = Tegi::SectionOpening(section.tmpl, number);
  Append(out, opening.data(), opening.size());
  out.push_back(kCr);
  std::array<std::uint8_t, kServerTextBytes> value{};
  for (const FileField& f : section.fields) {
    GetBytes(record, f.field, value.data(), f.width);
    WriteField(out, FieldTag(f).data(), value.data(), f.width);
  }
  const Tegi::ClosingTag closing = Tegi::SectionClosing(section.tmpl, number);
  Append(out, closing.data(), closing.size());
  out.push_back(kCr);
  out.push_back(kCr);
}

void WriteField(std::vector<std::uint8_t>& out, const char* tag, const std::uint8_t* value, std::size_t width) {
  constexpr std::size_t kTag = Tegi::kOpeningBytes;
  std::uint8_t* p = Grow(out, kTag + width + 2 + (kTag - 1) + 1);
  std::memcpy(p, tag, kTag);
  std::memcpy(p + kTag, value, width);
  p += kTag + width;
  p[0] = '[';
  p[1] = '/';
  std::memcpy(p + 2, tag + 1, kTag - 1);
  p[2 + kTag - 1] = kCr;
}

std::vector<std::uint8_t> WriteConfigImage(const ControllerSettings& s) {
  std::vector<std::uint8_t> out;
  out.reserve(kFileBytes);
  for (const SectionRef& ref : FileOrder()) WriteSection(out, s, ref);
  return out;
}

bool WriteConfig(std::FILE* file, const ControllerSettings& s) {
  if (!file) return false;
  const std::vector<std::uint8_t> image = WriteConfigImage(s);
  return std::fwrite(image.data(), 1, image.size(), file) == image.size();
}

bool WriteConfig(std::FILE* file) { return WriteConfig(file, Settings); }

namespace {

// Where the writer puts a field: the span that the reader should find and where its value is.
struct WrittenField {
  SectionRef section;
  std::size_t row;
  TagSpan span;
};

// Walks the written layout: `section(ref, span)` for each section, `field(WrittenField)` for
// each of its fields, in file order.
template <class OnSection, class OnField>
void WalkWrittenLayout(OnSection section, OnField field) {
  std::int64_t at = 0;
  for (const SectionRef& ref : FileOrder()) {
    const FileSection& table = SectionOf(ref.group);
    const std::int64_t start = at + static_cast<std::int64_t>(Tegi::kOpeningBytes);
    std::int64_t p = start + 1;  // behind the CR
    for (std::size_t r = 0; r < table.fields.size(); ++r) {
      field(WrittenField{ref, r, {p + static_cast<std::int64_t>(Tegi::kOpeningBytes), table.fields[r].width}});
      p += static_cast<std::int64_t>(FieldBytes(table.fields[r]));
    }
    section(ref, TagSpan{start, p - start});
    at += static_cast<std::int64_t>(SectionBytes(ref.group));
  }
}

// The position of the tag that the reader took instead of the written one: the opening tag
// found elsewhere, or else the closing tag; -1 when it found the written one, or none.
std::int64_t MisplacedTag(const TagSpan& found, const TagSpan& written) {
  if (found == written || found.start == 0) return -1;
  if (found.start != written.start) return found.start - static_cast<std::int64_t>(Tegi::kOpeningBytes);
  return found.length != 0 ? found.start + found.length : -1;
}

int RecordIndex(const SectionRef& ref) { return ref.number > 0 ? ref.number - 1 : 0; }

}  // namespace

bool TagsWhereWritten(std::span<const std::uint8_t> image) {
  return TagsWhereWritten(TagIndex(image.data(), static_cast<std::int64_t>(image.size())));
}

bool TagsWhereWritten(const TagIndex& index) {
  bool same = true;
  WalkWrittenLayout([&](const SectionRef& ref, const TagSpan& span) { same = same && index.Section(ref) == span; },
                    [&](const WrittenField& f) { same = same && index.Field(f.section, f.row) == f.span; });
  return same;
}

std::optional<UnkeptField> FindUnkeptField(const ControllerSettings& s, std::span<const std::uint8_t> image) {
  const TagIndex index(image.data(), static_cast<std::int64_t>(image.size()));
  // Two readings from different Wi-Fi/MQTT values, which the reader keeps where the file has
  // none: what the file gives back is what both agree on.
  ControllerSettings zeros{}, ones{};
  std::memset(&ones.MQT, 0xFF, sizeof ones.MQT);
  ParseConfig(zeros, index);
  ParseConfig(ones, index);

  std::optional<UnkeptField> firstDiffering;
  WalkWrittenLayout([](const SectionRef&, const TagSpan&) {},
                    [&](const WrittenField& w) {
                      if (firstDiffering) return;
                      const FileField& f = SectionOf(w.section.group).fields[w.row];
                      std::array<std::uint8_t, kServerTextBytes> saved{}, a{}, b{};
                      GetBytes(SectionRecord(s, w.section), f.field, saved.data(), f.width);
                      GetBytes(SectionRecord(zeros, w.section), f.field, a.data(), f.width);
                      GetBytes(SectionRecord(ones, w.section), f.field, b.data(), f.width);
                      if (saved != a || saved != b) {
                        firstDiffering = UnkeptField{w.section.group, RecordIndex(w.section), &f.field, false};
                      }
                    });
  if (!firstDiffering) return std::nullopt;

  // The tag that misled the reader stands inside a value, since the writer's own tags are all
  // there: the earliest such tag names the field that holds it.
  std::int64_t earliest = -1;
  const auto note = [&](std::int64_t p) {
    if (p >= 0 && (earliest < 0 || p < earliest)) earliest = p;
  };
  WalkWrittenLayout([&](const SectionRef& ref, const TagSpan& span) { note(MisplacedTag(index.Section(ref), span)); },
                    [&](const WrittenField& w) { note(MisplacedTag(index.Field(w.section, w.row), w.span)); });
  std::optional<UnkeptField> holder;
  WalkWrittenLayout([](const SectionRef&, const TagSpan&) {},
                    [&](const WrittenField& w) {
                      if (!holder && earliest >= w.span.start && earliest < w.span.start + w.span.length) {
                        const FileField& f = SectionOf(w.section.group).fields[w.row];
                        holder = UnkeptField{w.section.group, RecordIndex(w.section), &f.field, true};
                      }
                    });
  return holder ? holder : firstDiffering;
}

}  // namespace kvor
