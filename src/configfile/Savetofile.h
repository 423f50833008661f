// Savetofile: the configuration-file writer. A file is the 22 sections of the settings in file
// order (FileOrder), each field as its tag, its raw little-endian bytes and its closing tag;
// every file is kFileBytes long (Sections.h).
//
// The writer builds the file in memory: the image is its one product. Whoever stores it (the
// Save action, through a temporary file) checks its own writes; WriteConfig(FILE*) is there for
// callers that already hold an open stream and reports whether the stream took every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "configfile/Sections.h"
#include "settings/Def_global.h"

namespace kvor {

class TagIndex;  // Loadfromfile

// The whole file image of `settings` (kFileBytes).
std::vector<std::uint8_t> WriteConfigImage(const ControllerSettings& settings);

// Writes the image of `settings` (of Settings) to an open binary stream. True when the stream
// took all of the image; flushing and closing it, and checking that, are the caller's.
bool WriteConfig(std::FILE* file, const ControllerSettings& settings);
bool WriteConfig(std::FILE* file);

// ----- reading a file back before it is written ---------------------------------------------

// The format has no escaping: a text (or any value of several bytes) may spell a tag, such as
// "[mqpw]" typed as the Wi-Fi name, and the reader, which takes the first match, then finds the
// tag inside that value and reads other fields wrongly. A save therefore reads its own image
// back first and writes nothing that would not come back as it was saved.

// A field of the settings that its written file would not give back.
struct UnkeptField {
  Group group;
  int record;            // series, output or input from 0; 0 for the other groups
  const FieldRef* field;
  bool holdsTag;         // its value holds a tag that the reader takes for a real one
};

// Reads `image`, the file written from `s`, back as a freshly started program opens it and
// compares every field's bytes in the file. Nothing when all come back as saved; otherwise the
// field whose value holds the misleading tag (holdsTag), or, failing that, the first field
// that comes back otherwise.
std::optional<UnkeptField> FindUnkeptField(const ControllerSettings& s, std::span<const std::uint8_t> image);

// Whether the reader finds every section and field of a written image exactly where the writer
// put it (the image must be WriteConfigImage's).
bool TagsWhereWritten(std::span<const std::uint8_t> image);
bool TagsWhereWritten(const TagIndex& index);  // the index of such an image

// Appends one field: the six-character opening tag `tag`, `width` bytes from `value`, "[/",
// the last five characters of the tag and CR.
void WriteField(std::vector<std::uint8_t>& out, const char* tag, const std::uint8_t* value, std::size_t width);

// The section writer, by the section's table: appends one complete section (opening tag and
// CR, its fields, the closing tag and two CRs).
void WriteSection(std::vector<std::uint8_t>& out, const ControllerSettings& s, const SectionRef& section);

}  // namespace kvor
