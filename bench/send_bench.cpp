// Host-side cost of one all-groups send (42 reports): through the scripted layer, so that only
// our own work is measured, and, run under umockdev-wrapper, through the real Linux layer over a
// virtual controller with 0, 8 and 32 other HID devices beside it, against the same 42 ioctls on
// a node found once. The USB floor is about 1 ms per control transfer, some 42 ms per send.
//
//   umockdev-wrapper build/bin/send_bench
//
// A benchmark, not a test: it prints the figures and the ratios of the goal (a send among 32
// other devices within 1.3 times one beside none, and within 10 ms of the bare ioctls).
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"
#include "link/hid_fake.h"

#ifdef KVOR_BENCH_UMOCKDEV
#include <umockdev.h>
#endif

namespace kvor {
namespace {

constexpr int kRuns = 25;

// The median time of `runs` calls of `once`, in milliseconds.
double MedianMs(int runs, const std::function<void()>& once) {
  std::vector<double> ms;
  once();  // warm caches and threads
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    once();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

std::string WindowsPath(const char* ids, int n) {
  return std::string("\\\\?\\hid#") + ids + "&mi_01&col0" + std::to_string(n % 4) + "#8&2f9a0b8&" +
         std::to_string(n) + "&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

double FakeSendMs() {
  hid_fake::Reset();
  hid_fake::recordReports = false;
  for (int i = 0; i < 50; ++i) {
    hid_fake::Add(WindowsPath("vid_046d&pid_c52b", i), u"Logitech", u"USB Receiver").ids = UsbIds{0x046D, 0xC52B};
  }
  hid_fake::Add(WindowsPath("vid_0912&pid_a077", 50), u"Plenvokar-O.D.", u"<KVOR> ");
  HIDLibrary<DataUSB_t, hid_fake> lib;
  bool ok = true;
  const double ms = MedianMs(kRuns * 8, [&] { ok = SendSettings(lib, SendRequest{}, Settings).Delivered() && ok; });
  if (!ok) std::fprintf(stderr, "send_bench: the send through the scripted layer failed\n");
  return ms;
}

#ifdef KVOR_BENCH_UMOCKDEV

// The controller's side: every feature report taken whole.
gboolean TakeReport(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
  const bool report = umockdev_ioctl_client_get_request(client) == HIDIOCSFEATURE(kFeatureReportBytes);
  umockdev_ioctl_client_complete(client, report ? static_cast<glong>(kFeatureReportBytes) : -1,
                                 report ? 0 : ENOTTY);
  return TRUE;
}

// One USB HID device in the testbed: USB device 1-<n> with its strings, interface, hid device,
// node hidraw<n>.
void AddDevice(UMockdevTestbed* bed, int n, const char* vendor, const char* product,
               const char* maker, const char* name) {
  const std::string k = std::to_string(n);
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + k;
  const std::string hid = usb + "/1-" + k + ":1.0/0003:" + vendor + ":" + product + "." + k;
  const std::string text = "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n\n" +
                           "P: " + usb + "/1-" + k + ":1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n" +
                           "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + vendor + ":0000" + product +
                           "\n\n" + "P: " + hid + "/hidraw/hidraw" + k + "\nN: hidraw" + k +
                           "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw" + k + "\n";
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(bed, text.c_str(), &error)) {
    std::fprintf(stderr, "send_bench: %s\n", error ? error->message : "no device");
    std::exit(1);
  }
  umockdev_testbed_set_attribute(bed, ("/sys" + usb).c_str(), "manufacturer", (std::string(maker) + "\n").c_str());
  umockdev_testbed_set_attribute(bed, ("/sys" + usb).c_str(), "product", (std::string(name) + "\n").c_str());
}

struct Figures {
  double bareIoctls = 0;     // open once, 42 ioctls, close
  double knownNode = 0;      // 42 times open, ioctl, close on a node known beforehand
  double sends[3] = {0, 0, 0};  // a full send with 0, 8, 32 other devices
};

Figures UmockdevFigures() {
  Figures f;
  const int others[3] = {0, 8, 32};
  for (int round = 0; round < 3; ++round) {
    UMockdevTestbed* bed = umockdev_testbed_new();
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(TakeReport), nullptr);
    // The others come first, as a keyboard and a mouse usually do.
    for (int i = 0; i < others[round]; ++i) AddDevice(bed, i, "046D", "C52B", "Logitech", "USB Receiver");
    const int controller = others[round];
    AddDevice(bed, controller, "0912", "A077", "Plenvokar-O.D.", "<KVOR> ");
    const std::string node = "/dev/hidraw" + std::to_string(controller);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(bed, node.c_str(), handler, &error)) {
      std::fprintf(stderr, "send_bench: %s\n", error ? error->message : "no ioctl");
      std::exit(1);
    }
    unsigned char report[kFeatureReportBytes] = {};
    if (round == 0) {
      f.bareIoctls = MedianMs(kRuns, [&] {
        const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
        for (int i = 0; i < 42; ++i) {
          if (::ioctl(fd, HIDIOCSFEATURE(kFeatureReportBytes), report) != 42) std::fprintf(stderr, "send_bench: ioctl\n");
        }
        ::close(fd);
      });
      f.knownNode = MedianMs(kRuns, [&] {
        for (int i = 0; i < 42; ++i) {
          const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
          ::flock(fd, LOCK_EX | LOCK_NB);
          if (::ioctl(fd, HIDIOCSFEATURE(kFeatureReportBytes), report) != 42) std::fprintf(stderr, "send_bench: ioctl\n");
          ::close(fd);
        }
      });
    }
    bool ok = true;
    f.sends[round] = MedianMs(kRuns, [&] { ok = SendSettings(HidAccess(), SendRequest{}, Settings).Delivered() && ok; });
    if (!ok) std::fprintf(stderr, "send_bench: the send through hidraw failed (%d others)\n", others[round]);
    g_clear_object(&handler);
    g_clear_object(&bed);
  }
  return f;
}

#endif

}  // namespace
}  // namespace kvor

