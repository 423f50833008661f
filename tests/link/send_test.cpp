// SendSettings over the scripted layer: which packets, in which order, and what a failure does.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hid_fake_fixture.h"

namespace kvor::testing {
namespace {

using K = PacketKind;

// The reports written are, in order, the expected packets with consecutive sequence numbers
// after `seq`.
void ExpectReports(const Expected& expected, std::uint16_t seq, bool voltmeter) {
  // Stops this helper before the loop could index past the written reports; the calling test still
  // goes on. `seq` is the number before the first report, and ReportOf encodes the Settings of
  // this moment, so they must not change between the send and this check.
  ASSERT_EQ(hid_fake::written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    seq = After(seq);
    EXPECT_EQ(hid_fake::written[i].bytes,
              ReportOf(expected[i].first, expected[i].second, voltmeter, seq))
        << "report " << i << ", " << KindInfo(expected[i].first).name << " "
        << expected[i].second;
  }
}

// Tests rely on the order of the two devices: the mouse is devices[0] and the controller
// devices[1], the last one.
class Send : public FakeHidTest {
 protected:
  void SetUp() override {
    FakeHidTest::SetUp();
    hid_fake::Add(MousePath(), u"Logi", u"Mouse").ids = kMouseIds;
    hid_fake::Add(ControllerPath(1), kMaker, kProduct);
  }
  FakeLib lib;
};

TEST_F(Send, AllGroupsIs42PacketsInOrderWithConsecutiveNumbers) {
  // Five packets take 65531 to 65535 and the other 37 take 1 to 37, since 0 is skipped; so the
  // counter ends at 37. The tab number 3 has no effect on an all-groups send.
  SequenceCounter = 65530;  // the numbers run through 65535 to 1
  ASSERT_TRUE(SendSettings(lib, SendMode::AllGroups, 3, false));
  ExpectReports(AllGroupsOrder(), 65530, false);
  EXPECT_EQ(SequenceCounter, 37);
  EXPECT_EQ(hid_fake::enumerations, 1) << "one search for the whole send";
  EXPECT_EQ(lib.lastError, LinkError::None);
}

TEST_F(Send, VoltmeterFlagReachesHea2) {
  SequenceCounter = 100;
  ASSERT_TRUE(SendSettings(lib, SendMode::OneTab, 2, true));
  ExpectReports({{K::HEA1, 0}, {K::HEA2, 0}}, 100, true);
  // Shows that the flag really changes the bytes of HEA2; otherwise the check above would pass
  // with either value. HEA2 is the second packet after 100, hence 102.
  EXPECT_NE(ReportOf(K::HEA2, 0, true, 102), ReportOf(K::HEA2, 0, false, 102));
}

struct TabCase {
  int tab;
  std::vector<std::uint8_t> groups;  // group code of each packet, in order
};

// GoogleTest finds this by the argument's type and uses it to name the case in messages, instead
// of dumping the bytes of the struct.
void PrintTo(const TabCase& c, std::ostream* os) { *os << "tab " << c.tab; }

class OneTab : public Send, public ::testing::WithParamInterface<TabCase> {};

TEST_P(OneTab, PacketsOfTheTab) {
  const TabCase& c = GetParam();
  SequenceCounter = 1;
  ASSERT_TRUE(SendSettings(lib, SendMode::OneTab, c.tab, false));
  ASSERT_EQ(hid_fake::written.size(), c.groups.size());
  for (std::size_t i = 0; i < c.groups.size(); ++i) {
    EXPECT_EQ(hid_fake::written[i].bytes[5], c.groups[i]) << "packet " << i;  // group at 1 + 4
  }
  // One number is used per packet, so the counter moves on by exactly the number of packets.
  EXPECT_EQ(SequenceCounter, 1 + c.groups.size());

  // The same packets as in an all-groups send, cut out of it.
  const Expected all = AllGroupsOrder();
  // Adds up the packets of the tabs before this one to find where it starts. For tab 5 that is 4 +
  // 2 + 2 + 1 + 24 = 33, and its four packets are entries 33 to 36: both DO, then DI and PER.
  std::size_t first = 0;
  for (int k = 0; k < c.tab; ++k) first += TabPackets(k).size();
  ExpectReports(Expected(all.begin() + static_cast<std::ptrdiff_t>(first),
                         all.begin() + static_cast<std::ptrdiff_t>(first + c.groups.size())),
                1, false);
}

// Each of the eight series sends three packets under one group code, 0x80 for the first and 0x87
// for the last, which makes 24 entries.
std::vector<std::uint8_t> OtGroups() {
  std::vector<std::uint8_t> g;
  for (std::uint8_t s = 0; s < 8; ++s) g.insert(g.end(), 3, static_cast<std::uint8_t>(0x80 + s));
  return g;
}

// The tabs 0 to 8 together hold 42 packets, the same as an all-groups send.
INSTANTIATE_TEST_SUITE_P(Tabs, OneTab,
                         ::testing::Values(TabCase{0, {1, 1, 1, 1}}, TabCase{1, {2, 2}},
                                           TabCase{2, {3, 3}}, TabCase{3, {4}},
                                           TabCase{4, OtGroups()}, TabCase{5, {5, 6, 7, 8}},
                                           TabCase{6, {9}}, TabCase{7, {10}},
                                           TabCase{8, {11, 11, 11}}),
                         [](const ::testing::TestParamInfo<TabCase>& info) {
                           return "Tab" + std::to_string(info.param.tab);
                         });

// With no packet to send, nothing can fail, so the result is true. The search is skipped as well,
// and no sequence number is used up.
TEST_F(Send, TabOutsideTheTabsSendsNothing) {
  for (int tab : {-1, 9, 100}) {
    SequenceCounter = 500;
    EXPECT_TRUE(SendSettings(lib, SendMode::OneTab, tab, false)) << tab;
    EXPECT_EQ(SequenceCounter, 500) << tab;
  }
  EXPECT_EQ(hid_fake::enumerations, 0);
  EXPECT_TRUE(hid_fake::written.empty());
}

TEST_F(Send, WithoutControllerEveryPacketIsStillMade) {
  // Takes away the controller and leaves just the mouse, which the search must not accept in its
  // place.
  hid_fake::devices.pop_back();
  SequenceCounter = 10;
  EXPECT_FALSE(SendSettings(lib, SendMode::AllGroups, 0, false));
  // All 42 packets are still numbered, 11 to 52, although none can be delivered.
  EXPECT_EQ(SequenceCounter, 52);
  EXPECT_EQ(hid_fake::enumerations, 1);
  EXPECT_TRUE(hid_fake::written.empty());
  EXPECT_EQ(lib.lastError, LinkError::NoDevice);
}

TEST_F(Send, FailedDeliveryDoesNotStopTheOthers) {
  hid_fake::refusedWrites = {0};
  SequenceCounter = 1;
  EXPECT_FALSE(SendSettings(lib, SendMode::AllGroups, 0, false));
  // `writes` counts attempts, the refused one included, while `written` holds just the 41 accepted
  // reports. Entries of refusedWrites count from 0, so 0 is the first attempt.
  EXPECT_EQ(hid_fake::writes, 42);
  Expected rest = AllGroupsOrder();
  rest.erase(rest.begin());
  ExpectReports(rest, 2, false);  // TCH-1 carried 2 and was refused
  EXPECT_EQ(lib.lastError, LinkError::ReportRefused);
}

TEST_F(Send, ReasonIsThatOfTheLastFailureOfTheSend) {
  hid_fake::devices[1].openError = LinkError::DeviceBusy;
  hid_fake::devices[1].openErrorFrom = 3;  // one open by the search, then one per packet: from the third on
  EXPECT_FALSE(SendSettings(lib, SendMode::OneTab, 0, false));
  // Each packet opens the device anew. The search and the first two packets still succeed, so two
  // of the tab's four packets are written and the other two fail as busy.
  EXPECT_EQ(hid_fake::written.size(), 2u);
  EXPECT_EQ(lib.lastError, LinkError::DeviceBusy);

  hid_fake::devices[1].openError = LinkError::None;
  EXPECT_TRUE(SendSettings(lib, SendMode::OneTab, 0, false));
  EXPECT_EQ(lib.lastError, LinkError::None) << "a new send starts without a reason";
}

// ----- one device per send

class OneDevice : public FakeHidTest {
 protected:
  // Two controllers with the same maker and product, told apart by path and port; a serial is set
  // on the second alone. devices[0] is on path 1 and devices[1] on path 2.
  void SetUp() override {
    FakeHidTest::SetUp();
    hid_fake::Add(ControllerPath(1), kMaker, kProduct).port = "Port_#0001.Hub_#0001";
    hid_fake::Device& second = hid_fake::Add(ControllerPath(2), kMaker, kProduct);
    second.port = "Port_#0002.Hub_#0001";
    second.serial = u"KV-0042";
  }
  // Counts by path, so it can't tell a device from a later one on the same path; tests that
  // replace a device look at hid_fake::writes too.
  std::size_t WrittenTo(const std::string& path) const {
    std::size_t n = 0;
    for (const hid_fake::Report& r : hid_fake::written) n += r.path == path ? 1 : 0;
    return n;
  }
  FakeLib lib;
};

TEST_F(OneDevice, TheSearchTellsEachDevice) {
  const DeviceSearch search = lib.Search();
  ASSERT_EQ(search.found.size(), 2u);
  EXPECT_EQ(search.found[1].path, ControllerPath(2));
  EXPECT_EQ(search.found[1].name, "Plenvokar-O.D. <KVOR> ");
  EXPECT_EQ(search.found[1].serial, "KV-0042");
  EXPECT_EQ(search.found[1].port, "Port_#0002.Hub_#0001");
  EXPECT_EQ(search.found[0].serial, "");
  EXPECT_TRUE(search.found[0].controller && search.found[1].controller);
  // Both devices qualify, and with more than one candidate none is picked: the caller has to
  // choose.
  EXPECT_EQ(OnlyCandidate(search).error, LinkError::NotChosen);
  EXPECT_EQ(hid_fake::devices[0].opens, 1) << "each device opened once";
}

TEST_F(OneDevice, EveryReportGoesToTheChosenDeviceAndNoOther) {
  const DeviceSearch search = lib.Search();
  SequenceCounter = 7;
  // The target is an index into search.found, here the device on path 2. As the search is handed
  // in, the send makes none of its own, and the count of enumerations stays at 1.
  const SendResult r = SendSettings(lib, SendRequest{}, Settings, search, SendTarget{1});
  EXPECT_TRUE(r.Delivered());
  ASSERT_TRUE(r.device.has_value());
  EXPECT_EQ(r.device->serial, "KV-0042");
  EXPECT_EQ(WrittenTo(ControllerPath(2)), 42u);
  EXPECT_EQ(WrittenTo(ControllerPath(1)), 0u);
  EXPECT_EQ(hid_fake::devices[0].opens, 1) << "only the search opened the other";
  EXPECT_EQ(hid_fake::enumerations, 1);
  // Each report's kind, group, tab and number, as sent.
  ASSERT_EQ(r.reports.size(), 42u);
  EXPECT_EQ(r.reports[0].kind, PacketKind::TCH1);
  EXPECT_EQ(r.reports[0].seq, 8);
  // Entry 10 follows the nine packets of tabs 0 to 3 and OTA of series 1, so it is OTB of that
  // series, with group 0x80 on tab 4.
  EXPECT_EQ(r.reports[10].kind, PacketKind::OTB);
  EXPECT_EQ(r.reports[10].param, 1);
  EXPECT_EQ(r.reports[10].group, 0x80);
  EXPECT_EQ(r.reports[10].tab, 4);
  EXPECT_EQ(r.reports[41].kind, PacketKind::MQT3);
  EXPECT_EQ(r.reports[41].tab, 8);
}

TEST_F(OneDevice, SeveralControllersAndNoChoiceSendNothing) {
  const SendResult r = SendSettings(lib, SendRequest{SendMode::OneTab, 7, false}, Settings);
  EXPECT_FALSE(r.Delivered());
  EXPECT_EQ(r.searchError, LinkError::NotChosen);
  EXPECT_FALSE(r.device.has_value());
  // Tab 7 has a single packet. It is still listed in the result, with the search's error, though
  // no write was tried.
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0].error, LinkError::NotChosen);
  EXPECT_TRUE(hid_fake::written.empty());
  EXPECT_EQ(hid_fake::writes, 0);
}

