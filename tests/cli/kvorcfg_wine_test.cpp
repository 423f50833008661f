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
};

TEST_F(KvorcfgExeSend, AFullSendDeliversTheReportsThatPacketsPrints) {
  Add({.number = 0, .stringsOnNode = true});
  StartWine();
  if (HasFatalFailure()) return;

  const ToolResult devices = Exe({"devices"});
  EXPECT_EQ(devices.exitCode, 0) << devices.err;
  const std::vector<std::string> listed = Lines(devices.out);
  ASSERT_EQ(listed.size(), 1u) << devices.out;
  EXPECT_EQ(listed[0].rfind("* \\\\?\\hid#vid_0912&pid_a077", 0), 0u) << listed[0];
  EXPECT_NE(listed[0].find("  \"Plenvokar-O.D. <KVOR> \""), std::string::npos) << listed[0];

  const ToolResult r = Exe({"send", ExeFile()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The device that took the reports, by the path that devices lists.
  EXPECT_EQ(r.out, "отправлено в " + listed[0].substr(2, listed[0].find("  \"") - 2) + "\n");
  const std::vector<std::string> reports = ReportLines("/dev/hidraw0");
  EXPECT_EQ(reports.size(), 42u);
  EXPECT_EQ(reports, PacketLines({}));
  EXPECT_EQ(FeatureReports(), 42u);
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
  // The first one listed lacks the blank and is not the controller; the second is.
  EXPECT_EQ(listed[0].rfind("  \\\\?\\hid#vid_0912&pid_a077", 0), 0u) << devices.out;
  EXPECT_NE(listed[0].find("  \"Plenvokar-O.D. <KVOR>\""), std::string::npos) << devices.out;
  EXPECT_EQ(listed[1].rfind("* \\\\?\\hid#vid_0912&pid_a077", 0), 0u) << devices.out;
  EXPECT_NE(listed[1].find("  \"Plenvokar-O.D. <KVOR> \""), std::string::npos) << devices.out;

  const ToolResult r = Exe({"send", ExeFile()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "отправлено в " + listed[1].substr(2, listed[1].find("  \"") - 2) + "\n");
  EXPECT_EQ(ReportLines("/dev/hidraw0"), std::vector<std::string>{});
  EXPECT_EQ(ReportLines("/dev/hidraw1"), PacketLines({}));
}

TEST_F(KvorcfgExeSend, ARefusedReportFailsTheSendAndTheOthersStillGo) {
  Add({.number = 0, .stringsOnNode = true});
  recorder_.refused = {4};  // the fifth
  StartWine();
  if (HasFatalFailure()) return;
  const ToolResult r = Exe({"send", ExeFile()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("kvorcfg: отправка не удалась (\\\\?\\hid#vid_0912&pid_a077", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("): контроллер не принял данные\n"), std::string::npos) << r.err;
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
  EXPECT_EQ(r.err, "kvorcfg: отправка не удалась: контроллер не найден\n");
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
