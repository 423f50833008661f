/*
 * Replays the recorded sends to work out what state each device was left in, and compares settings
 * with that state. A table of report slots, built once, supplies the index that the held reports
 * share, so slot i and reports[i] mean the same report. Delivered packets are decoded into one
 * settings object per device, whose fields mean something only where the slot is marked known. The
 * sends have to come oldest first, because a later packet overwrites what an earlier one set.
 */
#include "record/ControllerHolds.h"

#include <algorithm>
#include <cstring>

#include "configfile/Loadfromfile.h"

namespace kvor {
namespace {

std::array<ReportSlot, kReportCount> MakeSlots() {
  std::array<ReportSlot, kReportCount> slots{};
  std::size_t n = 0;
  for (int tab = 0; tab < kTabCount; ++tab) {
    // The tabs' packets must add up to exactly kReportCount, or n would run past the array or
    // leave blank slots at its end.
    for (const TabPacket& p : TabPackets(tab)) slots[n++] = {p.kind, p.param, tab};
  }
  return slots;
}

// Built at the first call and not moved afterwards, so pointers and spans into it stay valid until
// the program ends.
const std::array<ReportSlot, kReportCount>& Slots() {
  static const std::array<ReportSlot, kReportCount> slots = MakeSlots();
  return slots;
}

bool SameOnTheWire(const ControllerSettings& a, const ControllerSettings& b, const PacketItem& item, int record) {
  // The encoded bytes are compared, not the stored fields, so a part of a value that isn't sent
  // makes no difference.
  std::uint8_t x[kItemAreaBytes] = {}, y[kItemAreaBytes] = {};
  GetBytes(RecordOf(a, item.field.group, record), item.field, x, item.bytes);
  GetBytes(RecordOf(b, item.field.group, record), item.field, y, item.bytes);
  return std::memcmp(x, y, item.bytes) == 0;
}

}  // namespace

std::span<const ReportSlot> ReportSlots() { return Slots(); }

int ReportSlotOf(PacketKind kind, int param) {
  const auto& slots = Slots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].kind == kind && slots[i].param == param) return static_cast<int>(i);
  }
  return -1;
}

bool ControllerHolds::AllKnown() const {
  return std::all_of(reports.begin(), reports.end(), [](const HeldReport& r) { return r.known; });
}

// The prefixes keep a path from matching another device's serial number of the same text.
std::string DeviceKey(const RecordedDevice& device) {
  return device.serial.empty() ? "path:" + device.path : "serial:" + device.serial;
}

std::vector<ControllerHolds> WhatControllersHold(std::span<const RecordedSend> sends) {
  std::vector<ControllerHolds> devices;
  for (std::size_t i = 0; i < sends.size(); ++i) {
    const SendEntry& e = sends[i].entry;
    if (e.Delivered() == 0) continue;
    const std::string key = DeviceKey(e.device);
    auto it = std::find_if(devices.begin(), devices.end(), [&](const ControllerHolds& h) { return h.key == key; });
    if (it == devices.end()) {
      ControllerHolds fresh;
      fresh.key = key;
      fresh.values = StartSettings(BuiltInMqtStartValues());  // nothing known yet
      devices.push_back(std::move(fresh));
      it = devices.end() - 1;
    }
    ControllerHolds& h = *it;
    h.device = e.device;
    for (const RecordedReport& r : e.reports) {
      const int slot = ReportSlotOf(r.kind, r.param);
      if (!r.delivered) {
        // A report that the controller did not answer in time may have reached it all the
        // same: what it holds of that report is no longer known.
        if (slot >= 0 && r.reason == LinkErrorText(LinkError::NoAnswer)) {
          // The failure is recognised by its stored text, so a new wording of LinkErrorText would
          // no longer match older records.
          h.reports[static_cast<std::size_t>(slot)] = {};
          if (r.kind == PacketKind::HEA2 && e.voltmeter) h.voltmeter = {};
        }
        continue;
      }
      if (slot < 0 || !TakePacket(r.packet, r.kind, r.param, e.voltmeter, h.values)) continue;
      h.reports[static_cast<std::size_t>(slot)] = {true, e.time, i};
      if (r.kind == PacketKind::HEA2 && e.voltmeter) h.voltmeter = {true, e.time, i};
    }
    // h is a reference into the vector; after the rotation below it may name another device. With
    // A, B, C and a send to A the order becomes B, C, A.
    h.lastSend = e.time;
    ++h.sends;
    // The device sent to most recently last.
    std::rotate(it, it + 1, devices.end());
  }
  return devices;
}

std::vector<HeldDifference> CompareWithHeld(const ControllerSettings& s, const ControllerHolds& held,
                                            bool* voltmeterUnknown) {
  std::vector<HeldDifference> out;
  if (voltmeterUnknown) *voltmeterUnknown = !held.voltmeter.known;
  const auto& slots = Slots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const ReportSlot& slot = slots[i];
    if (!held.reports[i].known) {
      // One entry stands for the whole report, as none of its items can be compared.
      out.push_back({static_cast<int>(i), nullptr, 0});
      continue;
    }
    for (const PacketItem& item : KindInfo(slot.kind).items) {
      if (item.voltmeterOnly && !held.voltmeter.known) continue;
      const int record = ItemRecord(item, slot.param);
      if (!SameOnTheWire(s, held.values, item, record)) out.push_back({static_cast<int>(i), &item, record});
    }
  }
  return out;
}

const ReportSlot* SlotCarrying(const FieldRef& field, int record, bool* voltmeterOnly) {
  for (const ReportSlot& slot : Slots()) {
    for (const PacketItem& item : KindInfo(slot.kind).items) {
      if (item.field == field && ItemRecord(item, slot.param) == record) {
        if (voltmeterOnly) *voltmeterOnly = item.voltmeterOnly;
        return &slot;
      }
    }
  }
  return nullptr;
}

bool HeldKnows(const ControllerHolds& held, const FieldRef& field, int record) {
  bool voltmeterOnly = false;
  const ReportSlot* slot = SlotCarrying(field, record, &voltmeterOnly);
  if (slot == nullptr) return false;
  if (voltmeterOnly) return held.voltmeter.known;
  // The slot points into the table, so its distance from the start is the index in reports.
  return held.reports[static_cast<std::size_t>(slot - Slots().data())].known;
}

}  // namespace kvor