// Unplugged after report 10, and at once another controller on its path (as the system may
// give a freed path to the next device): nothing after report 10 reaches either one.
TEST_F(OneDevice, AfterTheDeviceIsGoneNothingMoreIsWrittenAnywhere) {
  const DeviceSearch search = lib.Search();
  // Keys count from 0, so this runs after the tenth write. The newcomer has the same path, maker
  // and product, and just its identity differs; a send that compared the path or name alone would
  // go on writing to it.
  hid_fake::afterWrite[9] = [] {
    hid_fake::Unplug(ControllerPath(1));
    hid_fake::Add(ControllerPath(1), kMaker, kProduct).identity = "another device";
  };
  const SendResult r = SendSettings(lib, SendRequest{}, Settings, search, SendTarget{0});
  EXPECT_EQ(r.DeliveredCount(), 10u);
  for (std::size_t i = 10; i < r.reports.size(); ++i) EXPECT_EQ(r.reports[i].error, LinkError::Unplugged) << i;
  EXPECT_EQ(hid_fake::writes, 10) << "the replaced path was opened, found to be another device, and left";
  EXPECT_EQ(WrittenTo(ControllerPath(2)), 0u);
  EXPECT_EQ(lib.lastError, LinkError::Unplugged);
}

TEST_F(OneDevice, AGoneDeviceFailsTheRestWithoutTryingThem) {
  const DeviceSearch search = lib.Search();
  // The chosen device vanishes after the first report and nothing takes its path. The three
  // reports left are marked Unplugged without a write, which keeps the count of writes at 1.
  hid_fake::afterWrite[0] = [] { hid_fake::Unplug(ControllerPath(2)); };
  const SendResult r = SendSettings(lib, SendRequest{SendMode::OneTab, 0, false}, Settings, search, SendTarget{1});
  ASSERT_EQ(r.reports.size(), 4u);
  EXPECT_TRUE(r.reports[0].Delivered());
  EXPECT_EQ(r.reports[1].error, LinkError::Unplugged);
  EXPECT_EQ(r.reports[3].error, LinkError::Unplugged);
  EXPECT_EQ(hid_fake::writes, 1);
}

