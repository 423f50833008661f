// hid_linux: the HID platform layer over hidraw.
//
// The interfaces are the entries of /sys/class/hidraw, their paths the nodes /dev/hidrawN. Each
// entry is a link to the hidraw folder below its hid device, whose name gives the bus and the
// vendor and product ids ("0003:VVVV:PPPP.0005"); a USB hid device sits below its interface,
// which sits below the USB device with the strings (manufacturer, product, serial) and the port
// path as its name ("1-2.3"). So one link read tells an entry's ids, and only an entry with a
// controller's ids is looked at further. An open takes flock(LOCK_EX | LOCK_NB) on the node,
// so that a device held by another program fails to open, as an exclusive open does on
// Windows. Reports go out with HIDIOCSFEATURE.
//
// The number at the end of a hid device's name is one that the kernel never gives twice, so the
// folder that an entry leads to tells a device from another that later gets its node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_common.h"

namespace kvor {

struct hid_linux {
  struct Library {};  // hidraw is the kernel's: nothing to load
  // One entry of /sys/class/hidraw, as far as it has been looked at.
  struct Entry {
    std::string name;    // hidraw3
    std::string folder;  // the sysfs folder it leads to, "" when it leads nowhere
    std::string hidDir;  // the hid device above it
    std::optional<UsbIds> ids;
    unsigned bus = 0;
    std::string usbDir;  // the USB device, "" for another bus
  };
  struct DeviceSet {
    bool valid = false;
    std::vector<Entry> entries;  // hidraw0, hidraw1, ... in number order
  };
  struct Interface {
    std::size_t index = 0;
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
    out.index = index;
    return true;
  }
  static void CloseSet(DeviceSet&) {}

  static std::string InterfacePath(DeviceSet& set, Interface& iface);
  static std::optional<UsbIds> InterfaceIds(DeviceSet& set, Interface& iface, const std::string& path);
  static std::string InterfacePort(DeviceSet& set, Interface& iface);
  static std::string InterfaceIdentity(DeviceSet& set, Interface& iface, const std::string&) {
    return set.entries[iface.index].folder;
  }

  static LinkError Open(const std::string& path, Handle& out);
  static bool IsSameDevice(const Handle& h, const std::string& identity);
  static void Close(Handle& handle);

  static bool ManufacturerString(const Library&, DeviceSet& set, Interface& iface, const Handle&,
                                 char16_t* buffer, std::size_t bytes) {
    return UsbString(set.entries[iface.index], "manufacturer", buffer, bytes);
  }
  static bool ProductString(const Library&, DeviceSet& set, Interface& iface, const Handle&,
                            char16_t* buffer, std::size_t bytes) {
    return UsbString(set.entries[iface.index], "product", buffer, bytes);
  }
  static bool SerialString(const Library&, DeviceSet& set, Interface& iface, const Handle&,
                           char16_t* buffer, std::size_t bytes) {
    return UsbString(set.entries[iface.index], "serial", buffer, bytes);
  }
  static LinkError SetFeature(const Library&, const Handle& h, const unsigned char* report,
                              std::size_t bytes) {
    return WriteFeature(h, report, bytes);
  }

  // The pieces, for the calls above and for tests.
  static DeviceSet ListInterfaces();
  // Where /sys/class/hidraw/`entry` leads, as a path under /sys; "" when it leads nowhere.
  static std::string EntryFolder(const std::string& entry);
  static bool UsbString(const Entry& e, const char* attribute, char16_t* buffer, std::size_t bytes);
  static LinkError WriteFeature(const Handle& h, const unsigned char* report, std::size_t bytes);
  // The bus and the vendor and product ids that a hid device's folder name gives
  // ("0003:VVVV:PPPP.0005"); nothing for another name.
  struct HidName {
    unsigned bus;
    UsbIds ids;
  };
  static std::optional<HidName> IdsOfHidName(std::string_view name);
  // The vendor and product of the HID_ID line of a uevent text ("HID_ID=0003:0000VVVV:0000PPPP");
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
