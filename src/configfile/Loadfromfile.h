// Loadfromfile: the configuration-file reader and the defaults it starts from.
//
// The reader is tolerant: sections and fields are found by searching for their tags, so order,
// gaps and foreign bytes don't matter; whatever is missing or doesn't have its exact width
// keeps its default, and nothing is reported. It reads any image, of any size and content,
// without touching a byte outside it, at a cost that grows linearly with the image.
//
// Positions are 64-bit: a file picked through "Все|*.*" may be larger than 2 GiB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "configfile/Sections.h"
#include "settings/Def_global.h"

namespace kvor {

// Puts the defaults into every group of Settings (of `s`) but MQT, which keeps what it holds.
void ResetToDefaults();
void ResetToDefaults(ControllerSettings& s);
// The settings of a window just started: every group's defaults, and `mqt` (the start values)
// for Wi-Fi and MQTT.
ControllerSettings StartSettings(const MqtGroup& mqt);

// The result of one tag search: `start` is the offset of the first byte after the opening tag,
// `length` the number of bytes from there to the closing tag. (0, 0): no opening tag; a
// non-zero start with length 0: no closing tag (or one right after the opening tag).
struct TagSpan {
  std::int64_t start = 0;
  std::int64_t length = 0;

  friend bool operator==(const TagSpan&, const TagSpan&) = default;
};

// Searches the six-character opening tag `tag` at the positions start .. end, where end is
// start + span, but at most length - 7; the first match counts. Its closing tag ("[/" and the
// last five characters) is searched from the first byte after the opening tag up to the same
// end. No comparison reaches past the image; an image shorter than 7 bytes holds no tag. A
// negative `start` is taken as 0.
TagSpan FindTag(const char* tag, const std::uint8_t* image, std::int64_t length, std::int64_t start,
                std::int64_t span);

// The span of every section of an image and of every field inside each section, exactly as
// FindTag finds them when a section reader searches the section in the whole image and each of
// its fields inside the section, but found in one pass over the image, whatever the number of
// tags searched and the size of the sections.
class TagIndex {
 public:
  TagIndex(const std::uint8_t* image, std::int64_t length);

  const std::uint8_t* image() const { return image_; }
  std::int64_t length() const { return length_; }

  // The section of `section`: FindTag(opening tag, image, length, 0, length).
  const TagSpan& Section(const SectionRef& section) const;
  // The field in row `row` of the section's table: FindTag(field tag, image, length, section
  // start, section length), or (0, 0) when the section's length is 0 (the reader skips it).
  const TagSpan& Field(const SectionRef& section, std::size_t row) const;

 private:
  struct Spans {
    TagSpan section;
    std::array<TagSpan, kMaxSectionFields> fields;
  };
  const Spans& Of(const SectionRef& section) const;

  const std::uint8_t* image_;
  std::int64_t length_;
  std::array<Spans, kSectionCount> spans_{};
};

// Rebuilds Settings (or `s`) from a file image of `length` bytes: first the defaults (MQT keeps
// its values), then every section in file order (FileOrder) and every field that the image
// holds in the expected form, taken by the acceptance rule of its field.
void ParseConfig(const std::uint8_t* image, std::int64_t length);
void ParseConfig(ControllerSettings& s, const std::uint8_t* image, std::int64_t length);
// The same from the index of the image, where the caller has one already.
void ParseConfig(ControllerSettings& s, const TagIndex& index);

// How many of the 22 sections the reader would read from the image (both tags found); 0 for
// a file that holds no configuration at all.
int ReadableSections(const std::uint8_t* image, std::int64_t length);

// What a file lacks of a whole configuration: the sections the reader skips, because they are
// not in it at all or because it ends (or another section begins) before their closing tag.
// A file cut short or half written lacks at least the sections behind the cut; a file written
// by the program lacks none.
struct FileGaps {
  std::vector<SectionRef> missing;  // no opening tag
  std::vector<SectionRef> cut;      // the opening tag without its closing tag
  bool Whole() const { return missing.empty() && cut.empty(); }
};
FileGaps FindFileGaps(const std::uint8_t* image, std::int64_t length);
FileGaps FindFileGaps(const TagIndex& index);

// A section by the name of its group and its record, as kvorcfg names fields: "TCH", "OT3",
// "DO1", "DI2".
std::string SectionName(const SectionRef& section);

// The section reader, by the section's table: takes what the image holds of one section into
// `s`; false when the section is skipped whole (not found, or without its closing tag).
bool ReadSection(ControllerSettings& s, const TagIndex& index, const SectionRef& section);

}  // namespace kvor
