// SendSettings over the scripted layer: which packets, in which order, and what a failure does.
#include <ostream>
#include <string>
#include <utility>

#include "hid_fake_fixture.h"

namespace kvor::testing {
namespace {

using K = PacketKind;

// The reports written are, in order, the expected packets with consecutive sequence numbers
// after `seq`.
void ExpectReports(const Expected& expected, std::uint16_t seq, bool voltmeter) {
  ASSERT_EQ(hid_fake::written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    seq = After(seq);
    EXPECT_EQ(hid_fake::written[i].bytes,
              ReportOf(expected[i].first, expected[i].second, voltmeter, seq))
        << "report " << i << ", " << KindInfo(expected[i].first).name << " "
        << expected[i].second;
  }
}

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
  EXPECT_NE(ReportOf(K::HEA2, 0, true, 102), ReportOf(K::HEA2, 0, false, 102));
}

struct TabCase {
  int tab;
  std::vector<std::uint8_t> groups;  // group code of each packet, in order
};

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
  EXPECT_EQ(SequenceCounter, 1 + c.groups.size());

  // The same packets as in an all-groups send, cut out of it.
  const Expected all = AllGroupsOrder();
  std::size_t first = 0;
  for (int k = 0; k < c.tab; ++k) first += TabPackets(k).size();
  ExpectReports(Expected(all.begin() + static_cast<std::ptrdiff_t>(first),
                         all.begin() + static_cast<std::ptrdiff_t>(first + c.groups.size())),
                1, false);
}

std::vector<std::uint8_t> OtGroups() {
  std::vector<std::uint8_t> g;
  for (std::uint8_t s = 0; s < 8; ++s) g.insert(g.end(), 3, static_cast<std::uint8_t>(0x80 + s));
  return g;
}

INSTANTIATE_TEST_SUITE_P(Tabs, OneTab,
                         ::testing::Values(TabCase{0, {1, 1, 1, 1}}, TabCase{1, {2, 2}},
                                           TabCase{2, {3, 3}}, TabCase{3, {4}},
                                           TabCase{4, OtGroups()}, TabCase{5, {5, 6, 7, 8}},
                                           TabCase{6, {9}}, TabCase{7, {10}},
                                           TabCase{8, {11, 11, 11}}),
                         [](const ::testing::TestParamInfo<TabCase>& info) {
                           return "Tab" + std::to_string(info.param.tab);
                         });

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
  hid_fake::devices.pop_back();
  SequenceCounter = 10;
  EXPECT_FALSE(SendSettings(lib, SendMode::AllGroups, 0, false));
  EXPECT_EQ(SequenceCounter, 52);
  EXPECT_EQ(hid_fake::enumerations, 1);
  EXPECT_TRUE(hid_fake::written.empty());
  EXPECT_EQ(lib.lastError, LinkError::NoDevice);
}

TEST_F(Send, FailedDeliveryDoesNotStopTheOthers) {
  hid_fake::refusedWrites = {0};
  SequenceCounter = 1;
  EXPECT_FALSE(SendSettings(lib, SendMode::AllGroups, 0, false));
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
  EXPECT_EQ(hid_fake::written.size(), 2u);
  EXPECT_EQ(lib.lastError, LinkError::DeviceBusy);

  hid_fake::devices[1].openError = LinkError::None;
  EXPECT_TRUE(SendSettings(lib, SendMode::OneTab, 0, false));
  EXPECT_EQ(lib.lastError, LinkError::None) << "a new send starts without a reason";
}

TEST(HidAccessObject, OneInstanceUsableAtOnce) {
  HIDLibrary<DataUSB_t>& a = HidAccess();
  EXPECT_EQ(&a, &HidAccess());
  const std::uint16_t counter = SequenceCounter;
  EXPECT_TRUE(SendSettings(SendMode::OneTab, 9, false));  // no packet, nothing touched
  EXPECT_EQ(SequenceCounter, counter);
  EXPECT_EQ(LastLinkError(), LinkError::None);
}

}  // namespace
}  // namespace kvor::testing
