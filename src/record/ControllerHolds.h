// ControllerHolds: what a controller holds as far as this computer knows, merged from the
// record of the sends.
//
// The unit is the report: each of the 42 reports of an all-groups send carries its items, and
// the controller keeps what the last delivered report of that kind gave it. So, over the sends
// to one device, oldest first: a delivered report sets its items, a failed one leaves them as
// they were, one that the controller did not answer in time (it may have arrived) becomes
// unknown, and a report never delivered is unknown. A tab's send touches only its reports.
// The voltmeter's factor and offset travel in HEA-2 only when asked for; they are known apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/Sender_to_kvor.h"
#include "record/SendRecord.h"
#include "settings/Def_global.h"

namespace kvor {

// The reports of an all-groups send, in its order.
inline constexpr int kReportCount = 42;
struct ReportSlot {
  PacketKind kind;
  std::uint8_t param;  // series or output, 0 otherwise
  int tab;             // the tab whose send carries it
};
std::span<const ReportSlot> ReportSlots();
// The slot of a report, -1 for none.
int ReportSlotOf(PacketKind kind, int param);

struct HeldReport {
  bool known = false;
  std::int64_t time = 0;  // of the send that last delivered it
  std::size_t send = 0;   // that send's index in the sends merged
};

struct ControllerHolds {
  std::string key;          // the device's serial number, or its path where it has none
  RecordedDevice device;    // as the last send to it found it
  std::array<HeldReport, kReportCount> reports{};
  HeldReport voltmeter;     // hemf and heof of HEA-2
  // What the known reports carried (on the wire: a value sent in fewer bytes than it is stored
  // in comes back zero-extended); every other field holds its default.
  ControllerSettings values;
  std::int64_t lastSend = 0;  // the time of the last send that delivered anything to it
  int sends = 0;              // sends that delivered anything to it

  bool AllKnown() const;
};

// The device key of a send's device.
std::string DeviceKey(const RecordedDevice& device);

// One entry per device, in the order of their last sends (the most recent last).
std::vector<ControllerHolds> WhatControllersHold(std::span<const RecordedSend> sendsOldestFirst);

// Where a file's settings and what a controller holds part: a report never delivered
// (item == nullptr), or an item of a known report whose value differs.
struct HeldDifference {
  int slot = -1;
  const PacketItem* item = nullptr;
  int record = 0;  // the item's record of its group
};
// The voltmeter's items count only where they were ever sent: otherwise the controller keeps
// its own and `voltmeterUnknown` (if given) says so.
std::vector<HeldDifference> CompareWithHeld(const ControllerSettings& s, const ControllerHolds& held,
                                            bool* voltmeterUnknown = nullptr);

// Whether the value of a field (in record `record` of its group) that the controller holds is
// known, and which report carries it (nullptr when none does).
const ReportSlot* SlotCarrying(const FieldRef& field, int record, bool* voltmeterOnly = nullptr);
bool HeldKnows(const ControllerHolds& held, const FieldRef& field, int record);

}  // namespace kvor