// A report that doesn't come back in time fails with NoAnswer; while it is still out, the rest
// fail at once, so the send ends one timeout after the controller stopped answering.
TEST_F(OneDevice, AReportWithoutAnswerBoundsTheSend) {
  lib.reportTimeout = std::chrono::milliseconds(100);
  const DeviceSearch search = lib.Search();
  hid_fake::slowWrites[2] = std::chrono::milliseconds(600);
  const auto start = std::chrono::steady_clock::now();
  const SendResult r = SendSettings(lib, SendRequest{}, Settings, search, SendTarget{0});
  const auto took = std::chrono::steady_clock::now() - start;
  // The limit lies between one timeout of 100 ms and the 600 ms for which the write is held.
  // Waiting for the held write to return would exceed it, and so would a fresh timeout for each of
  // the 40 reports that fail.
  EXPECT_LT(took, std::chrono::milliseconds(400));
  ASSERT_EQ(r.reports.size(), 42u);
  EXPECT_EQ(r.DeliveredCount(), 2u);
  for (std::size_t i = 2; i < 42; ++i) EXPECT_EQ(r.reports[i].error, LinkError::NoAnswer) << i;
  // Two delivered reports and the held one make three writes; the other 39 fail without being
  // tried.
  EXPECT_EQ(hid_fake::writes, 3) << "nothing written after the report that is still out";
  // The report held back comes back in its own time, and its handle is closed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The send returned before its third write did, so that write is still running here. The test
  // waits for it before reading the final counts, and the deadline keeps it from hanging if the
  // write never returns.
  while (hid_fake::returned < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(hid_fake::returned, 3);
  // The held report does end up among the written ones, although the send reported NoAnswer for
  // it: that error means no answer in time, not that the device got nothing.
  EXPECT_EQ(hid_fake::written.size(), 3u);
}

TEST_F(OneDevice, ASlowButTimelyReportIsDelivered) {
  // The write takes 50 ms of the 300 allowed, so a slow answer alone is no failure, and the second
  // packet of the tab follows as usual.
  lib.reportTimeout = std::chrono::milliseconds(300);
  const DeviceSearch search = lib.Search();
  hid_fake::slowWrites[0] = std::chrono::milliseconds(50);
  const SendResult r = SendSettings(lib, SendRequest{SendMode::OneTab, 1, false}, Settings, search, SendTarget{0});
  EXPECT_TRUE(r.Delivered());
  EXPECT_EQ(hid_fake::written.size(), 2u);
}

// A device that couldn't be asked its name may be the controller: it is one of the candidates,
// and as the only one the send goes to it (and says why it failed).
TEST_F(FakeHidTest, ABusyDeviceIsTheOneCandidate) {
  hid_fake::Add(ControllerPath(4), kMaker, kProduct).openError = LinkError::DeviceBusy;
  hid_fake::Add(ControllerPath(5), u"Other", u"Thing");
  FakeLib lib;
  const DeviceSearch search = lib.Search();
  ASSERT_EQ(search.found.size(), 2u);
  EXPECT_EQ(search.found[0].state, LinkError::DeviceBusy);
  EXPECT_EQ(search.found[0].name, "Unknown device");
  EXPECT_FALSE(search.found[1].controller);
  // The second device could be opened and showed another name, so it is ruled out though it is
  // listed among the found. The first never told its name and stays possible, which leaves one
  // candidate and no need to choose.
  EXPECT_EQ(search.Candidates(), std::vector<std::size_t>{0});
  // Without a search handed in, the send makes its own and picks the same device. Its one packet
  // then fails with the device's own error, DeviceBusy, and not with NoDevice.
  const SendResult r = SendSettings(lib, SendRequest{SendMode::OneTab, 3, false}, Settings);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0].error, LinkError::DeviceBusy);
}

TEST(HidAccessObject, OneInstanceUsableAtOnce) {
  HIDLibrary<DataUSB_t>& a = HidAccess();
  EXPECT_EQ(&a, &HidAccess());
  const std::uint16_t counter = SequenceCounter;
  // The last tab is 8, so 9 selects no packets, and the call returns before any search. That lets
  // the test run on the shared instance whatever devices the machine has.
  EXPECT_TRUE(SendSettings(SendMode::OneTab, 9, false));  // no packet, nothing touched
  EXPECT_EQ(SequenceCounter, counter);
  EXPECT_EQ(LastLinkError(), LinkError::None);
}

}  // namespace
}  // namespace kvor::testing
