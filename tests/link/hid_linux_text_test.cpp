// The text handling of the hidraw layer: the vendor and product ids from HID_ID, the kernel's
// newline, the strings into the 500-byte buffer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "link/hid_linux.h"

namespace kvor {
namespace {

TEST(HidLinuxText, IdsOfUevent) {
  struct Case {
    const char* uevent;
    std::optional<UsbIds> ids;
  };
  const Case cases[] = {
      {"HID_ID=0003:00000912:0000A077\nHID_NAME=x\n", UsbIds{0x0912, 0xA077}},
      {"DRIVER=hid-generic\nHID_ID=0005:0000046D:0000B33A\nHID_PHYS=y", UsbIds{0x046D, 0xB33A}},
      {"HID_ID=0003:00000001:00000002", UsbIds{0x0001, 0x0002}},
      {"HID_ID=0003:0000ffff:0000a077", UsbIds{0xFFFF, 0xA077}},
      {"MAJOR=241\nMINOR=0\nDEVNAME=hidraw0\n", std::nullopt},
      {"HID_ID=0003:00000912\n", std::nullopt},
      {"HID_ID=0003:0000091G:0000A077\n", std::nullopt},
      {"HID_ID=::\n", std::nullopt},
      {"XHID_ID=0003:00000912:0000A077\n", std::nullopt},
      // Wider than a USB id: never cut down to one (0x10912 is not 0x0912).
      {"HID_ID=0003:00010912:0000A077\n", std::nullopt},
      {"HID_ID=0003:00000912:0001A077\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hid_linux::IdsOfUevent(c.uevent), c.ids) << c.uevent;
  }
}

TEST(HidLinuxText, OnlyTheKernelNewlineGoes) {
  EXPECT_EQ(hid_linux::WithoutKernelNewline("<KVOR> \n"), "<KVOR> ");
  EXPECT_EQ(hid_linux::WithoutKernelNewline("<KVOR> "), "<KVOR> ");
  EXPECT_EQ(hid_linux::WithoutKernelNewline("<KVOR>\n\n"), "<KVOR>\n");
  EXPECT_EQ(hid_linux::WithoutKernelNewline(" \t\n"), " \t");
  EXPECT_EQ(hid_linux::WithoutKernelNewline(""), "");
}

TEST(HidLinuxText, StringsIntoTheBuffer) {
  char16_t buffer[250];
  hid_linux::Utf8ToDeviceString("<KVOR> ", buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), u"<KVOR> ");

  hid_linux::Utf8ToDeviceString("Пленвокар", buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), u"Пленвокар");

  hid_linux::Utf8ToDeviceString(std::string(400, 'a'), buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), std::u16string(249, u'a'));

  // A character outside the basic plane takes two units; it is never cut in half.
  hid_linux::Utf8ToDeviceString(std::string(248, 'a') + "\xF0\x9F\x94\x8C", buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), std::u16string(248, u'a'));
  hid_linux::Utf8ToDeviceString("\xF0\x9F\x94\x8C", buffer, sizeof buffer);
  EXPECT_EQ(std::u16string(buffer), u"\U0001F50C");

  char16_t tiny[1] = {u'x'};
  hid_linux::Utf8ToDeviceString("abc", tiny, sizeof tiny);
  EXPECT_EQ(tiny[0], u'\0');
}

}  // namespace
}  // namespace kvor
