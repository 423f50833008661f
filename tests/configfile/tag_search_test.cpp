/*
 * Compares the reader's tag search and its one-pass index with a deliberately simple search that
 * tries position after position. Random images made of real tags, fragments and junk, along with
 * cut and rotated sample files, go through both ways, and the resulting spans must be equal. The
 * index is checked as a section reader would use it, first the section in the whole image and then
 * its fields inside that span. Fixed cases pin down the limits of the search range.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "configfile/Tegi.h"
#include "sample_settings.h"

namespace kvor {
namespace {

// The search exactly as written down, position by position, for comparison.
TagSpan ReferenceFindTag(const char* tag, const std::uint8_t* image, std::int64_t length, std::int64_t start,
                         std::int64_t span) {
  // The last position compared, itself included. It is capped at length - 7, so that a 7-byte
  // closing tag still fits. Callers must keep start at 0 or above and the sum within 64 bits.
  std::int64_t end = start + span;
  if (!(end < length - 7)) end = length - 7;
  TagSpan r{};
  for (std::int64_t p = start; p <= end; ++p) {
    if (std::memcmp(image + p, tag, 6) == 0) {
      r.start = p + 6;
      break;
    }
  }
  // A match sets start to at least 6, so 0 can only mean that no opening tag was found. A missing
  // closing tag is different: start stays set and length is 0.
  if (r.start == 0) return {};
  char closing[7] = {'[', '/'};
  // Appends the tag without its bracket, so [KTCH] becomes [/KTCH].
  std::memcpy(closing + 2, tag + 1, 5);
  for (std::int64_t q = r.start; q <= end; ++q) {
    if (std::memcmp(image + q, closing, 7) == 0) {
      r.length = q - r.start;
      break;
    }
  }
  return r;
}

std::string Text(const Tegi::OpeningTag& t) { return std::string(t.data(), t.size()); }
std::string Text(const Tegi::ClosingTag& t) { return std::string(t.data(), t.size()); }

// Images made of the reader's own tags, pieces of them, values and junk, so that sections,
// fields, duplicates, overlaps and missing closing tags all occur often.
class Crafter {
 public:
  explicit Crafter(unsigned seed) : rng_(seed) {
    for (const SectionRef& ref : FileOrder()) {
      const FileSection& s = SectionOf(ref.group);
      sections_.push_back({Text(Tegi::SectionOpening(s.tmpl, ref.number)), Text(Tegi::SectionClosing(s.tmpl, ref.number))});
      for (const FileField& f : s.fields) {
        const Tegi::OpeningTag o = FieldTag(f);
        // Runs once per section, so the tags of the OT fields are entered once for each series and
        // are picked more often than others.
        fields_.push_back({Text(o), Text(Tegi::ClosingOf(o)), f.width});
      }
    }
  }

  std::string Image(std::size_t maxPieces) {
    std::string out;
    const std::size_t pieces = Pick(maxPieces + 1);
    for (std::size_t i = 0; i < pieces; ++i) {
      switch (Pick(10)) {
        case 0: out += sections_[Pick(sections_.size())].open; break;
        case 1: out += sections_[Pick(sections_.size())].close; break;
        case 2:
        case 3: {  // a field, mostly of its right width
          const Field& f = fields_[Pick(fields_.size())];
          // Three times in four the value has its right width, otherwise 0 to 9 bytes; one closing
          // tag in five is left out.
          out += f.open + Junk(Pick(4) ? f.width : Pick(10)) + (Pick(5) ? f.close : "");
          break;
        }
        case 4: out += fields_[Pick(fields_.size())].open; break;
        case 5: out += fields_[Pick(fields_.size())].close; break;
        case 6: {  // a piece of a tag
          const std::string& t = Pick(2) ? sections_[Pick(sections_.size())].close : fields_[Pick(fields_.size())].open;
          // Pick stays below the size, so at least the last character is missing.
          out += t.substr(0, Pick(t.size()));
          break;
        }
        case 7: out += std::string(Pick(3) + 1, '['); break;
        default: out += Junk(Pick(6)); break;
      }
    }
    return out;
  }

  // Returns 0 to n - 1. For n = 0 it returns 0, because n - 1 would wrap around to a huge bound.
  std::size_t Pick(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0; }

  const std::vector<std::string> Tags() const {
    // Two searches no section or field would ask for: a tag that overlaps itself in a row of
    // brackets, and the first six bytes of a closing tag.
    std::vector<std::string> tags{"[[[[[[", "[/KTCH"};
    for (const auto& s : sections_) tags.push_back(s.open);
    for (const auto& f : fields_) tags.push_back(f.open);
    return tags;
  }

 private:
  struct Section { std::string open, close; };
  struct Field { std::string open, close; std::size_t width; };

  std::string Junk(std::size_t n) {
    static const char kBytes[] = "[]/\r\0KTCHxfst1";
    std::string s;
    // The -1 leaves out the literal's closing zero, while the zero byte inside the list can still
    // be chosen. Two bytes in three come from the list, which makes near matches frequent.
    for (std::size_t i = 0; i < n; ++i) s += Pick(3) ? kBytes[Pick(sizeof kBytes - 1)] : static_cast<char>(Pick(256));
    return s;
  }

  std::mt19937 rng_;
  std::vector<Section> sections_;
  std::vector<Field> fields_;
};

TEST(TagSearch, FindTagMatchesThePlainSearch) {
  Crafter craft(20240611);
  const std::vector<std::string> tags = craft.Tags();
  for (int round = 0; round < 3000; ++round) {
    const std::string s = craft.Image(round % 40);
    const std::vector<std::uint8_t> image(s.begin(), s.end());
    const auto length = static_cast<std::int64_t>(image.size());
    for (int q = 0; q < 8; ++q) {
      const std::string& tag = tags[craft.Pick(tags.size())];
      // May lie up to two bytes past the end of the image; the span below runs from -3 to six more
      // than the image size.
      const auto start = static_cast<std::int64_t>(craft.Pick(image.size() + 3));
      std::int64_t span = static_cast<std::int64_t>(craft.Pick(image.size() + 10)) - 3;
      if (q == 0) span = length;
      // The largest span whose sum with start does not overflow.
      if (q == 1) span = INT64_MAX - start;
      const TagSpan expected = ReferenceFindTag(tag.data(), image.data(), length, start, span);
      EXPECT_EQ(FindTag(tag.data(), image.data(), length, start, span), expected)
          << "round " << round << " tag " << tag << " start " << start << " span " << span;
    }
  }
}

// What a section reader finds with the plain search: the section in the whole image, then each
// field inside it.
void ExpectIndexMatchesPlainSearch(const std::string& s, const std::string& what) {
  const std::vector<std::uint8_t> image(s.begin(), s.end());
  const auto length = static_cast<std::int64_t>(image.size());
  const TagIndex index(image.data(), length);
  for (const SectionRef& ref : FileOrder()) {
    const FileSection& section = SectionOf(ref.group);
    const Tegi::OpeningTag open = Tegi::SectionOpening(section.tmpl, ref.number);
    const TagSpan expected = ReferenceFindTag(open.data(), image.data(), length, 0, length);
    ASSERT_EQ(index.Section(ref), expected) << what << " section " << Text(open);
    for (std::size_t r = 0; r < section.fields.size(); ++r) {
      const FileField& f = section.fields[r];
      TagSpan field{};
      // A length of 0 stands for a missing closing tag as well as for an empty section; neither
      // has fields to find.
      if (expected.length != 0) {
        // The range ends on the first byte of the section's closing tag, so a field closed behind
        // it is not found.
        field = ReferenceFindTag(FieldTag(f).data(), image.data(), length, expected.start,
                                 expected.length);
      }
      ASSERT_EQ(index.Field(ref, r), field) << what << " " << Text(open) << " field " << r;
    }
  }
}

TEST(TagSearch, OnePassIndexMatchesThePlainSearch) {
  Crafter craft(7);
  for (int round = 0; round < 3000; ++round) {
    ExpectIndexMatchesPlainSearch(craft.Image(20 + round % 200), "round " + std::to_string(round));
  }
  // Whole files, cut anywhere and with pieces spliced in.
  const std::vector<std::uint8_t> file = WriteConfigImage(test::EveryFieldChanged());
  const std::string whole(file.begin(), file.end());
  for (std::size_t cut = 0; cut <= whole.size(); cut += 37) {
    ExpectIndexMatchesPlainSearch(whole.substr(0, cut), "cut at " + std::to_string(cut));
    // Puts the tail before the head, so a section cut in two has its closing tag ahead of its
    // opening tag.
    ExpectIndexMatchesPlainSearch(whole.substr(cut) + whole.substr(0, cut), "rotated at " + std::to_string(cut));
  }
}

TEST(TagSearch, Boundaries) {
  const auto find = [](const std::string& image, std::int64_t start, std::int64_t span) {
    const std::vector<std::uint8_t> b(image.begin(), image.end());
    return FindTag("[KTCH]", b.empty() ? nullptr : b.data(), static_cast<std::int64_t>(b.size()), start, span);
  };
  EXPECT_EQ(find("", 0, 0), TagSpan{});
  EXPECT_EQ(find("[KTCH]", 0, 6), TagSpan{});  // shorter than 7 bytes: nothing is compared
  // One position is compared, 7 - 7 = 0. The opening tag matches there, but no room is left for a
  // closing tag.
  EXPECT_EQ(find("[KTCH]x", 0, 7), (TagSpan{6, 0}));
  EXPECT_EQ(find("x[KTCH]", 0, 7), TagSpan{});  // would start after length - 7
  EXPECT_EQ(find("[KTCH][/KTCH]", 0, 13), (TagSpan{6, 0}));  // closing right behind the opening
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", 0, 15), (TagSpan{6, 2}));
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", 0, 7), (TagSpan{6, 0}));  // closing beyond the end of the span
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", 0, 8), (TagSpan{6, 2}));
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", 1, 100), TagSpan{});
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", 0, -1), TagSpan{});
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", -5, 20), (TagSpan{6, 2}));  // a negative start counts from 0
  // Adding these two would overflow, so FindTag has to limit the range in another way.
  EXPECT_EQ(find("[KTCH]ab[/KTCH]", INT64_MAX, INT64_MAX), TagSpan{});
  // The tag matches at 1, so the value starts at 7. The second opening tag is part of the value,
  // and the closing tag at 15 gives the length 8.
  EXPECT_EQ(find("[[KTCH]a[KTCH]b[/KTCH]", 0, 100), (TagSpan{7, 8}));  // overlapping brackets, first match
}

}  // namespace
}  // namespace kvor
