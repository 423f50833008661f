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
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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
// The same string in UTF-8 (a lone half of a surrogate pair as U+FFFD).
std::string DeviceStringToUtf8(const char16_t* text, std::size_t units);
// A device name of 8-bit characters (code page 1251) in UTF-8, for showing it.
std::string DeviceNameToUtf8(const std::string& name);

// How long a report may take before the send stops waiting for it: a USB control transfer
// takes about a millisecond, so a controller that hasn't answered in this time is stuck.
inline constexpr std::chrono::milliseconds kReportTimeout{3000};

// Writes the reports of one send, each opened, checked, written and closed on a thread of its
// own, so that the send waits for one report at most `timeout`. A report that doesn't come back
// in time is left to finish in the background; while it hasn't, every further report of the
// send fails at once with NoAnswer instead of being written, so that a send to a stuck
// controller ends about one timeout after the controller stopped answering.
template <HidPlatformLayer Platform>
class ReportWriter {
 public:
  ReportWriter(const typename Platform::Library& library, std::chrono::milliseconds timeout)
      : state_(std::make_shared<State>()), timeout_(timeout) {
    state_->library = library;
  }
  ~ReportWriter() {
    if (!thread_.joinable()) return;
    bool stuck = false;
    {
      std::lock_guard lock(state_->mutex);
      state_->quit = true;
      stuck = state_->done != state_->started;
    }
    state_->wake.notify_all();
    // A stuck write keeps its own copy of everything it needs and ends by itself.
    if (stuck) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // One report to the device at `path` that the search knew by `identity`.
  LinkError Write(const std::string& path, const std::string& identity,
                  const unsigned char (&report)[kFeatureReportBytes]) {
    if (!thread_.joinable()) thread_ = std::thread(Run, state_);
    std::unique_lock lock(state_->mutex);
    if (state_->done != state_->started) return LinkError::NoAnswer;  // the last is still out
    state_->path = path;
    state_->identity = identity;
    std::memcpy(state_->report, report, sizeof report);
    const std::uint64_t job = ++state_->started;
    state_->wake.notify_all();
    // Not answered in time: whether it arrives later is not known here, so it counts as not
    // delivered.
    if (!state_->wake.wait_for(lock, timeout_, [&] { return state_->done == job; })) {
      return LinkError::NoAnswer;
    }
    return state_->result;
  }

  // One report, start to end: the chosen path opened, checked to be the same device, written,
  // closed. A path that no longer opens, or opens another device, is a controller gone.
  static LinkError WriteOnce(const typename Platform::Library& library, const std::string& path,
                             const std::string& identity, const unsigned char* report) {
    typename Platform::Handle handle{};
    if (const LinkError e = Platform::Open(path, handle); e != LinkError::None) {
      return e == LinkError::NoDevice ? LinkError::Unplugged : e;
    }
    LinkError result = LinkError::Unplugged;
    if (Platform::IsSameDevice(handle, identity)) {
      result = Platform::SetFeature(library, handle, report, kFeatureReportBytes);
    }
    Platform::Close(handle);
    return result;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    typename Platform::Library library{};
    std::string path, identity;
    unsigned char report[kFeatureReportBytes] = {};
    std::uint64_t started = 0, done = 0;  // numbers of the jobs handed over and finished
    LinkError result = LinkError::None;
    bool quit = false;
  };

  static void Run(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
      state->wake.wait(lock, [&] { return state->quit || state->started != state->done; });
      if (state->started == state->done) return;  // quit, nothing left
      const std::uint64_t job = state->started;
      const std::string path = state->path, identity = state->identity;
      unsigned char report[kFeatureReportBytes];
      std::memcpy(report, state->report, sizeof report);
      const typename Platform::Library library = state->library;
      lock.unlock();
      const LinkError result = WriteOnce(library, path, identity, report);
      lock.lock();
      state->result = result;
      state->done = job;
      state->wake.notify_all();
    }
  }

