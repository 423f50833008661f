// The text handling of the hidraw layer: the filter text from HID_ID, the kernel's newline,
// the strings into the 500-byte buffer.
#include <gtest/gtest.h>

#include <string>

#include "link/hid_linux.h"

namespace kvor {
namespace {

TEST(HidLinuxText, FilterTextOfUevent) {
  struct Case {
    const char* uevent;
    const char* text;
  };
  const Case cases[] = {
      {"HID_ID=0003:00000912:0000A077\nHID_NAME=x\n", "vid_0912&pid_a077"},
      {"DRIVER=hid-generic\nHID_ID=0005:0000046D:0000B33A\nHID_PHYS=y", "vid_046d&pid_b33a"},
      {"HID_ID=0003:00000001:00000002", "vid_0001&pid_0002"},
      {"MAJOR=241\nMINOR=0\nDEVNAME=hidraw0\n", ""},
      {"HID_ID=0003:00000912\n", ""},
      {"HID_ID=0003:0000091G:0000A077\n", ""},
      {"HID_ID=::\n", ""},
      {"XHID_ID=0003:00000912:0000A077\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hid_linux::FilterTextOfUevent(c.uevent), c.text) << c.uevent;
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
