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
#include <vector>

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

bool ParseHex(std::string_view text, unsigned long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// `path` with "." and ".." taken out by its text: the folders of /sys/class are real folders, so
// the text of a link under them is where it leads.
std::string Lexical(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out;
}

std::string BaseName(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

// Walks up from `dir` (itself first) to the first directory whose uevent `accept`s; "" when
// none does below /sys. For a layout other than the usual one.
template <class Accept>
std::string AncestorWhere(std::string dir, Accept accept) {
  std::string uevent;
  for (; !dir.empty() && dir != "/sys"; dir = Parent(dir)) {
    if (ReadSmallFile(dir + "/uevent", uevent) && accept(uevent)) return dir;
  }
  return {};
}

// Fills in what one link read and the names of the folders above tell of an entry: its hid
// device, bus and ids, and its USB device. Only where a name doesn't say are uevents read.
void Resolve(hid_linux::Entry& e) {
  e.folder = hid_linux::EntryFolder(e.name);
  if (e.folder.empty()) return;
  // .../<hid device>/hidraw/hidrawN
  const std::string hid = Parent(Parent(e.folder));
  if (const auto named = hid_linux::IdsOfHidName(BaseName(hid))) {
    e.hidDir = hid;
    e.bus = named->bus;
    e.ids = named->ids;
  } else {
    std::string uevent;
    e.hidDir = AncestorWhere(e.folder, [](const std::string& text) {
      return hid_linux::IdsOfUevent(text).has_value();
    });
    if (e.hidDir.empty() || !ReadSmallFile(e.hidDir + "/uevent", uevent)) return;
    e.ids = hid_linux::IdsOfUevent(uevent);
    const std::size_t at = uevent.find("HID_ID=");
    unsigned long bus = 0;
    if (at != std::string::npos && ParseHex(std::string_view(uevent).substr(at + 7, 4), bus)) {
      e.bus = static_cast<unsigned>(bus);
    }
  }
}

// The USB device of a hid device on the USB bus: above its interface ("1-2:1.0"), named by its
// port path ("1-2"), as the kernel lays them out; else the first folder above that says it is one.
std::string UsbDeviceOf(const hid_linux::Entry& e) {
  constexpr unsigned kBusUsb = 3;
  if (e.bus != kBusUsb || e.hidDir.empty()) return {};
  const std::string usbInterface = Parent(e.hidDir);
  const std::string usb = Parent(usbInterface);
  const std::string port = BaseName(usb);
  if (!port.empty() && port.find(':') == std::string::npos &&
      BaseName(usbInterface).rfind(port + ":", 0) == 0) {
    return usb;
  }
  return AncestorWhere(usbInterface, [](const std::string& uevent) {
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
    Entry entry;
    entry.name = e->d_name;
    set.entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // Directory order is arbitrary; the number order is the order in which the devices came.
  std::sort(set.entries.begin(), set.entries.end(), [](const Entry& a, const Entry& b) {
    const unsigned na = NumberOfEntry(a.name), nb = NumberOfEntry(b.name);
    return na != nb ? na < nb : a.name < b.name;
  });
  set.valid = true;
  return set;
}

std::string hid_linux::EntryFolder(const std::string& entry) {
  if (entry.empty() || entry.find('/') != std::string::npos) return {};
  const std::string link = std::string(kClassDir) + "/" + entry;
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    return Lexical(target[0] == '/' ? std::string(target) : std::string(kClassDir) + "/" + target);
  }
  // Not a link (as in some mocked trees): where it really is.
  char resolved[PATH_MAX];
  if (::realpath(link.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string hid_linux::InterfacePath(DeviceSet& set, Interface& iface) {
  const Entry& e = set.entries[iface.index];
  if (e.name.empty() || e.name.find('/') != std::string::npos) return {};
  return kNodeDir + e.name;
}

std::optional<UsbIds> hid_linux::InterfaceIds(DeviceSet& set, Interface& iface, const std::string&) {
  Entry& e = set.entries[iface.index];
  Resolve(e);
  if (e.ids) e.usbDir = UsbDeviceOf(e);
  return e.ids;
}

std::string hid_linux::InterfacePort(DeviceSet& set, Interface& iface) {
  return BaseName(set.entries[iface.index].usbDir);
}

std::optional<hid_linux::HidName> hid_linux::IdsOfHidName(std::string_view name) {
  // BBBB:VVVV:PPPP.NNNN, each in hexadecimal.
  const std::size_t c1 = name.find(':');
  const std::size_t c2 = c1 == std::string_view::npos ? c1 : name.find(':', c1 + 1);
  const std::size_t dot = c2 == std::string_view::npos ? c2 : name.find('.', c2 + 1);
  if (dot == std::string_view::npos || c1 != 4 || c2 != 9 || dot != 14) return std::nullopt;
  unsigned long bus = 0, vendor = 0, product = 0, number = 0;
  if (!ParseHex(name.substr(0, 4), bus) || !ParseHex(name.substr(5, 4), vendor) ||
      !ParseHex(name.substr(10, 4), product) || !ParseHex(name.substr(15), number)) {
    return std::nullopt;
  }
  return HidName{static_cast<unsigned>(bus),
                 UsbIds{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)}};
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

bool hid_linux::UsbString(const Entry& e, const char* attribute, char16_t* buffer,
                          std::size_t bytes) {
  std::string text;
  if (e.usbDir.empty() || !ReadSmallFile(e.usbDir + "/" + attribute, text)) return false;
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
      default: return LinkError::NoDevice;  // gone (ENOENT, ENODEV, ENXIO) or never there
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

bool hid_linux::IsSameDevice(const Handle& h, const std::string& identity) {
  // Read after the open: the node already led to the device that the fd holds, so the entry
  // leading where it led at the search means the fd holds the device found then.
  return h.fd >= 0 && !identity.empty() && EntryFolder(EntryOfNode(h.node)) == identity;
}

void hid_linux::Close(Handle& handle) {
  if (handle.fd >= 0) ::close(handle.fd);  // closing drops the lock
  handle = Handle{};
}

LinkError hid_linux::WriteFeature(const Handle& h, const unsigned char* report, std::size_t bytes) {
  if (h.fd < 0 || bytes != kFeatureReportBytes) return LinkError::ReportRefused;
  unsigned char buffer[kFeatureReportBytes];
  std::memcpy(buffer, report, sizeof buffer);
  int n;
  do {
    n = ::ioctl(h.fd, HIDIOCSFEATURE(kFeatureReportBytes), buffer);
  } while (n < 0 && errno == EINTR);
  // The answer is the number of bytes the device took: fewer than all is a refused report.
  if (n == static_cast<int>(kFeatureReportBytes)) return LinkError::None;
  if (n < 0) {
    switch (errno) {
      case ENODEV:
      case ENXIO:
      case ESHUTDOWN: return LinkError::Unplugged;
      case ETIMEDOUT: return LinkError::NoAnswer;
      default: break;
    }
  }
  return LinkError::ReportRefused;
}

}  // namespace kvor
