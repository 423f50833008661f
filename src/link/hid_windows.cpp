/*
 * Lists the HID interfaces through SetupAPI, reads each one's path, ids and port, opens a device
 * by path and sends it feature reports. A search runs ClassDevices, then EnumInterfaceOf with
 * rising indexes, then the Interface calls on each result, and ends with CloseSet. Setup() holds
 * the one shared state, a table of entry points filled at its first use. An invalid set stands for
 * every failure to list, and the functions that take a set test it before they call through that
 * table.
 */
#include "link/hid_windows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstring>
#include <memory>

#include "platform/SystemLibrary.h"

namespace kvor {

// The layouts declared in the header are those of the system.
static_assert(sizeof(hid_windows::Guid) == sizeof(GUID));
// Equal sizes alone would not catch members in another order, so the offsets are compared too.
// ToGuid copies the bytes as they are and depends on this.
static_assert(offsetof(hid_windows::Guid, Data4) == offsetof(GUID, Data4));
// EnumInterfaceOf, InterfacePath and InterfacePort memcpy between these two types, in both
// directions, so size and offsets have to agree.
static_assert(sizeof(hid_windows::Interface) == sizeof(SP_DEVICE_INTERFACE_DATA));
static_assert(offsetof(hid_windows::Interface, InterfaceClassGuid) ==
              offsetof(SP_DEVICE_INTERFACE_DATA, InterfaceClassGuid));
static_assert(offsetof(hid_windows::Interface, Flags) == offsetof(SP_DEVICE_INTERFACE_DATA, Flags));
static_assert(offsetof(hid_windows::Interface, Reserved) ==
              offsetof(SP_DEVICE_INTERFACE_DATA, Reserved));
// These three are void* in the header and are passed to the system as they stand.
static_assert(sizeof(hid_windows::Module) == sizeof(HMODULE));
static_assert(sizeof(hid_windows::Handle) == sizeof(HANDLE));
static_assert(sizeof(hid_windows::DeviceSet) == sizeof(HDEVINFO));
// The function pointer types for HID.DLL are written with these plain types, so a different width
// would break the calls.
static_assert(sizeof(unsigned long) == sizeof(ULONG) && sizeof(unsigned char) == sizeof(BOOLEAN));

namespace {

// SetupAPI, loaded at the first search for devices: a start of the window program that never
// looks for the controller does without it. Each pointer is null where it is missing.
struct SetupApi {
  // decltype only takes the type of the declared function and does not use the function itself, so
  // the program gets no load-time import of SetupAPI from these members.
  decltype(&SetupDiGetClassDevsA) getClassDevs = nullptr;
  decltype(&SetupDiEnumDeviceInterfaces) enumInterfaces = nullptr;
  decltype(&SetupDiGetDeviceInterfaceDetailA) interfaceDetail = nullptr;
  decltype(&SetupDiDestroyDeviceInfoList) destroyList = nullptr;
  // For a device's location only; each may be missing.
  decltype(&SetupDiGetDeviceRegistryPropertyA) registryProperty = nullptr;
  // InterfacePort uses this one and nodeProperty only as a pair; with either missing it goes
  // straight to registryProperty.
  decltype(&CM_Get_Parent) parent = nullptr;
  decltype(&CM_Get_DevNode_Registry_PropertyA) nodeProperty = nullptr;

