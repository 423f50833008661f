// The device search and the report of HIDLibrary, over the scripted layer.
#include <cstring>
#include <optional>
#include <ostream>

#include "hid_fake_fixture.h"

namespace kvor::testing {
namespace {

using HidSearch = FakeHidTest;

// Encodes the global Settings, which FakeHidTest::SetUp resets, so it belongs inside a test of
// that fixture. Calls with unchanged settings are meant to give interchangeable packets; the tests
// here care about delivery, not content.
ParamPacket SomePacket() {
  ParamPacket p;
  EncodePacket(Settings, PacketKind::DIS, 0, false, 0x1234, p);
  return p;
}

struct NameCase {
  const char* what;
  // nullopt stands for a string that the layer can't read, which differs from an empty one: the
  // first gives "Unknown device", the second an empty name.
  std::optional<std::u16string> manufacturer;
  std::optional<std::u16string> product;
  std::string name;  // expected entry of deviceNames
  bool controller;   // taken for the controller
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class DeviceNames : public HidSearch, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeviceNames, NameAndMatch) {
  const NameCase& c = GetParam();
  // The device gets the controller's path, so it passes the filter on ids and its strings alone
  // decide the outcome.
  hid_fake::Device& d = hid_fake::Add(ControllerPath(), u"", u"");
  d.manufacturer = c.manufacturer;
  d.product = c.product;
  FakeLib lib;
  EXPECT_EQ(SendPacket(lib, SomePacket()), c.controller);
  EXPECT_EQ(lib.deviceNames[ControllerPath()], c.name);
  // A match sends exactly one report; a wrong name must keep the packet from reaching the device
  // at all.
  EXPECT_EQ(hid_fake::written.size(), c.controller ? 1u : 0u);
  if (!c.controller) {
    EXPECT_EQ(lib.lastError, LinkError::NoDevice);
  }
}

// 300 characters of two bytes are 600 bytes, more than the 500-byte buffer. That has room for 250
// units, and the last is needed for the terminator.
const std::u16string kLong(300, u'M');

// The rows pin how a name is built and compared. A maker of up to two characters is the whole
// name; from three on, a blank and the product follow, so "Ple" and "x" give "Ple x". The
// comparison is exact, including letter case and the blank at the end. Cyrillic text comes out as
// one byte per character, in Windows-1251.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeviceNames,
    ::testing::Values(
        NameCase{"Controller", kMaker, kProduct, "Plenvokar-O.D. <KVOR> ", true},
        NameCase{"LastBlankMissing", kMaker, u"<KVOR>", "Plenvokar-O.D. <KVOR>", false},
        NameCase{"TwoCharacterMaker", u"Pl", kProduct, "Pl", false},
        NameCase{"TwoCharacterMakerSpellingIt", u"Pl", u"envokar-O.D. <KVOR> ", "Pl", false},
        NameCase{"ThreeCharacterMaker", u"Ple", u"x", "Ple x", false},
        NameCase{"EmptyMaker", u"", kProduct, "", false},
        NameCase{"OtherCase", u"plenvokar-o.d.", u"<kvor> ", "plenvokar-o.d. <kvor> ", false},
        // The manufacturer and the separator alone spell the name: without its product the
        // device must not pass.
        NameCase{"ProductUnreadable", u"Plenvokar-O.D. <KVOR>", std::nullopt, "Unknown device",
                 false},
        NameCase{"MakerUnreadable", std::nullopt, kProduct, "Unknown device", false},
        NameCase{"Cyrillic", u"Пленвокар", u"КВОР", "\xCF\xEB\xE5\xED\xE2\xEE\xEA\xE0\xF0 \xCA\xC2\xCE\xD0",
                 false},
        // A string that fills the 500-byte buffer without a terminator ends at 249 characters.
        NameCase{"OverlongStrings", kLong, kLong,
                 std::string(249, 'M') + " " + std::string(249, 'M'), false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

// A device named like the controller whose interface doesn't carry its ids. (Upper-case ids in
// a Windows path are no ids: hid_windows_path_test.)
TEST_F(HidSearch, InterfaceWithoutTheControllersIdsIsNeverOpened) {
  // Near misses of the first model's ids (the next free product id, the next vendor, the two
  // swapped), none of them a model's, and ids the layer couldn't read.
  constexpr UsbIds model = kControllerModels[0].ids;
  // Evaluated at compile time, so if the vendor had no free product id left, the throw in
  // FreeIdsAfter would stop the build.
  constexpr UsbIds nextProduct = FreeIdsAfter(model);
  constexpr UsbIds nextVendor{static_cast<std::uint16_t>(model.vendor + 1), model.product};
  constexpr UsbIds swapped{model.product, model.vendor};
  // These two are computed without looking at the table. Should a later model take one of them,
  // the build stops here instead of the test failing for an unclear reason.
  static_assert(ModelWithIds(nextVendor) == nullptr && ModelWithIds(swapped) == nullptr);
  const std::optional<UsbIds> others[] = {std::nullopt, nextProduct, nextVendor, swapped, kMouseIds};
  for (const std::optional<UsbIds>& ids : others) {
    // SetUp runs once per test, not per round. Without this reset the devices would pile up and
    // devices[0] would remain that of the first round.
    hid_fake::Reset();
    // Path and strings resemble the controller's, so the ids reported by the layer are the one
    // thing that can keep the device out.
    hid_fake::Add(HidPath("VID_0912&PID_A077", 0), kMaker, kProduct).ids = ids;
    FakeLib lib;
    EXPECT_EQ(lib.Enumerate(), 0);
    EXPECT_FALSE(SendPacket(lib, SomePacket()));
    EXPECT_EQ(hid_fake::devices[0].opens, 0) << "a device outside the filter is never opened";
    EXPECT_TRUE(lib.deviceNames.empty());
    EXPECT_EQ(lib.lastError, LinkError::NoDevice);
  }
}

TEST_F(HidSearch, FirstRightlyNamedDeviceWins) {
  hid_fake::Add(MousePath(), kMaker, kProduct).ids = kMouseIds;  // not the controller's ids
  hid_fake::Add(ControllerPath(1), u"Plenvokar-O.D.", u"<KVOR>");
  hid_fake::Add(ControllerPath(2), kMaker, kProduct);
  hid_fake::Add(ControllerPath(3), kMaker, kProduct);
  FakeLib lib;
  const ParamPacket packet = SomePacket();
  ASSERT_TRUE(SendPacket(lib, packet));
  // The mouse is missing because its ids fail the filter. The wrongly named device 1 is listed,
  // since names are compared after listing.
  EXPECT_EQ(lib.devicePaths, (std::vector<std::string>{ControllerPath(1), ControllerPath(2),
                                                       ControllerPath(3)}));
  EXPECT_EQ(lib.selectedPath, ControllerPath(2));
  ASSERT_EQ(hid_fake::written.size(), 1u);
  EXPECT_EQ(hid_fake::written[0].path, ControllerPath(2));
  EXPECT_EQ(hid_fake::devices[0].opens, 0);
  // This single open is the one that reads the name; the write goes to device 2 and doesn't touch
  // this one.
  EXPECT_EQ(hid_fake::devices[3].opens, 1) << "every matching interface is named";
}

TEST_F(HidSearch, ReportIsIdZeroThenThePacket) {
  hid_fake::Add(ControllerPath(), kMaker, kProduct);
  FakeLib lib;
  const ParamPacket packet = SomePacket();
  ASSERT_TRUE(SendPacket(lib, packet));
  ASSERT_EQ(hid_fake::written.size(), 1u);
  const std::vector<std::uint8_t>& report = hid_fake::written[0].bytes;
  // One byte of report id and 41 bytes of packet.
  ASSERT_EQ(report.size(), 42u);
  EXPECT_EQ(report[0], 0);  // report id
  EXPECT_EQ(report[1], 0);  // the packet's reserved byte
  EXPECT_EQ(std::memcmp(report.data() + 1, &packet, sizeof packet), 0);
}

TEST_F(HidSearch, SelectedPathKeptWhenNothingMatches) {
  hid_fake::Add(ControllerPath(7), kMaker, kProduct);
  FakeLib lib;
  ASSERT_TRUE(SendPacket(lib, SomePacket()));
  ASSERT_EQ(lib.selectedPath, ControllerPath(7));

  // Empties the scripted bus while `lib` keeps its state, so the next send has to search again and
  // finds nothing.
  hid_fake::devices.clear();  // unplugged
  EXPECT_FALSE(SendPacket(lib, SomePacket()));
  EXPECT_EQ(lib.selectedPath, ControllerPath(7));
  EXPECT_TRUE(lib.devicePaths.empty());
  // Uses count because operator[] would insert the missing key and so hide a removed name.
  EXPECT_EQ(lib.deviceNames.count(ControllerPath(7)), 1u) << "names are never removed";
  EXPECT_EQ(lib.lastError, LinkError::NoDevice);
}

TEST_F(HidSearch, SelectBeyondTheListEnumeratesAgain) {
  hid_fake::Add(ControllerPath(0), kMaker, kProduct);
  FakeLib lib;
  // The list is still empty at this point, so this call has to enumerate before index 0 exists.
  ASSERT_TRUE(lib.Select(0));
  const int before = hid_fake::enumerations;
  EXPECT_FALSE(lib.Select(1));
  // The largest unsigned value: adding 1 to it would wrap to 0, so a bounds check written that way
  // would let it through.
  EXPECT_FALSE(lib.Select(~0u));
  // Each of the two failed calls searches once more, and neither changes the selected path.
  EXPECT_EQ(hid_fake::enumerations, before + 2);
  EXPECT_EQ(lib.selectedPath, ControllerPath(0));

  hid_fake::Add(ControllerPath(1), u"x", u"y");  // plugged in since
  EXPECT_TRUE(lib.Select(1));
  EXPECT_EQ(lib.selectedPath, ControllerPath(1));
  // The maker has a single character, so the name ends there and the product "y" is left out.
  EXPECT_EQ(lib.SelectedName(), "x");
}

TEST_F(HidSearch, SelectedNameOfAnUnnamedPathIsEmptyAndKept) {
  FakeLib lib;
  lib.selectedPath = "\\\\?\\hid#gone";
  EXPECT_EQ(lib.SelectedName(), "");
  // Asking for the name leaves an entry with an empty name behind, so a lookup by SelectedName
  // changes deviceNames.
  EXPECT_EQ(lib.deviceNames.count("\\\\?\\hid#gone"), 1u);
}

struct OpenCase {
  const char* what;
  LinkError openError;
  // Counts the opens that still succeed. With 1, the search opens the device and reads its name,
  // and the second open, for the write, fails.
  int openErrorFrom;  // 0: the search can't open it; 1: it goes between search and write
  std::string name;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

class FailingOpens : public HidSearch, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FailingOpens, SendFailsWithTheReason) {
  const OpenCase& c = GetParam();
  hid_fake::Device& d = hid_fake::Add(ControllerPath(), kMaker, kProduct);
  d.openError = c.openError;
  d.openErrorFrom = c.openErrorFrom;
  FakeLib lib;
  EXPECT_FALSE(SendPacket(lib, SomePacket()));
  EXPECT_EQ(lib.deviceNames[ControllerPath()], c.name);
  EXPECT_EQ(lib.lastError, c.openError);
  EXPECT_TRUE(hid_fake::written.empty());
  // `writes` counts attempts, including refused ones, so 0 means that no write was even tried.
  EXPECT_EQ(hid_fake::writes, 0);
}

// The expected name shows how far the send came: "Unknown device" when the search couldn't open
// the interface, the full name when the failure came later. In both cases the reason from the
// layer arrives in lastError unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rules, FailingOpens,
    ::testing::Values(OpenCase{"HeldByAnotherProgram", LinkError::DeviceBusy, 0, "Unknown device"},
                      OpenCase{"AccessDenied", LinkError::AccessDenied, 0, "Unknown device"},
                      OpenCase{"GoneBeforeTheWrite", LinkError::NoDevice, 1,
                               "Plenvokar-O.D. <KVOR> "},
                      OpenCase{"BusyBeforeTheWrite", LinkError::DeviceBusy, 1,
                               "Plenvokar-O.D. <KVOR> "}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.what); });

// Both interfaces carry the controller's ids, but one can't be opened and the other has a
// different name. The result must be DeviceBusy, not NoDevice, because the busy one may be the
// controller.
TEST_F(HidSearch, BusyControllerBesideAnotherDeviceIsReportedBusy) {
  hid_fake::Device& held = hid_fake::Add(ControllerPath(0), kMaker, kProduct);
  held.openError = LinkError::DeviceBusy;
  hid_fake::Add(ControllerPath(1), u"Other", u"thing");
  FakeLib lib;
  EXPECT_FALSE(SendPacket(lib, SomePacket()));
  EXPECT_EQ(lib.lastError, LinkError::DeviceBusy);
}

TEST_F(HidSearch, RefusedReport) {
  hid_fake::Add(ControllerPath(), kMaker, kProduct);
  // Holds the numbers of the writes to refuse, counted from 0: the first fails and the second goes
  // through.
  hid_fake::refusedWrites = {0};
  FakeLib lib;
  EXPECT_FALSE(SendPacket(lib, SomePacket()));
  EXPECT_EQ(hid_fake::writes, 1);
  EXPECT_EQ(lib.lastError, LinkError::ReportRefused);
  EXPECT_TRUE(SendPacket(lib, SomePacket())) << "the next report goes out again";
  // Callers have to go by the return value first; lastError describes the latest failure and may
  // be older than the latest send.
  EXPECT_EQ(lib.lastError, LinkError::ReportRefused) << "a success doesn't clear the reason";
}

TEST_F(HidSearch, WithoutTheHidLibraryNothingIsListed) {
  hid_fake::Add(ControllerPath(), kMaker, kProduct);
  hid_fake::available = false;
  FakeLib lib;
  EXPECT_FALSE(SendPacket(lib, SomePacket()));
  EXPECT_EQ(lib.lastError, LinkError::LibraryUnavailable);
  // The missing library is noticed before any device is touched.
  EXPECT_EQ(hid_fake::devices[0].opens, 0);
}

TEST_F(HidSearch, FailedEnumerationListsNothing) {
  hid_fake::Add(ControllerPath(), kMaker, kProduct);
  // The device is still plugged in, but a failed enumeration counts as an empty list, so the send
  // reports NoDevice.
  hid_fake::enumerationFails = true;
  FakeLib lib;
  EXPECT_EQ(lib.Enumerate(), 0);
  EXPECT_FALSE(SendPacket(lib, SomePacket()));
  EXPECT_EQ(lib.lastError, LinkError::NoDevice);
}

TEST_F(HidSearch, EnumerationRenamesAndForgetsOnlyThePathList) {
  hid_fake::Device& d = hid_fake::Add(ControllerPath(), u"Old", u"name");
  FakeLib lib;
  ASSERT_EQ(lib.Enumerate(), 1);
  EXPECT_EQ(lib.deviceNames[ControllerPath()], "Old name");
  // Changes the strings under the same path, so the second enumeration must overwrite the stored
  // name.
  d.manufacturer = kMaker;
  d.product = kProduct;
  ASSERT_EQ(lib.Enumerate(), 1);
  EXPECT_EQ(lib.deviceNames[ControllerPath()], "Plenvokar-O.D. <KVOR> ");
  // Still one entry after two enumerations: the path list is rebuilt, not appended to.
  EXPECT_EQ(lib.devicePaths.size(), 1u);
}

// The two texts differ in their first letter: a capital for the window, lower case for the command
// line, while HID keeps its capitals. For None both must be empty strings and not null, which
// EXPECT_STREQ tells apart.
TEST(LinkErrorTexts, WindowAndCommandLine) {
  struct Row {
    LinkError error;
    const char* window;
    const char* cli;
  };
  const Row rows[] = {
      {LinkError::None, "", ""},
      {LinkError::NoDevice, "Контроллер не найден", "контроллер не найден"},
      {LinkError::AccessDenied, "Нет доступа к устройству", "нет доступа к устройству"},
      {LinkError::DeviceBusy, "Устройство занято другой программой", "устройство занято другой программой"},
      {LinkError::ReportRefused, "Контроллер не принял данные", "контроллер не принял данные"},
      {LinkError::LibraryUnavailable, "Библиотека HID недоступна", "библиотека HID недоступна"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(LinkErrorText(r.error), r.window);
    EXPECT_STREQ(LinkErrorShortText(r.error), r.cli);
  }
}

}  // namespace
}  // namespace kvor::testing
