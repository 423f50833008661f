// Shared by the tests over the scripted HID layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "link/KnownControllers.h"
#include "link/Sender_to_kvor.h"
#include "link/hid_fake.h"
#include "send_expect.h"

namespace kvor::testing {

using FakeLib = HIDLibrary<DataUSB_t, hid_fake>;

// Interface paths as Windows writes them.
inline std::string HidPath(const std::string& vidPid, int n) {
  return "\\\\?\\hid#" + vidPid + "#7&2b1c" + std::to_string(n) + "&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}
// "vid_0912&pid_a077" for the ids 0912:A077, as Windows writes them into a path.
inline std::string VidPid(UsbIds ids) {
  char text[24];
  std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", unsigned{ids.vendor}, unsigned{ids.product});
  return text;
}
// The first known controller's interface path.
inline std::string ControllerPath(int n = 0) { return HidPath(VidPid(kControllerModels[0].ids), n); }
// The ids of a device that is no controller, as its path above writes them.
inline constexpr UsbIds kMouseIds{0x046D, 0xC077};
static_assert(ModelWithIds(kMouseIds) == nullptr);
inline std::string MousePath(int n = 0) { return HidPath(VidPid(kMouseIds), n); }

// Ids next to a model's that no model carries: from `ids` on, the first product id of the same
// vendor that the table leaves free. A model added later can never turn a test's foreign
// device into a controller.
constexpr UsbIds FreeIdsAfter(UsbIds ids) {
  for (unsigned product = ids.product + 1u; product <= 0xFFFFu; ++product) {
    const UsbIds next{ids.vendor, static_cast<std::uint16_t>(product)};
    if (ModelWithIds(next) == nullptr) return next;
  }
  throw "every product id of this vendor is a model's";
}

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
