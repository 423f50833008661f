/*
 * Checks the controller settings: their start values and defaults, the ranges, the check byte of
 * sensor ids, the table that describes the fields, byte access through that table, and the start
 * values for the MQT group read from an ini text or file. The global Settings is the shared state.
 * The tests of its defaults call ResetToDefaults() before they read it, while the first test needs
 * it untouched and so depends on running before them. The field access and ini tests work on local
 * values instead, and the core dump test does its work in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "configfile/Loadfromfile.h"
#ifndef _WIN32
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/Codepage.h"
#include "platform/CoreDumps.h"
#include "settings/Def_global.h"
#include "settings/Limits.h"

namespace kvor {
namespace {

// The explicit length keeps zero bytes inside the text, which a plain C string conversion would
// cut off at the first one.
std::string Str(const std::uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Googletest runs the tests of a file in the order they are defined. Shuffled behind a test that
// calls ResetToDefaults(), this one would find fstk at 991 instead of 0.
TEST(Defaults, ProgramStartHoldsZerosAndTheMqtStartValues) {
  // Checked before any test touches the settings: this runs first in the program's order.
  EXPECT_EQ(Settings.FST.fstk, 0);
  EXPECT_EQ(Settings.TCH.rom1, 0u);
  EXPECT_EQ(Settings.OT[7].oper, 0);
  EXPECT_EQ(Settings.PID.pdso, 0);
  EXPECT_EQ(Settings.MQT.mqpt, 12345);
  EXPECT_STREQ(reinterpret_cast<const char*>(Settings.MQT.mqlw.data()), "zilgc_rq");
  EXPECT_STREQ(reinterpret_cast<const char*>(Settings.MQT.mqpw.data()), "qzk_rvt");
  EXPECT_STREQ(reinterpret_cast<const char*>(Settings.MQT.mqlm.data()), "aaivt_wmih");
  EXPECT_STREQ(reinterpret_cast<const char*>(Settings.MQT.mqpm.data()), "dflo_nwyx");
  EXPECT_LE(std::strlen(reinterpret_cast<const char*>(Settings.MQT.mqsr.data())), 28u);
}

// Index 0 holds series 1, so the period is 10 + 1 = 11 there and 10 + 8 = 18 at index 7.
TEST(Defaults, PeriodIsTenPlusTheSeriesNumberAndTheRestIsEqual) {
  ResetToDefaults();
  EXPECT_EQ(Settings.OT[0].oper, 11);
  EXPECT_EQ(Settings.OT[2].oper, 13);
  EXPECT_EQ(Settings.OT[7].oper, 18);
  for (int s = 1; s < kSeriesCount; ++s) {
    // Copies, because oper is zeroed in both before the comparison and the global must keep its
    // values. Comparing the whole records covers a field added later without a change here.
    OtSeries a = Settings.OT[0], b = Settings.OT[static_cast<std::size_t>(s)];
    a.oper = b.oper = 0;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "series " << s + 1;
  }
}

// ResetToDefaults() must leave the MQT group alone while it rewrites the others. Setting fstk to 1
// first proves that the reset really ran, since it has to come back as 991.
TEST(Defaults, ResetKeepsTheMqtGroup) {
  ResetToDefaults();
  Settings.MQT.mqpt = 1883;
  // Ten characters and the terminating zero make the 11 bytes.
  std::memcpy(Settings.MQT.mqsr.data(), "mqtt.local", 11);
  const MqtGroup before = Settings.MQT;
  Settings.FST.fstk = 1;
  ResetToDefaults();
  EXPECT_EQ(Settings.FST.fstk, 991);
  EXPECT_EQ(Settings.MQT.mqpt, 1883);
  EXPECT_EQ(std::memcmp(&before, &Settings.MQT, sizeof before), 0);
  // Puts the start values back, because no reset would do it and the changed group would stay in
  // the global for later tests.
  Settings.MQT = BuiltInMqtStartValues();
}

TEST(Defaults, ValuesThatOtherPartsRelyOn) {
  ResetToDefaults();
  const auto& t = Settings.TCH;
  // The four names: six code page 1251 bytes, the second and fourth ending with a space,
  // and a zero byte behind them in memory.
  EXPECT_EQ(Cp1251ToUtf8({t.nma1.data(), 6}), "Радиат");
  // The length 6 is passed explicitly so that the trailing space is compared and the zero byte
  // behind the name is not.
  EXPECT_EQ(Cp1251ToUtf8({t.nma2.data(), 6}), "Улица ");
  EXPECT_EQ(Cp1251ToUtf8({t.nma3.data(), 6}), "Водавх");
  EXPECT_EQ(Cp1251ToUtf8({t.nma4.data(), 6}), "Спирт ");
  EXPECT_EQ(Str(t.nma2.data(), 6), "\xD3\xEB\xE8\xF6\xE0\x20");
  // Index 6 is the seventh byte of the array, although the field table gives these names a size of
  // 6.
  for (const auto* n : {&t.nma1, &t.nma2, &t.nma3, &t.nma4}) EXPECT_EQ((*n)[6], 0);
  for (std::uint64_t rom : {t.rom1, t.rom2, t.rom3, t.rom4, t.rom5, t.rom6, t.rom7, t.rom8}) {
    EXPECT_EQ(rom, 0x280000000000001EULL);
  }
  // Output type "НР" (doty 0, dooc 0) and state without heating "Разомкнут" (1).
  for (const DoOutput& o : Settings.DO) {
    // The two fields fold into one list index, doty + 2 * dooc. With both at 1 it would be 3, the
    // fourth entry of the output type list "НР|НЗ|оНР|оНЗ".
    EXPECT_EQ(o.doty + 2 * o.dooc, 0);
    EXPECT_EQ(o.dost, 1);
  }
  EXPECT_EQ(Settings.DO[0].dotn, 400);
  EXPECT_EQ(Settings.DO[1].dotn, 500);
  EXPECT_EQ(Settings.DO[1].doch, 1);
  EXPECT_EQ(Settings.HEA.heu8, 2500);
  // Source 8 is the first one behind the eight temperatures, so the wide setpoint range up to
  // 65000 applies by default, not the one that ends at 1250.
  EXPECT_EQ(Settings.PID.pdso, 8);
  EXPECT_EQ(Settings.PSA.pslo, 47);
}

// The table is written by hand, so a new field is checked only after it gets a row. The 64-bit
// value holds signed and unsigned fields of different widths alike. The ranges of pdus and pdse
// depend on the source in pdso, so they are computed from the defaults just loaded.
TEST(Defaults, EveryDefaultLiesInsideItsLimits) {
  ResetToDefaults();
  struct Case { std::int64_t value; Range range; const char* tag; };
  const auto& f = Settings.FST;
  const auto& h = Settings.HEA;
  const auto& o = Settings.OT[0];
  const Case cases[] = {
      {f.fstk, Limits::fstk, "fstk"}, {f.fsti, Limits::fsti, "fsti"}, {f.fsui, Limits::fsui, "fsui"},
      {f.fsp1, Limits::fsp1, "fsp1"}, {f.fsa1, Limits::fsa1, "fsa1"}, {f.fsno, Limits::fsno, "fsno"},
      {h.heu1, Limits::heu1, "heu1"}, {h.hete, Limits::hete, "hete"}, {h.hepw, Limits::hepw, "hepw"},
      {h.hemf, Limits::hemf, "hemf"}, {h.heof, Limits::heof, "heof"}, {h.hetu, Limits::hetu, "hetu"},
      {o.otst, Limits::otst, "otst"}, {o.oper, Limits::oper, "oper"}, {o.obes, Limits::obes, "obes"},
      {o.omis, Limits::omis, "omis"}, {o.odos, Limits::odos, "odos"}, {o.osrv, Limits::osrv, "osrv"},
      {o.ospc, Limits::ospc, "ospc"}, {o.opct, Limits::opct, "opct"}, {o.optm, Limits::optm, "optm"},
      {o.optk, Limits::optk, "optk"}, {o.opdi, Limits::opdi, "opdi"}, {o.opsd, Limits::opsd, "opsd"},
      {o.oton, Limits::oton, "oton"}, {Settings.DO[0].dotf, Limits::dotf, "dotf"},
      {Settings.PER.prfc, Limits::prfc, "prfc"}, {Settings.PSK.psfx, Limits::psfx, "psfx"},
      {Settings.PID.pdus, PidSetpointRange(Settings.PID.pdso), "pdus"},
      {Settings.PID.pdse, PidSensitivityRange(Settings.PID.pdso), "pdse"},
      {Settings.PID.pdpd, Limits::pdpd, "pdpd"}, {Settings.PID.pdmn, Limits::pdmn, "pdmn"},
      {Settings.TCH.coun, Limits::coun, "coun"}, {Settings.DIS.dico, Limits::dico, "dico"},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.range.Contains(c.value)) << c.tag << " = " << c.value;
}

// Sources 0 to 7 are temperatures and 8 and 9 analogue inputs, which changes both the largest
// setpoint and the scale. The checks at 7 and 8 sit on either side of that border.
TEST(Limits, PidRangeAndScaleFollowTheSource) {
  EXPECT_EQ(PidSetpointRange(7).max, 1250);
  EXPECT_EQ(PidSetpointRange(8).max, 65000);
  EXPECT_EQ(PidSetpointRange(-1).min, 1);  // no selection counts as a temperature source
  EXPECT_EQ(PidScale(3), 10);
  EXPECT_EQ(PidScale(9), 100);
  // Clamp() moves a value to the nearest bound: -200 lies below the minimum of -150 and becomes
  // -150.
  EXPECT_EQ(Limits::heof.Clamp(-200), -150);
  // The range that UpToMax() gives must let 0 through unchanged.
  EXPECT_EQ(Limits::oper.UpToMax().Clamp(0), 0);
}

// The check byte is the lowest byte of the id. With the other seven bytes fixed, one value out of
// 256 fits, here 0x1E, so the loop expects the remaining 255 to be refused.
TEST(RomCrc, DefaultIdIsValidAndEveryOtherCheckByteIsNot) {
  EXPECT_TRUE(Rom_crc_ok(kDefaultRom));
  for (int low = 0; low < 256; ++low) {
    if (low == 0x1E) continue;
    EXPECT_FALSE(Rom_crc_ok((kDefaultRom & ~0xFFULL) | static_cast<std::uint64_t>(low))) << low;
  }
}

// This CRC starts from zero and zero bytes keep it there, so an id of eight zero bytes passes. A
// valid check byte therefore does not prove that an id was entered.
TEST(RomCrc, EightZeroBytesAreValidAndTheTableHasTheDallasValues) {
  EXPECT_TRUE(Rom_crc_ok(std::uint64_t{0}));
  EXPECT_FALSE(Rom_crc_ok(0x28FFFFFFFFFFFFFFULL));
  // These entries fix the polynomial and the bit order: shifting 1 right eight times with the
  // reflected polynomial 0x8C gives 0x5E.
  EXPECT_EQ(Crc8Table(1), 0x5E);
  EXPECT_EQ(Crc8Table(2), 0xBC);
  EXPECT_EQ(Crc8Table(255), 0x35);
}

TEST(FieldCatalogue, TagsAreUniquePerGroupAndDescriptorsMatchTheRecords) {
  std::size_t total = 0;
  for (int g = 0; g < kGroupCount; ++g) {
    const Group group = static_cast<Group>(g);
    // A new set for each group, because a tag may occur in two groups, as pshi does in PSA and
    // PSK.
    std::set<std::string> tags;
    std::uint16_t last = 0;
    bool first = true;
    for (const FieldRef& f : FieldsOf(group)) {
      EXPECT_EQ(std::strlen(f.tag), 4u) << f.tag;
      EXPECT_TRUE(tags.insert(f.tag).second) << GroupName(group) << " " << f.tag;
      // Offsets must rise strictly within a group. The flag exempts the first row, whose offset
      // may be 0 and so not greater than the starting value of last.
      EXPECT_TRUE(first || f.offset > last) << f.tag << ": declaration order";
      // Compares addresses: FindField() has to return the row of the table itself, not a copy.
      EXPECT_EQ(FindField(group, f.tag), &f);
      EXPECT_EQ(f.group, group);
      last = f.offset;
      first = false;
    }
    // Rows describe one record, so they count once for each record of the group: 24 rows for 8
    // series make 192 fields.
    total += FieldsOf(group).size() * static_cast<std::size_t>(RecordCount(group));
  }
  // 21 + 12 + 17 + 2 + 8 * 24 + 2 * 6 + 3 + 3 + 6 + 3 + 10 + 6 fields in all.
  EXPECT_EQ(total, 287u);
  EXPECT_EQ(FindField(Group::PSA, "pshi")->offset, offsetof(PsaGroup, pshi));
  EXPECT_EQ(FindField(Group::TCH, "nma1")->size, 6);
  EXPECT_EQ(FindField(Group::HEA, "hevn")->kind, FieldKind::Signed);
  EXPECT_EQ(FindField(Group::HEA, "hevn")->size, 4);
}

// A row is one field wherever a table names it; the same tag in another group is another field.
TEST(FieldCatalogue, RowsAreTheFieldsWithTheirFacts) {
  // The index 15 follows the declaration order of TchGroup, so a field inserted before rom3 shifts
  // it. The next line also compares the addresses, because KVOR_FIELD must name the row itself and
  // not an equal copy.
  EXPECT_EQ(KVOR_FIELD(TchGroup, rom3), FieldsOf(Group::TCH)[15]);
  EXPECT_EQ(&KVOR_FIELD(TchGroup, rom3), &FieldsOf(Group::TCH)[15]);
  EXPECT_FALSE(KVOR_FIELD(PskGroup, pshi) == KVOR_FIELD(PsaGroup, pshi));
  EXPECT_EQ(*FindField(Group::PSA, "pshi"), KVOR_FIELD(PsaGroup, pshi));

  const FieldRef& hemf = KVOR_FIELD(HeaGroup, hemf);
  EXPECT_EQ(hemf.decimals, 3);
  // The range is in stored integers. With three decimals, 200 to 2000 stands for 0.200 to 2.000.
  EXPECT_EQ(hemf.range, (Range{200, 2000}));
  EXPECT_EQ(Limits::hemf, *hemf.range);
  EXPECT_EQ(Limits::PSA::pslo, *KVOR_FIELD(PsaGroup, pslo).range);
  EXPECT_EQ(KVOR_FIELD(HeaGroup, heof).range->min, -150);
  // Sensor ids and texts have no range; texts keep their characters, not their bytes.
  EXPECT_FALSE(KVOR_FIELD(TchGroup, rom1).range.has_value());
  EXPECT_FALSE(KVOR_FIELD(MqtGroup, mqsr).range.has_value());
  EXPECT_EQ(KVOR_FIELD(MqtGroup, mqsr).chars, 28);
  EXPECT_EQ(KVOR_FIELD(MqtGroup, mqpm).chars, 13);
  EXPECT_EQ(KVOR_FIELD(TchGroup, nma2).chars, 6);
  EXPECT_EQ(KVOR_FIELD(MqtGroup, mqpt).chars, 0);
  EXPECT_EQ(KVOR_FIELD(MqtGroup, mqpt).range, (Range{0, 65535}));
  // Every number has a range, and only numbers have decimals.
  for (int g = 0; g < kGroupCount; ++g) {
    for (const FieldRef& f : FieldsOf(static_cast<Group>(g))) {
      // Sensor ids are recognised by their tag alone: a new number whose tag began with "rom"
      // would be expected to have no range.
      const bool id = std::string_view(f.tag).substr(0, 3) == "rom";
      EXPECT_EQ(f.range.has_value(), f.kind != FieldKind::Bytes && !id) << f.tag;
      EXPECT_LE(f.decimals, 3) << f.tag;
      if (!f.range) {
        EXPECT_EQ(f.decimals, 0) << f.tag;
      }
    }
  }
}

// The defaults of the per-record rows follow the record's number.
TEST(Defaults, SeriesAndOutputsByTheirNumber) {
  // These functions take the number from 1, while the arrays in Settings are indexed from 0:
  // DefaultSeries(1) corresponds to OT[0] and DefaultOutput(2) to DO[1].
  EXPECT_EQ(DefaultSeries(1).oper, 11);
  EXPECT_EQ(DefaultSeries(8).oper, 18);
  EXPECT_EQ(DefaultOutput(1).doch, 0);
  EXPECT_EQ(DefaultOutput(2).doch, 1);
  EXPECT_EQ(DefaultOutput(1).dotf, 300);
  EXPECT_EQ(DefaultOutput(2).dotf, 400);
  EXPECT_EQ(DefaultPid().pdse, 4);
  EXPECT_EQ(DefaultPid().pdmx, 100);
}

TEST(FieldAccess, WidthsSignsAndLittleEndianBytes) {
  ControllerSettings s{};
  const FieldRef heof = KVOR_FIELD(HeaGroup, heof);
  SetInt(&s.HEA, heof, -150);
  EXPECT_EQ(s.HEA.heof, -150);
  EXPECT_EQ(GetInt(&s.HEA, heof), -150);
  std::uint8_t b[8] = {};
  // -150 as a 16-bit two's complement number is 0xFF6A, and the low byte 0x6A comes first.
  GetBytes(&s.HEA, heof, b, 2);
  EXPECT_EQ(b[0], 0x6A);
  EXPECT_EQ(b[1], 0xFF);
  // -1 into an unsigned byte field: all bits set.
  SetInt(&s.TCH, KVOR_FIELD(TchGroup, coun), -1);
  EXPECT_EQ(s.TCH.coun, 0xFF);
  // A 32-bit index set from one byte is zero-extended.
  const std::uint8_t one = 0xFE;
  // Fills all four bytes with ones beforehand. If SetBytes() wrote just the one byte given, the
  // field would read -2 instead of 0xFE, which is 254.
  s.HEA.hevn = -1;
  SetBytes(&s.HEA, KVOR_FIELD(HeaGroup, hevn), &one, 1);
  EXPECT_EQ(s.HEA.hevn, 0xFE);
  s.TCH.rom3 = 0x280000000000001EULL;
  GetBytes(&s.TCH, KVOR_FIELD(TchGroup, rom3), b, 8);
  // The lowest byte comes first, so the check byte 0x1E leads and 0x28 is last. The length 8 is
  // needed because of the zeros between them.
  EXPECT_EQ(Str(b, 8), std::string("\x1E\0\0\0\0\0\0\x28", 8));
}

#ifndef _WIN32
// POSIX: the limit and the dumpable flag; Windows has neither.
TEST(CoreDumps, SwitchedOffForTheProcess) {
  // The switch is tried in a child because it changes the whole process, and a lowered hard limit
  // cannot be raised again without privileges. The child reports through its exit status, since a
  // failed expectation recorded there would not reach the parent's results.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SwitchCoreDumpsOff();
    rlimit core{};
    // The hard limit has to be 0 as well, otherwise the process could raise the soft one again.
    const bool noCoreFile = ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
#if defined(__SANITIZE_ADDRESS__)
    const bool notDumpable = true;  // the leak check of the sanitizer needs it dumpable
#else
    const bool notDumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
#endif
    ::_exit(noCoreFile && notDumpable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WIFEXITED comes first because the exit status means something only if the child ended by
  // itself and not by a signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

// The text mixes a comment, a section header, blanks around "=", both line endings and a value
// with a space inside. An empty value counts as a value: mqlm becomes empty, while mqlw and mqpm,
// which are not mentioned, keep their built-in texts.
TEST(MqtStartValues, IniOverridesWhatItHoldsAndKeepsTheRest) {
  const MqtGroup m = ParseMqtStartValues(
      "# start values\n[MQT]\nmqsr = broker.lan\r\nmqpt=1883\nmqpw=secret pass\nmqlm=\n");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqsr.data()), "broker.lan");
  EXPECT_EQ(m.mqpt, 1883);
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqpw.data()), "secret pass");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqlm.data()), "");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqlw.data()), "zilgc_rq");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqpm.data()), "dflo_nwyx");
}

// Notepad and PowerShell write a byte-order mark before the first line; a BOM anywhere else
// is part of its line.
TEST(MqtStartValues, AByteOrderMarkCostsNoLine) {
  std::vector<std::string> warnings;
  const MqtGroup m = ParseMqtStartValues("\xEF\xBB\xBFmqsr=broker.lan\r\nmqpt=1883\r\n", &warnings);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqsr.data()), "broker.lan");
  EXPECT_EQ(m.mqpt, 1883);
  // Here the mark stands before the second line and becomes part of its key, which is then
  // unknown. Lines are counted from 1 in the warning.
  const MqtGroup second = ParseMqtStartValues("mqpt=1883\n\xEF\xBB\xBFmqsr=broker.lan\n", &warnings);
  EXPECT_EQ(second.mqsr, BuiltInMqtStartValues().mqsr);
  EXPECT_EQ(warnings, std::vector<std::string>{"строка 2: неизвестный ключ, строка пропущена"});
}

// One reason for each line: 14 characters, letters outside the range from space to "z", a port
// above 65535, "{" just behind "z", and 29 characters where the server name keeps 28.
TEST(MqtStartValues, UnusableValuesKeepTheBuiltInOnes) {
  const MqtGroup m = ParseMqtStartValues(
      "mqlw=fourteen chars\nmqpw=пароль\nmqpt=70000\nmqlm=a{b\n"
      "mqsr=a-host-name-of-twenty-nine-ch\n");
  const MqtGroup b = BuiltInMqtStartValues();
  // Whole arrays are compared, so a refused text must not leave some of its characters behind
  // either.
  EXPECT_EQ(m.mqlw, b.mqlw);
  EXPECT_EQ(m.mqpw, b.mqpw);
  EXPECT_EQ(m.mqpt, b.mqpt);
  EXPECT_EQ(m.mqlm, b.mqlm);
  EXPECT_EQ(m.mqsr, b.mqsr);
}

TEST(MqtStartValues, TheWindowsCharacterRuleOnTheCharactersNotTheirBytes) {
  // Outside code page 1251 (a Chinese letter, an emoji) or not UTF-8 at all: the window refuses
  // such a text, so the start values must not take it as "?".
  for (const char* text : {"mqlw=中", "mqlw=net\xF0\x9F\x98\x80", "mqlw=ab\xFF", "mqlw=a\xC3", "mqlw=a~b"}) {
    std::vector<std::string> warnings;
    const MqtGroup m = ParseMqtStartValues(text, &warnings);
    EXPECT_EQ(m.mqlw, BuiltInMqtStartValues().mqlw) << text;
    // Stops the test here if the count is wrong, because the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u) << text;
    EXPECT_EQ(warnings[0], "строка 1: mqlw: значение не принято (только символы от пробела до «z»), остаётся встроенное");
  }
  // Exactly as many characters as the field keeps, and every character from space to "z".
  std::vector<std::string> warnings;
  // The values also hold "=", "#", ";" and a leading "[". They must stay text there: the key ends
  // at the first "=", and a comment or section mark counts only at the start of a line.
  const MqtGroup m =
      ParseMqtStartValues("mqpw=abcdefghijklm\nmqsr=x!\"#$%&'()*+,-./09:;<=>?@AZ\nmqlm=[\\]^_`a z\n", &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqpw.data()), "abcdefghijklm");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqsr.data()), "x!\"#$%&'()*+,-./09:;<=>?@AZ");
  EXPECT_STREQ(reinterpret_cast<const char*>(m.mqlm.data()), "[\\]^_`a z");
}

TEST(MqtStartValues, UnusableLinesAreReportedWithoutTheirValues) {
  std::vector<std::string> warnings;
  ParseMqtStartValues("mqpw=a-password-too-long\nmy-secret-pass\nmqpt=http\nmqxx=1\n# fine\nmqlm=ok\n",
                      &warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "строка 1: mqpw: значение не принято (длиннее 13 символов), остаётся встроенное",
                          "строка 2: нет знака «=», строка пропущена",
                          "строка 3: mqpt: значение не принято (нужно целое число от 0 до 65535), остаётся встроенное",
                          "строка 4: неизвестный ключ, строка пропущена",
                      }));
  for (const std::string& w : warnings) EXPECT_EQ(w.find("pass"), std::string::npos) << w;
}

#ifndef _WIN32
// Read like a configuration file: never waiting for a pipe, never reading a device or a huge
// file whole, the built-in values kept and the reason given.
TEST(MqtStartValues, FilesThatArentSmallRegularFilesKeepTheBuiltIns) {
  // The process number in the name keeps test runs at the same time out of each other's folder.
  const std::string dir = ::testing::TempDir() + "kvor-start-values-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string fifo = dir + "/fifo.ini", zero = dir + "/zero.ini", huge = dir + "/huge.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Reached through a link, so the kind of the target has to decide and not that of the link.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Extends the empty file to 1 GiB without writing any data.
  ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
  ::close(fd);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "это не обычный файл, а канал, сокет или устройство"},
      {zero, "это не обычный файл, а канал, сокет или устройство"},
      {huge, "файл больше 8 КиБ"},
      {dir, "это папка"},
  };
  for (const auto& c : cases) {
    ::alarm(10);  // a blocking open would hang the test: end it instead
    const MqtStartValues start = ReadMqtStartValues(c.path);
    ::alarm(0);
    EXPECT_EQ(start.values.mqpt, BuiltInMqtStartValues().mqpt) << c.path;
    // The list must hold this one warning and nothing else.
    EXPECT_EQ(start.warnings, std::vector<std::string>{c.path + ": не прочитан (" + c.reason +
                                                       "); действуют встроенные значения"});
  }
  // The folder must be empty before rmdir() can remove it. For the link, remove() deletes the link
  // and not its target.
  std::remove(fifo.c_str());
  std::remove(zero.c_str());
  std::remove(huge.c_str());
  ::rmdir(dir.c_str());
}

TEST(MqtStartValues, AFileThatOthersMayReadIsTakenWithAWarning) {
  const std::string path = ::testing::TempDir() + "kvor-start-values-mode.ini";
  {
    // The block closes the stream, so the text is on disk before the file is read.
    std::ofstream out(path, std::ios::binary);
    out << "mqpw=secret\n";
  }
  // Set explicitly, because the mode of a new file depends on the umask of whoever runs the tests.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  MqtStartValues start = ReadMqtStartValues(path);
  EXPECT_STREQ(reinterpret_cast<const char*>(start.values.mqpw.data()), "secret");
  EXPECT_EQ(start.warnings, std::vector<std::string>{path + ": файл с паролями могут читать и другие пользователи; "
                                                            "оставьте его только себе: chmod 600 " + path});
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  start = ReadMqtStartValues(path);
  EXPECT_TRUE(start.warnings.empty());
  std::remove(path.c_str());
}
#endif

TEST(MqtStartValues, FileIsReadAndAMissingFileGivesTheBuiltIns) {
  const std::string path = ::testing::TempDir() + "kvor-start-values.ini";
  {
    std::ofstream out(path, std::ios::binary);
    out << "mqpt=8883\n";
  }
  // Only the values are compared here, since a new file that others may read adds a warning on
  // POSIX.
  EXPECT_EQ(ReadMqtStartValues(path).values.mqpt, 8883);
  std::remove(path.c_str());
  EXPECT_EQ(ReadMqtStartValues(path).values.mqpt, 12345);
  EXPECT_EQ(ReadMqtStartValues("").values.mqpt, 12345);
}

}  // namespace
}  // namespace kvor