int main() {
  using namespace kvor;
  ResetToDefaults();
  Settings.MQT = BuiltInMqtStartValues();
  std::printf("send_bench: host time of one all-groups send (42 reports), median of %d runs\n", kRuns);
  std::printf("  scripted layer, 50 other interfaces               %8.3f ms\n", FakeSendMs());
#ifdef KVOR_BENCH_UMOCKDEV
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::strstr(preload, "umockdev-preload") == nullptr) {
    std::printf("  (the hidraw layer is measured under umockdev-wrapper only)\n");
    return 0;
  }
  const Figures f = UmockdevFigures();
  std::printf("  umockdev: 42 ioctls on a node opened once          %8.3f ms\n", f.bareIoctls);
  std::printf("  umockdev: 42 x open, ioctl, close on a known node  %8.3f ms\n", f.knownNode);
  std::printf("  umockdev: full send, no other HID device           %8.3f ms\n", f.sends[0]);
  std::printf("  umockdev: full send, 8 other HID devices           %8.3f ms\n", f.sends[1]);
  std::printf("  umockdev: full send, 32 other HID devices          %8.3f ms\n", f.sends[2]);
  const double ratio = f.sends[2] / f.sends[0];
  const double over = f.sends[2] - f.bareIoctls;
  std::printf("goal: 32 others / none = %.2f (at most 1.3): %s\n", ratio, ratio <= 1.3 ? "met" : "MISSED");
  std::printf("goal: 32 others - 42 ioctls on a node found once = %.2f ms (at most 10 ms): %s\n", over,
              over <= 10.0 ? "met" : "MISSED");
#else
  std::printf("  (built without umockdev: the hidraw layer is not measured)\n");
#endif
  return 0;
}
