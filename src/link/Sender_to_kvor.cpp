/*
 * Turns controller settings into parameter packets and back, and keeps the order in which a send
 * makes them. Constant tables drive it all: a kind leads to its list of items, and EncodePacket
 * and TakePacket walk that same list, so an edit to a table changes both directions together. Tab
 * tables list the packets of a tab, and the send templates take them from TabPackets, number them
 * with NextSequence and encode them. The sequence counter and the packet buffer are shared by the
 * whole program, so packets are made one at a time and a buffer's content lasts only until the
 * next one is made.
 */
#include "link/Sender_to_kvor.h"

#include <array>
#include <cstring>
#include <vector>

namespace kvor {

namespace {

// Item constructors: a plain item, a step item of a heating level, an item of a fixed record.
constexpr PacketItem I(std::uint8_t id, FieldRef f, std::uint8_t bytes) {
  // Record -1 leaves the choice to ItemRecord, which derives it from the packet's param.
  return {id, f, bytes, 0, -1, false};
}
// Step items share id 0 and differ by the step byte between the id and the value: step 3 travels
// as 5, 0, 3 and two value bytes.
constexpr PacketItem Step(std::uint8_t step, FieldRef f) { return {0, f, 2, step, -1, false}; }
constexpr PacketItem Volt(std::uint8_t id, FieldRef f) { return {id, f, 2, 0, -1, true}; }
// Fixes the record in the table, for packets that carry the same field of several records, as DI
// does with dity.
constexpr PacketItem Rec(std::uint8_t id, FieldRef f, std::uint8_t bytes, std::int8_t record) {
  return {id, f, bytes, 0, record, false};
}

#include "settings/FieldTableMacros.h"

// Fills the item area to the last byte: two items of 3 bytes and three of 10 make 36, so nothing
// can be added here.
constexpr PacketItem kTch1[] = {I(8, T(coun), 1), I(9, T(chku), 1), I(0, T(rom1), 8),
                                I(1, T(rom2), 8), I(2, T(rom3), 8)};
constexpr PacketItem kTch2[] = {I(10, T(chni), 1), I(11, T(chve), 1), I(3, T(rom4), 8),
                                I(4, T(rom5), 8), I(5, T(rom6), 8)};
constexpr PacketItem kTch3[] = {I(12, T(chde), 1), I(13, T(cha1), 1), I(6, T(rom7), 8),
                                I(7, T(rom8), 8),  I(14, T(cha2), 1), I(15, T(cha3), 1),
                                I(16, T(cha4), 1)};
constexpr PacketItem kTch4[] = {I(17, T(nma1), 6), I(18, T(nma2), 6), I(19, T(nma3), 6),
                                I(20, T(nma4), 6)};
constexpr PacketItem kFst1[] = {I(0, F(fstk), 2),  I(1, F(fstc), 2), I(2, F(fstd), 2),
                                I(4, F(fsti), 2),  I(12, F(fsp1), 2), I(6, F(fsui), 2),
                                I(3, F(fsdi), 1),  I(5, F(fsno), 1)};
constexpr PacketItem kFst2[] = {I(8, F(fsa1), 2), I(9, F(fsa2), 2), I(10, F(fsa3), 2),
                                I(11, F(fsa4), 2)};
// Seven step items of 5 bytes take 35 of the 36 bytes; the eighth would not fit and travels in
// HEA-2.
constexpr PacketItem kHea1[] = {Step(1, H(heu1)), Step(2, H(heu2)), Step(3, H(heu3)),
                                Step(4, H(heu4)), Step(5, H(heu5)), Step(6, H(heu6)),
                                Step(7, H(heu7))};
// Takes 28 bytes without the voltmeter items and exactly 36 with them. They stand last, so leaving
// them out moves no other item.
constexpr PacketItem kHea2[] = {I(1, H(hedi), 1), I(2, H(hedu), 1), I(3, H(hevn), 1),
                                I(5, H(hetu), 1), I(4, H(hete), 2), I(6, H(hepw), 2),
                                I(9, H(heno), 1), Step(8, H(heu8)), Volt(7, H(hemf)),
                                Volt(8, H(heof))};
constexpr PacketItem kDis[] = {I(0, D(dico), 1), I(1, D(dicu), 1)};
// The ids run on through the three OT tables (0 to 8, 9 to 17, 18 to 23), because the three
// packets of a series carry the same group code and only the ids tell their items apart.
constexpr PacketItem kOtA[] = {I(0, O(otkf), 1), I(1, O(otst), 2), I(2, O(otsm), 1),
                               I(3, O(oper), 2), I(4, O(obes), 2), I(5, O(omis), 2),
                               I(6, O(odos), 2), I(7, O(osrv), 2), I(8, O(ocvn), 1)};
constexpr PacketItem kOtB[] = {I(9, O(ospc), 2),  I(10, O(ostc), 2), I(11, O(ospd), 2),
                               I(12, O(ostd), 2), I(13, O(omeo), 1), I(14, O(opct), 2),
                               I(15, O(optm), 2), I(16, O(optk), 2), I(17, O(opcg), 2)};
constexpr PacketItem kOtC[] = {I(18, O(opdi), 1), I(19, O(opsd), 2), I(23, O(oton), 2),
                               I(22, O(otof), 2), I(21, O(onva), 1), I(20, O(onvo), 1)};
constexpr PacketItem kDo[] = {I(0, Q(doch), 1), I(2, Q(dotn), 2), I(1, Q(dotf), 2),
                              I(3, Q(doty), 1), I(4, Q(dooc), 1), I(5, Q(dost), 1)};
constexpr PacketItem kDi[] = {Rec(0, KVOR_FIELD(DiInput, dity), 1, 0),
                              Rec(1, KVOR_FIELD(DiInput, dity), 1, 1),
                              Rec(2, KVOR_FIELD(DiInput, dity), 1, 2)};
constexpr PacketItem kPer[] = {I(0, KVOR_FIELD(PerGroup, pron), 1),
                               I(1, KVOR_FIELD(PerGroup, prfc), 2),
                               I(2, KVOR_FIELD(PerGroup, prfp), 2)};
// Still pressure (PSK) items carry ids below 0x80, the additional sensor's (PSA) bit 7 set.
constexpr PacketItem kPrs[] = {
    I(6, KVOR_FIELD(PskGroup, pst1), 1),    I(8, KVOR_FIELD(PskGroup, pshi), 2),
    I(9, KVOR_FIELD(PskGroup, pslo), 2),    I(7, KVOR_FIELD(PskGroup, psnk), 1),
    I(4, KVOR_FIELD(PskGroup, psot), 1),    I(5, KVOR_FIELD(PskGroup, psfx), 2),
    I(0x80, KVOR_FIELD(PsaGroup, psty), 1), I(0x83, KVOR_FIELD(PsaGroup, pshi), 2),
    I(0x84, KVOR_FIELD(PsaGroup, pslo), 2)};
constexpr PacketItem kPid[] = {I(0, P(pdso), 1), I(1, P(pdus), 2), I(2, P(pdkp), 2),
                               I(3, P(pdki), 2), I(4, P(pdkd), 2), I(5, P(pdpd), 2),
                               I(6, P(pdmx), 1), I(7, P(pdmn), 1), I(8, P(pdse), 2),
                               I(9, P(pdmd), 1)};
constexpr PacketItem kMqt1[] = {I(0, M(mqlw), 14), I(1, M(mqpw), 14), I(5, M(mqpt), 2)};
constexpr PacketItem kMqt2[] = {I(2, M(mqlm), 14), I(3, M(mqpm), 14)};
constexpr PacketItem kMqt3[] = {I(4, M(mqsr), 30)};

#include "settings/FieldTableMacrosEnd.h"

// In the order of PacketKind.
constexpr PacketKindInfo kKinds[kPacketKindCount] = {
    {"TCH-1", 1, kTch1}, {"TCH-2", 1, kTch2}, {"TCH-3", 1, kTch3}, {"TCH-4", 1, kTch4},
    {"FST-1", 2, kFst1}, {"FST-2", 2, kFst2}, {"HEA-1", 3, kHea1}, {"HEA-2", 3, kHea2},
    {"DIS", 4, kDis},    {"OT-A", 0x80, kOtA}, {"OT-B", 0x80, kOtB}, {"OT-C", 0x80, kOtC},
    {"DO", 5, kDo},      {"DI", 7, kDi},      {"PER", 8, kPer},    {"PRS", 9, kPrs},
    {"PID", 10, kPid},   {"MQT-1", 11, kMqt1}, {"MQT-2", 11, kMqt2}, {"MQT-3", 11, kMqt3},
};

// The length counts itself and the id besides the value and any step byte: a 2-byte plain item
// gives 4, a step item 5.
constexpr std::size_t ItemLength(const PacketItem& item) {
  return 2u + item.bytes + (item.step != 0 ? 1u : 0u);
}

constexpr std::size_t AreaSize(const PacketKindInfo& k, bool voltmeter) {
  std::size_t n = 0;
  for (const PacketItem& item : k.items) {
    if (!item.voltmeterOnly || voltmeter) n += ItemLength(item);
  }
  return n;
}

// Measures the kinds with the voltmeter items in, their largest form. EncodePacket writes without
// a bounds check of its own and relies on this.
constexpr bool AllKindsFit() {
  for (const PacketKindInfo& k : kKinds) {
    if (AreaSize(k, true) > kItemAreaBytes) return false;
    for (const PacketItem& item : k.items) {
      if (item.bytes > item.field.size) return false;  // a value never travels wider than stored
    }
  }
  return true;
}
static_assert(AllKindsFit(), "every packet kind fits the 36-byte item area");

// Tab index -> packets, in the order of the send.
using K = PacketKind;
constexpr TabPacket kTabChanelT[] = {{K::TCH1, 0}, {K::TCH2, 0}, {K::TCH3, 0}, {K::TCH4, 0}};
constexpr TabPacket kTabFStop[] = {{K::FST1, 0}, {K::FST2, 0}};
constexpr TabPacket kTabHeater[] = {{K::HEA1, 0}, {K::HEA2, 0}};
constexpr TabPacket kTabDisp[] = {{K::DIS, 0}};
// Series 1 to 8 in turn, each OT-A, OT-B, OT-C.
constexpr std::array<TabPacket, 3 * kSeriesCount> kTabOtbr = [] {
  // Series s + 1 takes rows 3s to 3s + 2, so series 3 is in rows 6, 7 and 8; the 24 rows are built
  // at compile time.
  std::array<TabPacket, 3 * kSeriesCount> rows{};
  for (int s = 0; s < kSeriesCount; ++s) {
    const auto series = static_cast<std::uint8_t>(s + 1);
    rows[3 * s] = {K::OTA, series};
    rows[3 * s + 1] = {K::OTB, series};
    rows[3 * s + 2] = {K::OTC, series};
  }
  return rows;
}();
constexpr TabPacket kTabDiscr[] = {{K::DO, 1}, {K::DO, 2}, {K::DI, 0}, {K::PER, 0}};
constexpr TabPacket kTabPress[] = {{K::PRS, 0}};
constexpr TabPacket kTabPid[] = {{K::PID, 0}};
constexpr TabPacket kTabSheet1[] = {{K::MQT1, 0}, {K::MQT2, 0}, {K::MQT3, 0}};

// The position in this array is the tab index used by TabPackets and by the tab field of a report.
constexpr std::span<const TabPacket> kTabs[kTabCount] = {
    kTabChanelT, kTabFStop, kTabHeater, kTabDisp, kTabOtbr,
    kTabDiscr,   kTabPress, kTabPid,    kTabSheet1,
};

constexpr std::size_t AllGroupsPackets() {
  std::size_t n = 0;
  for (const auto& row : kTabs) n += row.size();
  return n;
}
// 4 + 2 + 2 + 1 + 24 + 4 + 1 + 1 + 3, in tab order. A packet added to a tab or taken from it has
// to be matched here, or the build stops.
static_assert(AllGroupsPackets() == 42, "an all-groups send is 42 packets");

bool TakesParam(PacketKind kind) {
  return kind == PacketKind::OTA || kind == PacketKind::OTB || kind == PacketKind::OTC ||
         kind == PacketKind::DO;
}

}  // namespace

std::uint16_t SequenceCounter = 1;
ParamPacket PacketBuffer{};

// The enumerator's value is the index, so a new kind must take the same place in PacketKind and in
// kKinds.
const PacketKindInfo& KindInfo(PacketKind kind) { return kKinds[static_cast<int>(kind)]; }

// Param counts from 1: OT-B of series 3 gives 0x82, DO output 2 gives 6. For the other kinds it
// has no effect.
std::uint8_t GroupCode(PacketKind kind, int param) {
  const std::uint8_t base = KindInfo(kind).code;
  return TakesParam(kind) ? static_cast<std::uint8_t>(base + (param - 1)) : base;
}

std::size_t ItemAreaSize(PacketKind kind, bool voltmeter) { return AreaSize(KindInfo(kind), voltmeter); }

// The counter moves before it is read, so the first packet of a run carries 2. After 65535 the
// 16-bit value wraps to 0 and is set to 1.
std::uint16_t NextSequence() {
  ++SequenceCounter;
  if (SequenceCounter == 0) SequenceCounter = 1;
  return SequenceCounter;
}

void EncodePacket(const ControllerSettings& settings, PacketKind kind, int param, bool voltmeter,
                  std::uint16_t seq, ParamPacket& out) {
  // Clearing first gives the reserved byte and the unused tail their zeros; TakePacket refuses a
  // packet whose tail holds anything else.
  std::memset(&out, 0, sizeof out);
  out.seq[0] = static_cast<std::uint8_t>(seq & 0xFF);
  out.seq[1] = static_cast<std::uint8_t>(seq >> 8);
  out.command = 1;
  out.group = GroupCode(kind, param);
  std::size_t at = 0;
  for (const PacketItem& item : KindInfo(kind).items) {
    if (item.voltmeterOnly && !voltmeter) continue;
    // For a DO packet with param 2 this is record 1 of the group; for DI it is the record named in
    // the table.
    const void* rec = RecordOf(settings, item.field.group, ItemRecord(item, param));
    std::uint8_t* p = out.items + at;
    p[0] = static_cast<std::uint8_t>(ItemLength(item));
    p[1] = item.id;
    std::size_t value = 2;
    if (item.step != 0) p[value++] = item.step;
    GetBytes(rec, item.field, p + value, item.bytes);
    at += ItemLength(item);
  }
}

// A record fixed in the table wins over param. Otherwise series 1 to 8 become records 0 to 7, and
// groups with a single record ignore param.
int ItemRecord(const PacketItem& item, int param) {
  if (item.record >= 0) return item.record;
  // The series of an OT packet, the output of a DO packet; the other groups have one record.
  return item.field.group == Group::OT || item.field.group == Group::DO ? param - 1 : 0;
}

// Works in two passes over the same items, checking first and storing second. The voltmeter flag
// must be the one the packet was encoded with: a HEA-2 packet whose hemf and heof items are
// present fails without it, and one lacking them fails with it. The sequence number isn't looked
// at.
bool TakePacket(const ParamPacket& packet, PacketKind kind, int param, bool voltmeter,
                ControllerSettings& into) {
  // The group code alone doesn't settle the kind, since TCH-1 to TCH-4 all carry 1; the ids
  // compared below do.
  if (packet.command != 1 || packet.group != GroupCode(kind, param)) return false;
  // First the layout, so that a packet of another layout changes nothing.
  std::size_t at = 0;
  for (const PacketItem& item : KindInfo(kind).items) {
    if (item.voltmeterOnly && !voltmeter) continue;
    const std::size_t length = ItemLength(item);
    // The bound is tested before the bytes are compared, so the comparison stays inside the item
    // area.
    if (at + length > kItemAreaBytes || packet.items[at] != length || packet.items[at + 1] != item.id ||
        (item.step != 0 && packet.items[at + 2] != item.step)) {
      return false;
    }
    at += length;
  }
  for (std::size_t i = at; i < kItemAreaBytes; ++i) {
    // A byte after the last expected item means an item this kind doesn't have.
    if (packet.items[i] != 0) return false;
  }
  at = 0;
  for (const PacketItem& item : KindInfo(kind).items) {
    if (item.voltmeterOnly && !voltmeter) continue;
    // Skips the length, the id and, in a step item, the step byte.
    const std::size_t value = at + 2 + (item.step != 0 ? 1 : 0);
    SetBytes(RecordOf(into, item.field.group, ItemRecord(item, param)), item.field, packet.items + value, item.bytes);
    at += ItemLength(item);
  }
  return true;
}

// The reference returned is PacketBuffer itself, so the next packet made overwrites it; copy it to
// keep it.
const ParamPacket& FillPacket(PacketKind kind, int param, bool voltmeter) {
  const std::uint16_t seq = NextSequence();
  EncodePacket(Settings, kind, param, voltmeter, seq, PacketBuffer);
  return PacketBuffer;
}

// A tab outside 0 to 8 gives an empty span, so loops over it simply make no packets.
std::span<const TabPacket> TabPackets(int tab) {
  if (tab < 0 || tab >= kTabCount) return {};
  return kTabs[tab];
}

// Tab 4 alone gives 24 and an unknown tab 0, on which SendSettings returns without searching for a
// device.
std::size_t PacketCount(const SendRequest& asked) {
  if (asked.mode == SendMode::OneTab) return TabPackets(asked.tab).size();
  return AllGroupsPackets();
}


// A function-local static is built once even when threads race to the first call, and its
// constructor is what loads the HID library.
HIDLibrary<DataUSB_t>& HidAccess() {
  static HIDLibrary<DataUSB_t> instance;
  return instance;
}

// A successful SendPacket doesn't clear an earlier error; only the start of a SendSettings does.
LinkError LastLinkError() { return HidAccess().lastError; }

bool SendPacket(const DataUSB_t& packet) { return SendPacket(HidAccess(), packet); }

// Reduces the send to one flag, dropping the reports. An unknown tab with OneTab counts as
// success, as nothing had to be delivered.
bool SendSettings(SendMode mode, int tab, bool voltmeter) {
  return SendSettings(HidAccess(), mode, tab, voltmeter);
}

}  // namespace kvor
