// libFuzzer target for the configuration-file reader. On any input the reader must stay inside
// the image (ASan), find exactly what the plain tag search finds, and give settings that come
// back unchanged when they are written and read again.
//
// The last holds whenever the written file is unambiguous, that is, whenever every tag is found
// where the writer put it. The format has no escaping: a text or sensor id taken unchanged from
// a file may itself hold a tag ("[mqlm]" inside the Wi-Fi name), and in the written file the
// first match then falls inside that value. Such a file is only accepted with a '[' in a value.
//
// The normal build compiles this file into a test that replays the seed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "configfile/Tegi.h"

namespace {

using namespace kvor;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "config_fuzz: %s\n", what);
  std::abort();
}

bool SameSettings(const ControllerSettings& a, const ControllerSettings& b) {
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<Group>(g);
    for (int r = 0; r < RecordCount(group); ++r) {
      for (const FieldRef& f : FieldsOf(group)) {
        std::uint8_t x[32], y[32];
        GetBytes(RecordOf(a, group, r), f, x, sizeof x);
        GetBytes(RecordOf(b, group, r), f, y, sizeof y);
        if (std::memcmp(x, y, f.size) != 0) return false;
      }
    }
  }
  return true;
}

// The index against FindTag, searched the way a section reader searches.
void CheckIndex(const std::uint8_t* image, std::int64_t length) {
  const TagIndex index(image, length);
  for (const SectionRef& ref : FileOrder()) {
    const FileSection& section = SectionOf(ref.group);
    const TagSpan span = FindTag(Tegi::SectionOpening(section.tmpl, ref.number).data(), image, length, 0, length);
    if (!(index.Section(ref) == span)) Fail("section span differs from FindTag");
    for (std::size_t r = 0; r < section.fields.size(); ++r) {
      const FileField& f = section.fields[r];
      TagSpan field{};
      if (span.length != 0) field = FindTag(Tegi::FieldOpening(f.tag, f.digit).data(), image, length, span.start, span.length);
      if (!(index.Field(ref, r) == field)) Fail("field span differs from FindTag");
    }
  }
}

// Whether the reader finds every section and field of a written image where the writer put it.
bool TagsWhereWritten(const std::vector<std::uint8_t>& image) {
  const TagIndex index(image.data(), static_cast<std::int64_t>(image.size()));
  std::int64_t at = 0;
  for (const SectionRef& ref : FileOrder()) {
    const FileSection& section = SectionOf(ref.group);
    const std::int64_t start = at + 6;
    std::int64_t field = start + 1;  // behind the CR
    for (std::size_t r = 0; r < section.fields.size(); ++r) {
      const std::int64_t width = section.fields[r].width;
      if (!(index.Field(ref, r) == TagSpan{field + 6, width})) return false;
      field += static_cast<std::int64_t>(FieldBytes(section.fields[r]));
    }
    if (!(index.Section(ref) == TagSpan{start, field - start})) return false;
    at += static_cast<std::int64_t>(SectionBytes(ref.group));
  }
  return true;
}

// Whether any value of the settings holds an opening bracket, the first byte of every tag.
bool SomeValueHoldsABracket(const ControllerSettings& s) {
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<Group>(g);
    for (int r = 0; r < RecordCount(group); ++r) {
      for (const FieldRef& f : FieldsOf(group)) {
        std::uint8_t x[32];
        GetBytes(RecordOf(s, group, r), f, x, f.size);
        if (std::memchr(x, '[', f.size)) return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto length = static_cast<std::int64_t>(size);
  CheckIndex(data, length);

  ControllerSettings first{};
  first.MQT = BuiltInMqtStartValues();
  ParseConfig(first, data, length);

  const std::vector<std::uint8_t> image = WriteConfigImage(first);
  if (image.size() != 5014) Fail("written image is not 5014 bytes");
  if (!TagsWhereWritten(image)) {
    if (!SomeValueHoldsABracket(first)) Fail("written image is ambiguous, yet no value holds a tag");
    return 0;
  }

  // Start from other MQT values: the written file must bring its own.
  ControllerSettings second{};
  std::memset(&second.MQT, 0x5A, sizeof second.MQT);
  ParseConfig(second, image.data(), static_cast<std::int64_t>(image.size()));
  if (!SameSettings(first, second)) Fail("settings changed when written and read again");
  if (WriteConfigImage(second) != image) Fail("second image differs");
  return 0;
}
