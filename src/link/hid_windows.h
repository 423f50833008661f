// hid_windows: the HID platform layer of Windows. SetupAPI lists the HID interfaces and their
// paths; HID.DLL gives the HID class, the device strings and the feature report. Both are
// loaded at run time from the system directory: HID.DLL at construction, SetupAPI at the first
// search for devices.
//
// The Windows types that HIDLibrary holds are declared here in their layout, so that windows.h
// stays out of every header that includes Usb_trans.h; hid_windows.cpp checks them against the
// real ones. The vendor and product ids of an interface are read from its path, where Windows
// writes them ("\\?\hid#vid_vvvv&pid_pppp#...", the ids of a model in KnownControllers.h).
#pragma once

#ifndef _WIN32
#error "hid_windows is the layer of Windows builds only"
#endif

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/hid_common.h"

namespace kvor {

struct hid_windows {
  struct Guid {  // GUID
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
  };
  using Module = void*;     // HMODULE
  using Handle = void*;     // HANDLE of an open device
  using DeviceSet = void*;  // HDEVINFO
  struct Interface {        // SP_DEVICE_INTERFACE_DATA
    std::uint32_t cbSize;
    Guid InterfaceClassGuid;
    std::uint32_t Flags;
    std::uintptr_t Reserved;
  };

  // Entry points of HID.DLL (BOOLEAN is an unsigned char, ULONG a 32-bit unsigned long,
  // NTSTATUS a long).
  using PHidD_GetHidGuid = void(__stdcall*)(Guid* hidGuid);
  using PHidD_GetManufacturerString = unsigned char(__stdcall*)(Handle device, void* buffer,
                                                                unsigned long bufferLength);
  using PHidD_GetProductString = PHidD_GetManufacturerString;
  using PHidD_GetFeature = unsigned char(__stdcall*)(Handle device, void* reportBuffer,
                                                     unsigned long reportBufferLength);
  using PHidD_SetFeature = PHidD_GetFeature;
  using PHidD_GetNumInputBuffers = unsigned char(__stdcall*)(Handle device,
                                                             unsigned long* numberBuffers);
  using PHidD_GetPreparsedData = unsigned char(__stdcall*)(Handle device, void** preparsedData);
  using PHidP_GetCaps = long(__stdcall*)(void* preparsedData, void* capabilities);
  using PHidD_FreePreparsedData = unsigned char(__stdcall*)(void* preparsedData);
  using PHidD_GetInputReport = PHidD_GetFeature;
  using PHidD_GetSerialNumberString = PHidD_GetManufacturerString;

  // What is loaded at construction: HID.DLL and its entry points (the ten of the description and
  // the serial number's), each null where the library or the entry point is missing, and the HID
  // interface class (all zero without it).
  struct Library {
    Guid hidGuid{};
    Module hidModule = nullptr;  // stays loaded until the process ends
    PHidD_GetHidGuid HidD_GetHidGuid = nullptr;
    PHidD_GetManufacturerString HidD_GetManufacturerString = nullptr;
    PHidD_GetProductString HidD_GetProductString = nullptr;
    PHidD_GetFeature HidD_GetFeature = nullptr;
    PHidD_SetFeature HidD_SetFeature = nullptr;
    PHidD_GetNumInputBuffers HidD_GetNumInputBuffers = nullptr;
    PHidD_GetPreparsedData HidD_GetPreparsedData = nullptr;
    PHidP_GetCaps HidP_GetCaps = nullptr;
    PHidD_FreePreparsedData HidD_FreePreparsedData = nullptr;
    PHidD_GetInputReport HidD_GetInputReport = nullptr;
    PHidD_GetSerialNumberString HidD_GetSerialNumberString = nullptr;
  };

