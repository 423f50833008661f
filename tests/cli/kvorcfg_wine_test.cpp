// The Windows HID layer end to end: kvorcfg.exe under Wine sends to the virtual controller of
// the hidraw tests. Wine's winebus.sys has a hidraw bus, which finds the mocked hidraw nodes
// when Wine's drivers start inside the testbed; Windows' SetupAPI and HID.DLL then see them as
// HID interfaces, and every HidD_SetFeature arrives as one HIDIOCSFEATURE(42) at the node.
//
// Runs under scripts/with-wine (a Wine prefix of its own) and umockdev-wrapper.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "configfile/Savetofile.h"
#include "run_tool.h"
#include "umockdev_controller.h"

namespace kvor::testing {
namespace {

namespace fs = std::filesystem;

// The interface class of HID devices, under which Wine lists the interfaces it made.
constexpr char kHidInterfaces[] =
    "HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses\\{4d1e55b2-f16f-11cf-88cb-001111000030}";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The path in a line of `kvorcfg devices`: "N  PATH  NAME  ...".
std::string PathOf(const std::string& line) {
  const std::size_t start = line.find("  ") + 2;
  return line.substr(start, line.find("  ", start) - start);
}

class KvorcfgExeSend : public UmockdevController {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run this test under scripts/with-wine";
    // winebus starts its hidraw bus only when SDL is off.
    const ToolResult r = RunProgram({"wine", "reg", "add",
                                     "HKLM\\System\\CurrentControlSet\\Services\\winebus", "/v",
                                     "Enable SDL", "/t", "REG_DWORD", "/d", "0", "/f"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  void SetUp() override {
    UmockdevController::SetUp();
    if (HasFatalFailure()) return;
    dir_ = fs::temp_directory_path() /
           ("kvorcfg_wine_" + std::to_string(ProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const std::vector<std::uint8_t> image = WriteConfigImage(Settings);
    std::ofstream(dir_ / "settings.kcfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // No start-values file of the user's: the built-in values, in both builds.
    env_ = {{"APPDATA", "Z:" + Dos(dir_.string())},
            {"XDG_CONFIG_HOME", dir_.string()},
            {"HOME", dir_.string()},
            {"LC_ALL", "C.UTF-8"}};
  }
  void TearDown() override {
    // The drivers that read the testbed go with it.
    RunProgram({"wineserver", "-k"});
    if (!dir_.empty()) fs::remove_all(dir_);
    UmockdevController::TearDown();
  }

  static std::string Dos(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
  }
  // The settings file as kvorcfg.exe names it: Wine's drive Z: is the root folder.
  std::string ExeFile() const { return "Z:" + Dos((dir_ / "settings.kcfg").string()); }

  // A virtual device with a serial number of this test's own: Wine names its interface by it,
  // so that an interface of an earlier test (the prefix's registry keeps them) is never taken
  // for it.
  void Add(VirtualDevice d) {
    static int devices = 0;
    d.serial = "t" + std::to_string(ProcessId()) + "n" + std::to_string(++devices);
    serials_.push_back(d.serial);
    interfaces_.push_back("vid_" + std::string(d.vendor) + "&pid_" + d.product + "#0&" + d.serial + "&");
    UmockdevController::Add(d);
  }

  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
  }

  // The interfaces that the registry lists as present (linked).
  static std::vector<std::string> LinkedInterfaces(const std::string& listing) {
    std::vector<std::string> linked;
    std::string key;
    for (const std::string& line : Lines(listing)) {
      if (line.rfind("HKEY_", 0) == 0) {
        key = Lower(line);
      } else if (line.find("Linked") != std::string::npos && line.find("0x1") != std::string::npos) {
        linked.push_back(key);
      }
    }
    return linked;
  }

  // Starts Wine's drivers inside the testbed, and waits until winebus has made a present HID
  // interface of every device added.
  void StartWine() {
    RunProgram({"wineserver", "-k"});
    const ToolResult boot = RunProgram({"wineboot", "-u"}, env_);
    ASSERT_EQ(boot.exitCode, 0) << boot.err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string listing;
    while (std::chrono::steady_clock::now() < deadline) {
      listing = RunProgram({"wine", "reg", "query", kHidInterfaces, "/s"}, env_).out;
      const std::vector<std::string> linked = LinkedInterfaces(listing);
      std::size_t present = 0;
      for (const std::string& wanted : interfaces_) {
        for (const std::string& key : linked) present += key.find(Lower(wanted)) != std::string::npos;
      }
      if (present == interfaces_.size()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    FAIL() << "Wine did not make a HID interface of every hidraw node in 90 s:\n" << listing;
  }

  // kvorcfg.exe with `args`; its CR LF line ends as LF.
  ToolResult Exe(std::vector<std::string> args, std::map<std::string, std::string> more = {}) {
    args.insert(args.begin(), {"wine", KVORCFG_EXE_PATH});
    std::map<std::string, std::string> env = env_;
    for (const auto& [k, v] : more) env[k] = v;
    ToolResult r = RunProgram(args, env);
    for (std::string* text : {&r.out, &r.err}) {
      for (std::size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at)) {
        text->erase(at, 1);
      }
    }
    return r;
  }

  // What the Linux build's `kvorcfg packets` prints for the same file and options, the bytes of
  // the passwords included.
  std::vector<std::string> PacketLines(std::vector<std::string> options) {
    options.insert(options.begin(), {"packets", (dir_ / "settings.kcfg").string(), "--secrets"});
    const ToolResult r = RunTool(options, env_);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Lines(r.out);
  }

  // The feature reports that reached `node`, as packets prints them; every other ioctl that the
  // node got is no feature report.
  std::vector<std::string> ReportLines(const std::string& node) {
    std::vector<std::string> lines;
    for (const Ioctl& c : recorder_.Calls()) {
      if (c.request == kSetFeature42 && c.node == node) lines.push_back(Hex(c.bytes));
    }
    return lines;
  }
  std::size_t FeatureReports() {
    std::size_t n = 0;
    for (const Ioctl& c : recorder_.Calls()) n += c.request == kSetFeature42;
    return n;
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> interfaces_;  // the registry names of the devices added
  std::vector<std::string> serials_;     // and their serial numbers, in the order added
};

TEST_F(KvorcfgExeSend, AFullSendDeliversTheReportsThatPacketsPrints) {
  Add({.number = 0, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;

  const ToolResult devices = Exe({"devices"});
  EXPECT_EQ(devices.exitCode, 0) << devices.err;
  const std::vector<std::string> listed = Lines(devices.out);
  ASSERT_EQ(listed.size(), 1u) << devices.out;
  EXPECT_EQ(listed[0].rfind("1  \\\\?\\hid#vid_0912&pid_a077", 0), 0u) << listed[0];
  EXPECT_NE(listed[0].find("  \"Plenvokar-O.D. <KVOR> \""), std::string::npos) << listed[0];
  // The serial number that the device reports, and its state.
  EXPECT_NE(listed[0].find("  серийный номер " + serials_[0] + "  готов"), std::string::npos) << listed[0];

  const ToolResult r = Exe({"send", ExeFile()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // What was sent, and to the device that devices lists.
  EXPECT_EQ(r.out.rfind("Отправлено: все вкладки, 42 отчёта\nКонтроллер: " + PathOf(listed[0]), 0), 0u) << r.out;
  EXPECT_NE(r.out.find(", серийный номер " + serials_[0] + ".\n"), std::string::npos) << r.out;
  const std::vector<std::string> reports = ReportLines("/dev/hidraw0");
  EXPECT_EQ(reports.size(), 42u);
  EXPECT_EQ(reports, PacketLines({}));
  EXPECT_EQ(FeatureReports(), 42u);

  // Recorded in the user's folder of the Windows profile: the controller holds the file.
  const ToolResult history = Exe({"history"});
  EXPECT_EQ(history.exitCode, 0) << history.err;
  ASSERT_EQ(Lines(history.out).size(), 1u) << history.out;
  EXPECT_NE(history.out.find("(серийный номер " + serials_[0] + ")  все вкладки  доставлено 42 из 42"),
            std::string::npos)
      << history.out;
  const ToolResult sent = Exe({"diff", ExeFile(), "--sent"});
  EXPECT_EQ(sent.exitCode, 0) << sent.out << sent.err;
}

TEST_F(KvorcfgExeSend, OneTabSendsThatTabsPackets) {
  Add({.number = 0, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;
  const ToolResult r = Exe({"send", ExeFile(), "--tab", "5", "--voltmeter"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> reports = ReportLines("/dev/hidraw0");
  ASSERT_EQ(reports.size(), 4u);  // DO 1, DO 2, DI, PER
  EXPECT_EQ(reports, PacketLines({"--tab", "5", "--voltmeter"}));
}

TEST_F(KvorcfgExeSend, TheSecondDeviceGetsTheReportsWhenTheFirstLacksTheLastBlank) {
  Add({.number = 0, .productText = "<KVOR>", .stringsOnNode = true});
  Add({.number = 1, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;

  const ToolResult devices = Exe({"devices"});
  EXPECT_EQ(devices.exitCode, 0) << devices.err;
  const std::vector<std::string> listed = Lines(devices.out);
  ASSERT_EQ(listed.size(), 2u) << devices.out;
  // The controller is numbered; the one without the blank is listed after it as no controller.
  EXPECT_EQ(listed[0].rfind("1  \\\\?\\hid#vid_0912&pid_a077", 0), 0u) << devices.out;
  EXPECT_NE(listed[0].find("  \"Plenvokar-O.D. <KVOR> \""), std::string::npos) << devices.out;
  EXPECT_EQ(listed[1].rfind("-  \\\\?\\hid#vid_0912&pid_a077", 0), 0u) << devices.out;
  EXPECT_NE(listed[1].find("  \"Plenvokar-O.D. <KVOR>\""), std::string::npos) << devices.out;
  EXPECT_NE(listed[1].find("  не контроллер"), std::string::npos) << devices.out;

  const ToolResult r = Exe({"send", ExeFile()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Контроллер: " + PathOf(listed[0])), std::string::npos) << r.out;
  EXPECT_EQ(ReportLines("/dev/hidraw0"), std::vector<std::string>{});
  EXPECT_EQ(ReportLines("/dev/hidraw1"), PacketLines({}));
}

// Two controllers: nothing is sent until the user says which; both forms of --device send to
// the one named and to no other.
TEST_F(KvorcfgExeSend, TwoControllersAreRefusedUntilOneIsChosen) {
  Add({.number = 0, .stringsOnNode = true});
  Add({.number = 1, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;
  const ToolResult refused = Exe({"send", ExeFile()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err.rfind("kvorcfg: подключено контроллеров: 2; ничего не отправлено.", 0), 0u) << refused.err;
  const std::vector<std::string> listed = Lines(refused.err);
  ASSERT_EQ(listed.size(), 3u) << refused.err;
  EXPECT_EQ(FeatureReports(), 0u);

  // Which is which: the serial number of each, as Wine names the interface by it.
  const std::size_t second = listed[2].find(serials_[1]) != std::string::npos ? 2 : 1;
  const std::string node = second == 2 ? "/dev/hidraw1" : "/dev/hidraw0";
  const std::string other = second == 2 ? "/dev/hidraw0" : "/dev/hidraw1";
  const ToolResult byNumber = Exe({"send", ExeFile(), "--device", std::to_string(second)});
  EXPECT_EQ(byNumber.exitCode, 0) << byNumber.err;
  EXPECT_EQ(ReportLines(node), PacketLines({}));
  EXPECT_EQ(ReportLines(other).size(), 0u);

  const ToolResult byPath = Exe({"send", ExeFile(), "--tab", "7", "--device", PathOf(listed[3 - second])});
  EXPECT_EQ(byPath.exitCode, 0) << byPath.err;
  EXPECT_EQ(ReportLines(other).size(), 1u);
  EXPECT_EQ(ReportLines(node).size(), 42u);
}

// Unplugged after report 10 with a second controller attached: nothing after it reaches the
// second, and the message says how many arrived and which tabs did not.
TEST_F(KvorcfgExeSend, AControllerUnpluggedMidSendGetsNothingMoreAndNoOtherDoes) {
  const VirtualDevice first{.number = 0, .stringsOnNode = true};
  Add(first);
  Add({.number = 1, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;
  const ToolResult devices = Exe({"devices"});
  const std::vector<std::string> listed = Lines(devices.out);
  ASSERT_EQ(listed.size(), 2u) << devices.out << devices.err;
  const std::string path = PathOf(listed[0].find(serials_[0]) != std::string::npos ? listed[0] : listed[1]);
  recorder_.after[9] = [this, first] {
    umockdev_testbed_uevent(testbed_, ("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-0/1-0:1.0/0003:0912:A077.0/hidraw/hidraw0"), "remove");
    Remove(first);
  };
  const ToolResult r = Exe({"send", ExeFile(), "--device", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReportLines("/dev/hidraw0").size(), 10u);
  EXPECT_EQ(ReportLines("/dev/hidraw1").size(), 0u);
  EXPECT_EQ(r.err.rfind("kvorcfg: отправка не удалась: доставлено 10 из 42 отчётов\nОтчёты 11–", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Не доставлены вкладки: «Уставки отбора», «Дискр. вх и вых», «Давление», «ПИД», «MQTT».\n"),
            std::string::npos)
      << r.err;
}

TEST_F(KvorcfgExeSend, ARefusedReportFailsTheSendAndTheOthersStillGo) {
  Add({.number = 0, .stringsOnNode = true});
  recorder_.refused = {4};  // the fifth
  StartWine();
  if (HasFatalFailure()) return;
  const ToolResult r = Exe({"send", ExeFile()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("kvorcfg: отправка не удалась: доставлено 41 из 42 отчётов\n"
                        "Отчёт 5 из 42 (FST-1, вкладка «Уставки останова»): контроллер не принял данные.\n"
                        "Не доставлена вкладка «Уставки останова».\n"
                        "Контроллер: \\\\?\\hid#vid_0912&pid_a077", 0),
            0u)
      << r.err;
  // All 42 were written; the controller took all but the fifth.
  EXPECT_EQ(ReportLines("/dev/hidraw0"), PacketLines({}));
}

TEST_F(KvorcfgExeSend, NoControllerAmongTheHidDevices) {
  // A HID device that Wine does list, with other ids, and one with the right ids and a wrong name.
  Add({.number = 0, .vendor = "046d", .product = "c077", .stringsOnNode = true});
  Add({.number = 1, .manufacturerText = "Other", .productText = "Device", .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;
  const ToolResult r = Exe({"send", ExeFile(), "--tab", "3"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("kvorcfg: отправка не удалась: контроллер не найден\n"
                        "Найдено устройство с идентификаторами контроллера, но это не контроллер: ", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find(", имя «Other Device» (у контроллера «Plenvokar-O.D. <KVOR> »).\n"), std::string::npos)
      << r.err;
  const ToolResult devices = Exe({"devices"});
  EXPECT_EQ(devices.exitCode, 1);
  EXPECT_EQ(devices.err, "kvorcfg: контроллер не найден\n");
  EXPECT_EQ(Count(devices.out, "  \"Other Device\""), 1u) << devices.out;
  EXPECT_EQ(devices.out.find("vid_046d"), std::string::npos) << "other ids are not listed";
  EXPECT_EQ(FeatureReports(), 0u);
}

TEST_F(KvorcfgExeSend, WithoutTheHidLibraryNothingIsSent) {
  Add({.number = 0, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;
  const char* overrides = std::getenv("WINEDLLOVERRIDES");
  const std::string noHid = (overrides && *overrides ? std::string(overrides) + ";" : "") + "hid=";
  const ToolResult r = Exe({"send", ExeFile()}, {{"WINEDLLOVERRIDES", noHid}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "kvorcfg: отправка не удалась: библиотека HID недоступна\n");
  EXPECT_EQ(FeatureReports(), 0u);
  // With the library the same device takes the send.
  const ToolResult again = Exe({"send", ExeFile(), "--tab", "3"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(FeatureReports(), 1u);
}

}  // namespace
}  // namespace kvor::testing