  // Leaves out the three location pointers: without them devices are still found, only their port
  // may stay empty.
  bool Complete() const {
    return getClassDevs != nullptr && enumInterfaces != nullptr && interfaceDetail != nullptr &&
           destroyList != nullptr;
  }
};

const SetupApi& Setup() {
  // A function-local static is initialised once, even with several threads calling. The outcome is
  // kept either way, so a failed load is not tried again before the process ends.
  static const SetupApi api = [] {
    constexpr const wchar_t* dll = L"setupapi.dll";
    SetupApi a;
    a.getClassDevs = SystemFunction<decltype(a.getClassDevs)>(dll, "SetupDiGetClassDevsA");
    a.enumInterfaces = SystemFunction<decltype(a.enumInterfaces)>(dll, "SetupDiEnumDeviceInterfaces");
    a.interfaceDetail = SystemFunction<decltype(a.interfaceDetail)>(dll, "SetupDiGetDeviceInterfaceDetailA");
    a.destroyList = SystemFunction<decltype(a.destroyList)>(dll, "SetupDiDestroyDeviceInfoList");
    a.registryProperty = SystemFunction<decltype(a.registryProperty)>(dll, "SetupDiGetDeviceRegistryPropertyA");
    a.parent = SystemFunction<decltype(a.parent)>(dll, "CM_Get_Parent");
    a.nodeProperty = SystemFunction<decltype(a.nodeProperty)>(dll, "CM_Get_DevNode_Registry_PropertyA");
    return a;
  }();
  return api;
}

GUID ToGuid(const hid_windows::Guid& g) {
  GUID out;
  std::memcpy(&out, &g, sizeof out);
  return out;
}

// Four lower-case hexadecimal digits at the start of `text`.
std::optional<std::uint16_t> LowerHex4(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<UsbIds> hid_windows::IdsOfInterfacePath(std::string_view path) {
  constexpr std::string_view kVendor = "vid_";
  constexpr std::string_view kProduct = "&pid_";
  // A "vid_" without a full pair behind it does not end the search, which goes on one character
  // further. "vid_12ab&pid_0034" gives 0x12AB and 0x0034.
  for (std::size_t at = path.find(kVendor); at != std::string_view::npos; at = path.find(kVendor, at + 1)) {
    const std::string_view rest = path.substr(at + kVendor.size());
    const std::optional<std::uint16_t> vendor = LowerHex4(rest);
    // The vendor test must come first: it proves that `rest` has four characters, and substr
    // throws when its start lies past the end. The match of kProduct does the same for the next
    // substr.
    if (!vendor || rest.substr(4, kProduct.size()) != kProduct) continue;
    if (const std::optional<std::uint16_t> product = LowerHex4(rest.substr(4 + kProduct.size()))) {
      return UsbIds{*vendor, *product};
    }
  }
  return std::nullopt;
}

hid_windows::Module hid_windows::LoadHidLibrary() {
  // HID.DLL from the system directory only: loaded by its bare name, a HID.DLL planted
  // beside the program (a downloads folder, say) would be taken first.
  return SystemLibrary(L"HID.DLL");
}

bool hid_windows::DeviceListAvailable() { return Setup().Complete(); }

hid_windows::Proc hid_windows::LookUp(Module module, const char* name) {
  // FARPROC to the generic function pointer type; the caller casts it to the entry's own type.
  return reinterpret_cast<Proc>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// The caller owns the set and gives it back through CloseSet. Missing SetupAPI gives the same
// INVALID_HANDLE_VALUE as a failed call, so IsValid covers both.
hid_windows::DeviceSet hid_windows::ClassDevices(const Guid& hidClass) {
  if (!DeviceListAvailable()) return INVALID_HANDLE_VALUE;
  const GUID guid = ToGuid(hidClass);
  return Setup().getClassDevs(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

bool hid_windows::IsValid(DeviceSet set) { return set != INVALID_HANDLE_VALUE; }

bool hid_windows::EnumInterfaceOf(DeviceSet set, const Guid& hidClass, unsigned index,
                                  Interface& out) {
  const GUID guid = ToGuid(hidClass);
  SP_DEVICE_INTERFACE_DATA data{};
  // SetupAPI refuses the structure unless its size is filled in beforehand.
  data.cbSize = sizeof data;
  // IsValid has to be asked first: without SetupAPI the set is invalid and enumInterfaces may be
  // null. False also marks the end of the list, so a caller counts up from 0 until it comes; `out`
  // is then untouched.
  if (!IsValid(set) || !Setup().enumInterfaces(set, nullptr, &guid, index, &data)) return false;
  std::memcpy(&out, &data, sizeof data);
  return true;
}

void hid_windows::CloseSet(DeviceSet& set) {
  if (IsValid(set)) Setup().destroyList(set);
  // Marking the set invalid makes a second CloseSet do nothing.
  set = INVALID_HANDLE_VALUE;
}

// Asks twice, first for the size and then for the path itself. An empty string means that there is
// no path to be had.
std::string hid_windows::InterfacePath(DeviceSet& set, Interface& iface) {
  SP_DEVICE_INTERFACE_DATA data;
  std::memcpy(&data, &iface, sizeof data);
  // The first call only tells the size; it succeeds only when something is wrong.
  DWORD required = 0;
  if (!IsValid(set) || Setup().interfaceDetail(set, &data, nullptr, 0, &required, nullptr)) return {};
  // A smaller size could not hold the structure whose cbSize is written below.
  if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return {};
  std::unique_ptr<unsigned char[]> storage(new unsigned char[required]());
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.get());
  // This is the size of the declared structure, not of the whole allocation; the call fails with
  // `required` here.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  if (!Setup().interfaceDetail(set, &data, detail, required, nullptr, nullptr)) return {};
  // The path can take only what lies behind the header part, so strnlen stays inside the
  // allocation even without a terminator.
  const std::size_t room = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
  return std::string(detail->DevicePath, strnlen(detail->DevicePath, room));
}

// Finds the device node behind the interface, then asks its parent for the location and after that
// the device itself. Each step that fails leads to the next, and an empty string means that no
// location was found.
std::string hid_windows::InterfacePort(DeviceSet& set, Interface& iface) {
  const SetupApi& api = Setup();
  if (!IsValid(set)) return {};
  SP_DEVICE_INTERFACE_DATA data;
  std::memcpy(&data, &iface, sizeof data);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  DWORD required = 0;
  // The result is ignored because a call without a buffer is expected to fail; what counts is
  // whether it filled in `device` all the same.
  api.interfaceDetail(set, &data, nullptr, 0, &required, &device);
  // Still zero means that the device was not filled in, so the call is repeated with a full
  // buffer.
  if (device.DevInst == 0) {
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return {};
    std::unique_ptr<unsigned char[]> storage(new unsigned char[required]());
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!api.interfaceDetail(set, &data, detail, required, nullptr, &device)) return {};
  }
  char text[256] = {};
  // The USB device above the HID device knows its port; the HID device may know one too.
  DEVINST parent = 0;
  if (api.parent != nullptr && api.nodeProperty != nullptr &&
      api.parent(&parent, device.DevInst, 0) == CR_SUCCESS) {
    // One byte less than the array, so that the zero at its end is never overwritten. The size is
    // both input and output of the call.
    ULONG size = sizeof text - 1;
    if (api.nodeProperty(parent, CM_DRP_LOCATION_INFORMATION, nullptr, text, &size, 0) == CR_SUCCESS &&
        text[0] != '\0') {
      return std::string(text, strnlen(text, sizeof text));
    }
  }
  if (api.registryProperty != nullptr &&
      api.registryProperty(set, &device, SPDRP_LOCATION_INFORMATION, nullptr,
                           reinterpret_cast<BYTE*>(text), sizeof text - 1, nullptr)) {
    return std::string(text, strnlen(text, sizeof text));
  }
  return {};
}

LinkError hid_windows::SetFeature(const Library& lib, const Handle& h, const unsigned char* report,
                                  std::size_t bytes) {
  // Only a report of exactly kFeatureReportBytes goes out, which also keeps the copy below within
  // `buffer`.
  if (lib.HidD_SetFeature == nullptr || bytes != kFeatureReportBytes) return LinkError::ReportRefused;
  // HidD_SetFeature takes a pointer to non-const memory, so it gets a copy and the caller's report
  // stays as it is.
  unsigned char buffer[kFeatureReportBytes];
  for (std::size_t i = 0; i < bytes; ++i) buffer[i] = report[i];
  if (lib.HidD_SetFeature(h, buffer, static_cast<unsigned long>(bytes)) != 0) return LinkError::None;
  // The error code belongs to the thread's last call, so nothing may come between the failed send
  // and this line.
  switch (GetLastError()) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_NOT_FOUND: return LinkError::Unplugged;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT: return LinkError::NoAnswer;
    default: return LinkError::ReportRefused;
  }
}

LinkError hid_windows::Open(const std::string& path, Handle& out) {
  // After a failed open the handle is null, which Close accepts.
  out = nullptr;
  // Read access and share mode 0: no other program has the device while we do.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_ACCESS_DENIED: return LinkError::AccessDenied;
      case ERROR_SHARING_VIOLATION: return LinkError::DeviceBusy;
      default: return LinkError::NoDevice;
    }
  }
  out = h;
  return LinkError::None;
}

// Takes null and INVALID_HANDLE_VALUE as nothing to close, and leaves null behind, so a repeated
// call has no effect.
void hid_windows::Close(Handle& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace kvor
