// What the HID access class and its platform layers share: the sizes of the feature report and
// of the string buffers, the ids that an interface carries, the reasons why an operation on the
// controller failed, and the contract that every platform layer keeps.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "link/SendTypes.h"

namespace kvor {

// Report id 0 followed by the 41 bytes of one parameter packet.
inline constexpr std::size_t kFeatureReportBytes = 42;
// Manufacturer and product strings are read into buffers of this size: at most 249 UTF-16
// characters and the terminator.
inline constexpr std::size_t kStringBufferBytes = 500;
inline constexpr std::size_t kStringBufferUnits = kStringBufferBytes / sizeof(char16_t);
inline constexpr std::size_t kStringMaxUnits = kStringBufferUnits - 1;

// The USB vendor and product ids of the device behind a HID interface.
struct UsbIds {
  std::uint16_t vendor;
  std::uint16_t product;
  friend constexpr bool operator==(const UsbIds&, const UsbIds&) = default;
};

// For the window, in Russian; "" for None.
const char* LinkErrorText(LinkError error);
// For kvorcfg, to follow a colon in its messages (in lower case); "" for None.
const char* LinkErrorShortText(LinkError error);

// A platform layer: a struct of static functions over the calls of one operating system, in
// the shape of what the device search needs. HIDLibrary holds one `Library` of its layer and
// makes every call through these functions.
//
//   Library                     what the layer loads once, at construction (on Windows HID.DLL,
//                               its entry points and the HID interface class); trivially
//                               copyable, so that a report's write may take a copy along
//   DeviceSet, Interface        the set of present interfaces, one interface of it
//   Handle                      an open device
//   Load(library)               fills the Library, once
//   Available(library)          whether the system's HID library is there
//   OpenSet, IsValid, EnumInterface(library, set, index, iface), CloseSet
//                               lists the present HID interfaces, index 0, 1, ... until false
//   InterfacePath(set, iface)   the interface's path, "" on failure
//   InterfaceIds(set, iface, path)
//                               the USB vendor and product ids the interface carries; nothing
//                               for an interface whose ids the layer can't read
//   InterfacePort(set, iface)   where the device is plugged in, "" where the system doesn't say
//   InterfaceIdentity(set, iface, path)
//                               what tells this device from another that later gets its path
//   Open(path, handle)          exclusive open; LinkError::None on success
//   IsSameDevice(handle, identity)
//                               whether the open device is still the one of that identity
//   ManufacturerString(library, set, iface, handle, buffer, bytes), ProductString(...),
//   SerialString(...)           the device's UTF-16 string into a 500-byte buffer
//   SetFeature(library, handle, report, bytes)
//                               one 42-byte feature report, report id first: None when the
//                               device took it, else ReportRefused, Unplugged or NoAnswer
//   Close(handle)
template <class P>
concept HidPlatformLayer =
    std::default_initializable<typename P::Library> &&
    std::is_trivially_copyable_v<typename P::Library> &&
    std::default_initializable<typename P::Interface> &&
    std::default_initializable<typename P::Handle> &&
    requires(typename P::Library& library, const typename P::Library& loaded,
             typename P::DeviceSet& set, typename P::Interface& iface, typename P::Handle& handle,
             const typename P::Handle& open, const std::string& path, unsigned index,
             char16_t* buffer, std::size_t bytes, const unsigned char* report) {
      { P::Load(library) } -> std::same_as<void>;
      { P::Available(loaded) } -> std::same_as<bool>;
      { P::OpenSet(loaded) } -> std::same_as<typename P::DeviceSet>;
      { P::IsValid(set) } -> std::same_as<bool>;
      { P::EnumInterface(loaded, set, index, iface) } -> std::same_as<bool>;
      { P::CloseSet(set) } -> std::same_as<void>;
      { P::InterfacePath(set, iface) } -> std::same_as<std::string>;
      { P::InterfaceIds(set, iface, path) } -> std::same_as<std::optional<UsbIds>>;
      { P::InterfacePort(set, iface) } -> std::same_as<std::string>;
      { P::InterfaceIdentity(set, iface, path) } -> std::same_as<std::string>;
      { P::Open(path, handle) } -> std::same_as<LinkError>;
      { P::IsSameDevice(open, path) } -> std::same_as<bool>;
      { P::ManufacturerString(loaded, set, iface, open, buffer, bytes) } -> std::same_as<bool>;
      { P::ProductString(loaded, set, iface, open, buffer, bytes) } -> std::same_as<bool>;
      { P::SerialString(loaded, set, iface, open, buffer, bytes) } -> std::same_as<bool>;
      { P::SetFeature(loaded, open, report, bytes) } -> std::same_as<LinkError>;
      { P::Close(handle) } -> std::same_as<void>;
    };

}  // namespace kvor
