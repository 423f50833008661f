// kvorcfg send and devices end to end, against the virtual controller of the hidraw tests:
// the program runs as its own process under umockdev-wrapper and finds the mocked devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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

// Fixture for driving the program as a user would. A test plugs in virtual devices with Add,
// starts kvorcfg through Run, and compares its exit code and its exact output with the reports
// that recorder_ logged on the device side. The recorder belongs to one test and gathers the
// reports of each run in it, so counts and report indexes carry on from one send to the next
// unless a test clears them.
class KvorcfgSend : public UmockdevController {
 protected:
  void SetUp() override {
    UmockdevController::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
    // asked for here. Returning early keeps dir_ empty, which TearDown relies on.
    if (HasFatalFailure()) return;
    // The process id and the test name together give each test a folder of its own, even when
    // several test processes run at once.
    dir_ = fs::temp_directory_path() /
           ("kvorcfg_send_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const std::vector<std::uint8_t> image = WriteConfigImage(Settings);
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before any program is started to read it.
    std::ofstream(File(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // No start-values file of the user's: the built-in values. The record of the sends in the
    // test's folder.
    env_ = {{"XDG_CONFIG_HOME", dir_.string()},
            {"XDG_STATE_HOME", (dir_ / "state").string()},
            {"HOME", dir_.string()},
            {"LC_ALL", "C.UTF-8"}};
  }
  // GoogleTest calls TearDown even after a fatal failure in SetUp. An empty dir_ then means that
  // no folder was made and there is nothing to remove.
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
    UmockdevController::TearDown();
  }

  std::string File() const { return (dir_ / "settings.kcfg").string(); }
  // Has to agree with XDG_STATE_HOME in env_, since the program derives the folder from that
  // variable and the tests look for the entries here.
  fs::path RecordFolder() const { return dir_ / "state" / "kvor-configurator" / "sends"; }
  // Writes another configuration beside the default one and returns its path, for tests that
  // compare two files.
  std::string WriteFile(const std::string& name, const ControllerSettings& s) {
    const std::vector<std::uint8_t> image = WriteConfigImage(s);
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return (dir_ / name).string();
  }
  // The error_code form of the iterator yields an empty range when the folder doesn't exist, so
  // "no sends yet" is an empty list and not an exception. The names come in no particular order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(RecordFolder(), ignored)) names.push_back(e.path().filename().string());
    return names;
  }
  // Blocks until the program has ended, so the recorder can be examined as soon as it returns.
  // Whatever should happen during a send has to be set up in recorder_ beforehand.
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, env_); }

  // What `kvorcfg packets` prints for the same file and options, one report per line.
  std::vector<std::string> PacketLines(std::vector<std::string> options) {
    // The command and the file go in front of the caller's options: {"--tab", "5"} becomes
    // packets, the file, --secrets, --tab, 5.
    options.insert(options.begin(), {"packets", File(), "--secrets"});
    const ToolResult r = Run(options);
    // EXPECT and not ASSERT, because the fatal form returns without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The reports as hex text, to be compared line by line with PacketLines. Reads /dev/hidraw0
  // only; tests with a controller on another node call ReportsTo themselves.
  std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    for (const auto& report : ReportsTo("/dev/hidraw0")) lines.push_back(Hex(report));
    return lines;
  }

  // Empty until SetUp has got past the base class.
  fs::path dir_;
  // Handed to every start of the program, so that its settings and its record of sends stay inside
  // dir_.
  std::map<std::string, std::string> env_;
};