  std::shared_ptr<State> state_;
  std::chrono::milliseconds timeout_;
  std::thread thread_;
};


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
  // ... the model whose ids each of them carries ...
  std::vector<const ControllerModel*> deviceModels;
  // ... and what the enumeration learnt of each.
  std::vector<FoundDevice> devices;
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
  // How long a send waits for one report.
  std::chrono::milliseconds reportTimeout = kReportTimeout;

  HIDLibrary() { Platform::Load(library); }
  ~HIDLibrary() = default;
  HIDLibrary(const HIDLibrary&) = delete;
  HIDLibrary& operator=(const HIDLibrary&) = delete;

  // Whether the system's HID library is there (always on Linux).
  bool Available() const { return Platform::Available(library); }

  // Lists the interfaces that carry the ids of a known controller, opens each once for its
  // name and serial number, and returns their number. Any other interface is not opened.
  int Enumerate() {
    devicePaths.clear();
    deviceModels.clear();
    devices.clear();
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
      FoundDevice d;
      d.path = path;
      d.port = Platform::InterfacePort(set, iface);
      d.identity = Platform::InterfaceIdentity(set, iface, path);
      const std::string name = Describe(set, iface, d);
      d.name = DeviceNameToUtf8(name);
      d.controller = name == model->name;
      deviceNames[path] = name;
      devicePaths.push_back(path);
      deviceModels.push_back(model);
      devices.push_back(std::move(d));
    }
    Platform::CloseSet(set);
    return static_cast<int>(devicePaths.size());
  }

  // The search at the start of a send: one enumeration, what it found.
  DeviceSearch Search() {
    Enumerate();
    DeviceSearch search;
    search.found = devices;
    if (!Available()) search.error = LinkError::LibraryUnavailable;
    return search;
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

  // A search for one packet of its own: a fresh enumeration, then each listed interface selected
  // in turn until one is named exactly as its model is. False when none is, with the reason in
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
    const LinkError e = Platform::SetFeature(library, handle, report, sizeof report);
    Platform::Close(handle);
    if (e != LinkError::None) lastError = Available() ? e : LinkError::LibraryUnavailable;
    return e == LinkError::None;
  }

  // The path of one enumerated interface, "" on failure.
  std::string InterfacePath(DeviceSet& set, Interface& iface) {
    return Platform::InterfacePath(set, iface);
  }

 private:
  // Opens the interface once: its name (manufacturer, blank, product; a manufacturer of two
  // characters or fewer is the whole name) and serial number into `d`, and whether it opened.
  std::string Describe(DeviceSet& set, Interface& iface, FoundDevice& d) {
    Handle handle{};
    if (const LinkError e = Platform::Open(d.path, handle); e != LinkError::None) {
      enumerateError = e;
      d.state = e == LinkError::NoDevice ? LinkError::None : e;
      return kUnknownDevice;
    }
    char16_t buffer[kStringBufferUnits];
    std::string name = kUnknownDevice;
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    if (Platform::ManufacturerString(library, set, iface, handle, buffer, sizeof buffer)) {
      name = DeviceStringTo8Bit(buffer, kStringMaxUnits);
      if (name.size() > 2) {
        std::fill(std::begin(buffer), std::end(buffer), u'\0');
        // A device whose product can't be read must not pass for the controller on its
        // manufacturer alone, so it stays unknown.
        if (Platform::ProductString(library, set, iface, handle, buffer, sizeof buffer)) {
          name += kNameSeparator;
          name += DeviceStringTo8Bit(buffer, kStringMaxUnits);
        } else {
          name = kUnknownDevice;
        }
      }
    }
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    if (Platform::SerialString(library, set, iface, handle, buffer, sizeof buffer)) {
      d.serial = DeviceStringToUtf8(buffer, kStringMaxUnits);
    }
    Platform::Close(handle);
    return name;
  }
};

}  // namespace kvor
