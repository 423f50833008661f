// libFuzzer target for the configuration-file reader. On any input the reader must stay inside
// the image (ASan), find exactly what the plain tag search finds, and give settings that come
// back unchanged when they are written and read again.
//
// The last holds whenever the written file is unambiguous, that is, whenever every tag is found
// where the writer put it. The format has no escaping: a text or sensor id taken unchanged from
// a file may itself hold a tag ("[mqlm]" inside the Wi-Fi name), and in the written file the
// first match then falls inside that value. Such a file is only accepted with a '[' in a value,
// and the save's own read-back check must then name a field whose value holds the tag, or
// none when the file reads back as saved all the same; it must never refuse a file that is
// unambiguous.
//
// The normal build compiles this file into a test that replays the seed corpus.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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
        if (std::memcmp(BytesOf(RecordOf(a, group, r), f), BytesOf(RecordOf(b, group, r), f), f.size) != 0) return false;
      }
    }
  }
  return true;
}

// The opening tags that the section readers search, made once.
struct SearchedTags {
  std::array<Tegi::OpeningTag, kSectionCount> sections;
  std::array<std::array<Tegi::OpeningTag, kMaxSectionFields>, kSectionCount> fields;
};

const SearchedTags& Tags() {
  static const SearchedTags tags = [] {
    SearchedTags t{};
    for (std::size_t i = 0; i < kSectionCount; ++i) {
      const SectionRef& ref = FileOrder()[i];
      const FileSection& section = SectionOf(ref.group);
      t.sections[i] = Tegi::SectionOpening(section.tmpl, ref.number);
      for (std::size_t r = 0; r < section.fields.size(); ++r) {
        t.fields[i][r] = FieldTag(section.fields[r]);
      }
    }
    return t;
  }();
  return tags;
}

// The index against FindTag, searched the way a section reader searches.
void CheckIndex(const TagIndex& index, const std::uint8_t* image, std::int64_t length) {
  const SearchedTags& tags = Tags();
  for (std::size_t i = 0; i < kSectionCount; ++i) {
    const SectionRef& ref = FileOrder()[i];
    const TagSpan span = FindTag(tags.sections[i].data(), image, length, 0, length);
    if (!(index.Section(ref) == span)) Fail("section span differs from FindTag");
    const std::size_t fields = SectionOf(ref.group).fields.size();
    for (std::size_t r = 0; r < fields; ++r) {
      TagSpan field{};
      if (span.length != 0) field = FindTag(tags.fields[i][r].data(), image, length, span.start, span.length);
      if (!(index.Field(ref, r) == field)) Fail("field span differs from FindTag");
    }
  }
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
  const TagIndex index(data, length);
  CheckIndex(index, data, length);

  ControllerSettings first{};
  first.MQT = BuiltInMqtStartValues();
  ParseConfig(first, index);

  const std::vector<std::uint8_t> image = WriteConfigImage(first);
  if (image.size() != kFileBytes) Fail("written image is not as long as every configuration file");
  const TagIndex written(image.data(), static_cast<std::int64_t>(image.size()));
  if (!TagsWhereWritten(written)) {
    if (!SomeValueHoldsABracket(first)) Fail("written image is ambiguous, yet no value holds a tag");
    // The save's own check lets such a file through only when it reads back as saved all the
    // same, and otherwise blames a value that holds a tag.
    const std::optional<UnkeptField> unkept = FindUnkeptField(first, image);
    ControllerSettings again{};
    std::memset(&again.MQT, 0x5A, sizeof again.MQT);
    ParseConfig(again, written);
    if (!unkept && !SameSettings(first, again)) Fail("the save's check lets through an image that reads back otherwise");
    if (unkept && !unkept->holdsTag) Fail("an ambiguous image is blamed on no value that holds a tag");
    return 0;
  }

  // Start from other MQT values: the written file must bring its own.
  ControllerSettings second{};
  std::memset(&second.MQT, 0x5A, sizeof second.MQT);
  ParseConfig(second, written);
  // Every byte of the file is a tag or a field's bytes: the same fields give the same file.
  if (!SameSettings(first, second)) Fail("settings changed when written and read again");
  return 0;
}
