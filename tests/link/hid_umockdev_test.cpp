// The hidraw layer end to end, under umockdev: virtual controllers in a mocked sysfs (USB
// device with its strings, interface, hid device with HID_ID, hidraw node) whose feature-report
// ioctls the test records. Runs under umockdev-wrapper, which redirects /sys and /dev.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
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

TEST_F(HidLinuxUmockdev, ReportsGoToTheOneRightlyNamedController) {
  // Right name, other ids; right ids, no USB strings; right ids, wrong name; the controller.
  Add({.number = 0, .vendor = "046d", .product = "c077"});
  Add({.number = 1, .usb = false});
  Add({.number = 2, .manufacturerText = "Plenvokar-O.D", .productText = " <KVOR> "});
  Add({.number = 3});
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

TEST_F(HidLinuxUmockdev, TheSearchTellsPortSerialAndState) {
  Add({.number = 0, .vendor = "046d", .product = "c077"});  // other ids: not even looked at
  Add({.number = 1, .serial = "KV-0042"});
  Add({.number = 3, .productText = "<KVOR>"});
  const int holder = ::open("/dev/hidraw3", O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const DeviceSearch search = HidAccess().Search();
  ::close(holder);
  ASSERT_EQ(search.found.size(), 2u);
  const FoundDevice& a = search.found[0];
  EXPECT_EQ(a.path, "/dev/hidraw1");
  EXPECT_EQ(a.name, "Plenvokar-O.D. <KVOR> ");
  EXPECT_EQ(a.port, "1-1");
  EXPECT_EQ(a.serial, "KV-0042");
  EXPECT_TRUE(a.controller);
  EXPECT_EQ(a.state, LinkError::None);
  const FoundDevice& b = search.found[1];
  EXPECT_EQ(b.path, "/dev/hidraw3");
  EXPECT_EQ(b.name, "Unknown device");  // it couldn't be opened
  EXPECT_EQ(b.serial, "");
  EXPECT_EQ(b.state, LinkError::DeviceBusy);
  EXPECT_NE(a.identity, b.identity);
  EXPECT_EQ(search.Candidates(), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(recorder_.Calls().empty()) << "a search writes nothing";
}

// The node of the chosen controller is taken by another device during the send (Linux gives
// the lowest free number): the reports after that reach no one.
TEST_F(HidLinuxUmockdev, AnotherDeviceOnTheChosenNodeGetsNothing) {
  const VirtualDevice first{.number = 0};
  Add(first);
  recorder_.after[9] = [this, first] {
    Remove(first, true);
    Add({.number = 0, .hidNumber = 23, .node = false});  // the same node, another device
  };
  const SendResult r = SendSettings(HidAccess(), SendRequest{}, Settings);
  EXPECT_EQ(r.DeliveredCount(), 10u);
  ASSERT_EQ(r.reports.size(), 42u);
  for (std::size_t i = 10; i < 42; ++i) EXPECT_EQ(r.reports[i].error, LinkError::Unplugged) << i;
  EXPECT_EQ(ReportsTo("/dev/hidraw0").size(), 10u);
}

// A report that isn't answered in time fails with NoAnswer, and the send doesn't wait for the
// controller again while that one is still out.
TEST_F(HidLinuxUmockdev, AReportWithoutAnAnswerEndsTheSendAfterItsTimeout) {
  Add({.number = 0});
  recorder_.heldMs[2] = 800;
  HidAccess().reportTimeout = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  const SendResult r = SendSettings(HidAccess(), SendRequest{SendMode::OneTab, 0, false}, Settings);
  const auto took = std::chrono::steady_clock::now() - start;
  HidAccess().reportTimeout = kReportTimeout;
  EXPECT_LT(took, std::chrono::milliseconds(600));
  ASSERT_EQ(r.reports.size(), 4u);
  EXPECT_TRUE(r.reports[0].Delivered());
  EXPECT_TRUE(r.reports[1].Delivered());
  EXPECT_EQ(r.reports[2].error, LinkError::NoAnswer);
  EXPECT_EQ(r.reports[3].error, LinkError::NoAnswer);
  // The held one comes back later; nothing else was written meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(ReportsTo("/dev/hidraw0").size(), 3u);
}

}  // namespace
}  // namespace kvor::testing
