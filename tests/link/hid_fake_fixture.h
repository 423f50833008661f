// Shared by the tests over the scripted HID layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"
#include "link/hid_fake.h"

namespace kvor::testing {

using FakeLib = HIDLibrary<DataUSB_t, hid_fake>;

// Interface paths as Windows writes them.
inline std::string HidPath(const std::string& vidPid, int n) {
  return "\\\\?\\hid#" + vidPid + "#7&2b1c" + std::to_string(n) + "&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}
inline std::string ControllerPath(int n = 0) { return HidPath("vid_0912&pid_a077", n); }

inline const std::u16string kMaker = u"Plenvokar-O.D.";
inline const std::u16string kProduct = u"<KVOR> ";

// The report that carries `kind` with sequence number `seq`: report id 0, then the packet.
inline std::vector<std::uint8_t> ReportOf(PacketKind kind, int param, bool voltmeter,
                                          std::uint16_t seq) {
  ParamPacket p;
  EncodePacket(Settings, kind, param, voltmeter, seq, p);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&p);
  std::vector<std::uint8_t> report{0};
  report.insert(report.end(), b, b + sizeof p);
  return report;
}

class FakeHidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hid_fake::Reset();
    ResetToDefaults();
    Settings.MQT = BuiltInMqtStartValues();
  }
  void TearDown() override { EXPECT_EQ(hid_fake::openHandles, 0) << "a device was left open"; }
};

}  // namespace kvor::testing
