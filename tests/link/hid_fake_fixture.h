// Shared by the tests over the scripted HID layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/Sender_to_kvor.h"
#include "link/hid_fake.h"
#include "send_expect.h"

namespace kvor::testing {

using FakeLib = HIDLibrary<DataUSB_t, hid_fake>;

// Interface paths as Windows writes them.
inline std::string HidPath(const std::string& vidPid, int n) {
  return "\\\\?\\hid#" + vidPid + "#7&2b1c" + std::to_string(n) + "&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}
inline std::string ControllerPath(int n = 0) { return HidPath("vid_0912&pid_a077", n); }
// The ids of a device that is no controller, as its path above writes them.
inline constexpr UsbIds kMouseIds{0x046D, 0xC077};
inline std::string MousePath(int n = 0) { return HidPath("vid_046d&pid_c077", n); }

inline const std::u16string kMaker = u"Plenvokar-O.D.";
inline const std::u16string kProduct = u"<KVOR> ";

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
