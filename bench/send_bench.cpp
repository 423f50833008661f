// Host-side cost of one all-groups send: 42 packets, each with its own search over the HID
// interfaces, through the scripted layer, so that only our own work is measured. The USB floor
// is about 1 ms per control transfer, some 42 ms per send; our part should stay under 1 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"
#include "link/hid_fake.h"

namespace kvor {
namespace {

std::string Path(const char* ids, int n) {
  return std::string("\\\\?\\hid#") + ids + "&mi_01&col0" + std::to_string(n % 4) + "#8&2f9a0b8&" +
         std::to_string(n) + "&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

void FullSendAmong50OtherInterfaces(benchmark::State& state) {
  hid_fake::Reset();
  hid_fake::recordReports = false;
  for (int i = 0; i < 50; ++i) {
    hid_fake::Add(Path("vid_046d&pid_c52b", i), u"Logitech", u"USB Receiver").ids = UsbIds{0x046D, 0xC52B};
  }
  hid_fake::Add(Path("vid_0912&pid_a077", 50), u"Plenvokar-O.D.", u"<KVOR> ");
  ResetToDefaults();
  Settings.MQT = BuiltInMqtStartValues();

  HIDLibrary<DataUSB_t, hid_fake> lib;
  for (auto _ : state) {
    const bool ok = SendSettings(lib, SendMode::AllGroups, 0, true);
    benchmark::DoNotOptimize(ok);
    if (!ok) {
      state.SkipWithError("the send failed");
      break;
    }
  }
  state.counters["reports"] =
      benchmark::Counter(static_cast<double>(hid_fake::writes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FullSendAmong50OtherInterfaces)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kvor

BENCHMARK_MAIN();
