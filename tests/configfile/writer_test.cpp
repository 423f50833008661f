/*
 * Holds the configuration writer to a second description of the file, with its own section order
 * and field widths. ExpectedImage walks kLayout, fetches the raw bytes of the fields from a
 * ControllerSettings and wraps them in tags; the result must equal WriteConfigImage byte for byte.
 * Further tests pin section sizes, single values and WriteConfig, which must put the same image
 * into a stream. The last part goes the other way: it plants awkward values in the settings and
 * asks FindUnkeptField which field the saved image would not give back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "configfile/Savetofile.h"
#include "sample_settings.h"

namespace kvor {
namespace {

// Built from the whole range, so zero bytes stay in the string. A conversion that stopped at the
// first zero would cut the default image inside rom1.
std::string Str(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Every field of every record holds its own bytes (a running counter), so that any two fields
// written in each other's place, or a field of the wrong width, change the image.
ControllerSettings PatternSettings() {
  ControllerSettings s{};
  // Eight bits wide, so after 255 it passes through 0 and the pattern repeats every 256 bytes. The
  // widest field in kLayout has 30, so the bytes within one field still all differ.
  std::uint8_t next = 1;
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<Group>(g);
    for (int r = 0; r < RecordCount(group); ++r) {
      for (const FieldRef& f : FieldsOf(group)) {
        std::uint8_t bytes[32];
        for (std::size_t i = 0; i < f.size; ++i) bytes[i] = next++;
        SetBytes(RecordOf(s, group, r), f, bytes, f.size);
      }
    }
  }
  return s;
}

// The file order and widths, written down independently of the writer's tables.
struct Layout {
  const char* code;  // without the digit of the series, output or input
  Group group;
  int records;       // 0: one section without a digit
  // Items of the form tag:width, in file order, with blanks between them. ExpectedImage cuts them
  // at fixed places, so a tag must have exactly four characters.
  const char* fields;
};
// The order of the rows is the order of the sections in the file. A field takes its width plus 14
// bytes for its two tags and the carriage return, and a section adds 16 for its own. KDIS with two
// one-byte fields comes to 2 * 15 + 16 = 46 bytes.
constexpr Layout kLayout[] = {
    {"KTCH", Group::TCH, 0,
     "rom1:8 rom2:8 rom3:8 rom4:8 rom5:8 rom6:8 rom7:8 rom8:8 coun:1 chku:1 chni:1 chve:1 chde:1 "
     "cha1:1 cha2:1 cha3:1 cha4:1 nma1:6 nma2:6 nma3:6 nma4:6"},
    {"KFST", Group::FST, 0, "fstk:2 fstc:2 fstd:2 fsdi:1 fsno:1 fsti:2 fsui:2 fsp1:2 fsa1:2 fsa2:2 fsa3:2 fsa4:2"},
    {"KHEA", Group::HEA, 0,
     "heu1:2 heu2:2 heu3:2 heu4:2 heu5:2 heu6:2 heu7:2 heu8:2 hedi:1 hedu:1 hevn:1 hete:2 hetu:1 "
     "hepw:2 heno:1 hemf:2 heof:2"},
    {"KDIS", Group::DIS, 0, "dico:1 dicu:1"},
    {"KOT", Group::OT, 8,
     "otkf:2 otst:2 otsm:1 oper:2 obes:2 omis:2 odos:2 osrv:2 ocvn:2 ospc:2 ostc:2 ospd:2 ostd:2 "
     "omeo:1 optk:2 opcg:2 opct:2 optm:2 opsd:2 opdi:1 onva:1 onvo:1 oton:2 otof:2"},
    {"KDO", Group::DO, 2, "doch:2 doty:2 dooc:2 dost:2 dotn:2 dotf:2"},
    {"KDI", Group::DI, 3, "dity:1"},
    {"KPER", Group::PER, 0, "pron:1 prfc:2 prfp:2"},
    {"KPSK", Group::PSK, 0, "pst1:1 pshi:2 pslo:2 psnk:1 psot:1 psfx:2"},
    {"KPSA", Group::PSA, 0, "psty:1 pshi:2 pslo:2"},
    {"KPID", Group::PID, 0, "pdso:1 pdus:2 pdkp:2 pdki:2 pdkd:2 pdpd:2 pdmx:1 pdmn:1 pdse:2 pdmd:1"},
    {"KMQT", Group::MQT, 0, "mqlw:14 mqpw:14 mqlm:14 mqpm:14 mqsr:30 mqpt:2"},
};

std::string ExpectedImage(const ControllerSettings& s) {
  std::string out;
  for (const Layout& l : kLayout) {
    // A row with 0 records still gets one pass, which reads record 0.
    for (int r = 0; r < (l.records ? l.records : 1); ++r) {
      // Records count from 0 in the settings but from 1 in the file: record 4 of the KOT row
      // becomes KOT5.
      const std::string code = l.code + (l.records ? std::to_string(r + 1) : "");
      out += "[" + code + "]\r";
      std::istringstream fields(l.fields);
      std::string item;
      while (fields >> item) {
        const std::string tag = item.substr(0, 4);
        // In "mqsr:30" the tag is characters 0 to 3, the colon is character 4, and the rest gives
        // a width of 30.
        const auto width = static_cast<std::size_t>(std::stoi(item.substr(5)));
        const FieldRef* f = FindField(l.group, tag);
        EXPECT_NE(f, nullptr) << tag;
        // EXPECT_NE records the failure but goes on, so the null pointer has to be skipped here
        // before it is dereferenced below.
        if (!f) continue;
        std::uint8_t bytes[32] = {};
        GetBytes(RecordOf(s, l.group, r), *f, bytes, width);
        // The explicit width keeps zero bytes in the value. Lines end in a lone carriage return,
        // without a line feed.
        out += "[" + tag + "]" + std::string(reinterpret_cast<const char*>(bytes), width) + "[/" + tag + "]\r";
      }
      out += "[/" + code + "]\r\r";
    }
  }
  return out;
}

TEST(Writer, FieldOrderAndWidthsMatchTheFileLayout) {
  for (const ControllerSettings& s : {PatternSettings(), test::DefaultSettings(), test::EveryFieldChanged()}) {
    const std::string expected = ExpectedImage(s);
    const std::string image = Str(WriteConfigImage(s));
    // This must end the test on a mismatch: std::mismatch below is bounded by the image alone and
    // would run past the end of a shorter expected string.
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_TRUE(image == expected) << "first difference at byte "
                                   << std::mismatch(image.begin(), image.end(), expected.begin()).first - image.begin();
  }
}

TEST(Writer, DefaultsGiveThe5014ByteFileWithItsSections) {
  const std::string image = Str(WriteConfigImage(test::DefaultSettings()));
  ASSERT_EQ(image.size(), 5014u);
  // 7 bytes of section tag, 6 of opening tag, 8 of value and 8 of closing tag make 29. The length
  // is passed because the literal contains zeros. The value is 0x280000000000001E with its low
  // byte first.
  EXPECT_EQ(image.substr(0, 29), std::string("[KTCH]\r[rom1]\x1E\0\0\0\0\0\0\x28[/rom1]\r", 29));
  EXPECT_EQ(image.substr(image.size() - 17), "[/mqpt]\r[/KMQT]\r\r");

  // The size covers the whole section, from its opening tag to the second carriage return after
  // its closing tag.
  struct Size { std::string code; std::size_t bytes; };
  std::vector<Size> sizes = {{"KTCH", 407}, {"KFST", 206}, {"KHEA", 283}, {"KDIS", 46}};
  for (int n = 1; n <= 8; ++n) sizes.push_back({"KOT" + std::to_string(n), 395});
  for (int n = 1; n <= 2; ++n) sizes.push_back({"KDO" + std::to_string(n), 112});
  for (int n = 1; n <= 3; ++n) sizes.push_back({"KDI" + std::to_string(n), 31});
  sizes.insert(sizes.end(), {{"KPER", 63}, {"KPSK", 109}, {"KPSA", 63}, {"KPID", 172}, {"KMQT", 188}});
  std::size_t at = 0;
  for (const Size& s : sizes) {
    // Stops before substr, which throws when its start lies beyond the end of the string.
    ASSERT_LE(at + s.bytes, image.size()) << s.code;
    EXPECT_EQ(image.substr(at, 7), "[" + s.code + "]\r");
    // With a four-character code, the closing tag takes 7 bytes and the two carriage returns 2,
    // hence the 9.
    EXPECT_EQ(image.substr(at + s.bytes - 9, 9), "[/" + s.code + "]\r\r");
    at += s.bytes;
  }
  // The sections must fill the file: no bytes may follow the last one.
  EXPECT_EQ(at, image.size());
}

TEST(Writer, SameSettingsGiveIdenticalBytes) {
  const ControllerSettings s = test::EveryFieldChanged();
  EXPECT_EQ(WriteConfigImage(s), WriteConfigImage(s));
  // Fields have fixed widths, so changing the values leaves the length at that of the defaults.
  EXPECT_EQ(WriteConfigImage(s).size(), 5014u);
}

// Values go into the file as their raw little-endian bytes, S32 indexes by their low byte(s).
TEST(Writer, ValuesAreTheirRawBytes) {
  struct Case {
    const char* name;
    void (*change)(ControllerSettings&);
    std::string section;  // the value is looked for after this section's opening tag
    std::string field;    // opening tag, value and closing tag
  };
  // For heof, -150 is 0xFF6A in 16 bits, so 6A comes before FF. Literals with a zero byte need
  // their length spelled out: 6 + 2 + 7 = 15 for oper. Short texts are filled up to the field's
  // width, nma2 with a blank in this case and mqlm with zeros.
  const Case cases[] = {
      {"oper of series 5", [](ControllerSettings&) {}, "[KOT5]", std::string("[oper]\x0F\0[/oper]", 15)},
      {"heof -150", [](ControllerSettings& s) { s.HEA.heof = -150; }, "[KHEA]", "[heof]\x6A\xFF[/heof]"},
      {"hevn 2", [](ControllerSettings& s) { s.HEA.hevn = 2; }, "[KHEA]", "[hevn]\x02[/hevn]"},
      {"dost 2", [](ControllerSettings& s) { s.DO[1].dost = 2; }, "[KDO2]", std::string("[dost]\x02\0[/dost]", 15)},
      {"name Улица", [](ControllerSettings&) {}, "[KTCH]", "[nma2]\xD3\xEB\xE8\xF6\xE0\x20[/nma2]"},
      {"login ab", [](ControllerSettings& s) { s.MQT.mqlm = {'a', 'b'}; }, "[KMQT]",
       "[mqlm]ab" + std::string(12, '\0') + "[/mqlm]"},
      {"rom3 CRC first", [](ControllerSettings& s) { s.TCH.rom3 = 0x28AABBCCDDEEFF11ULL; }, "[KTCH]",
       "[rom3]\x11\xFF\xEE\xDD\xCC\xBB\xAA\x28[/rom3]"},
  };
  for (const Case& c : cases) {
    ControllerSettings s = test::DefaultSettings();
    c.change(s);
    const std::string image = Str(WriteConfigImage(s));
    const std::size_t section = image.find(c.section);
    ASSERT_NE(section, std::string::npos) << c.name;
    // Turns "[KOT5]" into "[/KOT5]". The bound matters because all eight KOT sections use the same
    // field tags, and a match in a later one must not count.
    const std::size_t end = image.find("[/" + c.section.substr(1), section);
    const std::size_t field = image.find(c.field, section);
    EXPECT_TRUE(field != std::string::npos && field < end) << c.name;
  }
}

TEST(Writer, StreamGetsTheImageAndFailureIsReported) {
  const ControllerSettings s = test::EveryFieldChanged();
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(WriteConfig(f, s));
  // C requires a repositioning between writing to a stream and reading from it, and the read has
  // to start at the first byte anyway.
  std::rewind(f);
  // Larger than the 5014 bytes expected, so surplus output would be read too and make the
  // comparison fail.
  std::vector<std::uint8_t> back(6000);
  back.resize(std::fread(back.data(), 1, back.size(), f));
  std::fclose(f);
  EXPECT_EQ(back, WriteConfigImage(s));

  // A stream that takes no bytes: opened for reading only.
  const std::string name =
      (std::filesystem::temp_directory_path() /
       ("kvor-writer-" + std::to_string(std::random_device{}()) + ".kcfg"))
          .string();
  // Creates the empty file first, since opening with "rb" fails when the file doesn't exist.
  std::FILE* created = std::fopen(name.c_str(), "wb");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  std::FILE* readOnly = std::fopen(name.c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(WriteConfig(readOnly, s));
  std::fclose(readOnly);
  std::remove(name.c_str());
  EXPECT_FALSE(WriteConfig(nullptr, s));
}

}  // namespace
}  // namespace kvor

namespace kvor {
namespace {

// The text must fit into `size`, which isn't checked here. The rest of the field is zero, and a
// text of exactly `size` bytes has no terminator.
void PutText(std::uint8_t* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());
}

// A sensor id whose seven bytes after the check byte spell `text` (7 characters), with the
// check byte that makes it valid.
std::uint64_t RomSpelling(const char* text) {
  std::uint8_t bytes[8] = {};
  std::memcpy(bytes + 1, text, 7);
  std::uint8_t crc = 0;
  // The check byte is worked out from byte 7 down to byte 1, starting at the id's most significant
  // byte.
  for (int i = 7; i >= 1; --i) crc = Crc8Table(static_cast<std::uint8_t>(crc ^ bytes[i]));
  bytes[0] = crc;
  std::uint64_t id = 0;
  // Shifting in from byte 7 leaves the check byte lowest. The little-endian file therefore shows
  // the check byte and then `text` in reading order.
  for (int i = 7; i >= 0; --i) id = id << 8 | bytes[i];
  return id;
}

// A save reads its image back first: which field, if any, would not come back.
TEST(ReadBack, NamesTheFieldThatTheFileWouldNotGiveBack) {
  struct Case {
    const char* what;
    void (*change)(ControllerSettings&);
    Group group;
    int record;
    const char* field;  // nullptr: the file reads back as saved
    // Tells a value that contains a tag from one without a tag that the reader refuses, such as
    // coun at 0.
    bool holdsTag;
  };
  const Case cases[] = {
      {"the defaults", [](ControllerSettings&) {}, Group::TCH, 0, nullptr, false},
      {"every field changed", [](ControllerSettings& s) { s = test::EveryFieldChanged(); }, Group::TCH, 0, nullptr,
       false},
      {"a Wi-Fi name that is the next tag",
       [](ControllerSettings& s) { PutText(s.MQT.mqlw.data(), kShortTextBytes, "[mqpw]"); }, Group::MQT, 0, "mqlw",
       true},
      {"a closing tag inside its own field",
       [](ControllerSettings& s) { PutText(s.MQT.mqlw.data(), kShortTextBytes, "x[/mqlw]y"); }, Group::MQT, 0,
       "mqlw", true},
      {"the section's closing tag",
       [](ControllerSettings& s) { PutText(s.MQT.mqsr.data(), kServerTextBytes, "[/KMQT]"); }, Group::MQT, 0,
       "mqsr", true},
      {"a sensor id that spells a closing tag",
       [](ControllerSettings& s) { s.TCH.rom1 = RomSpelling("[/KTCH]"); }, Group::TCH, 0, "rom1", true},
      // A tag in a value that changes nothing: the file reads back the same and is saved.
      {"a name that spells a later section", [](ControllerSettings& s) { std::memcpy(s.TCH.nma1.data(), "[KFST]", 6); },
       Group::TCH, 0, nullptr, false},
      // No tag at all, but a value that the reader doesn't take: no channel in use.
      {"no channel in use", [](ControllerSettings& s) { s.TCH.coun = 0; }, Group::TCH, 0, "coun", false},
      {"an output's switch-off at 0", [](ControllerSettings& s) { s.DO[1].dotf = 0; }, Group::DO, 1, "dotf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControllerSettings s = test::DefaultSettings();
    c.change(s);
    const std::optional<UnkeptField> unkept = FindUnkeptField(s, WriteConfigImage(s));
    if (c.field == nullptr) {
      EXPECT_FALSE(unkept.has_value()) << (unkept ? unkept->field->tag : "");
      // Without an unkept field there is nothing to compare, and the checks below would
      // dereference an empty optional.
      continue;
    }
    ASSERT_TRUE(unkept.has_value());
    EXPECT_EQ(unkept->group, c.group);
    EXPECT_EQ(unkept->record, c.record);
    EXPECT_STREQ(unkept->field->tag, c.field);
    EXPECT_EQ(unkept->holdsTag, c.holdsTag);
  }
}

}  // namespace
}  // namespace kvor
