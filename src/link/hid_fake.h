// hid_fake: a scripted HID platform layer for the unit tests and the benchmark (not part of the
// program). The script is global, as the layer is a set of static functions: the interfaces
// with their names, failing opens and refused reports; it records the reports written and
// counts enumerations and open handles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/hid_common.h"

namespace kvor {

struct hid_fake {
  struct Device {
    std::string path;
    std::string filterText;  // what the filter is looked for in; the path when empty
    std::optional<std::u16string> manufacturer;  // nullopt: the query fails
    std::optional<std::u16string> product;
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
  static inline bool recordReports = true;
  static inline std::vector<Report> written;  // reports the device accepted
  static inline int writes = 0;               // SetFeature calls, refused ones included
  static inline int enumerations = 0;
  static inline int openHandles = 0;

  static void Reset() {
    devices.clear();
    available = true;
    enumerationFails = false;
    refusedWrites.clear();
    recordReports = true;
    written.clear();
    writes = 0;
    enumerations = 0;
    openHandles = 0;
  }
  // A device whose interface passes the filter, named `manufacturer` + " " + `product`.
  static Device& Add(std::string path, std::u16string manufacturer, std::u16string product) {
    Device d;
    d.path = std::move(path);
    d.manufacturer = std::move(manufacturer);
    d.product = std::move(product);
    devices.push_back(std::move(d));
    return devices.back();
  }

  struct DeviceSet {
    bool valid = false;
  };
  using Interface = std::size_t;
  struct Handle {
    int device = -1;
  };

  template <class Lib> static void Load(Lib&) {}
  template <class Lib> static bool Available(const Lib&) { return available; }

  template <class Lib> static DeviceSet OpenSet(const Lib&) {
    ++enumerations;
    return DeviceSet{!enumerationFails};
  }
  static bool IsValid(const DeviceSet& set) { return set.valid; }
  template <class Lib>
  static bool EnumInterface(const Lib&, DeviceSet&, unsigned index, Interface& out) {
    if (!available || index >= devices.size()) return false;
    out = index;
    return true;
  }
  static void CloseSet(DeviceSet& set) { set.valid = false; }

  static std::string InterfacePath(DeviceSet&, Interface& i) { return devices[i].path; }
  static const std::string& FilterText(DeviceSet&, Interface& i, const std::string& path) {
    return devices[i].filterText.empty() ? path : devices[i].filterText;
  }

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
  static void Close(Handle& h) {
    if (h.device >= 0) --openHandles;
    h = Handle{};
  }

  template <class Lib>
  static bool ManufacturerString(const Lib&, const Handle& h, char16_t* buffer,
                                 std::size_t bytes) {
    return Copy(devices[static_cast<std::size_t>(h.device)].manufacturer, buffer, bytes);
  }
  template <class Lib>
  static bool ProductString(const Lib&, const Handle& h, char16_t* buffer, std::size_t bytes) {
    return Copy(devices[static_cast<std::size_t>(h.device)].product, buffer, bytes);
  }
  template <class Lib>
  static bool SetFeature(const Lib&, const Handle& h, const unsigned char* report,
                         std::size_t bytes) {
    const int number = writes++;
    if (!available || refusedWrites.count(number) != 0) return false;
    if (recordReports) {
      written.push_back({devices[static_cast<std::size_t>(h.device)].path,
                         std::vector<std::uint8_t>(report, report + bytes)});
    }
    return true;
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

}  // namespace kvor
