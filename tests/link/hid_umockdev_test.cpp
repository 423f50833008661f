// The hidraw layer end to end, under umockdev: virtual controllers in a mocked sysfs (USB
// device with its strings, interface, hid device with HID_ID, hidraw node) whose feature-report
// ioctls the test records. Runs under umockdev-wrapper, which redirects /sys and /dev.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Sender_to_kvor.h"
#include "send_expect.h"
#include "umockdev_controller.h"

namespace kvor::testing {
namespace {

class HidLinuxUmockdev : public UmockdevController {};

TEST_F(HidLinuxUmockdev, FullSendDelivers42ReportsInOrder) {
  Add({.number = 0});
  SequenceCounter = 65530;
  ASSERT_TRUE(SendSettings(SendMode::AllGroups, 0, true)) << LinkErrorShortText(LastLinkError());
  EXPECT_EQ(LastLinkError(), LinkError::None);

  const auto reports = ReportsTo("/dev/hidraw0");
  const Expected order = AllGroupsOrder();
  ASSERT_EQ(reports.size(), 42u);
  std::uint16_t seq = 65530;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    seq = After(seq);
    ASSERT_EQ(reports[i].size(), 42u);
    EXPECT_EQ(reports[i], ReportOf(order[i].first, order[i].second, true, seq))
        << "report " << i << ", " << KindInfo(order[i].first).name;
  }

  // Every handle was closed, so the lock is free again.
  const int fd = ::open("/dev/hidraw0", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(HidLinuxUmockdev, NameWithoutTheLastBlankIsNeverUsed) {
  Add({.number = 0, .productText = "<KVOR>"});
  EXPECT_FALSE(SendSettings(SendMode::OneTab, 0, false));
  EXPECT_TRUE(recorder_.Calls().empty());
  EXPECT_EQ(LastLinkError(), LinkError::NoDevice);
}

TEST_F(HidLinuxUmockdev, ReportsGoToTheFirstRightlyNamedController) {
  // Right name, other ids; right ids, no USB strings; right ids, wrong name; the controller.
  Add({.number = 0, .vendor = "046d", .product = "c077"});
  Add({.number = 1, .usb = false});
  Add({.number = 2, .manufacturerText = "Plenvokar-O.D", .productText = " <KVOR> "});
  Add({.number = 3});
  Add({.number = 4});
  SequenceCounter = 1;
  ASSERT_TRUE(SendSettings(SendMode::OneTab, 5, false)) << LinkErrorShortText(LastLinkError());
  const auto reports = ReportsTo("/dev/hidraw3");
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0], ReportOf(PacketKind::DO, 1, false, 2));
  EXPECT_EQ(reports[3], ReportOf(PacketKind::PER, 0, false, 5));
}

TEST_F(HidLinuxUmockdev, NoDeviceSendsNothing) {
  SequenceCounter = 1;
  EXPECT_FALSE(SendSettings(SendMode::AllGroups, 0, false));
  EXPECT_EQ(SequenceCounter, 43) << "every packet is still made";
  EXPECT_TRUE(recorder_.Calls().empty());
  EXPECT_EQ(LastLinkError(), LinkError::NoDevice);
}

TEST_F(HidLinuxUmockdev, RefusedReportDoesNotStopTheLaterOnes) {
  Add({.number = 0});
  recorder_.refused = {0};
  SequenceCounter = 1;
  EXPECT_FALSE(SendSettings(SendMode::OneTab, 0, false));
  EXPECT_EQ(LastLinkError(), LinkError::ReportRefused);
  const auto reports = ReportsTo("/dev/hidraw0");
  ASSERT_EQ(reports.size(), 4u);  // the refused one first, then the rest
  EXPECT_EQ(reports[1], ReportOf(PacketKind::TCH2, 0, false, 3));
  EXPECT_EQ(reports[3], ReportOf(PacketKind::TCH4, 0, false, 5));
}

TEST_F(HidLinuxUmockdev, AReportTakenWithNoneOfItsBytesIsRefused) {
  Add({.number = 0});
  recorder_.shortWrites = {1};
  EXPECT_FALSE(SendSettings(SendMode::OneTab, 0, false));
  EXPECT_EQ(LastLinkError(), LinkError::ReportRefused);
  EXPECT_EQ(ReportsTo("/dev/hidraw0").size(), 4u);
}

TEST_F(HidLinuxUmockdev, NodeLockedByAnotherOpenIsBusy) {
  Add({.number = 0});
  const int holder = ::open("/dev/hidraw0", O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(SendSettings(SendMode::OneTab, 3, false));
  EXPECT_EQ(LastLinkError(), LinkError::DeviceBusy);
  EXPECT_EQ(HidAccess().deviceNames["/dev/hidraw0"], "Unknown device");
  EXPECT_TRUE(recorder_.Calls().empty());

  ::close(holder);
  EXPECT_TRUE(SendSettings(SendMode::OneTab, 3, false));
  EXPECT_EQ(recorder_.Calls().size(), 1u);
}

}  // namespace
}  // namespace kvor::testing