  // Loads HID.DLL, looks up its ten entry points and asks it for the HID class. Without the
  // library every pointer stays null and the class all zero.
  static void Load(Library& lib) {
    lib.hidModule = LoadHidLibrary();
    if (lib.hidModule == nullptr) return;
    Bind(lib.hidModule, "HidD_GetHidGuid", lib.HidD_GetHidGuid);
    Bind(lib.hidModule, "HidD_GetManufacturerString", lib.HidD_GetManufacturerString);
    Bind(lib.hidModule, "HidD_GetProductString", lib.HidD_GetProductString);
    Bind(lib.hidModule, "HidD_GetFeature", lib.HidD_GetFeature);
    Bind(lib.hidModule, "HidD_SetFeature", lib.HidD_SetFeature);
    Bind(lib.hidModule, "HidD_GetNumInputBuffers", lib.HidD_GetNumInputBuffers);
    Bind(lib.hidModule, "HidD_GetInputReport", lib.HidD_GetInputReport);
    Bind(lib.hidModule, "HidD_GetPreparsedData", lib.HidD_GetPreparsedData);
    Bind(lib.hidModule, "HidP_GetCaps", lib.HidP_GetCaps);
    Bind(lib.hidModule, "HidD_FreePreparsedData", lib.HidD_FreePreparsedData);
    Bind(lib.hidModule, "HidD_GetSerialNumberString", lib.HidD_GetSerialNumberString);
    if (lib.HidD_GetHidGuid != nullptr) lib.HidD_GetHidGuid(&lib.hidGuid);
  }
  // The four entry points that are called, and SetupAPI's list of the devices.
  static bool Available(const Library& lib) {
    return lib.hidModule != nullptr && lib.HidD_GetHidGuid != nullptr &&
           lib.HidD_GetManufacturerString != nullptr && lib.HidD_GetProductString != nullptr &&
           lib.HidD_SetFeature != nullptr && DeviceListAvailable();
  }

  static DeviceSet OpenSet(const Library& lib) { return ClassDevices(lib.hidGuid); }
  static bool IsValid(DeviceSet set);
  static bool EnumInterface(const Library& lib, DeviceSet& set, unsigned index, Interface& out) {
    return EnumInterfaceOf(set, lib.hidGuid, index, out);
  }
  static void CloseSet(DeviceSet& set);

  static std::string InterfacePath(DeviceSet& set, Interface& iface);
  static std::optional<UsbIds> InterfaceIds(DeviceSet&, Interface&, const std::string& path) {
    return IdsOfInterfacePath(path);
  }
  // The location that Windows gives the USB device (as "Port_#0002.Hub_#0001"), else the HID
  // device's own.
  static std::string InterfacePort(DeviceSet& set, Interface& iface);
  // The interface path names the device instance (its ids and its serial number or, without one,
  // the port), so it is the identity itself.
  static std::string InterfaceIdentity(DeviceSet&, Interface&, const std::string& path) { return path; }
  static bool IsSameDevice(const Handle&, const std::string&) { return true; }
  // The ids that a path writes as "vid_vvvv&pid_pppp": four lower-case hexadecimal digits
  // each, as Windows writes them (the same ids in capitals are no controller's); the first such pair
  // in the path. Nothing for a path without one.
  static std::optional<UsbIds> IdsOfInterfacePath(std::string_view path);

  static LinkError Open(const std::string& path, Handle& out);
  static void Close(Handle& handle);

  static bool ManufacturerString(const Library& lib, DeviceSet&, Interface&, const Handle& h,
                                 char16_t* buffer, std::size_t bytes) {
    return lib.HidD_GetManufacturerString != nullptr &&
           lib.HidD_GetManufacturerString(h, buffer, static_cast<unsigned long>(bytes)) != 0;
  }
  static bool ProductString(const Library& lib, DeviceSet&, Interface&, const Handle& h,
                            char16_t* buffer, std::size_t bytes) {
    return lib.HidD_GetProductString != nullptr &&
           lib.HidD_GetProductString(h, buffer, static_cast<unsigned long>(bytes)) != 0;
  }
  static bool SerialString(const Library& lib, DeviceSet&, Interface&, const Handle& h,
                           char16_t* buffer, std::size_t bytes) {
    return lib.HidD_GetSerialNumberString != nullptr &&
           lib.HidD_GetSerialNumberString(h, buffer, static_cast<unsigned long>(bytes)) != 0;
  }
  static LinkError SetFeature(const Library& lib, const Handle& h, const unsigned char* report,
                              std::size_t bytes);

  // The calls of the system itself, in hid_windows.cpp.
  using Proc = void (*)();
  static Module LoadHidLibrary();
  // Whether SetupAPI and its four functions could be loaded (at the first call).
  static bool DeviceListAvailable();
  static Proc LookUp(Module module, const char* name);
  template <class Fn> static void Bind(Module module, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(LookUp(module, name));
  }
  static DeviceSet ClassDevices(const Guid& hidClass);
  static bool EnumInterfaceOf(DeviceSet set, const Guid& hidClass, unsigned index,
                              Interface& out);
};
static_assert(HidPlatformLayer<hid_windows>);

}  // namespace kvor
