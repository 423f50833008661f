// hid_linux: the HID platform layer over hidraw.
//
// The interfaces are the entries of /sys/class/hidraw, their paths the nodes /dev/hidrawN. The
// device filter is looked for in "vid_XXXX&pid_YYYY", made in lower-case hexadecimal from the
// HID_ID of the hid device above the entry (as Windows writes interface paths); manufacturer and
// product are the attributes of the USB device further up. An open takes flock(LOCK_EX |
// LOCK_NB) on the node, so that a device held by another program fails to open, as an exclusive
// open does on Windows. Reports go out with HIDIOCSFEATURE.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_common.h"

namespace kvor {

struct hid_linux {
  struct DeviceSet {
    bool valid = false;
    std::vector<std::string> entries;  // hidraw0, hidraw1, ... in number order
  };
  struct Interface {
    std::string entry;
  };
  struct Handle {
    int fd = -1;
    std::string node;
  };

  template <class Lib> static void Load(Lib&) {}
  template <class Lib> static bool Available(const Lib&) { return true; }

  template <class Lib> static DeviceSet OpenSet(const Lib&) { return ListInterfaces(); }
  static bool IsValid(const DeviceSet& set) { return set.valid; }
  template <class Lib>
  static bool EnumInterface(const Lib&, DeviceSet& set, unsigned index, Interface& out) {
    if (index >= set.entries.size()) return false;
    out.entry = set.entries[index];
    return true;
  }
  static void CloseSet(DeviceSet&) {}

  static std::string InterfacePath(DeviceSet&, Interface& iface);
  static std::string FilterText(DeviceSet&, Interface& iface, const std::string& path);

  static LinkError Open(const std::string& path, Handle& out);
  static void Close(Handle& handle);

  template <class Lib>
  static bool ManufacturerString(const Lib&, const Handle& h, char16_t* buffer, std::size_t bytes) {
    return UsbString(h, "manufacturer", buffer, bytes);
  }
  template <class Lib>
  static bool ProductString(const Lib&, const Handle& h, char16_t* buffer, std::size_t bytes) {
    return UsbString(h, "product", buffer, bytes);
  }
  template <class Lib>
  static bool SetFeature(const Lib&, const Handle& h, const unsigned char* report,
                         std::size_t bytes) {
    return WriteFeature(h, report, bytes);
  }

  // The pieces, for the calls above and for tests.
  static DeviceSet ListInterfaces();
  static bool UsbString(const Handle& h, const char* attribute, char16_t* buffer,
                        std::size_t bytes);
  static bool WriteFeature(const Handle& h, const unsigned char* report, std::size_t bytes);
  // "vid_0912&pid_a077" from the HID_ID line of a uevent text; "" without one.
  static std::string FilterTextOfUevent(std::string_view uevent);
  // A sysfs attribute without the one newline that the kernel puts after it.
  static std::string_view WithoutKernelNewline(std::string_view text);
  // UTF-8 into a UTF-16 buffer of `bytes` bytes: as many whole characters as fit before the
  // terminator, which is always written.
  static void Utf8ToDeviceString(std::string_view utf8, char16_t* buffer, std::size_t bytes);
};

}  // namespace kvor
