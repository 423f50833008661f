// Usb_trans: HID access to the controller.
//
// HIDLibrary finds the controller among the HID interfaces of the machine, by the vendor and
// product ids of the interface and by its name (manufacturer and product strings), as the
// table of known controllers gives them (KnownControllers.h), and writes one parameter packet to
// it as one 42-byte feature report. The calls of the operating system live in a platform layer,
// a struct of static functions chosen at compile time that keeps the contract HidPlatformLayer
// (hid_common.h): hid_windows (SetupAPI and HID.DLL), hid_linux (hidraw); the unit tests use
// hid_fake.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "link/KnownControllers.h"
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

// Name of a device that couldn't be opened (or asked for its strings); never the controller's.
inline constexpr char kUnknownDevice[] = "Unknown device";
inline constexpr char kNameSeparator[] = " ";
static_assert([] {
  for (const ControllerModel& m : kControllerModels) {
    if (std::string_view(m.name) == kUnknownDevice) return false;
  }
  return true;
}(), "a device that can't be opened must never pass for a controller");

// A UTF-16 string of a device, up to its terminator or `units` code units, in 8-bit characters:
// ASCII as it is, any other character as its code page 1251 byte, '?' where that has none.
std::string DeviceStringTo8Bit(const char16_t* text, std::size_t units);

template <class Payload, HidPlatformLayer Platform = HidPlatform>
class HIDLibrary {
  static_assert(sizeof(Payload) + 1 == kFeatureReportBytes, "a report is id 0 and one packet");
  static_assert(std::is_trivially_copyable_v<Payload>);

 public:
  using Layer = Platform;
  using DeviceSet = typename Platform::DeviceSet;
  using Interface = typename Platform::Interface;
  using Handle = typename Platform::Handle;

  // What the layer loaded at construction: on Windows HID.DLL, its entry points and the HID
  // interface class, which stay until the process ends.
  typename Platform::Library library;
  // Interfaces of the last enumeration that carry the ids of a known controller, in
  // enumeration order, ...
  std::vector<std::string> devicePaths;
  // ... and the model whose ids each of them carries.
  std::vector<const ControllerModel*> deviceModels;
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

  HIDLibrary() { Platform::Load(library); }
  ~HIDLibrary() = default;
  HIDLibrary(const HIDLibrary&) = delete;
  HIDLibrary& operator=(const HIDLibrary&) = delete;

  // Whether the system's HID library is there (always on Linux).
  bool Available() const { return Platform::Available(library); }

  // Lists the interfaces that carry the ids of a known controller, names them and returns their
  // number. Any other interface is not opened.
  int Enumerate() {
    devicePaths.clear();
    deviceModels.clear();
    enumerateError = LinkError::None;
    DeviceSet set = Platform::OpenSet(library);
    if (!Platform::IsValid(set)) return 0;
    Interface iface{};
    for (unsigned index = 0; Platform::EnumInterface(library, set, index, iface); ++index) {
      const std::string path = InterfacePath(set, iface);
      if (path.empty()) continue;
      const std::optional<UsbIds> ids = Platform::InterfaceIds(set, iface, path);
      const ControllerModel* model = ids ? ModelWithIds(*ids) : nullptr;
      if (model == nullptr) continue;
      deviceNames[path] = NameOf(path);
      devicePaths.push_back(path);
      deviceModels.push_back(model);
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

  // The search for the controller: a fresh enumeration, then each listed interface selected in
  // turn until one is named exactly as its model is. False when none is, with the reason in
  // lastError; selectedPath is then the last interface looked at (or as it was, when none was
  // listed).
  bool SelectController() {
    const int n = Enumerate();
    for (int i = 0; i < n; ++i) {
      const auto position = static_cast<unsigned>(i);
      if (Select(position) && SelectedName() == deviceModels[position]->name) return true;
    }
    lastError = NoControllerReason();
    return false;
  }

  // The interfaces of the last enumeration that are a controller, in the order in which
  // SelectController tries them: the first one is the one it selects.
  std::vector<std::string> ControllerPaths() const {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < devicePaths.size(); ++i) {
      const auto name = deviceNames.find(devicePaths[i]);
      if (name != deviceNames.end() && name->second == deviceModels[i]->name) {
        found.push_back(devicePaths[i]);
      }
    }
    return found;
  }

  // Why the last enumeration found no controller: no HID library, an interface that couldn't be
  // opened (busy, access denied), or none at all.
  LinkError NoControllerReason() const {
    if (!Available()) return LinkError::LibraryUnavailable;
    return enumerateError != LinkError::None ? enumerateError : LinkError::NoDevice;
  }

  // Writes `packet` to the selected device as one feature report: report id 0, then the packet.
  bool SendFeature(const Payload& packet) {
    Handle handle{};
    if (const LinkError e = Platform::Open(selectedPath, handle); e != LinkError::None) {
      lastError = e;
      return false;
    }
    unsigned char report[kFeatureReportBytes] = {};
    std::memcpy(report + 1, &packet, sizeof packet);
    const bool ok = Platform::SetFeature(library, handle, report, sizeof report);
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
    if (Platform::ManufacturerString(library, handle, buffer, sizeof buffer)) {
      name = DeviceStringTo8Bit(buffer, kStringMaxUnits);
      if (name.size() > 2) {
        std::fill(std::begin(buffer), std::end(buffer), u'\0');
        // A device whose product can't be read must not pass for the controller on its
        // manufacturer alone, so it stays unknown.
        if (Platform::ProductString(library, handle, buffer, sizeof buffer)) {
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
