// Usb_trans: HID access to the controller.
//
// HIDLibrary finds the controller among the HID interfaces of the machine, by the vendor and
// product in the interface and by its name (manufacturer and product strings), and writes one
// parameter packet to it as one 42-byte feature report. The calls of the operating system live
// in a platform layer, a struct of static functions chosen at compile time: hid_windows
// (SetupAPI and HID.DLL), hid_linux (hidraw); the unit tests use hid_fake. A layer provides:
//
//   DeviceSet, Interface, Handle          the set of present interfaces, one interface of it,
//                                         an open device
//   Load(lib), Available(lib)             at construction; whether the system's HID library is
//                                         there
//   OpenSet(lib), IsValid(set), EnumInterface(lib, set, index, iface), CloseSet(set)
//   InterfacePath(set, iface)             the interface's path, "" on failure
//   FilterText(set, iface, path)          the text the device filter is looked for in
//   Open(path, handle) -> LinkError       exclusive open; None on success
//   ManufacturerString(lib, handle, buffer, bytes), ProductString(...)
//                                         UTF-16 into a 500-byte buffer
//   SetFeature(lib, handle, report, bytes)  one 42-byte feature report
//   Close(handle)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "link/hid_common.h"

#if defined(_WIN32)
#include "link/hid_windows.h"
namespace kvor {
using HidPlatform = hid_windows;
}
#elif defined(__linux__)
#include "link/hid_linux.h"
namespace kvor {
using HidPlatform = hid_linux;
}
#else
#error "no HID platform layer for this operating system"
#endif

namespace kvor {

// Interfaces of the controller carry its USB vendor and product, written like this.
inline constexpr char kDeviceFilter[] = "vid_0912&pid_a077";
// Manufacturer string, one blank, product string: the name of the controller. It ends with a
// blank.
inline constexpr char kDeviceIdentification[] = "Plenvokar-O.D. <KVOR> ";
static_assert(sizeof kDeviceIdentification - 1 == 22);
// Name of a device that couldn't be opened (or asked for its strings); never the controller's.
inline constexpr char kUnknownDevice[] = "Unknown device";
inline constexpr char kNameSeparator[] = " ";

// A UTF-16 string of a device, up to its terminator or `units` code units, in 8-bit characters:
// ASCII as it is, any other character as its code page 1251 byte, '?' where that has none.
std::string DeviceStringTo8Bit(const char16_t* text, std::size_t units);

template <class Payload, class Platform = HidPlatform>
class HIDLibrary {
  static_assert(sizeof(Payload) + 1 == kFeatureReportBytes, "a report is id 0 and one packet");
  static_assert(std::is_trivially_copyable_v<Payload>);

 public:
  using Layer = Platform;
  using DeviceSet = typename Platform::DeviceSet;
  using Interface = typename Platform::Interface;
  using Handle = typename Platform::Handle;

#ifdef _WIN32
  hid_windows::Guid hidGuid{};          // HID interface class; all zero without HID.DLL
  hid_windows::Module hidModule = nullptr;  // HID.DLL, stays loaded until the process ends
  hid_windows::PHidD_GetHidGuid HidD_GetHidGuid = nullptr;
  hid_windows::PHidD_GetManufacturerString HidD_GetManufacturerString = nullptr;
  hid_windows::PHidD_GetProductString HidD_GetProductString = nullptr;
  hid_windows::PHidD_GetFeature HidD_GetFeature = nullptr;
  hid_windows::PHidD_SetFeature HidD_SetFeature = nullptr;
  hid_windows::PHidD_GetNumInputBuffers HidD_GetNumInputBuffers = nullptr;
  hid_windows::PHidD_GetPreparsedData HidD_GetPreparsedData = nullptr;
  hid_windows::PHidP_GetCaps HidP_GetCaps = nullptr;
  hid_windows::PHidD_FreePreparsedData HidD_FreePreparsedData = nullptr;
  hid_windows::PHidD_GetInputReport HidD_GetInputReport = nullptr;
#endif
  // Matching interfaces of the last enumeration, in enumeration order.
  std::vector<std::string> devicePaths;
  // Path -> device name; each enumeration adds or overwrites, nothing is removed.
  std::map<std::string, std::string> deviceNames;
  // Empty until a device is first selected.
  std::string selectedPath;

