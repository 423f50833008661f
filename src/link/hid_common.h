// What the HID access class and its platform layers share: the sizes of the feature report and
// of the string buffers, and the reasons why an operation on the controller failed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvor {

// Report id 0 followed by the 41 bytes of one parameter packet.
inline constexpr std::size_t kFeatureReportBytes = 42;
// Manufacturer and product strings are read into buffers of this size: at most 249 UTF-16
// characters and the terminator.
inline constexpr std::size_t kStringBufferBytes = 500;
inline constexpr std::size_t kStringBufferUnits = kStringBufferBytes / sizeof(char16_t);
inline constexpr std::size_t kStringMaxUnits = kStringBufferUnits - 1;

// Why a search or a report failed. The operations still answer with their flag; this is kept
// beside it so that the window and kvorcfg can say what went wrong.
enum class LinkError : std::uint8_t {
  None,
  NoDevice,            // no interface of the controller, or none named like it
  AccessDenied,        // the system refused to open the device
  DeviceBusy,          // another program holds the device
  ReportRefused,       // the device didn't take the feature report
  LibraryUnavailable,  // the system's HID library (HID.DLL) couldn't be loaded
};

// For the window, in Russian; "" for None.
const char* LinkErrorText(LinkError error);
// For kvorcfg, to follow a colon in its messages (in lower case); "" for None.
const char* LinkErrorShortText(LinkError error);

}  // namespace kvor
