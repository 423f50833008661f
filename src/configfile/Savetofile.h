// Savetofile: the configuration-file writer. A file is the 22 sections of the settings in a
// fixed order, each field as its tag, its raw little-endian bytes and its closing tag; every
// file is 5014 bytes long.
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

#include "settings/Def_global.h"

namespace kvor {

class TagIndex;  // Loadfromfile

// The whole file image of `settings` (5014 bytes).
std::vector<std::uint8_t> WriteConfigImage(const ControllerSettings& settings);

// Writes the image of `settings` (of Settings) to an open binary stream. True when the stream
// took all 5014 bytes; flushing and closing it, and checking that, are the caller's.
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

// The section writers: each appends one complete section (opening tag and CR, its fields, the
// closing tag and two CRs). `series` 1..8, `output` 1..2, `input` 1..3.
void WriteTch(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WriteFst(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WriteHea(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WriteDis(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WriteOt(std::vector<std::uint8_t>& out, const ControllerSettings& s, int series);
void WriteDo(std::vector<std::uint8_t>& out, const ControllerSettings& s, int output);
void WriteDi(std::vector<std::uint8_t>& out, const ControllerSettings& s, int input);
void WritePer(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WritePsk(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WritePsa(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WritePid(std::vector<std::uint8_t>& out, const ControllerSettings& s);
void WriteMqt(std::vector<std::uint8_t>& out, const ControllerSettings& s);

}  // namespace kvor