  // Why the last failed operation failed. Failures set it, successes leave it alone;
  // SendSettings clears it when a send starts.
  LinkError lastError = LinkError::None;
  // Why the last enumeration couldn't open a matching interface (None when it opened all):
  // tells a busy controller from a missing one.
  LinkError enumerateError = LinkError::None;

  HIDLibrary() { Platform::Load(*this); }
  ~HIDLibrary() = default;
  HIDLibrary(const HIDLibrary&) = delete;
  HIDLibrary& operator=(const HIDLibrary&) = delete;

  // Whether the system's HID library is there (always on Linux).
  bool Available() const { return Platform::Available(*this); }

  // Lists the interfaces that carry the device filter, names them and returns their number.
  int Enumerate() {
    devicePaths.clear();
    enumerateError = LinkError::None;
    DeviceSet set = Platform::OpenSet(*this);
    if (!Platform::IsValid(set)) return 0;
    Interface iface{};
    for (unsigned index = 0; Platform::EnumInterface(*this, set, index, iface); ++index) {
      const std::string path = InterfacePath(set, iface);
      if (path.empty()) continue;
      // Case-sensitive, as the system writes it: "VID_0912&PID_A077" is another device.
      if (std::string(Platform::FilterText(set, iface, path)).find(kDeviceFilter) ==
          std::string::npos) {
        continue;
      }
      deviceNames[path] = NameOf(path);
      devicePaths.push_back(path);
    }
    Platform::CloseSet(set);
    return static_cast<int>(devicePaths.size());
  }

  // Makes the device at `position` of devicePaths the selected one (enumerating first when the
  // list is too short); false, with selectedPath unchanged, when there is no such device.
  bool Select(unsigned position) {
    if (position >= devicePaths.size()) {
      Enumerate();
      if (position >= devicePaths.size()) return false;
    }
    selectedPath = devicePaths[position];
    return true;
  }

  // The name held for selectedPath; a path without one gets (and keeps) an empty name.
  std::string SelectedName() { return deviceNames[selectedPath]; }

  // Writes `packet` to the selected device as one feature report: report id 0, then the packet.
  bool SendFeature(const Payload& packet) {
    Handle handle{};
    if (const LinkError e = Platform::Open(selectedPath, handle); e != LinkError::None) {
      lastError = e;
      return false;
    }
    unsigned char report[kFeatureReportBytes] = {};
    std::memcpy(report + 1, &packet, sizeof packet);
    const bool ok = Platform::SetFeature(*this, handle, report, sizeof report);
    Platform::Close(handle);
    if (!ok) lastError = Available() ? LinkError::ReportRefused : LinkError::LibraryUnavailable;
    return ok;
  }

  // The path of one enumerated interface, "" on failure.
  std::string InterfacePath(DeviceSet& set, Interface& iface) {
    return Platform::InterfacePath(set, iface);
  }

 private:
  // Manufacturer, blank, product. A manufacturer of two characters or fewer is the whole name.
  std::string NameOf(const std::string& path) {
    Handle handle{};
    if (const LinkError e = Platform::Open(path, handle); e != LinkError::None) {
      enumerateError = e;
      return kUnknownDevice;
    }
    char16_t buffer[kStringBufferUnits];
    std::string name = kUnknownDevice;
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    if (Platform::ManufacturerString(*this, handle, buffer, sizeof buffer)) {
      name = DeviceStringTo8Bit(buffer, kStringMaxUnits);
      if (name.size() > 2) {
        std::fill(std::begin(buffer), std::end(buffer), u'\0');
        // A device whose product can't be read must not pass for the controller on its
        // manufacturer alone, so it stays unknown.
        if (Platform::ProductString(*this, handle, buffer, sizeof buffer)) {
          name += kNameSeparator;
          name += DeviceStringTo8Bit(buffer, kStringMaxUnits);
        } else {
          name = kUnknownDevice;
        }
      }
    }
    Platform::Close(handle);
    return name;
  }
};

}  // namespace kvor
