// The vendor and product ids that the Windows layer reads from an interface path.
#include <gtest/gtest.h>

#include <optional>

#include "link/hid_windows.h"

namespace kvor {
namespace {

TEST(HidWindowsPath, IdsOfInterfacePath) {
  struct Case {
    const char* path;
    std::optional<UsbIds> ids;
  };
  const Case cases[] = {
      {R"(\\?\hid#vid_0912&pid_a077#7&2b1c0&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})",
       UsbIds{0x0912, 0xA077}},
      {R"(\\?\hid#vid_046d&pid_c52b&mi_01&col02#8&2f9a0b8&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030})",
       UsbIds{0x046D, 0xC52B}},
      // As the system writes it, in lower case: capitals are another device.
      {R"(\\?\hid#VID_0912&PID_A077#7&2b1c0&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})",
       std::nullopt},
      {R"(\\?\hid#vid_0912&pid_A077#7&2b1c0&0&0000)", std::nullopt},
      {R"(\\?\hid#vid_0912&PID_a077#7&2b1c0&0&0000)", std::nullopt},
      // A Bluetooth device writes its ids otherwise.
      {R"(\\?\hid#{00001124-0000-1000-8000-00805f9b34fb}_vid&0002046d_pid&b33a#9&1&0000)",
       std::nullopt},
      {R"(\\?\hid#vid_0912&pid_a07)", std::nullopt},
      {R"(\\?\hid#vid_912&pid_a077#0)", std::nullopt},
      {R"(\\?\hid#vid_0912#pid_a077#0)", std::nullopt},
      // The first pair that is one.
      {R"(\\?\hid#vid_x#vid_0912&pid_a077#0)", UsbIds{0x0912, 0xA077}},
      {"vid_0912&pid_a077", UsbIds{0x0912, 0xA077}},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hid_windows::IdsOfInterfacePath(c.path), c.ids) << c.path;
  }
}

}  // namespace
}  // namespace kvor
