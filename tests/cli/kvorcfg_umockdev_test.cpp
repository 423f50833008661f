// kvorcfg send and devices end to end, against the virtual controller of the hidraw tests:
// the program runs as its own process under umockdev-wrapper and finds the mocked devices.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "configfile/Savetofile.h"
#include "run_tool.h"
#include "umockdev_controller.h"

namespace kvor::testing {
namespace {

namespace fs = std::filesystem;

class KvorcfgSend : public UmockdevController {
 protected:
  void SetUp() override {
    UmockdevController::SetUp();
    if (HasFatalFailure()) return;
    dir_ = fs::temp_directory_path() /
           ("kvorcfg_send_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const std::vector<std::uint8_t> image = WriteConfigImage(Settings);
    std::ofstream(File(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // No start-values file of the user's: the built-in values.
    env_ = {{"XDG_CONFIG_HOME", dir_.string()}, {"HOME", dir_.string()}, {"LC_ALL", "C.UTF-8"}};
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
    UmockdevController::TearDown();
  }

  std::string File() const { return (dir_ / "settings.kcfg").string(); }
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, env_); }

  // What `kvorcfg packets` prints for the same file and options, one report per line.
  std::vector<std::string> PacketLines(std::vector<std::string> options) {
    options.insert(options.begin(), {"packets", File(), "--secrets"});
    const ToolResult r = Run(options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    for (const auto& report : ReportsTo("/dev/hidraw0")) lines.push_back(Hex(report));
    return lines;
  }

  fs::path dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(KvorcfgSend, DeliversEveryReportThatPacketsPrints) {
  Add({.number = 0});
  const ToolResult r = Run({"send", File(), "--voltmeter"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> reports = ReportLines();
  EXPECT_EQ(reports.size(), 42u);
  EXPECT_EQ(reports, PacketLines({"--voltmeter"}));
}

TEST_F(KvorcfgSend, OneTabSendsThatTabsPackets) {
  Add({.number = 0});
  const ToolResult r = Run({"send", File(), "--tab", "5"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> reports = ReportLines();
  ASSERT_EQ(reports.size(), 4u);  // DO 1, DO 2, DI, PER
  EXPECT_EQ(reports, PacketLines({"--tab", "5"}));
  EXPECT_EQ(Run({"send", File(), "--tab", "12"}).exitCode, 0) << "a tab the window hasn't";
  EXPECT_EQ(ReportLines().size(), 4u);
}

TEST_F(KvorcfgSend, FailsWithTheReasonWhenNothingIsDelivered) {
  const ToolResult absent = Run({"send", File()});
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_EQ(absent.err, "kvorcfg: отправка не удалась: контроллер не найден\n");

  Add({.number = 0});
  const int holder = ::open("/dev/hidraw0", O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const ToolResult busy = Run({"send", File(), "--tab", "3"});
  ::close(holder);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_EQ(busy.err, "kvorcfg: отправка не удалась (/dev/hidraw0): устройство занято другой программой\n");
  EXPECT_TRUE(recorder_.Calls().empty());

  recorder_.refused = {0};
  const ToolResult refused = Run({"send", File(), "--tab", "3"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "kvorcfg: отправка не удалась (/dev/hidraw0): контроллер не принял данные\n");
}

TEST_F(KvorcfgSend, ADeviceThatIsNoControllerIsNotNamedAsTheOneThatFailed) {
  // It has the controller's ids and another name: looked at, not sent to.
  Add({.number = 5, .productText = "<KVOR>"});
  const ToolResult other = Run({"send", File()});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_EQ(other.err, "kvorcfg: отправка не удалась: контроллер не найден\n");
  EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(KvorcfgSend, NamesTheDeviceItSendsToAndWarnsOfSeveral) {
  Add({.number = 0, .productText = "<KVOR>"});  // not the controller
  Add({.number = 1});
  const ToolResult one = Run({"send", File(), "--tab", "3"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "отправлено в /dev/hidraw1\n");
  EXPECT_EQ(one.err, "");

  // Two identical controllers: everything goes to the first, and the user is told.
  Add({.number = 2});
  const ToolResult two = Run({"send", File(), "--tab", "3"});
  EXPECT_EQ(two.exitCode, 0) << two.err;
  EXPECT_EQ(two.out, "отправлено в /dev/hidraw1\n");
  EXPECT_EQ(two.err,
            "kvorcfg: предупреждение: подключено контроллеров: 2 (/dev/hidraw1, /dev/hidraw2); "
            "отправка идёт первому, /dev/hidraw1\n");
  EXPECT_EQ(ReportsTo("/dev/hidraw1").size(), 2u);
}

TEST_F(KvorcfgSend, AFileWithoutAnySectionSendsNothing) {
  Add({.number = 0});
  std::ofstream(dir_ / "notes.txt") << "not a configuration\n";
  const ToolResult r = Run({"send", (dir_ / "notes.txt").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("не найден ни один раздел конфигурации"), std::string::npos) << r.err;
  EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(KvorcfgSend, DevicesMarksTheControllerThatASendWouldUse) {
  EXPECT_EQ(Run({"devices"}).err, "kvorcfg: контроллер не найден\n");
  EXPECT_EQ(Run({"devices"}).exitCode, 1);

  Add({.number = 0, .productText = "<KVOR>"});
  Add({.number = 1});
  Add({.number = 2});
  const ToolResult r = Run({"devices"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "  /dev/hidraw0  \"Plenvokar-O.D. <KVOR>\"\n"
            "* /dev/hidraw1  \"Plenvokar-O.D. <KVOR> \"\n"
            "  /dev/hidraw2  \"Plenvokar-O.D. <KVOR> \"\n");
}

}  // namespace
}  // namespace kvor::testing
