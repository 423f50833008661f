/*
 * Checks that the configuration reader turns a byte image into controller settings, field by
 * field. Small helpers build images out of tagged sections and values, and Parse runs the reader
 * over them, starting from settings whose MQT group holds recognisable values. Results are
 * compared with the reset defaults or with a complete sample set, so a test sees both what was
 * read and what should have stayed put. A table covers the plain limits of numeric fields, and
 * lists of crafted images with their own checks cover special rules and damaged structure. The
 * remaining tests handle order, truncation, tiny input and the global settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "sample_settings.h"

namespace kvor {
namespace {

using test::DefaultSettings;
using test::Differences;
using test::EveryFieldChanged;

// ----- building crafted images -----

std::string Fld(const std::string& tag, const std::string& value) { return "[" + tag + "]" + value + "[/" + tag + "]\r"; }
// An opening tag takes 6 bytes and a closing tag 7. A field with a 2-byte value is thus 16 bytes
// long with its carriage return, and a section holding just that field is 6 + 1 + 16 + 7 + 2 = 32
// bytes long.
std::string Sec(const std::string& code, const std::string& body) { return "[" + code + "]\r" + body + "[/" + code + "]\r\r"; }
// Takes a list of numbers so that zero bytes can be part of a value; a plain string literal would
// end at the first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}
// `width` bytes of v, little-endian (two's complement for negative values).
std::string Le(std::int64_t v, int width) {
  std::string s;
  // Shifting the value as unsigned yields the two's complement bytes of a negative number:
  // Le(-200, 2) gives 0x38, 0xFF. Higher bytes are dropped, so Le(100, 1) is the single byte 0x64.
  for (int i = 0; i < width; ++i) s += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
// The tests cut, search and join images as strings. Copying by iterators keeps the zero bytes.
std::string Str(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// MQT values other than the start values, to see whether the reader keeps them.
ControllerSettings StartState() {
  // The other groups start as zeros. If the reader did not reset them first, fstk would read 0 and
  // not its default 991.
  ControllerSettings s{};
  s.MQT = EveryFieldChanged().MQT;
  // No image in these tests stores 4242, so finding it after a parse proves that mqpt was left
  // alone.
  s.MQT.mqpt = 4242;
  return s;
}

// Parses from an exactly sized buffer of its own (a read past the end is caught by ASan).
ControllerSettings Parse(const std::string& image, ControllerSettings s = StartState()) {
  std::vector<std::uint8_t> buffer(image.begin(), image.end());
  // The data pointer of an empty vector need not be null, so null is passed explicitly and an
  // empty image tests a null pointer with length 0.
  ParseConfig(s, buffer.empty() ? nullptr : buffer.data(), static_cast<std::int64_t>(buffer.size()));
  return s;
}

// The expected result when no section can be read. The reset leaves MQT alone, so its values are
// those of StartState; a comparison with DefaultSettings would report them as differences.
ControllerSettings Defaults() {
  ControllerSettings s = StartState();
  ResetToDefaults(s);
  return s;
}

// Looks a field up by its tag, so that a table row can name it as text. An unknown tag is reported
// by EXPECT_NE, which does not end the test, and returning 0 then avoids following the null
// pointer.
std::int64_t Get(const ControllerSettings& s, Group g, int record, const char* tag) {
  const FieldRef* f = FindField(g, tag);
  EXPECT_NE(f, nullptr) << tag;
  return f ? GetInt(RecordOf(s, g, record), *f) : 0;
}

// ----- round trip -----

TEST(Reader, WrittenFileReadsBackIntoItsSettings) {
  for (const ControllerSettings& original : {EveryFieldChanged(), DefaultSettings()}) {
    const std::vector<std::uint8_t> image = WriteConfigImage(original);
    // Parse starts from other MQT values than the defaults hold, so the second round can succeed
    // only if the MQT fields really come from the image.
    const ControllerSettings back = Parse(Str(image));
    EXPECT_EQ(Differences(back, original), std::vector<std::string>{});
  }
}

TEST(Reader, SampleChangesEveryField) {
  // Guards the round trip above: each field of the sample differs from its default.
  const std::vector<std::string> all = Differences(EveryFieldChanged(), DefaultSettings());
  std::size_t fields = 0;
  for (int g = 0; g < kGroupCount; ++g) {
    // Differences lists a field once per record, so the expected count is fields times records. A
    // field left at its default in a single one of the OT series already makes the two numbers
    // differ.
    fields += FieldsOf(static_cast<Group>(g)).size() * static_cast<std::size_t>(RecordCount(static_cast<Group>(g)));
  }
  EXPECT_EQ(all.size(), fields);
  // The sample fills PSA from the list {1, 64000, 2} in declaration order; this fails if psty is
  // no longer the member that takes the 1.
  EXPECT_EQ(EveryFieldChanged().PSA.psty, 1);
}

// ----- the limits of each rule, at and beyond its bounds -----

enum class Kind { Clamp, OnlyIf };
// One numeric field and what becomes of a stored value outside lo to hi. Clamp moves it to the
// nearer bound, so fstk 1501 becomes 1500. OnlyIf drops it and the default stays, as for coun 9.
struct Rule {
  const char* section;
  Group group;
  // Counts from 0, while the digit in section counts from 1: KOT3 goes with record 2 and KDO2 with
  // record 1. With a mismatch the test would look at a record its image does not touch.
  int record;
  const char* tag;
  // Bytes the value takes in the image. It must be the width the reader expects, because a value
  // of another width is ignored.
  int width;
  // Decides which values can be stored at all: two signed bytes hold -32768 to 32767, two unsigned
  // bytes 0 to 65535.
  bool isSigned;
  Kind kind;
  std::int64_t lo, hi;
};

// OT and DO rows use a record other than the first, so a reader that ignored the digit in the
// section code would fail. Defaults are not listed, since the test takes them from Defaults(). The
// fields pdmn and pdus are absent because their limits depend on other fields; PidRules covers
// them.
constexpr Rule kRules[] = {
    {"KTCH", Group::TCH, 0, "coun", 1, false, Kind::OnlyIf, 1, 8},
    {"KTCH", Group::TCH, 0, "chku", 1, false, Kind::OnlyIf, 0, 8},
    {"KTCH", Group::TCH, 0, "chni", 1, false, Kind::OnlyIf, 0, 8},
    {"KTCH", Group::TCH, 0, "chve", 1, false, Kind::OnlyIf, 0, 8},
    {"KTCH", Group::TCH, 0, "chde", 1, false, Kind::OnlyIf, 0, 8},
    {"KTCH", Group::TCH, 0, "cha1", 1, false, Kind::OnlyIf, 0, 7},
    {"KTCH", Group::TCH, 0, "cha2", 1, false, Kind::OnlyIf, 0, 7},
    {"KTCH", Group::TCH, 0, "cha3", 1, false, Kind::OnlyIf, 0, 7},
    {"KTCH", Group::TCH, 0, "cha4", 1, false, Kind::OnlyIf, 0, 7},
    {"KFST", Group::FST, 0, "fstk", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fstc", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fstd", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fsa1", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fsa2", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fsa3", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fsa4", 2, false, Kind::Clamp, 0, 1500},
    {"KFST", Group::FST, 0, "fsdi", 1, false, Kind::OnlyIf, 0, 3},
    {"KFST", Group::FST, 0, "fsti", 2, false, Kind::Clamp, 1, 999},
    {"KFST", Group::FST, 0, "fsno", 1, false, Kind::OnlyIf, 0, 8},
    {"KFST", Group::FST, 0, "fsui", 2, false, Kind::Clamp, 1, 99},
    {"KFST", Group::FST, 0, "fsp1", 2, false, Kind::Clamp, 1, 65000},
    {"KHEA", Group::HEA, 0, "heu1", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu2", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu3", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu4", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu5", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu6", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu7", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "heu8", 2, false, Kind::Clamp, 300, 2500},
    {"KHEA", Group::HEA, 0, "hedi", 1, false, Kind::OnlyIf, 0, 3},
    {"KHEA", Group::HEA, 0, "hedu", 1, false, Kind::OnlyIf, 1, 9},
    {"KHEA", Group::HEA, 0, "hetu", 1, false, Kind::OnlyIf, 1, 9},
    {"KHEA", Group::HEA, 0, "hevn", 1, false, Kind::OnlyIf, 0, 2},
    {"KHEA", Group::HEA, 0, "hete", 2, false, Kind::Clamp, 10, 1000},
    {"KHEA", Group::HEA, 0, "hepw", 2, false, Kind::Clamp, 100, 9999},
    {"KHEA", Group::HEA, 0, "heno", 1, false, Kind::OnlyIf, 0, 1},
    {"KHEA", Group::HEA, 0, "hemf", 2, false, Kind::Clamp, 200, 2000},
    {"KHEA", Group::HEA, 0, "heof", 2, true, Kind::Clamp, -150, 150},
    {"KDIS", Group::DIS, 0, "dico", 1, false, Kind::OnlyIf, 0, 9},
    {"KDIS", Group::DIS, 0, "dicu", 1, false, Kind::OnlyIf, 0, 3},
    {"KOT3", Group::OT, 2, "otkf", 2, false, Kind::OnlyIf, 0, 1},
    {"KOT3", Group::OT, 2, "ocvn", 2, false, Kind::OnlyIf, 0, 1},
    {"KOT3", Group::OT, 2, "otst", 2, false, Kind::Clamp, 0, 900},
    {"KOT3", Group::OT, 2, "otsm", 1, false, Kind::OnlyIf, 0, 2},
    {"KOT3", Group::OT, 2, "oper", 2, false, Kind::Clamp, 0, 3600},
    {"KOT3", Group::OT, 2, "obes", 2, false, Kind::Clamp, 1, 1000},
    {"KOT3", Group::OT, 2, "omis", 2, false, Kind::Clamp, 1, 1000},
    {"KOT3", Group::OT, 2, "odos", 2, false, Kind::Clamp, 0, 500},
    {"KOT3", Group::OT, 2, "osrv", 2, false, Kind::Clamp, 0, 100},
    {"KOT3", Group::OT, 2, "ospc", 2, false, Kind::Clamp, 0, 350},
    {"KOT3", Group::OT, 2, "ostc", 2, false, Kind::Clamp, 0, 350},
    {"KOT3", Group::OT, 2, "ospd", 2, false, Kind::Clamp, 0, 350},
    {"KOT3", Group::OT, 2, "ostd", 2, false, Kind::Clamp, 0, 350},
    {"KOT3", Group::OT, 2, "omeo", 1, false, Kind::OnlyIf, 0, 5},
    {"KOT3", Group::OT, 2, "optk", 2, false, Kind::Clamp, 1, 1250},
    {"KOT3", Group::OT, 2, "opcg", 2, false, Kind::Clamp, 1, 1250},
    {"KOT3", Group::OT, 2, "oton", 2, false, Kind::Clamp, 1, 1250},
    {"KOT3", Group::OT, 2, "otof", 2, false, Kind::Clamp, 1, 1250},
    {"KOT3", Group::OT, 2, "opct", 2, false, Kind::Clamp, 1, 9999},
    {"KOT3", Group::OT, 2, "optm", 2, false, Kind::Clamp, 1, 9999},
    {"KOT3", Group::OT, 2, "opsd", 2, false, Kind::Clamp, 8, 99},
    {"KOT3", Group::OT, 2, "opdi", 1, false, Kind::OnlyIf, 1, 3},
    {"KDO2", Group::DO, 1, "dotn", 2, false, Kind::Clamp, 1, 1250},
    {"KDO2", Group::DO, 1, "dotf", 2, false, Kind::Clamp, 1, 1250},
    {"KPER", Group::PER, 0, "prfc", 2, false, Kind::Clamp, 1, 2000},
    {"KPER", Group::PER, 0, "prfp", 2, false, Kind::Clamp, 1, 2000},
    {"KPSK", Group::PSK, 0, "pshi", 2, false, Kind::Clamp, 0, 65000},
    {"KPSK", Group::PSK, 0, "pslo", 2, false, Kind::Clamp, 0, 65000},
    {"KPSK", Group::PSK, 0, "psot", 1, true, Kind::Clamp, -9, 9},
    {"KPSK", Group::PSK, 0, "psfx", 2, false, Kind::Clamp, 0, 2000},
    {"KPSA", Group::PSA, 0, "pshi", 2, false, Kind::Clamp, 0, 65000},
    {"KPSA", Group::PSA, 0, "pslo", 2, false, Kind::Clamp, 0, 65000},
    {"KPID", Group::PID, 0, "pdkp", 2, false, Kind::Clamp, 0, 9999},
    {"KPID", Group::PID, 0, "pdki", 2, false, Kind::Clamp, 0, 9999},
    {"KPID", Group::PID, 0, "pdkd", 2, false, Kind::Clamp, 0, 9999},
    {"KPID", Group::PID, 0, "pdpd", 2, false, Kind::Clamp, 1, 90},
    {"KPID", Group::PID, 0, "pdse", 2, false, Kind::Clamp, 0, 999},
    {"KPID", Group::PID, 0, "pdmx", 1, false, Kind::Clamp, 6, 100},  // 5 moves pdmx: see PidRules
};

// Each value goes into an image that holds this one field and nothing else, so a rule that
// disturbs a neighbouring field is noticed too.
TEST(Reader, EachRuleAtAndBeyondItsBounds) {
  const ControllerSettings defaults = Defaults();
  for (const Rule& r : kRules) {
    const int bits = 8 * r.width;
    const std::int64_t typeMin = r.isSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
    const std::int64_t typeMax = r.isSigned ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
    const std::int64_t def = Get(defaults, r.group, r.record, r.tag);
    // Both bounds, one step beyond each, the extremes of the stored type and a value in the
    // middle. For heof these are -150, 150, -151, 151, -32768, 32767 and 0; the two below -150
    // must read as -150 and the two above 150 as 150.
    for (std::int64_t v : {r.lo, r.hi, r.lo - 1, r.hi + 1, typeMin, typeMax, (r.lo + r.hi) / 2}) {
      // A value the type can't hold would wrap: -1 in two unsigned bytes is stored as 65535, and
      // the expectation worked out for -1 would not fit it.
      if (v < typeMin || v > typeMax) continue;
      std::int64_t expected = v;
      if (r.kind == Kind::Clamp) expected = v < r.lo ? r.lo : (v > r.hi ? r.hi : v);
      if (r.kind == Kind::OnlyIf && (v < r.lo || v > r.hi)) expected = def;
      const ControllerSettings s = Parse(Sec(r.section, Fld(r.tag, Le(v, r.width))));
      EXPECT_EQ(Get(s, r.group, r.record, r.tag), expected) << r.section << " " << r.tag << " stored as " << v;
      // Nothing else changes.
      EXPECT_LE(Differences(s, defaults).size(), 1u) << r.tag << " " << v;
    }
  }
}

// ----- single rules with their own twist -----

struct Twist {
  const char* name;
  std::string image;
  // Receives the result of parsing image from StartState, so an MQT field that was not read shows
  // the values set there.
  std::function<void(const ControllerSettings&)> check;
};

// Covers fields whose stored width, used part and member type differ. The bytes 1, 0xFF in otkf
// would be 65281 as a 16-bit number and out of range, but the first byte alone counts and gives 1.
// The number of bytes must still be right, so dost and hevn keep their default 1 when it is not.
// Bytes put into a wider signed member are not sign-extended: 0x80 in psnk gives 128, while in
// psot it is -128 and is clamped to -9.
TEST(Reader, FirstByteUncheckedAndZeroExtendedFields) {
  const Twist twists[] = {
      {"otkf: first byte only", Sec("KOT1", Fld("otkf", Bytes({1, 0xFF}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.OT[0].otkf, 1); }},
      {"ocvn: second byte ignored", Sec("KOT8", Fld("ocvn", Bytes({0, 0x01}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.OT[7].ocvn, 0); }},
      {"doch: first byte, unchecked", Sec("KDO1", Fld("doch", Bytes({0x37, 0xAB}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.DO[0].doch, 0x37); }},
      {"doty, dooc: first byte", Sec("KDO2", Fld("doty", Bytes({5, 1})) + Fld("dooc", Bytes({0, 9}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.DO[1].doty, 5); EXPECT_EQ(s.DO[1].dooc, 0); }},
      {"dost: two bytes, the first counts", Sec("KDO2", Fld("dost", Bytes({2, 0xFF}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.DO[1].dost, 2); }},
      {"dost: one byte is the wrong width", Sec("KDO2", Fld("dost", Bytes({2}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.DO[1].dost, 1); }},
      {"hevn: four bytes are the wrong width", Sec("KHEA", Fld("hevn", Bytes({2, 0, 0, 0}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.HEA.hevn, 1); }},
      {"S32 fields are zero-extended", Sec("KPSK", Fld("pst1", Bytes({0xFE})) + Fld("psnk", Bytes({0x80}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PSK.pst1, 254); EXPECT_EQ(s.PSK.psnk, 128); }},
      {"unchecked bytes", Sec("KOT2", Fld("onva", Bytes({200})) + Fld("onvo", Bytes({255}))) +
           Sec("KDI3", Fld("dity", Bytes({7}))) + Sec("KPER", Fld("pron", Bytes({9}))) +
           Sec("KPSA", Fld("psty", Bytes({5}))) + Sec("KPID", Fld("pdmd", Bytes({3}))) +
           Sec("KMQT", Fld("mqpt", Bytes({0xFF, 0xFF}))),
       [](const ControllerSettings& s) {
         EXPECT_EQ(s.OT[1].onva, 200);
         EXPECT_EQ(s.OT[1].onvo, 255);
         EXPECT_EQ(s.DI[2].dity, 7);
         // The image holds a section for DI[2] only, so DI[0] keeps its default.
         EXPECT_EQ(s.DI[0].dity, 0);
         EXPECT_EQ(s.PER.pron, 9);
         EXPECT_EQ(s.PSA.psty, 5);
         EXPECT_EQ(s.PID.pdmd, 3);
         // The whole unsigned 16-bit range is accepted; read as signed, these two bytes would be
         // -1.
         EXPECT_EQ(s.MQT.mqpt, 65535);
       }},
      {"signed values", Sec("KHEA", Fld("heof", Le(-200, 2))) + Sec("KPSK", Fld("psot", Bytes({0x80}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.HEA.heof, -150); EXPECT_EQ(s.PSK.psot, -9); }},
      {"bad ROM CRC keeps the default id", Sec("KTCH", Fld("rom3", Le(0x280000000000001FLL, 8)) +
                                                           Fld("rom4", Le(static_cast<std::int64_t>(test::RomWithSerial(77)), 8)) +
                                                           Fld("rom5", Le(0, 8))),
       [](const ControllerSettings& s) {
         EXPECT_EQ(s.TCH.rom3, kDefaultRom);
         // An id has its CRC in the lowest byte, which Le writes first. This one carries the
         // matching CRC and is taken, unlike rom3.
         EXPECT_EQ(s.TCH.rom4, test::RomWithSerial(77));
         EXPECT_EQ(s.TCH.rom5, 0u);  // eight zero bytes are a valid id
       }},
      {"names: control and zero bytes become spaces",
       Sec("KTCH", Fld("nma1", Bytes({'A', 'B', 0, 0, 0, 0})) + Fld("nma2", Bytes({1, 0x1F, 0x20, 0x21, 0xFF, 0}))),
       [](const ControllerSettings& s) {
         // Seven bytes are compared because the array holds six characters and a closing zero. The
         // four zero bytes from the file become spaces, but the seventh byte is not part of the
         // stored value and must stay zero to end the name.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.TCH.nma1.data()), 7), std::string("AB    \0", 7));
         // 0x1F is the last byte replaced by a space; 0x21 and 0xFF are kept. If the bytes were
         // compared as signed, 0xFF would be -1 and wrongly count as a control byte.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.TCH.nma2.data()), 7), std::string("   \x21\xFF \0", 7));
         EXPECT_EQ(s.TCH.nma3, DefaultTch().nma3);
       }},
  };
  for (const Twist& t : twists) {
    // Adds the case name to each failure reported from inside check, which would otherwise show
    // just the compared expressions.
    SCOPED_TRACE(t.name);
    t.check(Parse(t.image));
  }
}

// The pair pdmx and pdmn comes out as if pdmx were first brought into 6 to 100 and pdmn then into
// 5 to pdmx - 1: 50 and 70 give 50 and 49, 0 and 0 give 6 and 5. The bounds of pdus depend on
// pdso: 1 to 1250 for the sources 2 and 7, up to 65000 for 8. Since the two may stand in either
// order in the file, pdso has to be settled before pdus is limited.
TEST(Reader, PidRules) {
  const Twist twists[] = {
      {"pdmx 5, pdmn 5", Sec("KPID", Fld("pdmx", Bytes({5})) + Fld("pdmn", Bytes({5}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 6); EXPECT_EQ(s.PID.pdmn, 5); }},
      {"pdmx 50, pdmn 70", Sec("KPID", Fld("pdmx", Bytes({50})) + Fld("pdmn", Bytes({70}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 50); EXPECT_EQ(s.PID.pdmn, 49); }},
      {"pdmx 0, pdmn 0", Sec("KPID", Fld("pdmx", Bytes({0})) + Fld("pdmn", Bytes({0}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 6); EXPECT_EQ(s.PID.pdmn, 5); }},
      {"pdmn 200 alone", Sec("KPID", Fld("pdmn", Bytes({200}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 100); EXPECT_EQ(s.PID.pdmn, 99); }},
      {"pdmn 3 alone", Sec("KPID", Fld("pdmn", Bytes({3}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 100); EXPECT_EQ(s.PID.pdmn, 5); }},
      // Without pdmn the default minimum 5 would equal the maximum; it is kept below it as if
      // the file held pdmn 5.
      {"pdmx 5 alone", Sec("KPID", Fld("pdmx", Bytes({5}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 6); EXPECT_EQ(s.PID.pdmn, 5); }},
      {"pdmx 7 alone", Sec("KPID", Fld("pdmx", Bytes({7}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 7); EXPECT_EQ(s.PID.pdmn, 5); }},
      {"temperature source clamps the setpoint", Sec("KPID", Fld("pdso", Bytes({2})) + Fld("pdus", Le(3000, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdso, 2); EXPECT_EQ(s.PID.pdus, 1250); }},
      {"last temperature source", Sec("KPID", Fld("pdso", Bytes({7})) + Fld("pdus", Le(0, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdus, 1); }},
      {"analog source", Sec("KPID", Fld("pdso", Bytes({9})) + Fld("pdus", Le(3000, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdus, 3000); }},
      {"analog source, beyond", Sec("KPID", Fld("pdso", Bytes({8})) + Fld("pdus", Le(65535, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdus, 65000); }},
      {"no source: the default is analog", Sec("KPID", Fld("pdus", Le(3000, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdso, 8); EXPECT_EQ(s.PID.pdus, 3000); }},
      {"source after the setpoint in the file", Sec("KPID", Fld("pdus", Le(3000, 2)) + Fld("pdso", Bytes({2}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdus, 1250); }},
      {"source 255 (unchecked) is no temperature source", Sec("KPID", Fld("pdso", Bytes({255})) + Fld("pdus", Le(0, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdso, 255); EXPECT_EQ(s.PID.pdus, 0); }},
      {"no PID section", Sec("KPER", Fld("pdmx", Bytes({5}))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.PID.pdmx, 100); EXPECT_EQ(s.PID.pdmn, 5); }},
  };
  for (const Twist& t : twists) {
    SCOPED_TRACE(t.name);
    t.check(Parse(t.image));
  }
}

// ----- structure: missing, broken, duplicated and moved parts -----

TEST(Reader, BrokenAndDuplicatedParts) {
  // Stores 100, well away from the default 991, so a check can tell a field that was read from one
  // that was skipped. A part counts as present only if its closing tag follows its opening tag
  // within the searched range.
  const std::string fstk100 = Fld("fstk", Le(100, 2));
  // The first match decides, even if it turns out to be unusable. A one-byte fstk leaves 991
  // although a correct 200 follows, and the fstc 300 in a second KFST section is not picked up, so
  // fstc stays 950.
  const Twist twists[] = {
      {"section without closing tag is skipped whole", "[KFST]\r" + fstk100 + Fld("fsti", Le(5, 2)),
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); EXPECT_EQ(s.FST.fsti, 72); }},
      {"section closing tag misspelt", "[KFST]\r" + fstk100 + "[/KFSt]\r\r",
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); }},
      {"field without closing tag", Sec("KFST", "[fstk]" + Le(100, 2) + "\r" + Fld("fsti", Le(5, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); EXPECT_EQ(s.FST.fsti, 5); }},
      {"field closing tag behind the section's", "[KFST]\r[fstk]" + Le(100, 2) + "[/KFST]\r\r[/fstk]\r",
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); }},
      {"field opening tag behind the section's closing tag", Sec("KFST", "") + fstk100,
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); }},
      {"one byte short, one byte long; the others read",
       Sec("KFST", Fld("fstk", Le(100, 1)) + Fld("fstc", Le(100, 3)) + Fld("fsti", Le(5, 2))),
       [](const ControllerSettings& s) {
         // A short value is not padded and a long one is not cut; both are refused. The refusal
         // concerns that field alone, so fsti in the same section is still read.
         EXPECT_EQ(s.FST.fstk, 991);
         EXPECT_EQ(s.FST.fstc, 950);
         EXPECT_EQ(s.FST.fsti, 5);
       }},
      {"a text one byte short", Sec("KMQT", Fld("mqlw", std::string(13, 'q')) + Fld("mqpw", std::string(14, 'p'))),
       [](const ControllerSettings& s) {
         // MQT is not reset before reading, so a refused text leaves the earlier value and not a
         // built-in one.
         EXPECT_EQ(s.MQT.mqlw, StartState().MQT.mqlw);
         // Index 13 is the last of the 14 stored bytes, which shows that the text was taken in
         // full.
         EXPECT_EQ(s.MQT.mqpw[13], 'p');
       }},
      {"duplicate field: the first counts", Sec("KFST", fstk100 + Fld("fstk", Le(200, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 100); }},
      {"duplicate field, the first broken: default", Sec("KFST", Fld("fstk", Le(1, 1)) + Fld("fstk", Le(200, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); }},
      {"duplicate section: the first counts",
       Sec("KFST", fstk100) + Sec("KFST", Fld("fstk", Le(200, 2)) + Fld("fstc", Le(300, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 100); EXPECT_EQ(s.FST.fstc, 950); }},
      {"a field of another section inside a section", Sec("KFST", Fld("hete", Le(20, 2))),
       [](const ControllerSettings& s) { EXPECT_EQ(s.HEA.hete, 740); }},
      {"series are told apart by their digit", Sec("KOT2", Fld("oper", Le(99, 2))) + Sec("KOT7", Fld("oper", Le(77, 2))),
       [](const ControllerSettings& s) {
         // The digit of the section code minus 1 selects the record. KOT1 is absent here, so the
         // first series keeps its default 11.
         EXPECT_EQ(s.OT[0].oper, 11);
         EXPECT_EQ(s.OT[1].oper, 99);
         EXPECT_EQ(s.OT[6].oper, 77);
       }},
      {"nested sections: fields count for both",
       "[KPSK]\r[KPSA]\r" + Fld("pshi", Le(123, 2)) + "[/KPSA]\r\r[/KPSK]\r\r",
       [](const ControllerSettings& s) { EXPECT_EQ(s.PSK.pshi, 123); EXPECT_EQ(s.PSA.pshi, 123); }},
      // The format has no escaping: the first match counts even inside another field's value.
      {"a text that holds a later field's tag hides that field",
       Sec("KMQT", Fld("mqlw", "ab[mqlm]" + std::string(6, '\0')) + Fld("mqlm", "still" + std::string(9, '\0'))),
       [](const ControllerSettings& s) {
         // This string ends at the first of the six zero bytes that fill the value up to 14 bytes.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.MQT.mqlw.data())), "ab[mqlm]");
         // The search for mqlm stops at the tag inside mqlw and measures up to the real closing
         // tag: 6 zero bytes, 8 for the end of mqlw with its carriage return, 6 for the second
         // opening tag and 14 of value make 34. That is not the width 14, so the field is refused.
         EXPECT_EQ(s.MQT.mqlm, StartState().MQT.mqlm);
       }},
      {"empty section", "[KFST][/KFST]",
       [](const ControllerSettings& s) { EXPECT_EQ(s.FST.fstk, 991); }},
  };
  for (const Twist& t : twists) {
    SCOPED_TRACE(t.name);
    t.check(Parse(t.image));
  }
}

// Takes the sample file apart and joins its sections reversed, then interleaved. Both images must
// read like the original, because a section is found by its code and not by its place.
TEST(Reader, SectionsInAnyOrderWithForeignBytesBetween) {
  const ControllerSettings original = EveryFieldChanged();
  std::vector<std::string> sections;
  const auto add = [&](auto write) {
    std::vector<std::uint8_t> out;
    write(out);
    sections.push_back(Str(out));
  };
  for (const SectionRef& ref : FileOrder()) add([&](auto& o) { WriteSection(o, original, ref); });
  // Eight OT, two DO and three DI sections plus one for each of the nine other groups.
  ASSERT_EQ(sections.size(), 22u);

  // Pieces that come close to a tag without being one of the reader's, such as cut tags, lone
  // brackets and a ninth series. The explicit length 3 keeps the leading zero byte from ending the
  // string.
  const std::string foreign[] = {"junk", std::string("\0\xFF[", 3), "[/", "[KTC", "[KOT9]", "[fstk", "]]\r\n", "[[["};
  std::string image = "preamble[";
  // The condition compares before it decrements, so i runs from 21 down to 0 and the loop ends
  // without using a wrapped index. The first section added comes right after the preamble's lone
  // bracket, so two brackets stand in a row.
  for (std::size_t i = sections.size(); i-- > 0;) image += sections[i] + foreign[i % 8];
  EXPECT_EQ(Differences(Parse(image), original), std::vector<std::string>{});

  // Interleaved the other way round: every second section first.
  std::string shuffled;
  for (std::size_t i = 1; i < sections.size(); i += 2) shuffled += foreign[i % 8] + sections[i];
  for (std::size_t i = 0; i < sections.size(); i += 2) shuffled += sections[i] + foreign[(i + 3) % 8];
  EXPECT_EQ(Differences(Parse(shuffled), original), std::vector<std::string>{});
}

// The cut takes away the closing tag of KOT3, so the whole section is skipped, including fields
// that stand complete before the cut. The search for [oper] starts at [KOT3] because the tag
// occurs in every series and the first one found would lie in KOT1.
TEST(Reader, TruncatedFileKeepsTheCutSectionAtItsDefaults) {
  const ControllerSettings original = EveryFieldChanged();
  const std::string image = Str(WriteConfigImage(original));
  // Cut in the middle of KOT3: everything before it is read, KOT3 and all after are defaults
  // (MQT as before).
  const std::size_t cut = image.find("[oper]", image.find("[KOT3]"));
  const ControllerSettings s = Parse(image.substr(0, cut));
  ControllerSettings expected = Defaults();
  expected.TCH = original.TCH;
  expected.FST = original.FST;
  expected.HEA = original.HEA;
  expected.DIS = original.DIS;
  expected.OT[0] = original.OT[0];
  expected.OT[1] = original.OT[1];
  EXPECT_EQ(Differences(s, expected), std::vector<std::string>{});
}

TEST(Reader, NoMqtSectionKeepsTheMqtValues) {
  const ControllerSettings original = EveryFieldChanged();
  std::string image = Str(WriteConfigImage(original));
  // Drops KMQT and all that follows. The other groups are still expected from the file, so the
  // test relies on the writer putting KMQT last.
  image.resize(image.find("[KMQT]"));
  const ControllerSettings before = StartState();
  const ControllerSettings s = Parse(image, before);
  // The earlier MQT values differ from the sample in mqpt alone, 4242 against 1883, so this field
  // shows whether they were kept.
  EXPECT_EQ(s.MQT.mqpt, 4242);
  ControllerSettings expected = original;
  expected.MQT = before.MQT;
  EXPECT_EQ(Differences(s, expected), std::vector<std::string>{});
}

TEST(Reader, TinyImagesGiveTheDefaults) {
  const ControllerSettings defaults = Defaults();
  const std::string file = Str(WriteConfigImage(EveryFieldChanged()));
  // A complete section needs at least 6 + 7 = 13 bytes. At 7 bytes the search looks at a single
  // position, where the third source does have an opening tag but no closing one.
  for (std::size_t n = 0; n <= 7; ++n) {
    for (const std::string& source : {file, std::string(8, '['), std::string("[KTCH][/"), std::string("]/[[KMQT")}) {
      const ControllerSettings s = Parse(source.substr(0, n));
      EXPECT_EQ(Differences(s, defaults), std::vector<std::string>{}) << n << " bytes of " << source.substr(0, 8);
    }
  }
  ControllerSettings s = StartState();
  // The null pointer has to be noticed before the length of 100 is relied on.
  ParseConfig(s, nullptr, 100);  // no image at all
  EXPECT_EQ(Differences(s, defaults), std::vector<std::string>{});
  // Here the pointer is valid and the length negative, which must also count as no image.
  ParseConfig(s, reinterpret_cast<const std::uint8_t*>("x"), -5);
  EXPECT_EQ(Differences(s, defaults), std::vector<std::string>{});
}

// The last position searched is length - 7, where a closing tag just fits. In exact the tag
// [/KMQT] starts right there and must be found. One byte less cuts off its final bracket, the
// section counts as missing and 4242 stays.
TEST(Reader, TagsAtTheVeryEnd) {
  const std::string mqt = Sec("KMQT", Fld("mqpt", Le(1883, 2)));
  const std::string exact = mqt.substr(0, mqt.size() - 2);  // ends with "[/KMQT]"
  EXPECT_EQ(Parse(exact).MQT.mqpt, 1883);
  EXPECT_EQ(Parse(exact.substr(0, exact.size() - 1)).MQT.mqpt, 4242);
  // The field's closing tag right before the section's at the end of the image.
  EXPECT_EQ(Parse("[KMQT][mqpt]" + Le(7, 2) + "[/mqpt][/KMQT]").MQT.mqpt, 7);
}

// The overload without a settings argument works on the global Settings, so the test puts that
// into a known state first.
TEST(Reader, GlobalSettingsVersion) {
  const std::string image = Str(WriteConfigImage(EveryFieldChanged()));
  Settings = StartState();
  ParseConfig(reinterpret_cast<const std::uint8_t*>(image.data()), static_cast<std::int64_t>(image.size()));
  EXPECT_EQ(Differences(Settings, EveryFieldChanged()), std::vector<std::string>{});
  // Marks MQT before a parse without an image. All other groups go back to their defaults and the
  // 1 must survive; Defaults() has 4242 there and otherwise the same MQT values, so one difference
  // remains.
  Settings.MQT.mqpt = 1;
  ParseConfig(nullptr, 0);
  EXPECT_EQ(Differences(Settings, Defaults()), std::vector<std::string>{"MQT.mqpt"});
}

}  // namespace
}  // namespace kvor
