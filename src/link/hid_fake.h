// hid_fake: a scripted HID platform layer for the unit tests and the benchmark (not part of the
// program). The script is global, as the layer is a set of static functions: the interfaces
// with their ids, names, serial numbers and ports, failing opens, refused and slow reports, and
// what happens to the devices after a given report; it records the reports written and counts
// enumerations and open handles. Reports are written on the send's writer thread: a test
// changes the script only while no report is out (after a slow one, once `returned` says so).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/KnownControllers.h"
#include "link/hid_common.h"

namespace kvor {

struct hid_fake {
  struct Device {
    std::string path;
    std::optional<UsbIds> ids;  // nullopt: the layer can't read them
    std::optional<std::u16string> manufacturer;  // nullopt: the query fails
    std::optional<std::u16string> product;
    std::optional<std::u16string> serial;   // nullopt: it has none
    std::string port;
    std::string identity;                   // "" : its path
    LinkError openError = LinkError::None;  // how this device's opens fail ...
    int openErrorFrom = 0;                  // ... from its open with this number on (from 0)
    int opens = 0;                          // open calls, failed ones included
  };
  struct Report {
    std::string path;
    std::vector<std::uint8_t> bytes;
  };

  static inline std::vector<Device> devices;
  static inline bool available = true;      // false: as without HID.DLL, nothing is listed
  static inline bool enumerationFails = false;
  static inline std::set<int> refusedWrites;  // numbers (from 0) of the SetFeature calls refused
  // SetFeature calls (by number) that take this long before they answer.
  static inline std::map<int, std::chrono::milliseconds> slowWrites;
  // What happens after the SetFeature call of that number, before it answers (a device
  // unplugged, another plugged in).
  static inline std::map<int, std::function<void()>> afterWrite;
  static inline bool recordReports = true;
  static inline std::vector<Report> written;  // reports the device accepted
  static inline std::atomic<int> writes = 0;    // SetFeature calls, refused ones included
  static inline std::atomic<int> returned = 0;  // SetFeature calls that have answered
  static inline int enumerations = 0;
  static inline std::atomic<int> openHandles = 0;

  static void Reset() {
    devices.clear();
    available = true;
    enumerationFails = false;
    refusedWrites.clear();
    slowWrites.clear();
    afterWrite.clear();
    recordReports = true;
    written.clear();
    writes = 0;
    returned = 0;
    enumerations = 0;
    openHandles = 0;
  }
  // A device with the ids of the first known controller, named `manufacturer` + " " + `product`.
  static Device& Add(std::string path, std::u16string manufacturer, std::u16string product) {
    Device d;
    d.path = std::move(path);
    d.ids = kControllerModels[0].ids;
    d.manufacturer = std::move(manufacturer);
    d.product = std::move(product);
    devices.push_back(std::move(d));
    return devices.back();
  }

  struct Library {};
  struct DeviceSet {
    bool valid = false;
  };
  using Interface = std::size_t;
  struct Handle {
    int device = -1;
  };

  static void Load(Library&) {}
  static bool Available(const Library&) { return available; }

  static DeviceSet OpenSet(const Library&) {
    ++enumerations;
    return DeviceSet{!enumerationFails};
  }
  static bool IsValid(const DeviceSet& set) { return set.valid; }
  static bool EnumInterface(const Library&, DeviceSet&, unsigned index, Interface& out) {
    if (!available || index >= devices.size()) return false;
    out = index;
    return true;
  }
  static void CloseSet(DeviceSet& set) { set.valid = false; }

  static std::string InterfacePath(DeviceSet&, Interface& i) { return devices[i].path; }
  static std::optional<UsbIds> InterfaceIds(DeviceSet&, Interface& i, const std::string&) {
    return devices[i].ids;
  }
  static std::string InterfacePort(DeviceSet&, Interface& i) { return devices[i].port; }
  static std::string InterfaceIdentity(DeviceSet&, Interface& i, const std::string&) {
    return IdentityOf(devices[i]);
  }
  static std::string IdentityOf(const Device& d) { return d.identity.empty() ? d.path : d.identity; }

  static LinkError Open(const std::string& path, Handle& out) {
    out = Handle{};
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [&](const Device& d) { return d.path == path; });
    if (it == devices.end()) return LinkError::NoDevice;
    const int number = it->opens++;
    if (it->openError != LinkError::None && number >= it->openErrorFrom) return it->openError;
    out.device = static_cast<int>(it - devices.begin());
    ++openHandles;
    return LinkError::None;
  }
  static bool IsSameDevice(const Handle& h, const std::string& identity) {
    return h.device >= 0 && IdentityOf(devices[static_cast<std::size_t>(h.device)]) == identity;
  }
  static void Close(Handle& h) {
    if (h.device >= 0) --openHandles;
    h = Handle{};
  }

  static bool ManufacturerString(const Library&, DeviceSet&, Interface&, const Handle& h,
                                 char16_t* buffer, std::size_t bytes) {
    return Copy(devices[static_cast<std::size_t>(h.device)].manufacturer, buffer, bytes);
  }
  static bool ProductString(const Library&, DeviceSet&, Interface&, const Handle& h,
                            char16_t* buffer, std::size_t bytes) {
    return Copy(devices[static_cast<std::size_t>(h.device)].product, buffer, bytes);
  }
  static bool SerialString(const Library&, DeviceSet&, Interface&, const Handle& h,
                           char16_t* buffer, std::size_t bytes) {
    return Copy(devices[static_cast<std::size_t>(h.device)].serial, buffer, bytes);
  }
  static LinkError SetFeature(const Library&, const Handle& h, const unsigned char* report,
                              std::size_t bytes) {
    const int number = writes++;
    if (const auto slow = slowWrites.find(number); slow != slowWrites.end()) {
      std::this_thread::sleep_for(slow->second);
    }
    LinkError result = LinkError::None;
    if (!available || refusedWrites.count(number) != 0) {
      result = LinkError::ReportRefused;
    } else if (recordReports) {
      written.push_back({devices[static_cast<std::size_t>(h.device)].path,
                         std::vector<std::uint8_t>(report, report + bytes)});
    }
    if (const auto then = afterWrite.find(number); then != afterWrite.end()) then->second();
    ++returned;
    return result;
  }
  // Unplugs the device at `path`: it is no longer listed, and its path no longer opens.
  static void Unplug(const std::string& path) {
    std::erase_if(devices, [&](const Device& d) { return d.path == path; });
  }

 private:
  // As the system does: as much as fits, the terminator only when there is room for it.
  static bool Copy(const std::optional<std::u16string>& text, char16_t* buffer,
                   std::size_t bytes) {
    if (!text) return false;
    const std::size_t units = bytes / sizeof(char16_t);
    const std::size_t n = std::min(text->size(), units);
    std::copy_n(text->begin(), n, buffer);
    if (n < units) buffer[n] = u'\0';
    return true;
  }
};
static_assert(HidPlatformLayer<hid_fake>);

}  // namespace kvor
