// Sender_to_kvor: the parameter packets of the controller link (the 41-byte packet, the
// twenty packet kinds as tables, the program-wide sequence counter and packet buffer), the one
// HID access object, and the send: which packets, in which order, each delivered at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "link/SendTypes.h"
#include "link/Usb_trans.h"
#include "link/hid_common.h"
#include "settings/Def_global.h"

namespace kvor {

#pragma pack(push, 1)
struct ParamPacket {
  std::uint8_t reserved;  // always 0
  std::uint8_t seq[2];    // sequence number, least significant byte first
  std::uint8_t command;   // always 1
  std::uint8_t group;     // group code
  std::uint8_t items[36]; // items back to back; every byte after the last item is 0
};
#pragma pack(pop)
static_assert(sizeof(ParamPacket) == 41, "a parameter packet is 41 bytes");
static_assert(offsetof(ParamPacket, items) == 5);

// The payload type of the HID access class.
using DataUSB_t = ParamPacket;

inline constexpr std::size_t kItemAreaBytes = sizeof(ParamPacket::items);

// PacketKind and kPacketKindCount are in SendTypes.h, where a send's result names its reports.

// One item of a packet kind.
struct PacketItem {
  std::uint8_t id;      // parameter id
  FieldRef field;       // the settings field that the item carries
  std::uint8_t bytes;   // value bytes that travel (the field's low-order bytes, or all of a text)
  std::uint8_t step;    // 1..8 for the step items of heu1..heu8, else 0
  std::int8_t record;   // record of the field's group: -1 = the packet's series or output
  bool voltmeterOnly;   // only when the voltmeter flag is set (hemf, heof in HEA-2)
};

struct PacketKindInfo {
  const char* name;     // "TCH-1", "OT-A", ...
  std::uint8_t code;    // group code; for OT the code of series 1, for DO that of output 1
  std::span<const PacketItem> items;
};

const PacketKindInfo& KindInfo(PacketKind kind);
// Group code of a packet: 0x80 + (series - 1) for the OT kinds, 5 or 6 for DO.
std::uint8_t GroupCode(PacketKind kind, int param);
// Bytes of the item area that the kind fills (with or without the voltmeter items).
std::size_t ItemAreaSize(PacketKind kind, bool voltmeter);

// The program-wide sequence counter: holds 1 at start, never 0.
extern std::uint16_t SequenceCounter;
// Advances the counter (0 is skipped) and returns the new value.
std::uint16_t NextSequence();

// The one packet buffer, reused for every packet.
extern ParamPacket PacketBuffer;

// Encodes one packet of `kind` from `settings` into `out` with the given sequence number:
// clears all 41 bytes, writes the header, then the items in table order.
// `param` is the series (1..8) for OT-A/B/C, the output (1, 2) for DO, ignored otherwise.
void EncodePacket(const ControllerSettings& settings, PacketKind kind, int param, bool voltmeter,
                  std::uint16_t seq, ParamPacket& out);

// The record of a field's group that an item of a packet carries.
int ItemRecord(const PacketItem& item, int param);

// The reverse of EncodePacket: takes the items of a packet of `kind` into `into` (the voltmeter's items only when
// `voltmeter`); false, with nothing taken, when the packet is not laid out as its kind is.
bool TakePacket(const ParamPacket& packet, PacketKind kind, int param, bool voltmeter,
                ControllerSettings& into);

// The encoder that the send uses: advances the counter, then fills PacketBuffer from Settings.
const ParamPacket& FillPacket(PacketKind kind, int param = 0, bool voltmeter = false);

// The one HID access object of the program, constructed at the first call and destroyed at
// exit. The window programs call this first thing in main(), so that the system's HID library is
// loaded once, before any window exists; kvorcfg starts it when a command needs the controller.
HIDLibrary<DataUSB_t>& HidAccess();

// Why the last send of HidAccess() failed; None after a send without failure.
LinkError LastLinkError();

// Delivers one packet with a search of its own (HIDLibrary::SelectController), then one feature
// report. True only when it was written. A send does not use it: it searches once for all its
// packets (SendSettings below).
template <class Lib> bool SendPacket(Lib& lib, const DataUSB_t& packet) {
  return lib.SelectController() && lib.SendFeature(packet);
}
bool SendPacket(const DataUSB_t& packet);

// One packet of a tab: its kind and, for the OT kinds and DO, its series or output.
struct TabPacket {
  PacketKind kind;
  std::uint8_t param;
};
inline constexpr int kTabCount = 9;
// The packets of tab 0..8 of PageControl1 in the order they are sent; none for another index.
std::span<const TabPacket> TabPackets(int tab);
// The packets a request makes: every tab's (AllGroups) or those of its tab (OneTab).
std::size_t PacketCount(const SendRequest& asked);

// Makes the request's packets in the order in which a send sends them (the tabs in turn, each
// tab's packets in its order), each from `settings` into PacketBuffer with the next sequence
// number, and hands each to `each(report, packet)` with its report's kind, group, tab and number.
template <class Each>
void MakePackets(const SendRequest& asked, const ControllerSettings& settings, Each&& each) {
  for (int k = 0; k < kTabCount; ++k) {
    if (asked.mode != SendMode::AllGroups && asked.tab != k) continue;
    for (const TabPacket& p : TabPackets(k)) {
      ReportResult r;
      r.kind = p.kind;
      r.param = p.param;
      r.group = GroupCode(p.kind, p.param);
      r.tab = k;
      r.seq = NextSequence();
      EncodePacket(settings, p.kind, p.param, asked.voltmeter, r.seq, PacketBuffer);
      each(r, PacketBuffer);
    }
  }
}

// Sends the request's packets to search.found[*target.device]: every packet made from
// `settings` (the sequence counter advances for each, delivered or not), each report opened,
// checked to reach the same device, written and closed, waiting at most lib.reportTimeout for
// it. A failed report doesn't stop the others, but once the device is gone (its path no longer
// opens, or opens another device) the rest fail with Unplugged without being written. Without a
// target every report fails with target.error. Every report's result is kept.
template <class Lib>
SendResult SendSettings(Lib& lib, const SendRequest& asked, const ControllerSettings& settings,
                        const DeviceSearch& search, const SendTarget& target) {
  SendResult result;
  result.asked = asked;
  result.search = search;
  if (target.device && *target.device < search.found.size()) {
    result.device = search.found[*target.device];
  } else {
    result.searchError = target.error != LinkError::None ? target.error : LinkError::NoDevice;
  }
  lib.lastError = result.searchError;
  ReportWriter<typename Lib::Layer> writer(lib.library, lib.reportTimeout);
  bool gone = false;
  MakePackets(asked, settings, [&](ReportResult& r, const ParamPacket& packet) {
    if (!result.device) {
      r.error = result.searchError;
    } else if (gone) {
      r.error = LinkError::Unplugged;
    } else {
      unsigned char report[kFeatureReportBytes] = {};
      std::memcpy(report + 1, &packet, sizeof packet);
      r.error = writer.Write(result.device->path, result.device->identity, report);
      gone = r.error == LinkError::Unplugged;
    }
    result.reports.push_back(r);
    if (!r.Delivered()) lib.lastError = r.error;
  });
  return result;
}

// A send with its own search, to the one candidate it finds.
template <class Lib>
SendResult SendSettings(Lib& lib, const SendRequest& asked, const ControllerSettings& settings) {
  if (PacketCount(asked) == 0) {  // nothing to send: nothing looked for
    SendResult nothing;
    nothing.asked = asked;
    lib.lastError = LinkError::None;
    return nothing;
  }
  const DeviceSearch search = lib.Search();
  return SendSettings(lib, asked, settings, search, OnlyCandidate(search));
}

// Sends the packets of every tab (AllGroups) or of tab `tab` (OneTab) from Settings, to the one
// controller attached; true when every delivery succeeded or nothing was sent.
template <class Lib> bool SendSettings(Lib& lib, SendMode mode, int tab, bool voltmeter) {
  return SendSettings(lib, SendRequest{mode, tab, voltmeter}, Settings).Delivered();
}
// The send of the program, through HidAccess().
bool SendSettings(SendMode mode, int tab, bool voltmeter);

}  // namespace kvor