TEST_F(KvorcfgSend, DeliversEveryReportThatPacketsPrints) {
  Add({.number = 0});
  const ToolResult r = Run({"send", File(), "--voltmeter"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> reports = ReportLines();
  // The fixed count matters beside the comparison below: two empty lists would be equal as well.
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
  // An unknown tab number is a success with nothing to send. The recorder still holds the 4
  // reports of the first send, so a count that stays at 4 shows that this run added none.
  EXPECT_EQ(Run({"send", File(), "--tab", "12"}).exitCode, 0) << "a tab the window hasn't";
  EXPECT_EQ(ReportLines().size(), 4u);
}

TEST_F(KvorcfgSend, FailsWithTheReasonWhenNothingIsDelivered) {
  // Runs before any Add, so there is no device at all.
  const ToolResult absent = Run({"send", File()});
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_EQ(absent.err, "kvorcfg: отправка не удалась: контроллер не найден\n");

  Add({.number = 0});
  const int holder = ::open("/dev/hidraw0", O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // The lock belongs to this process's open file, so kvorcfg, opening the node for itself, finds
  // it taken. It must stay open until both runs below are over, as closing it frees the lock.
  // LOCK_NB makes the test fail instead of hang if the lock can't be had.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const ToolResult busy = Run({"send", File(), "--tab", "3"});
  const ToolResult listed = Run({"devices"});
  ::close(holder);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_EQ(busy.err,
            "kvorcfg: отправка не удалась: устройство /dev/hidraw0 занято другой программой\n"
            "Закройте программу, которая держит контроллер, и отправьте снова.\n"
            "Не доставлено ни одного из 1 отчёта.\n");
  // Covers both runs so far: neither the absent nor the busy device was sent a report.
  EXPECT_TRUE(recorder_.Calls().empty());
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_EQ(listed.out, "1  /dev/hidraw0  имя не прочитано  порт 1-0  занят другой программой\n");
  EXPECT_EQ(listed.err, "kvorcfg: /dev/hidraw0 занят другой программой\n");

  // Indexes in refused start at 0, while the message counts from 1. Nothing has been recorded yet,
  // so index 0 is the only report of the next send, "Отчёт 1 из 1".
  recorder_.refused = {0};
  const ToolResult refused = Run({"send", File(), "--tab", "3"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "kvorcfg: отправка не удалась: доставлено 0 из 1 отчёта\n"
            "Отчёт 1 из 1 (DIS, вкладка «Дисплей»): контроллер не принял данные.\n"
            "Не доставлена вкладка «Дисплей».\n"
            "Контроллер: /dev/hidraw0, порт 1-0.\n");
}

// The two names differ only in the space at the end, so the program has to compare them exactly; a
// comparison that trims would take this device for a controller.
TEST_F(KvorcfgSend, ADeviceThatIsNoControllerIsSaidToBeOne) {
  // It has the controller's ids and another name: looked at, not sent to, and named.
  Add({.number = 5, .productText = "<KVOR>"});
  const ToolResult other = Run({"send", File()});
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_EQ(other.err,
            "kvorcfg: отправка не удалась: контроллер не найден\n"
            "Найдено устройство с идентификаторами контроллера, но это не контроллер: /dev/hidraw5, "
            "порт 1-5, имя «Plenvokar-O.D. <KVOR>» (у контроллера «Plenvokar-O.D. <KVOR> »).\n");
  EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(KvorcfgSend, SaysWhatWasSentAndToWhichController) {
  // The lookalike has the lower node number, so a program that took the first device with matching
  // ids would send to the wrong one. With one real controller left, no --device is needed.
  Add({.number = 0, .productText = "<KVOR>"});  // not the controller
  Add({.number = 1, .serial = "KV-0042"});
  const ToolResult one = Run({"send", File(), "--tab", "3"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "Отправлено: вкладка «Дисплей», 1 отчёт\nКонтроллер: /dev/hidraw1, порт 1-1, серийный номер KV-0042.\n");
  EXPECT_EQ(one.err, "");
  const ToolResult all = Run({"send", File()});
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.out, "Отправлено: все вкладки, 42 отчёта\nКонтроллер: /dev/hidraw1, порт 1-1, серийный номер KV-0042.\n");
}

// Two controllers: nothing is sent until the user says which; each form of --device sends to
// the one named and to no other.
TEST_F(KvorcfgSend, TwoControllersAreRefusedUntilOneIsChosen) {
  Add({.number = 1});
  Add({.number = 2, .serial = "B-7"});
  const ToolResult two = Run({"send", File()});
  // Exit code 2 stands for a choice the user has to make or correct, as with --device 3 below; a
  // send that was tried and failed gives 1.
  EXPECT_EQ(two.exitCode, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err,
            "kvorcfg: подключено контроллеров: 2; ничего не отправлено. Выберите один: --device N "
            "(номер в списке) или --device ПУТЬ\n"
            "1  /dev/hidraw1  \"Plenvokar-O.D. <KVOR> \"  порт 1-1  готов\n"
            "2  /dev/hidraw2  \"Plenvokar-O.D. <KVOR> \"  порт 1-2  серийный номер B-7  готов\n");
  EXPECT_TRUE(recorder_.Calls().empty());

  const ToolResult second = Run({"send", File(), "--device", "2"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  std::size_t first = 0, other = 0;
  // The conditional picks which counter to increase. Every node other than /dev/hidraw2 counts
  // into first, so a zero there rules out all of them.
  for (const Ioctl& c : recorder_.Calls()) (c.node == "/dev/hidraw2" ? other : first) += 1;
  EXPECT_EQ(other, 42u);
  EXPECT_EQ(first, 0u);

  // Drops the 42 reports of the send before, so that the counts below start from zero and the one
  // report for tab 7 stands alone.
  recorder_.calls.clear();
  const ToolResult byPath = Run({"send", File(), "--tab", "7", "--device", "/dev/hidraw1"});
  EXPECT_EQ(byPath.exitCode, 0) << byPath.err;
  EXPECT_EQ(ReportsTo("/dev/hidraw1").size(), 1u);

  const ToolResult none = Run({"send", File(), "--device", "3"});
  EXPECT_EQ(none.exitCode, 2);
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // It is used where the rest of the message isn't pinned down.
  EXPECT_EQ(none.err.rfind("kvorcfg: --device 3: нет контроллера с таким номером (найдено контроллеров: 2", 0), 0u)
      << none.err;
  const ToolResult gone = Run({"send", File(), "--device", "/dev/hidraw9"});
  // A path that names no connected controller is a failed send, code 1, unlike a list number that
  // doesn't exist, code 2.
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(gone.err.rfind("kvorcfg: отправка не удалась: контроллер /dev/hidraw9 не найден; найдены:\n", 0), 0u)
      << gone.err;
  EXPECT_EQ(ReportsTo("/dev/hidraw1").size(), 1u) << "nothing more was sent";
}

// Unplugged after report 10, with another controller plugged in at once in its place (the same
// node) and a second one beside it: nothing after report 10 reaches either.
TEST_F(KvorcfgSend, AControllerUnpluggedMidSendGetsNothingMoreAndNoOtherDoes) {
  const VirtualDevice first{.number = 0};
  Add(first);
  Add({.number = 1});
  // Index 9 is the tenth report, and the swap happens right after it, while the program is still
  // running. The newcomer has the same number 0 but another hidNumber, so the node's path alone
  // doesn't show that the device has changed.
  recorder_.after[9] = [this, first] {
    Remove(first, true);
    Add({.number = 0, .hidNumber = 17, .node = false});
  };
  const ToolResult r = Run({"send", File(), "--device", "/dev/hidraw0"});
  EXPECT_EQ(r.exitCode, 1);
  std::size_t to0 = 0, to1 = 0;
  for (const Ioctl& c : recorder_.Calls()) (c.node == "/dev/hidraw0" ? to0 : to1) += 1;
  // Reports to the newcomer would be counted here too, as it has the same node; exactly 10
  // therefore means that it got none.
  EXPECT_EQ(to0, 10u);
  EXPECT_EQ(to1, 0u);
  EXPECT_EQ(r.err,
            "kvorcfg: отправка не удалась: доставлено 10 из 42 отчётов\n"
            "Отчёты 11–42 из 42: контроллер отключён во время отправки.\n"
            "Не доставлены вкладки: «Уставки отбора», «Дискр. вх и вых», «Давление», «ПИД», «MQTT».\n"
            "Контроллер: /dev/hidraw0, порт 1-0.\n");
}

// A controller that holds back its answer: the send ends within the bound of one report.
TEST_F(KvorcfgSend, AControllerThatDoesNotAnswerEndsTheSendInTime) {
  Add({.number = 0});
  // The second report's answer is held for 4.5 s, longer than the 4.3 s allowed below, so a
  // program that simply waited for it would fail the test.
  recorder_.heldMs[1] = 4500;
  const auto start = std::chrono::steady_clock::now();
  const ToolResult r = Run({"send", File()});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_LT(took, std::chrono::milliseconds(4300)) << "3 s for the report, and a margin";
  // The lower bound shows that the program did wait about 3 s for the answer and didn't give up at
  // once.
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  // The first tab is listed although report 1 arrived: a tab counts as delivered only when all its
  // reports were.
  EXPECT_EQ(r.err,
            "kvorcfg: отправка не удалась: доставлено 1 из 42 отчётов\n"
            "Отчёты 2–42 из 42: контроллер не отвечает.\n"
            "Не доставлены вкладки: «Каналы температуры», «Уставки останова», «Уставки нагревателя», "
            "«Дисплей», «Уставки отбора», «Дискр. вх и вых», «Давление», «ПИД», «MQTT».\n"
            "Контроллер: /dev/hidraw0, порт 1-0.\n");
  // The held report reached the device and is recorded, though the program doesn't count it as
  // delivered: 2 recorded, 1 reported.
  EXPECT_EQ(ReportsTo("/dev/hidraw0").size(), 2u) << "none after the one that was held back";
}

// A node that the user may not open: the reason names it and says what to do.
TEST_F(KvorcfgSend, ANodeWithoutPermissionSaysWhatToDo) {
  Add({.number = 0});
  std::vector<std::string> as;  // how kvorcfg is started: as a user without the access
  // The node's real path inside the testbed, on which the permissions are changed.
  const std::string node = std::string(umockdev_testbed_get_root_dir(testbed_)) + "/dev/hidraw0";
  if (::geteuid() == 0) {
    // Root may open anything: kvorcfg runs as nobody, who may read the testbed and reach the
    // recorder's socket, but not open the node (a link to a terminal that the testbed made).
    const std::string root = umockdev_testbed_get_root_dir(testbed_);
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root + "/ioctl/dev/hidraw0").c_str(), 0777), 0);
    // The other user must be able to read the configuration too, or the send would fail on the
    // file before it came to the node.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(File().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  } else {
    // Without root the program runs as the node's owner, so the owner's own bits have to go as
    // well.
    ASSERT_EQ(::chmod(node.c_str(), 0), 0);
  }
  // Builds the command from the back: first the program's path goes before the arguments, then the
  // prefix before both, giving setpriv, its options, --, kvorcfg, devices. With an empty prefix
  // the program is started directly.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), KVORCFG_PATH);
    args.insert(args.begin(), as.begin(), as.end());
    return RunProgram(args, env_);
  };
  const ToolResult listed = run({"devices"});
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_EQ(listed.out, "1  /dev/hidraw0  имя не прочитано  порт 1-0  нет прав доступа\n");
  EXPECT_EQ(listed.err.rfind("kvorcfg: нет прав доступа к /dev/hidraw0. Система не дала открыть /dev/hidraw0. "
                             "Доступ к контроллеру даёт правило udev /usr/lib/udev/rules.d/70-kvor-configurator.rules",
                             0),
            0u)
      << listed.err;
  const ToolResult r = run({"send", File()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("kvorcfg: отправка не удалась: нет доступа к устройству /dev/hidraw0\n"
                        "Система не дала открыть /dev/hidraw0.", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("«sudo udevadm control --reload-rules»"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("«sudo usermod -aG kvor ИМЯ»"), std::string::npos) << r.err;
  EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(KvorcfgSend, AFileWithoutAnySectionSendsNothing) {
  Add({.number = 0});
  std::ofstream(dir_ / "notes.txt") << "not a configuration\n";
  const ToolResult r = Run({"send", (dir_ / "notes.txt").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("не найден ни один раздел конфигурации"), std::string::npos) << r.err;
  EXPECT_TRUE(recorder_.Calls().empty());
}

// ----- the record of the sends ---------------------------------------------------------------

// Two sends (all, then tab 7 after a change): two entries, private; what the controller holds is
// the file last sent.
TEST_F(KvorcfgSend, EachSendIsRecordedAndDiffSentComparesWithWhatTheControllerHolds) {
  Add({.number = 0, .serial = "KV-0042"});
  ControllerSettings s = Settings;
  const std::string first = WriteFile("first.kcfg", s);
  // Gains are kept in hundredths: 53 is printed as 0.53.
  s.PID.pdkp = 53;
  const std::string second = WriteFile("second.kcfg", s);
  ASSERT_EQ(Run({"send", first}).exitCode, 0);
  // Only PID differs between the files, so all tabs of the first followed by tab 7 of the second
  // leave the controller holding exactly the second file.
  const ToolResult tab = Run({"send", second, "--tab", "7"});
  ASSERT_EQ(tab.exitCode, 0) << tab.err;
  EXPECT_EQ(tab.err, "");
  EXPECT_EQ(Entries().size(), 2u);

  struct stat st;
  ASSERT_EQ(::stat(RecordFolder().c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const std::string& name : Entries()) {
    ASSERT_EQ(::stat((RecordFolder() / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }

  const ToolResult history = Run({"history"});
  ASSERT_EQ(history.exitCode, 0) << history.err;
  EXPECT_NE(history.out.find("1  "), std::string::npos);
  EXPECT_NE(history.out.find("/dev/hidraw0 (серийный номер KV-0042)  вкладка 7 «ПИД»  доставлено 1 из 1\n"),
            std::string::npos)
      << history.out;
  EXPECT_NE(history.out.find("все вкладки  доставлено 42 из 42\n"), std::string::npos) << history.out;

  // diff answers with its exit code: 0 for no difference, 1 for some, 2 when it can't tell which
  // controller is meant.
  const ToolResult same = Run({"diff", second, "--sent"});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_EQ(same.out.rfind("Контроллер /dev/hidraw0, серийный номер KV-0042, последняя отправка ", 0), 0u) << same.out;
  const ToolResult other = Run({"diff", first, "--sent"});
  EXPECT_EQ(other.exitCode, 1) << other.err;
  // The controller's value is on the left and the file's on the right: 0.53 came with the second
  // send, 90.00 is in the first file.
  EXPECT_NE(other.out.find("PID.pdkp \"Кп\": 0.53 -> 90.00\n"), std::string::npos) << other.out;
}

// A failed 5th report (FST-1) leaves its group as the send before left it.
TEST_F(KvorcfgSend, AFailedReportLeavesWhatTheControllerHeld) {
  Add({.number = 0});
  ControllerSettings s = Settings;
  const std::string first = WriteFile("first.kcfg", s);
  s.FST.fstk = 950;
  const std::string second = WriteFile("second.kcfg", s);
  ASSERT_EQ(Run({"send", first}).exitCode, 0);
  // The first send took indexes 0 to 41, so the second begins at 42 and its fifth report is 46.
  recorder_.refused = {42 + 4};  // the recorder counts the reports of every send
  EXPECT_EQ(Run({"send", second}).exitCode, 1);
  // A send that failed is recorded as well, since what did arrive changes what the controller
  // holds.
  EXPECT_EQ(Entries().size(), 2u);
  // FST.fstk is the only difference between the files, and its report was refused, so the
  // controller still matches the first file.
  const ToolResult held = Run({"diff", first, "--sent"});
  EXPECT_EQ(held.exitCode, 0) << held.out << held.err;
  const ToolResult changed = Run({"diff", second, "--sent"});
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_NE(changed.out.find("FST.fstk \"Температура куба, С >\": 99.1 -> 95.0\n"), std::string::npos) << changed.out;
  // A group never delivered is unknown.
  recorder_.refused.clear();
  Add({.number = 1, .serial = "B-7"});
  ASSERT_EQ(Run({"send", first, "--device", "/dev/hidraw1", "--tab", "3"}).exitCode, 0);
  EXPECT_EQ(Run({"diff", first, "--sent"}).exitCode, 2) << "two controllers: which one";
  // Here --device takes a serial number, besides the list number and the path.
  const ToolResult partly = Run({"diff", first, "--sent", "--device", "B-7"});
  // Groups whose contents are unknown count as a difference, even though nothing contradicts the
  // file.
  EXPECT_EQ(partly.exitCode, 1);
  EXPECT_NE(partly.out.find("TCH-1 (вкладка 0 «Каналы температуры»): не известно, что хранит контроллер"),
            std::string::npos)
      << partly.out;
  EXPECT_EQ(partly.out.find("DIS "), std::string::npos) << "tab 3 was delivered";
}

// A record that can't be written: all 42 reports still go out, and the user is told.
TEST_F(KvorcfgSend, ASendWhoseRecordCannotBeWrittenStillGoesOut) {
  Add({.number = 0});
  fs::create_directories(RecordFolder().parent_path());
  // A plain file where the folder should be stops the program from creating it, and does so for
  // root too, whom permissions wouldn't hold back.
  std::ofstream(RecordFolder()) << "in the way";
  const ToolResult r = Run({"send", File()});
  // The send itself succeeded, so the exit code stays 0 and the trouble with the record is only a
  // warning.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReportLines().size(), 42u);
  EXPECT_EQ(r.err.rfind("kvorcfg: предупреждение: отправка не записана на этом компьютере: папка «" +
                            RecordFolder().string() + "»: ",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.out.find("42 отчёта"), std::string::npos) << r.out;
}

TEST_F(KvorcfgSend, DevicesListsTheControllersNumbered) {
  EXPECT_EQ(Run({"devices"}).err, "kvorcfg: контроллер не найден\n");
  EXPECT_EQ(Run({"devices"}).exitCode, 1);

  // The lookalike has the lowest node number, yet it is listed last with a dash. The numbers go to
  // controllers alone, so each one shown can be given to --device.
  Add({.number = 0, .productText = "<KVOR>"});
  Add({.number = 1});
  Add({.number = 2, .serial = "KV-0042"});
  const ToolResult r = Run({"devices"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "1  /dev/hidraw1  \"Plenvokar-O.D. <KVOR> \"  порт 1-1  готов\n"
            "2  /dev/hidraw2  \"Plenvokar-O.D. <KVOR> \"  порт 1-2  серийный номер KV-0042  готов\n"
            "-  /dev/hidraw0  \"Plenvokar-O.D. <KVOR>\"  порт 1-0  не контроллер\n");
}

}  // namespace
}  // namespace kvor::testing
