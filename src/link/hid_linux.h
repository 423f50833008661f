// hid_linux: the HID platform layer over hidraw.
//
// The interfaces are the entries of /sys/class/hidraw, their paths the nodes /dev/hidrawN. An
// interface's vendor and product ids are those of the HID_ID of the hid device above the entry;
// manufacturer and product are the attributes of the USB device further up. An open takes flock(LOCK_EX |
// LOCK_NB) on the node, so that a device held by another program fails to open, as an exclusive
// open does on Windows. Reports go out with HIDIOCSFEATURE.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_common.h"

namespace kvor {

struct hid_linux {
  struct Library {};  // hidraw is the kernel's: nothing to load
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

  static void Load(Library&) {}
  static bool Available(const Library&) { return true; }

  static DeviceSet OpenSet(const Library&) { return ListInterfaces(); }
  static bool IsValid(const DeviceSet& set) { return set.valid; }
  static bool EnumInterface(const Library&, DeviceSet& set, unsigned index, Interface& out) {
    if (index >= set.entries.size()) return false;
    out.entry = set.entries[index];
    return true;
  }
  static void CloseSet(DeviceSet&) {}

  static std::string InterfacePath(DeviceSet&, Interface& iface);
  static std::optional<UsbIds> InterfaceIds(DeviceSet&, Interface& iface, const std::string& path);

  static LinkError Open(const std::string& path, Handle& out);
  static void Close(Handle& handle);

  static bool ManufacturerString(const Library&, const Handle& h, char16_t* buffer, std::size_t bytes) {
    return UsbString(h, "manufacturer", buffer, bytes);
  }
  static bool ProductString(const Library&, const Handle& h, char16_t* buffer, std::size_t bytes) {
    return UsbString(h, "product", buffer, bytes);
  }
  static bool SetFeature(const Library&, const Handle& h, const unsigned char* report,
                         std::size_t bytes) {
    return WriteFeature(h, report, bytes);
  }

  // The pieces, for the calls above and for tests.
  static DeviceSet ListInterfaces();
  static bool UsbString(const Handle& h, const char* attribute, char16_t* buffer,
                        std::size_t bytes);
  static bool WriteFeature(const Handle& h, const unsigned char* report, std::size_t bytes);
  // The vendor and product of the HID_ID line of a uevent text ("HID_ID=0003:00000912:0000A077");
  // nothing without one, or for one whose ids are no 16-bit numbers.
  static std::optional<UsbIds> IdsOfUevent(std::string_view uevent);
  // A sysfs attribute without the one newline that the kernel puts after it.
  static std::string_view WithoutKernelNewline(std::string_view text);
  // UTF-8 into a UTF-16 buffer of `bytes` bytes: as many whole characters as fit before the
  // terminator, which is always written.
  static void Utf8ToDeviceString(std::string_view utf8, char16_t* buffer, std::size_t bytes);
};
static_assert(HidPlatformLayer<hid_linux>);

}  // namespace kvor
