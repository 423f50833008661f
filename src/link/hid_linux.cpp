#include "link/hid_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Codepage.h"

namespace kvor {

namespace {

constexpr char kClassDir[] = "/sys/class/hidraw";
constexpr char kNodeDir[] = "/dev/";
constexpr std::size_t kAttributeMax = 4096;  // a sysfs attribute is at most one page

// The whole of a small file (a sysfs attribute), or false.
bool ReadSmallFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[kAttributeMax];
  bool ok = true;
  while (out.size() < kAttributeMax) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

std::string Parent(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return {};
  return dir.substr(0, slash);
}

bool HasLine(std::string_view text, std::string_view line) {
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(at, end - at) == line) return true;
    at = end + 1;
  }
  return false;
}

// The sysfs directory of a hidraw entry, with its links resolved.
std::string DeviceDir(const std::string& entry) {
  const std::string link = std::string(kClassDir) + "/" + entry;
  char resolved[PATH_MAX];
  if (::realpath(link.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// Walks up from `dir` (itself first) to the first directory whose uevent `accept`s; "" when
// none does below /sys.
template <class Accept>
std::string AncestorWhere(std::string dir, Accept accept) {
  std::string uevent;
  for (; !dir.empty() && dir != "/sys"; dir = Parent(dir)) {
    if (ReadSmallFile(dir + "/uevent", uevent) && accept(uevent)) return dir;
  }
  return {};
}

std::string HidDeviceDir(const std::string& entry) {
  return AncestorWhere(DeviceDir(entry), [](const std::string& uevent) {
    return hid_linux::IdsOfUevent(uevent).has_value();
  });
}

// The USB device above the hid device (above its interface); "" for a hid device on another
// bus, which then has no strings.
std::string UsbDeviceDir(const std::string& entry) {
  const std::string hid = HidDeviceDir(entry);
  if (hid.empty()) return {};
  return AncestorWhere(Parent(hid), [](const std::string& uevent) {
    return HasLine(uevent, "DEVTYPE=usb_device");
  });
}

std::string EntryOfNode(const std::string& node) {
  const std::size_t slash = node.find_last_of('/');
  return slash == std::string::npos ? node : node.substr(slash + 1);
}

unsigned NumberOfEntry(const std::string& entry) {
  std::size_t digits = entry.size();
  while (digits > 0 && entry[digits - 1] >= '0' && entry[digits - 1] <= '9') --digits;
  unsigned n = 0;
  std::from_chars(entry.data() + digits, entry.data() + entry.size(), n);
  return n;
}

bool ParseHex(std::string_view text, unsigned long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

hid_linux::DeviceSet hid_linux::ListInterfaces() {
  DeviceSet set;
  DIR* dir = ::opendir(kClassDir);
  if (dir == nullptr) {
    // Without the hidraw class (no HID device since boot) there is simply nothing to list.
    set.valid = errno == ENOENT;
    return set;
  }
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    set.entries.emplace_back(e->d_name);
  }
  ::closedir(dir);
  // Directory order is arbitrary; the number order is the order in which the devices came.
  std::sort(set.entries.begin(), set.entries.end(), [](const std::string& a, const std::string& b) {
    const unsigned na = NumberOfEntry(a), nb = NumberOfEntry(b);
    return na != nb ? na < nb : a < b;
  });
  set.valid = true;
  return set;
}

std::string hid_linux::InterfacePath(DeviceSet&, Interface& iface) {
  if (iface.entry.empty() || iface.entry.find('/') != std::string::npos) return {};
  return kNodeDir + iface.entry;
}

std::optional<UsbIds> hid_linux::InterfaceIds(DeviceSet&, Interface& iface, const std::string&) {
  std::string uevent;
  const std::string hid = HidDeviceDir(iface.entry);
  if (hid.empty() || !ReadSmallFile(hid + "/uevent", uevent)) return std::nullopt;
  return IdsOfUevent(uevent);
}

std::optional<UsbIds> hid_linux::IdsOfUevent(std::string_view uevent) {
  constexpr std::string_view kKey = "HID_ID=";
  std::size_t at = 0;
  while (at < uevent.size()) {
    std::size_t end = uevent.find('\n', at);
    if (end == std::string_view::npos) end = uevent.size();
    const std::string_view line = uevent.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    // HID_ID=bus:vendor:product, each in hexadecimal.
    const std::string_view id = line.substr(kKey.size());
    const std::size_t c1 = id.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : id.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    unsigned long bus = 0, vendor = 0, product = 0;
    if (!ParseHex(id.substr(0, c1), bus) || !ParseHex(id.substr(c1 + 1, c2 - c1 - 1), vendor) ||
        !ParseHex(id.substr(c2 + 1), product)) {
      return std::nullopt;
    }
    // USB ids are 16 bits; a wider number is no id of a USB device (and never the controller's).
    if (vendor > 0xFFFF || product > 0xFFFF) return std::nullopt;
    return UsbIds{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)};
  }
  return std::nullopt;
}

std::string_view hid_linux::WithoutKernelNewline(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

void hid_linux::Utf8ToDeviceString(std::string_view utf8, char16_t* buffer, std::size_t bytes) {
  const std::size_t units = bytes / sizeof(char16_t);
  if (units == 0) return;
  std::size_t n = 0, pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = NextCodePoint(utf8, pos);
    if (cp == 0) break;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    const std::size_t need = cp > 0xFFFF ? 2 : 1;
    if (n + need > units - 1) break;
    if (need == 2) {
      cp -= 0x10000;
      buffer[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      buffer[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      buffer[n++] = static_cast<char16_t>(cp);
    }
  }
  buffer[n] = u'\0';
}

bool hid_linux::UsbString(const Handle& h, const char* attribute, char16_t* buffer,
                          std::size_t bytes) {
  const std::string usb = UsbDeviceDir(EntryOfNode(h.node));
  std::string text;
  if (usb.empty() || !ReadSmallFile(usb + "/" + attribute, text)) return false;
  // Strip only the kernel's newline: the controller's product string ends with a blank.
  Utf8ToDeviceString(WithoutKernelNewline(text), buffer, bytes);
  return true;
}

LinkError hid_linux::Open(const std::string& path, Handle& out) {
  out = Handle{};
  if (path.empty()) return LinkError::NoDevice;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM: return LinkError::AccessDenied;
      case EBUSY: return LinkError::DeviceBusy;
      default: return LinkError::NoDevice;
    }
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Another program holds the device for itself.
    ::close(fd);
    return LinkError::DeviceBusy;
  }
  out.fd = fd;
  out.node = path;
  return LinkError::None;
}

void hid_linux::Close(Handle& handle) {
  if (handle.fd >= 0) ::close(handle.fd);  // closing drops the lock
  handle = Handle{};
}

bool hid_linux::WriteFeature(const Handle& h, const unsigned char* report, std::size_t bytes) {
  if (h.fd < 0 || bytes != kFeatureReportBytes) return false;
  unsigned char buffer[kFeatureReportBytes];
  std::memcpy(buffer, report, sizeof buffer);
  // The answer is the number of bytes the device took: fewer than all is a refused report.
  return ::ioctl(h.fd, HIDIOCSFEATURE(kFeatureReportBytes), buffer) == static_cast<int>(kFeatureReportBytes);
}

}  // namespace kvor
