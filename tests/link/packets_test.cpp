/*
 * Checks packet bytes against sequences written out by hand, so that a change in an item's order,
 * id, length or value shows up as a difference. The fixture puts the global Settings into a known
 * state, a test changes a few fields, and EncodePacket turns them into a packet that is compared
 * whole or at fixed offsets. The tests of the running number share the global SequenceCounter and
 * PacketBuffer, so they set the counter before they use it. The last test needs no settings: it
 * checks the packet tables against the field catalogue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"

namespace kvor {
namespace {

// Tokens are split at white space and read as base 16; a token that doesn't start as a number
// makes stoul throw, which fails the test.
std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

// Takes the object's memory as it lies, so comparing with a 41-byte vector also checks the size of
// ParamPacket and that no padding shifts a field.
std::vector<std::uint8_t> Bytes(const ParamPacket& p) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
  return {b, b + sizeof p};
}

// Item of a text field: length, id, the text and zero bytes up to `width`.
std::string TextItem(const char* len_id, const std::string& text, std::size_t width) {
  // The caller gives length and id as hex text, and the length must match `width`: "10 00" goes
  // with 14, as 0x10 is 16, two bytes of head and 14 of text.
  std::ostringstream s;
  s << len_id;
  for (std::size_t i = 0; i < width; ++i) {
    char buf[4];
    // Each byte becomes a blank and two digits, which with the terminator fill buf exactly. The
    // cast to unsigned char keeps a character above 0x7F from being widened to a negative number
    // and printed with more digits.
    std::snprintf(buf, sizeof buf, " %02X", i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    s << buf;
  }
  return s.str();
}

// Settings is global and tests change it, so each one starts from the defaults again. MQT is
// assigned after the reset, so the MQT cases see the built-in start values whatever the reset
// leaves there.
class Packets : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToDefaults();
    Settings.MQT = BuiltInMqtStartValues();
  }
};

// Five bytes come before the items: 00, the sequence number 2 as 02 00, 01 and the group 04. Then
// each item is its own length, an id and the value: 03 00 02 is dico, 03 01 00 is dicu. The
// remaining bytes up to 41 are zero.
TEST_F(Packets, WorkedExampleOfTheDisplayPacket) {
  Settings.DIS.dico = 2;
  Settings.DIS.dicu = 0;
  ParamPacket p;
  EncodePacket(Settings, PacketKind::DIS, 0, false, 2, p);
  std::vector<std::uint8_t> want = Hex("00 02 00 01 04 03 00 02 03 01 00");
  want.resize(41, 0);
  EXPECT_EQ(Bytes(p), want);
}

// Two items of five bytes come first, so the third begins at offset 10. Its length 5 counts
// itself, id 00, the step 03 and the value 80, sent low byte first as 50 00.
TEST_F(Packets, StepItemOfAHeatingLevel) {
  Settings.HEA.heu3 = 80;
  ParamPacket p;
  EncodePacket(Settings, PacketKind::HEA1, 0, false, 2, p);
  EXPECT_EQ(std::vector<std::uint8_t>(p.items + 10, p.items + 15), Hex("05 00 03 50 00"));
}

// Every kind, encoded from the defaults: the whole item area, and zeros behind it.
TEST_F(Packets, EveryKindFromTheDefaults) {
  // The value of eight items, 0A 00 to 0A 07, spread over TCH1 to TCH3; with length and id each is
  // 10 bytes long, hence 0A.
  const std::string rom = "1E 00 00 00 00 00 00 28";
  struct Case { PacketKind kind; int param; bool volt; std::uint8_t group; std::string items; };
  const Case cases[] = {
      {PacketKind::TCH1, 0, false, 1, "03 08 01 03 09 03 0A 00 " + rom + " 0A 01 " + rom + " 0A 02 " + rom},
      {PacketKind::TCH2, 0, false, 1, "03 0A 02 03 0B 01 0A 03 " + rom + " 0A 04 " + rom + " 0A 05 " + rom},
      {PacketKind::TCH3, 0, false, 1,
       "03 0C 00 03 0D 04 0A 06 " + rom + " 0A 07 " + rom + " 03 0E 05 03 0F 06 03 10 07"},
      {PacketKind::TCH4, 0, false, 1,
       "08 11 D0 E0 E4 E8 E0 F2 08 12 D3 EB E8 F6 E0 20 08 13 C2 EE E4 E0 E2 F5 08 14 D1 EF E8 F0 F2 20"},
      {PacketKind::FST1, 0, false, 2,
       "04 00 DF 03 04 01 B6 03 04 02 EE 02 04 04 48 00 04 0C 8A 02 04 06 01 00 03 03 03 03 05 05"},
      {PacketKind::FST2, 0, false, 2, "04 08 DC 05 04 09 DC 05 04 0A DC 05 04 0B DC 05"},
      {PacketKind::HEA1, 0, false, 3,
       "05 00 01 2C 01 05 00 02 F4 01 05 00 03 20 03 05 00 04 E8 03 05 00 05 7E 04 05 00 06 DC 05 "
       "05 00 07 3A 07"},
      {PacketKind::HEA2, 0, false, 3,
       "03 01 00 03 02 05 03 03 01 03 05 07 04 04 E4 02 04 06 D0 07 03 09 00 05 00 08 C4 09"},
      {PacketKind::HEA2, 0, true, 3,
       "03 01 00 03 02 05 03 03 01 03 05 07 04 04 E4 02 04 06 D0 07 03 09 00 05 00 08 C4 09 "
       "04 07 3D 04 04 08 00 00"},
      {PacketKind::DIS, 0, false, 4, "03 00 02 03 01 00"},
      {PacketKind::OTA, 1, false, 0x80,
       "03 00 00 04 01 00 00 03 02 00 04 03 0B 00 04 04 F4 01 04 05 32 00 04 06 0A 00 04 07 37 00 03 08 01"},
      {PacketKind::OTA, 8, false, 0x87,
       "03 00 00 04 01 00 00 03 02 00 04 03 12 00 04 04 F4 01 04 05 32 00 04 06 0A 00 04 07 37 00 03 08 01"},
      {PacketKind::OTB, 3, false, 0x82,
       "04 09 03 00 04 0A 01 00 04 0B 03 00 04 0C 01 00 03 0D 01 04 0E C8 00 04 0F 3C 00 04 10 99 03 "
       "04 11 C5 03"},
      {PacketKind::OTC, 5, false, 0x84, "03 12 01 04 13 08 00 04 17 90 01 04 16 2C 01 03 15 00 03 14 00"},
      {PacketKind::DO, 1, false, 5, "03 00 00 04 02 90 01 04 01 2C 01 03 03 00 03 04 00 03 05 01"},
      {PacketKind::DO, 2, false, 6, "03 00 01 04 02 F4 01 04 01 90 01 03 03 00 03 04 00 03 05 01"},
      {PacketKind::DI, 0, false, 7, "03 00 00 03 01 00 03 02 00"},
      {PacketKind::PER, 0, false, 8, "03 00 00 04 01 96 00 04 02 FA 00"},
      {PacketKind::PRS, 0, false, 9,
       "03 06 00 04 08 B1 02 04 09 2F 00 03 07 00 03 04 00 04 05 90 01 03 80 00 04 83 B1 02 04 84 2F 00"},
      {PacketKind::PID, 0, false, 10,
       "03 00 08 04 01 64 00 04 02 28 23 04 03 64 00 04 04 D0 07 04 05 01 00 03 06 64 03 07 05 "
       "04 08 04 00 03 09 00"},
      {PacketKind::MQT1, 0, false, 11,
       TextItem("10 00", "zilgc_rq", 14) + " " + TextItem("10 01", "qzk_rvt", 14) + " 04 05 39 30"},
      {PacketKind::MQT2, 0, false, 11,
       TextItem("10 02", "aaivt_wmih", 14) + " " + TextItem("10 03", "dflo_nwyx", 14)},
      {PacketKind::MQT3, 0, false, 11, TextItem("20 04", "broker.example.org", 30)},
  };
  for (const Case& c : cases) {
    ParamPacket p;
    // The two bytes of 0x1234 differ, so a swapped order would show: the number must appear as 34
    // 12.
    EncodePacket(Settings, c.kind, c.param, c.volt, 0x1234, p);
    const std::string name = KindInfo(c.kind).name;
    std::vector<std::uint8_t> want = Hex("00 34 12 01");
    want.push_back(c.group);
    const std::vector<std::uint8_t> items = Hex(c.items);
    want.insert(want.end(), items.begin(), items.end());
    want.resize(41, 0);
    EXPECT_EQ(Bytes(p), want) << name << " " << c.param;
    // Ties the computed size to the length of the handwritten items, so neither can change without
    // the other.
    EXPECT_EQ(ItemAreaSize(c.kind, c.volt), items.size()) << name;
  }
}

// The item area holds 36 bytes, 41 less the five in front, and several kinds fill it completely.
// The voltmeter flag adds two items of four bytes to HEA2, 28 + 8 = 36, which leaves no room for
// another.
TEST_F(Packets, ItemAreaSizesPerKind) {
  const std::pair<PacketKind, std::size_t> sizes[] = {
      {PacketKind::TCH1, 36}, {PacketKind::TCH2, 36}, {PacketKind::TCH3, 35}, {PacketKind::TCH4, 32},
      {PacketKind::FST1, 30}, {PacketKind::FST2, 16}, {PacketKind::HEA1, 35}, {PacketKind::HEA2, 28},
      {PacketKind::DIS, 6},   {PacketKind::OTA, 33},  {PacketKind::OTB, 35},  {PacketKind::OTC, 21},
      {PacketKind::DO, 20},   {PacketKind::DI, 9},    {PacketKind::PER, 11},  {PacketKind::PRS, 32},
      {PacketKind::PID, 36},  {PacketKind::MQT1, 36}, {PacketKind::MQT2, 32}, {PacketKind::MQT3, 32},
  };
  for (auto [kind, size] : sizes) EXPECT_EQ(ItemAreaSize(kind, false), size) << KindInfo(kind).name;
  EXPECT_EQ(ItemAreaSize(PacketKind::HEA2, true), 36u);
}

// 0x0102 goes out as 02 and 0x0305 as 05, their upper bytes dropped. Negative values keep their
// two's complement bits: -150 is 0xFF6A, sent as 6A FF, and -9 in one byte is F7. Records are
// indexed from 0 but packets are numbered from 1, so DO[1] travels in packet DO 2.
TEST_F(Packets, WideFieldsTravelAsTheirLowByteAndValuesBitForBit) {
  Settings.DO[1].dost = 0x0102;
  Settings.OT[0].omeo = 0x0305;
  Settings.HEA.heof = -150;
  Settings.PSK.psot = -9;
  ParamPacket p;
  EncodePacket(Settings, PacketKind::DO, 2, false, 2, p);
  EXPECT_EQ(std::vector<std::uint8_t>(p.items + 17, p.items + 20), Hex("03 05 02"));  // dost
  EXPECT_EQ(p.items[20], 0x00);  // nothing behind the last item
  EncodePacket(Settings, PacketKind::OTB, 1, false, 2, p);
  EXPECT_EQ(std::vector<std::uint8_t>(p.items + 16, p.items + 19), Hex("03 0D 05"));
  EncodePacket(Settings, PacketKind::HEA2, 0, true, 2, p);
  EXPECT_EQ(std::vector<std::uint8_t>(p.items + 32, p.items + 36), Hex("04 08 6A FF"));
  EncodePacket(Settings, PacketKind::PRS, 0, false, 2, p);
  EXPECT_EQ(std::vector<std::uint8_t>(p.items + 14, p.items + 17), Hex("03 04 F7"));
}

TEST_F(Packets, ShortNamesAndTextsTravelWhole) {
  std::memcpy(Settings.TCH.nma1.data(), "AB    ", 6);
  // Clears the built-in start text first, so that the zero expected at items[4] comes from behind
  // "ab". Text byte n lies at items[2 + n], which puts byte 13 at items[15].
  std::memset(Settings.MQT.mqlm.data(), 0, 14);
  std::memcpy(Settings.MQT.mqlm.data(), "ab", 2);
  Settings.MQT.mqlm[13] = 0x7A;  // a byte behind the terminator travels too
  ParamPacket p;
  EncodePacket(Settings, PacketKind::TCH4, 0, false, 2, p);
  EXPECT_EQ(std::vector<std::uint8_t>(p.items, p.items + 8), Hex("08 11 41 42 20 20 20 20"));
  EncodePacket(Settings, PacketKind::MQT2, 0, false, 2, p);
  EXPECT_EQ(p.items[0], 16);
  EXPECT_EQ(p.items[2], 'a');
  EXPECT_EQ(p.items[4], 0);
  EXPECT_EQ(p.items[15], 0x7A);
}

TEST_F(Packets, CounterStartsAtOneSkipsZeroAndFillsTheOneBuffer) {
  SequenceCounter = 1;
  const ParamPacket& first = FillPacket(PacketKind::DIS);
  EXPECT_EQ(&first, &PacketBuffer);
  EXPECT_EQ(first.seq[0], 2);
  EXPECT_EQ(first.seq[1], 0);
  // Must be a copy: FillPacket returns a reference to the one PacketBuffer, and the next fill
  // overwrites what `first` refers to.
  std::vector<std::uint8_t> a = Bytes(first);
  const std::vector<std::uint8_t> b = Bytes(FillPacket(PacketKind::DIS));
  // The same kind twice: only the sequence number differs.
  EXPECT_EQ(b[1], 3);
  a[1] = 3;
  EXPECT_EQ(a, b);
  // A long packet, then a short one: the buffer is cleared before every fill.
  FillPacket(PacketKind::PID);
  FillPacket(PacketKind::DIS);
  EXPECT_EQ(PacketBuffer.items[6], 0);
  EXPECT_EQ(PacketBuffer.items[35], 0);

  // The counter is advanced before it is used, so 65534 yields 65535; the step after that passes
  // over 0 and yields 1.
  SequenceCounter = 65534;
  EXPECT_EQ(NextSequence(), 65535);
  EXPECT_EQ(NextSequence(), 1);
  EXPECT_EQ(NextSequence(), 2);
  SequenceCounter = 65535;
  FillPacket(PacketKind::PER);
  EXPECT_EQ(PacketBuffer.seq[0], 1);
  EXPECT_EQ(PacketBuffer.seq[1], 0);
}

}  // namespace
}  // namespace kvor

namespace kvor {
namespace {

// Every field of the catalogue travels to the controller in exactly one item of one packet
// kind for each of its records (an item of the packet's own series or output counts for every
// record): a new field whose packet item was left out would be kept in the file and shown, and
// never reach the still.
TEST(PacketTables, EveryFieldTravelsInExactlyOneItemPerRecord) {
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<Group>(g);
    for (const FieldRef& f : FieldsOf(group)) {
      for (int record = 0; record < RecordCount(group); ++record) {
        int items = 0;
        for (int k = 0; k < kPacketKindCount; ++k) {
          for (const PacketItem& item : KindInfo(static_cast<PacketKind>(k)).items) {
            // A negative record in the item matches each record of the group, any other value just
            // its own. A field without an item counts 0 and one listed twice counts 2, and both
            // fail.
            if (item.field == f && (item.record < 0 || item.record == record)) ++items;
          }
        }
        EXPECT_EQ(items, 1) << f.tag << " of record " << record
                            << ": its item in a packet kind of Sender_to_kvor.cpp";
      }
    }
  }
}

}  // namespace
}  // namespace kvor
