// A virtual controller for tests under umockdev: USB device with its strings, interface, hid
// device with HID_ID and hidraw node in a mocked sysfs, whose feature-report ioctls the test
// records. The test binary runs under umockdev-wrapper, which redirects /sys and /dev (also for
// the programs it starts).
#pragma once

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"

namespace kvor::testing {

inline constexpr unsigned long kSetFeature42 = HIDIOCSFEATURE(42);

struct Ioctl {
  std::string node;
  unsigned long request;
  std::vector<std::uint8_t> bytes;
};

// The controllers' side: records every ioctl, refuses the feature reports it is told to.
struct Recorder {
  std::mutex mutex;
  std::vector<Ioctl> calls;
  std::set<int> refused;  // numbers (from 0) of the feature reports to refuse
  std::set<int> shortWrites;  // and of those taken with 0 of their 42 bytes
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
  bool refuse = true;
  bool shortWrite = false;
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
    refuse = report == nullptr || rec->refused.count(rec->reports++) != 0;
  }
  {
    std::lock_guard lock(rec->mutex);
    rec->calls.push_back(std::move(call));
  }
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

  void Add(const VirtualDevice& d) {
    const std::string n = std::to_string(d.number);
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + n;
    const std::string parent = d.usb ? usb + "/1-" + n + ":1.0" : "/devices/virtual/misc/uhid";
    const std::string hid = parent + "/000" + (d.usb ? "3" : "5") + ":" + Upper(d.vendor) + ":" +
                            Upper(d.product) + "." + n;
    std::string text;
    if (d.usb) {
      text += "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" +
              d.vendor + "\nA: idProduct=" + d.product + "\n\n";
      text += "P: " + parent + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n";
    }
    text += "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=000" + (d.usb ? "3" : "5") +
            ":0000" + Upper(d.vendor) + ":0000" + Upper(d.product) + "\n\n";
    text += "P: " + hid + "/hidraw/hidraw" + n + "\nN: hidraw" + n +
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
    }
    ASSERT_TRUE(umockdev_testbed_attach_ioctl(testbed_, ("/dev/hidraw" + n).c_str(), handler_,
                                              &error))
        << (error ? error->message : "");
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
