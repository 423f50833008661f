// A virtual controller for tests under umockdev: USB device with its strings, interface, hid
// device with HID_ID and hidraw node in a mocked sysfs, whose feature-report ioctls the test
// records. The test binary runs under umockdev-wrapper, which redirects /sys and /dev (also for
// the programs it starts).
#pragma once

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <umockdev.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"

namespace kvor::testing {

inline constexpr unsigned long kSetFeature42 = HIDIOCSFEATURE(42);

// The controller's report descriptor: a vendor page, one application collection, one 41-byte
// feature report without a report id. The hidraw layer of Linux never asks for it; Wine's
// hidraw bus makes no HID interface without it.
inline constexpr std::uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x09, 0x02,        //   Usage (2)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x29,        //   Report Count (41)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
};

struct Ioctl {
  std::string node;
  unsigned long request;
  std::vector<std::uint8_t> bytes;
};

// The controllers' side: records every ioctl, refuses the feature reports it is told to, holds
// back the answer to those it is told to, and changes the testbed after a given report.
struct Recorder {
  std::mutex mutex;
  std::vector<Ioctl> calls;
  std::set<int> refused;  // numbers (from 0) of the feature reports to refuse
  std::set<int> shortWrites;  // and of those taken with 0 of their 42 bytes
  std::map<int, int> heldMs;  // and of those answered only after so many milliseconds
  // What happens after the feature report of that number has been recorded, before it is
  // answered (a device unplugged, another plugged in); runs on umockdev's thread.
  std::map<int, std::function<void()>> after;
  int reports = 0;

