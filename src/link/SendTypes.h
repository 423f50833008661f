// What the window, kvorcfg and the link say to each other about a send: what was asked, which
// devices the search found, which one the reports went to and what came of each report. Plain
// values on purpose: the window's code includes this, not the HID layer, and a send's result can
// be kept (recorded, compared, worded) without reaching back into the link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvor {

// The radio buttons "Всё" and "Вкладку".
enum class SendMode : std::uint8_t { AllGroups, OneTab };

// Why a search or a report failed. The operations still answer with their flag; this is kept
// beside it so that the window and kvorcfg can say what went wrong.
enum class LinkError : std::uint8_t {
  None,
  NoDevice,            // no interface of the controller, or none named like it
  AccessDenied,        // the system refused to open the device
  DeviceBusy,          // another program holds the device
  ReportRefused,       // the device didn't take the feature report
  LibraryUnavailable,  // the system's HID library (HID.DLL) couldn't be loaded
  Unplugged,           // the send's controller went away (or another device took its place)
  NoAnswer,            // the controller didn't answer a report in time
  NotChosen,           // several controllers, none of them chosen: nothing went out
};

// The twenty packet kinds (Sender_to_kvor.h has their tables).
enum class PacketKind : std::uint8_t {
  TCH1, TCH2, TCH3, TCH4, FST1, FST2, HEA1, HEA2, DIS,
  OTA, OTB, OTC,  // take their series, 1..8
  DO,             // takes its output, 1 or 2
  DI, PER, PRS, PID, MQT1, MQT2, MQT3,
};
inline constexpr int kPacketKindCount = 20;

// One HID interface that carries a known controller's ids, as the search at the start of a send
// found it.
struct FoundDevice {
  std::string path;    // what the reports open: /dev/hidrawN, or Windows' interface path
  std::string name;    // manufacturer, blank, product, as read (UTF-8); "Unknown device" when
                       // the device couldn't be opened or asked
  std::string serial;  // the USB serial number (UTF-8), "" where the device has none
  std::string port;    // where it is plugged in: the USB port path on Linux ("1-2.3"), the
                       // location on Windows; "" where the system doesn't say
  bool controller = false;           // named exactly as its model is
  LinkError state = LinkError::None;  // None: it opened; AccessDenied or DeviceBusy: it didn't
  // What every report's open compares, so that a report never reaches another device that took
  // this one's path: on Linux the hid device behind the node (its sysfs name carries a number
  // that the kernel never gives twice), on Windows the interface path itself.
  std::string identity;
};

// What a send asked for.
struct SendRequest {
  SendMode mode = SendMode::AllGroups;
  int tab = 0;             // with OneTab: the tab 0..8 (another number sends nothing)
  bool voltmeter = false;  // CheckBox1 "Отправлять": HEA-2 carries hemf and heof
};

// One report of a send.
struct ReportResult {
  PacketKind kind = PacketKind::TCH1;
  std::uint8_t param = 0;  // the series (OT kinds) or output (DO), else 0
  std::uint8_t group = 0;  // the packet's group code
  int tab = 0;             // the tab whose packets it belongs to
  std::uint16_t seq = 0;   // its sequence number
  LinkError error = LinkError::None;  // None: delivered
  bool Delivered() const { return error == LinkError::None; }
};

// The search at the start of a send: every interface with a known controller's ids, in the
// order of the system's enumeration.
struct DeviceSearch {
  std::vector<FoundDevice> found;
  LinkError error = LinkError::None;  // LibraryUnavailable, or None

  // The devices a send may go to: those named as a controller, and those that couldn't be
  // asked their name (busy, or without access), which may well be one.
  std::vector<std::size_t> Candidates() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i].controller || found[i].state != LinkError::None) out.push_back(i);
    }
    return out;
  }
};

// The device a send goes to: an index into search.found, or nothing with the reason (NoDevice
// when there is no candidate, NotChosen when there are several and none was chosen,
// LibraryUnavailable without the system's HID library).
struct SendTarget {
  std::optional<std::size_t> device;
  LinkError error = LinkError::None;
};

// The target when the user chose none: the one candidate of the search.
inline SendTarget OnlyCandidate(const DeviceSearch& search) {
  if (search.error != LinkError::None) return {std::nullopt, search.error};
  const std::vector<std::size_t> candidates = search.Candidates();
  if (candidates.size() == 1) return {candidates.front(), LinkError::None};
  return {std::nullopt, candidates.empty() ? LinkError::NoDevice : LinkError::NotChosen};
}

// What came of a send.
struct SendResult {
  SendRequest asked;
  DeviceSearch search;                // what the search found
  std::optional<FoundDevice> device;  // the device the reports went to; nothing when none
  // Why there was none: NoDevice, NotChosen, LibraryUnavailable (None when there was one).
  LinkError searchError = LinkError::None;
  std::vector<ReportResult> reports;  // every report made, in the order sent

  std::size_t DeliveredCount() const {
    std::size_t n = 0;
    for (const ReportResult& r : reports) n += r.Delivered() ? 1 : 0;
    return n;
  }
  // Every report was delivered (also when the request made none).
  bool Delivered() const { return DeliveredCount() == reports.size() && searchError == LinkError::None; }
};

}  // namespace kvor