  std::vector<Ioctl> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// Called on umockdev's own thread while the program waits in ioctl().
inline gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto* rec = static_cast<Recorder*>(data);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  Ioctl call{umockdev_ioctl_client_get_devnode(client), request, {}};
  if (request == HIDIOCGRDESCSIZE || request == HIDIOCGRDESC) {
    // The descriptor is the device's, not a call of the program under test: not recorded.
    GError* error = nullptr;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const gsize size = request == HIDIOCGRDESCSIZE ? sizeof(int) : sizeof(hidraw_report_descriptor);
    UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (out == nullptr) {
      g_clear_error(&error);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return TRUE;
    }
    if (request == HIDIOCGRDESCSIZE) {
      int n = sizeof kReportDescriptor;
      umockdev_ioctl_data_update(out, 0, reinterpret_cast<guint8*>(&n), sizeof n);
    } else {
      hidraw_report_descriptor d{};
      d.size = sizeof kReportDescriptor;
      std::memcpy(d.value, kReportDescriptor, sizeof kReportDescriptor);
      umockdev_ioctl_data_update(out, 0, reinterpret_cast<guint8*>(&d), sizeof d);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
  }
  bool refuse = true;
  bool shortWrite = false;
  int held = 0;
  std::function<void()> then;
  if (request == kSetFeature42) {
    GError* error = nullptr;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* report = umockdev_ioctl_data_resolve(arg, 0, _IOC_SIZE(request), &error);
    if (report != nullptr) {
      call.bytes.assign(report->data, report->data + report->data_len);
    } else {
      g_clear_error(&error);
    }
    std::lock_guard lock(rec->mutex);
    shortWrite = rec->shortWrites.count(rec->reports) != 0;
    if (const auto h = rec->heldMs.find(rec->reports); h != rec->heldMs.end()) held = h->second;
    if (const auto a = rec->after.find(rec->reports); a != rec->after.end()) then = a->second;
    refuse = report == nullptr || rec->refused.count(rec->reports++) != 0;
  }
  {
    std::lock_guard lock(rec->mutex);
    rec->calls.push_back(std::move(call));
  }
  if (then) then();
  if (held > 0) g_usleep(static_cast<gulong>(held) * 1000);
  if (refuse) {
    umockdev_ioctl_client_complete(client, -1, request == kSetFeature42 ? EPIPE : ENOTTY);
  } else {
    umockdev_ioctl_client_complete(client, shortWrite ? 0 : 42, 0);
  }
  return TRUE;
}

struct VirtualDevice {
  int number;                   // USB device 1-<n>, node hidraw<n>
  const char* vendor = "0912";  // USB ids, also in HID_ID
  const char* product = "a077";
  const char* manufacturerText = "Plenvokar-O.D.";
  const char* productText = "<KVOR> ";
  bool usb = true;  // false: a hid device on another bus, without USB strings
  // The strings also on the hidraw node itself, where Wine 8 reads them (no kernel puts them
  // there; on Windows they come from the USB device).
  bool stringsOnNode = false;
  std::string serial = {};  // the USB serial number (and HID_UNIQ), when not empty
  int hidNumber = -1;       // the number at the end of the hid device's name; -1: `number`
  // Whether it gets its node /dev/hidraw<number> (with the recorder on it). Without: it takes
  // over the node that another device had, as the kernel gives a freed number to the next one
  // (a testbed can't make the same node twice).
  bool node = true;
};

class UmockdevController : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside the wrapper the test would reach the machine's real devices.
    const char* preload = std::getenv("LD_PRELOAD");
    ASSERT_TRUE(preload != nullptr && std::strstr(preload, "umockdev-preload") != nullptr)
        << "run this test under umockdev-wrapper";
    ResetToDefaults();
    Settings.MQT = BuiltInMqtStartValues();
    testbed_ = umockdev_testbed_new();
    ASSERT_NE(testbed_, nullptr);
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(HandleIoctl), &recorder_);
  }
  void TearDown() override {
    g_clear_object(&handler_);
    g_clear_object(&testbed_);
  }

  // The sysfs paths of a virtual device (without "/sys"): its USB device, the hid device's
  // parent (the USB interface, or uhid for another bus) and the hid device.
  struct Paths {
    std::string usb, parent, hid;
  };
  static Paths PathsOf(const VirtualDevice& d) {
    const std::string n = std::to_string(d.number);
    Paths p;
    p.usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + n;
    p.parent = d.usb ? p.usb + "/1-" + n + ":1.0" : "/devices/virtual/misc/uhid";
    p.hid = p.parent + "/000" + (d.usb ? "3" : "5") + ":" + Upper(d.vendor) + ":" + Upper(d.product) +
            "." + std::to_string(d.hidNumber >= 0 ? d.hidNumber : d.number);
    return p;
  }

  void Add(const VirtualDevice& d) {
    const std::string n = std::to_string(d.number);
    const auto [usb, parent, hid] = PathsOf(d);
    // umockdev's device records, as `umockdev-record` writes them: "P:" the sysfs path, "N:" the
    // device node, "E:" a uevent property, "A:" a sysfs attribute.
    std::string text;
    if (d.usb) {
      text += "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" +
              d.vendor + "\nA: idProduct=" + d.product + "\n\n";
      text += "P: " + parent + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n";
    }
    text += "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=000" + (d.usb ? "3" : "5") +
            ":0000" + Upper(d.vendor) + ":0000" + Upper(d.product) + "\n";
    if (!d.serial.empty()) text += "E: HID_UNIQ=" + d.serial + "\n";
    text += "\n";
    text += "P: " + hid + "/hidraw/hidraw" + n + (d.node ? "\nN: hidraw" + n : std::string()) +
            "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw" + n + "\n";
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, text.c_str(), &error))
        << (error ? error->message : "");
    if (d.usb) {
      // As the kernel shows them: the string, then one newline.
      umockdev_testbed_set_attribute(testbed_, ("/sys" + usb).c_str(), "manufacturer",
                                     (std::string(d.manufacturerText) + "\n").c_str());
      umockdev_testbed_set_attribute(testbed_, ("/sys" + usb).c_str(), "product",
                                     (std::string(d.productText) + "\n").c_str());
      if (!d.serial.empty()) {
        umockdev_testbed_set_attribute(testbed_, ("/sys" + usb).c_str(), "serial",
                                       (d.serial + "\n").c_str());
      }
    }
    if (d.stringsOnNode) {
      const std::string node = "/sys" + hid + "/hidraw/hidraw" + n;
      umockdev_testbed_set_attribute(testbed_, node.c_str(), "manufacturer",
                                     (std::string(d.manufacturerText) + "\n").c_str());
      umockdev_testbed_set_attribute(testbed_, node.c_str(), "product",
                                     (std::string(d.productText) + "\n").c_str());
    }
    if (!d.node) return;
    ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed_, ("/dev/hidraw" + n).c_str(), handler_,
                                              &error))
        << (error ? error->message : "");
  }

  // Unplugs a device that Add made: its sysfs folders go, the deepest first (a removal takes
  // only the one device's own links), and its node unless it is to be kept for another device.
  void Remove(const VirtualDevice& d, bool keepNode = false) {
    const std::string n = std::to_string(d.number);
    const Paths p = PathsOf(d);
    umockdev_testbed_remove_device(testbed_, ("/sys" + p.hid + "/hidraw/hidraw" + n).c_str());
    umockdev_testbed_remove_device(testbed_, ("/sys" + p.hid).c_str());
    if (d.usb) {
      umockdev_testbed_remove_device(testbed_, ("/sys" + p.parent).c_str());
      umockdev_testbed_remove_device(testbed_, ("/sys" + p.usb).c_str());
    }
    if (keepNode) return;
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(testbed_, ("/dev/hidraw" + n).c_str(), &error);
    g_clear_error(&error);
    // The removal leaves the node behind.
    ::unlink((std::string(umockdev_testbed_get_root_dir(testbed_)) + "/dev/hidraw" + n).c_str());
  }

  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    return s;
  }

  // The feature reports recorded, in order, all to `node`.
  std::vector<std::vector<std::uint8_t>> ReportsTo(const std::string& node) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const Ioctl& c : recorder_.Calls()) {
      EXPECT_EQ(c.request, kSetFeature42);
      EXPECT_EQ(c.node, node);
      out.push_back(c.bytes);
    }
    return out;
  }

  UMockdevTestbed* testbed_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  Recorder recorder_;
};

}  // namespace kvor::testing
