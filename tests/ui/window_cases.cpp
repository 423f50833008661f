#include "window_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <chrono>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/Args.h"
#include "cli/Tool.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/KnownControllers.h"
#include "link/Sender_to_kvor.h"
#include "link/hid_common.h"
#include "platform/Codepage.h"
#include "readme_example.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"
#include "ui/From_data_to_edit.h"
#include "ui/Layout.h"
#include "ui/Pressure_calibration.h"
#include "ui/ValueState.h"

namespace kvor {

using C = Control;

FoundDevice ScriptedSender::ReadyController(int n, std::string serial) {
  FoundDevice d;
  d.path = "/dev/hidraw" + std::to_string(n);
  d.name = kControllerModels[0].name;
  d.port = "1-" + std::to_string(n);
  d.serial = std::move(serial);
  d.controller = true;
  d.identity = d.path + "@" + d.port;
  return d;
}

DeviceSearch ScriptedSender::Found(std::vector<FoundDevice> devices) {
  DeviceSearch search;
  search.found = std::move(devices);
  return search;
}

DeviceSearch ScriptedSender::Search() {
  ++searchesMade;
  if (searches.empty()) return Found({ReadyController(0)});
  DeviceSearch s = searches.front();
  searches.pop_front();
  return s;
}

SendResult ScriptedSender::Send(const SendRequest& asked, const ControllerSettings& settings,
                                const DeviceSearch& search, const SendTarget& target) {
  if (duringSend) duringSend();
  const Answer answer = answers.empty() ? Answer{} : answers.front();
  if (!answers.empty()) answers.pop_front();
  SendResult r;
  r.asked = asked;
  r.search = search;
  if (target.device && answer.error != LinkError::NoDevice) {
    r.device = search.found[*target.device];
  } else {
    r.searchError = answer.error == LinkError::NoDevice ? LinkError::NoDevice : target.error;
  }
  // The window's picture is a plain value; it changes only on the window's thread, before and
  // after the send.
  calls.push_back({asked, settings, r.device, window ? window->ShownPicture() : Picture::None,
                   std::this_thread::get_id()});
  MakePackets(asked, settings, [&](ReportResult& report, const ParamPacket&) {
    if (!r.device) {
      report.error = r.searchError;
    } else if (r.reports.size() >= answer.from) {
      report.error = answer.error;
    }
    r.reports.push_back(report);
  });
  return r;
}

SendGate::SendGate(ScriptedSender& sender) {
  sender.duringSend = [this] {
    std::unique_lock lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
  };
}

bool SendGate::Entered() {
  std::lock_guard lock(mutex_);
  return inside_;
}

void SendGate::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

DeviceSearch FailingLink::Search() { throw std::runtime_error("Сбой передачи"); }

TempFolder::TempFolder() {
  std::random_device random;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        base / ("kvor-window-" + std::to_string(random()) + "-" + std::to_string(attempt));
    if (std::filesystem::create_directory(candidate, error)) dir_ = candidate;
  }
  if (dir_.empty()) ADD_FAILURE() << "no temporary folder";
}

TempFolder::~TempFolder() {
  if (dir_.empty()) return;
  std::error_code ignored;
  // A read-only file is removed only when it may be written again (Windows).
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_, ignored)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempFolder::Path(std::string_view name) const { return PathUtf8(dir_ / Utf8Path(name)); }

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(PathUtf8(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(Utf8Path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeReadOnly(const std::string& path) {
  using std::filesystem::perms;
  std::error_code error;
  std::filesystem::permissions(Utf8Path(path), perms::owner_read | perms::group_read | perms::others_read,
                               error);
  EXPECT_FALSE(error) << path << ": " << error.message();
}

void ExpectEveryScriptedAnswerTaken(WindowUnderTest& w) {
  EXPECT_TRUE(w.Dialogs().openAnswers.empty());
  EXPECT_TRUE(w.Dialogs().saveAnswers.empty());
  EXPECT_TRUE(w.Dialogs().yesNoAnswers.empty());
  EXPECT_TRUE(w.Dialogs().saveChangesAnswers.empty());
  EXPECT_TRUE(w.Dialogs().chooseAnswers.empty());
  EXPECT_TRUE(w.Sender().answers.empty());
  EXPECT_TRUE(w.Sender().searches.empty());
}

namespace window_cases {
namespace {

// While it lives, a save of `target` gets its temporary file but can't finish: on POSIX the
// medium takes only 1000 bytes per file (writes beyond fail with EFBIG instead of the signal);
// on Windows the old file is held open without delete sharing, so that it can't be replaced.
class FailingSave {
 public:
  explicit FailingSave(const std::string& target) {
#ifdef _WIN32
    const std::wstring path = Utf8Path(target).wstring();
    held_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok_ = held_ != INVALID_HANDLE_VALUE;
#else
    (void)target;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
    rlimit small = saved_;
    small.rlim_cur = 1000;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
#endif
  }
  ~FailingSave() {
#ifdef _WIN32
    if (ok_) CloseHandle(held_);
#else
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
#endif
  }
  FailingSave(const FailingSave&) = delete;
  FailingSave& operator=(const FailingSave&) = delete;
  bool ok() const { return ok_; }
  // The system's reason that the save reports, where it is known beforehand.
  static std::string Reason() {
#ifdef _WIN32
    return "";
#else
    return "файл слишком велик";  // EFBIG, in the program's words
#endif
  }

 private:
  bool ok_ = false;
#ifdef _WIN32
  HANDLE held_ = INVALID_HANDLE_VALUE;
#else
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
#endif
};

std::vector<std::uint8_t> SomeBytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return v;
}

const char* const kCloses = "\"з\"";
const char* const kOpens = "\"р\"";

}  // namespace

// ----- Send ---------------------------------------------------------------------------------

void SendWithNoController(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Sender().answers.push_back(LinkError::NoDevice);
  f.SetText(C::Edit14, "200");  // taken as 150,0

  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  const ScriptedSender::Call& call = w.Sender().calls[0];
  EXPECT_EQ(call.asked.mode, SendMode::AllGroups);
  EXPECT_EQ(call.asked.tab, 0);
  EXPECT_FALSE(call.asked.voltmeter);
  EXPECT_EQ(call.pictureDuringSend, Picture::None);
  EXPECT_EQ(f.ShownPicture(), Picture::Failure);
  EXPECT_EQ(f.Hint(C::Image1), "Контроллер не найден");
  EXPECT_EQ(f.Text(C::Edit14), "150,0");  // shown as stored
  EXPECT_TRUE(f.Timer1Running());
  // The reason also shows at once, in a balloon at the picture, for as long as the picture.
  std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->at, C::Image1);
  EXPECT_EQ(balloon->kind, BalloonKind::Failure);
  EXPECT_EQ(balloon->text, "Контроллер не найден");

  w.Timer1Elapses();
  EXPECT_EQ(f.ShownPicture(), Picture::None);
  EXPECT_EQ(f.Hint(C::Image1), "");
  EXPECT_FALSE(f.Timer1Running());
  EXPECT_FALSE(w.ShownBalloon().has_value());
}

void SendOneTabWithTheVoltmeter(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Sender().answers.push_back(LinkError::DeviceBusy);
  w.Click(C::Button5);
  ASSERT_EQ(f.Hint(C::Image1),
            "Устройство /dev/hidraw0 занято другой программой\n"
            "Закройте программу, которая держит контроллер, и отправьте снова.\n"
            "Не доставлено ни одного из 42 отчётов.");
  ASSERT_TRUE(w.ShownBalloon().has_value());
  EXPECT_EQ(w.ShownBalloon()->title, "Устройство /dev/hidraw0 занято другой программой");

  f.SetChecked(C::RadioButton2, true);  // "Вкладку"
  f.SetChecked(C::CheckBox1, true);
  f.SetActivePage(2);
  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 2u);
  const ScriptedSender::Call& call = w.Sender().calls[1];
  EXPECT_EQ(call.asked.mode, SendMode::OneTab);
  EXPECT_EQ(call.asked.tab, 2);
  EXPECT_TRUE(call.asked.voltmeter);
  EXPECT_EQ(call.pictureDuringSend, Picture::None);  // the first send's picture went first
  EXPECT_EQ(f.ShownPicture(), Picture::Success);
  EXPECT_TRUE(f.Timer1Running());
  // Success, in words beside the picture: what was sent, to which controller. It stays with
  // the picture, as a failure's reason does.
  const std::string sent = "Отправлено: вкладка «Уставки нагревателя», 2 отчёта";
  const std::string to = "Контроллер: /dev/hidraw0, порт 1-0.";
  EXPECT_EQ(f.Hint(C::Image1), sent + "\n" + to);
  std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->at, C::Image1);
  EXPECT_EQ(balloon->kind, BalloonKind::Sent);
  EXPECT_EQ(balloon->title, sent);
  EXPECT_EQ(balloon->text, to);
  w.Timer1Elapses();
  EXPECT_EQ(f.Hint(C::Image1), "");
  EXPECT_FALSE(w.ShownBalloon().has_value());
}

void SendRefusedOnTab5WhileTab0IsOpen(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Click(C::Button5);  // delivered: picture 0, Timer1 running
  ASSERT_EQ(f.ShownPicture(), Picture::Success);
  ASSERT_TRUE(f.Timer1Running());
  f.SetActivePage(0);
  f.SetText(C::Edit39, "много");
  const int sounds = w.ErrorSounds();

  w.Click(C::Button5);
  EXPECT_EQ(f.ActivePage(), 5);
  EXPECT_EQ(f.Focused(), C::Edit39);
  EXPECT_EQ(w.ErrorSounds(), sounds + 1);
  // A balloon at the control says why and what it takes.
  const std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->at, C::Edit39);
  EXPECT_EQ(balloon->kind, BalloonKind::Refusal);
  EXPECT_EQ(balloon->title, "Не число");
  EXPECT_EQ(balloon->text, "Допустимо от 1 до 2000");
  EXPECT_EQ(f.SelectedText(C::Edit39), "много");  // what is typed next replaces it
  EXPECT_EQ(w.Sender().calls.size(), 1u);  // nothing sent
  EXPECT_EQ(f.ShownPicture(), Picture::Success);
  EXPECT_TRUE(f.Timer1Running());
}

void SendSaysWhatWasDeliveredAndWhatNot(WindowUnderTest& w) {
  Controls& f = w.Form();
  // The controller is unplugged after report 10 of 42.
  w.Sender().searches.push_back(ScriptedSender::Found({ScriptedSender::ReadyController(3, "K-0042")}));
  w.Sender().answers.push_back({LinkError::Unplugged, 10});
  w.Click(C::Button5);
  EXPECT_EQ(f.ShownPicture(), Picture::Failure);
  const std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->kind, BalloonKind::Failure);
  EXPECT_EQ(balloon->title, "Доставлено 10 из 42 отчётов");
  EXPECT_EQ(balloon->text,
            "Отчёты 11–42 из 42: контроллер отключён во время отправки.\n"
            "Не доставлены вкладки: «Уставки отбора», «Дискр. вх и вых», «Давление», «ПИД», «MQTT».\n"
            "Контроллер: /dev/hidraw3, порт 1-3, серийный номер K-0042.");
  EXPECT_EQ(f.Hint(C::Image1), balloon->title + "\n" + balloon->text);
  EXPECT_TRUE(f.Enabled(C::Button5));  // the send has ended
  EXPECT_TRUE(f.Enabled(C::Button3));
}

void SendAsksWhichControllerWhenSeveral(WindowUnderTest& w) {
  Controls& f = w.Form();
  using S = ScriptedSender;
  const DeviceSearch two = S::Found({S::ReadyController(1), S::ReadyController(2, "B-7")});
  for (int i = 0; i < 3; ++i) w.Sender().searches.push_back(two);
  w.Dialogs().chooseAnswers.push_back(1);

  w.Click(C::Button5);
  ASSERT_EQ(w.Dialogs().choices.size(), 1u);
  EXPECT_EQ(w.Dialogs().choices[0],
            (std::vector<std::string>{"«Plenvokar-O.D. <KVOR> », порт 1-1",
                                      "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-7"}));
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  ASSERT_TRUE(w.Sender().calls[0].device.has_value());
  EXPECT_EQ(w.Sender().calls[0].device->path, "/dev/hidraw2");
  EXPECT_EQ(f.ShownPicture(), Picture::Success);
  ASSERT_TRUE(w.ShownBalloon().has_value());
  EXPECT_EQ(w.ShownBalloon()->text, "Контроллер: /dev/hidraw2, порт 1-2, серийный номер B-7.");

  // The choice holds while that controller stays plugged in: no question again.
  w.Click(C::Button5);
  EXPECT_EQ(w.Dialogs().choices.size(), 1u);
  ASSERT_EQ(w.Sender().calls.size(), 2u);
  EXPECT_EQ(w.Sender().calls[1].device->path, "/dev/hidraw2");

  // The chosen one was replugged (the system knows it as another device now): asked again.
  DeviceSearch replugged = two;
  replugged.found[1].identity += "+";
  w.Sender().searches.front() = replugged;
  w.Dialogs().chooseAnswers.push_back(0);
  w.Click(C::Button5);
  EXPECT_EQ(w.Dialogs().choices.size(), 2u);
  ASSERT_EQ(w.Sender().calls.size(), 3u);
  EXPECT_EQ(w.Sender().calls[2].device->path, "/dev/hidraw1");

  // With one controller nothing is asked.
  w.Sender().searches.push_back(S::Found({S::ReadyController(2, "B-7")}));
  w.Click(C::Button5);
  EXPECT_EQ(w.Dialogs().choices.size(), 2u);
  ASSERT_EQ(w.Sender().calls.size(), 4u);
  EXPECT_EQ(w.Sender().calls[3].device->path, "/dev/hidraw2");
}

void SendWithTheChoiceCancelledSendsNothing(WindowUnderTest& w) {
  Controls& f = w.Form();
  using S = ScriptedSender;
  FoundDevice busy = S::ReadyController(5);
  busy.name = "Unknown device";
  busy.controller = false;
  busy.state = LinkError::DeviceBusy;
  w.Sender().searches.push_back(S::Found({S::ReadyController(4), busy}));
  w.Dialogs().chooseAnswers.push_back(std::nullopt);
  const std::uint16_t counter = SequenceCounter;

  w.Click(C::Button5);
  ASSERT_EQ(w.Dialogs().choices.size(), 1u);
  EXPECT_EQ(w.Dialogs().choices[0][1], "Имя не прочитано, порт 1-5, занят другой программой");
  EXPECT_TRUE(w.Sender().calls.empty());
  EXPECT_EQ(SequenceCounter, counter) << "no packet was made";
  EXPECT_EQ(f.ShownPicture(), Picture::None);
  EXPECT_FALSE(w.ShownBalloon().has_value());
  EXPECT_EQ(f.Hint(C::Image1), "");
  EXPECT_TRUE(f.Enabled(C::Button5));
  EXPECT_TRUE(f.Enabled(C::Button3));
}

void SendTakesTheSettingsAsTheyWereAtTheClick(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetText(C::Edit14, "97,5");
  f.SetActivePage(1);
  // While the reports go out, the program's settings change (as when the user takes another
  // series or PID source): the send goes on with what it was given.
  w.Sender().duringSend = [] { Settings.FST.fstk = 123; };
  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_EQ(w.Sender().calls[0].settings.FST.fstk, 975);
  EXPECT_EQ(f.Text(C::Edit14), "97,5") << "the end of the send shows nothing again";
}

// Values typed into pages the user has not opened yet, a pick on a page opened for the first
// time, then Save and Send: the file and the sends hold exactly what was typed, whether or not
// the window has made those pages' controls yet.
void TabShownForTheFirstTimeThenSaveAndSend(WindowUnderTest& w) {
  Controls& f = w.Form();
  ControllerSettings expected = Settings;
  f.SetText(C::Edit48, "0,53");     // tab 7
  f.SetItemIndex(C::ComboBox36, 1);
  f.SetText(C::Edit76, "1884");     // tab 8
  f.SetText(C::Edit39, "1500");     // tab 5
  f.SetText(C::Edit23, "33");       // tab 4, series 1
  f.SetText(C::Edit14, "200");      // tab 1: taken as 150,0
  expected.PID.pdkp = 53;
  expected.PID.pdmd = 1;
  expected.MQT.mqpt = 1884;
  expected.PER.prfc = 1500;
  expected.OT[0].oper = 33;
  expected.FST.fstk = 1500;
  w.Pick(C::ComboBox17, 4);         // tab 3, opened now
  expected.DIS.dico = 4;
  ASSERT_EQ(f.ActivePage(), 3);

  TempFolder folder;
  const std::string path = folder.Path("first.kcfg");
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Click(C::Button4);
  EXPECT_EQ(ReadFileBytes(path), WriteConfigImage(expected));

  w.Click(C::Button5);  // all groups
  f.SetChecked(C::RadioButton2, true);  // "Вкладку": the open tab
  w.Click(C::Button5);
  // Each send was given exactly these settings (its packets are made from them alone).
  ASSERT_EQ(w.Sender().calls.size(), 2u);
  EXPECT_EQ(w.Sender().calls[0].asked.mode, SendMode::AllGroups);
  EXPECT_EQ(WriteConfigImage(w.Sender().calls[0].settings), WriteConfigImage(expected));
  EXPECT_EQ(w.Sender().calls[1].asked.mode, SendMode::OneTab);
  EXPECT_EQ(w.Sender().calls[1].asked.tab, 3);
  EXPECT_EQ(WriteConfigImage(w.Sender().calls[1].settings), WriteConfigImage(expected));
  // Shown as stored (the save showed them), on every page.
  EXPECT_EQ(f.Text(C::Edit14), "150,0");
  EXPECT_EQ(f.Text(C::Edit48), "0,53");
  EXPECT_EQ(f.ItemIndex(C::ComboBox36), 1);
  EXPECT_EQ(f.Text(C::Edit76), "1884");
  EXPECT_EQ(f.ItemIndex(C::ComboBox17), 4);
}

// ----- Save ---------------------------------------------------------------------------------

void SaveDecliningTheOverwriteLeavesTheFile(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("old.kcfg");
  const std::vector<std::uint8_t> old = SomeBytes(777);
  WriteFileBytes(path, old);
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(false);
  f.SetText(C::Edit14, "200");

  w.Click(C::Button4);
  EXPECT_EQ(w.Dialogs().questions, std::vector<std::string>{"Файл «old.kcfg» существует, перезаписать?"});
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.kcfg"});
  EXPECT_EQ(w.Dialogs().beeps, 0);
  EXPECT_EQ(Settings.FST.fstk, 1500);     // validated before the dialog
  EXPECT_EQ(f.Text(C::Edit14), "200");    // but not shown again
}

void SaveCancelledStillShowsTheSettings(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Dialogs().saveAnswers.push_back(std::nullopt);
  f.SetText(C::Edit14, "200");
  f.SetText(C::Edit48, "0,5");
  w.Click(C::Button4);
  EXPECT_TRUE(w.Dialogs().questions.empty());
  EXPECT_EQ(f.Text(C::Edit14), "150,0");
  EXPECT_EQ(f.Text(C::Edit48), "0,50");
}

void SaveThenOpenGivesTheSameSettingsAndSeries1(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("column.kcfg");
  // Some changes, one of them on series 3.
  f.SetText(C::Edit10, "Улица");
  f.SetText(C::Edit14, "88,8");
  f.SetText(C::Edit48, "0,53");
  w.OpenList(C::ComboBox19);
  w.Pick(C::ComboBox19, 2);
  f.SetText(C::Edit23, "33");
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Click(C::Button4);
  ASSERT_EQ(ReadFileBytes(path).size(), 5014u);
  EXPECT_TRUE(w.Dialogs().questions.empty());
  std::optional<WindowUnderTest::Balloon> saved = w.ShownBalloon();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->at, C::Button4);
  EXPECT_EQ(saved->kind, BalloonKind::Notice);
  EXPECT_EQ(saved->title, kSavedBalloon);
  EXPECT_EQ(saved->text, "column.kcfg");
  const std::vector<std::uint8_t> image = WriteConfigImage(Settings);
  EXPECT_EQ(ReadFileBytes(path), image);

  // Changes after saving, and another series on show.
  f.SetText(C::Edit14, "10");
  f.SetText(C::Edit48, "1");
  w.Click(C::Button5);
  w.OpenList(C::ComboBox19);
  w.Pick(C::ComboBox19, 3);
  ASSERT_NE(WriteConfigImage(Settings), image);

  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Click(C::Button3);
  const std::optional<WindowUnderTest::Balloon> opened = w.ShownBalloon();
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->at, C::Button3);
  EXPECT_EQ(opened->kind, BalloonKind::Notice);
  EXPECT_EQ(opened->title, kOpenedBalloon);
  EXPECT_EQ(opened->text, "column.kcfg");
  EXPECT_EQ(WriteConfigImage(Settings), image);
  EXPECT_EQ(Settings.FST.fstk, 888);
  EXPECT_EQ(Settings.PID.pdkp, 53);
  EXPECT_EQ(Settings.OT[2].oper, 33);
  EXPECT_EQ(f.ItemIndex(C::ComboBox19), 0);
  EXPECT_EQ(f.Text(C::Edit23), std::to_string(Settings.OT[0].oper));  // series 1 on show
  EXPECT_EQ(f.Text(C::Edit14), "88,8");
  EXPECT_EQ(f.Text(C::Edit10), "Улица ");

  // Taken again and saved again: byte for byte the same file.
  const std::string again = folder.Path("again.kcfg");
  w.Dialogs().saveAnswers.push_back(Utf8Path(again));
  w.Click(C::Button4);
  EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(path));
}

void SaveWhoseWriteFailsLeavesTheOldFile(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("keep.kcfg");
  const std::vector<std::uint8_t> old = SomeBytes(300);
  WriteFileBytes(path, old);
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(true);
  f.SetText(C::Edit14, "200");
  {
    FailingSave failing(path);
    ASSERT_TRUE(failing.ok());
    w.Click(C::Button4);
  }
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"keep.kcfg"});  // no temporary file left
  EXPECT_EQ(w.Dialogs().beeps, 1);
  ASSERT_EQ(w.Dialogs().errors.size(), 1u);
  const std::string& message = w.Dialogs().errors[0];
  const std::string prefix = "Файл не сохранён: ";
  EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
  EXPECT_NE(message.find(FailingSave::Reason()), std::string::npos) << message;
  EXPECT_GT(message.find('.', prefix.size()), prefix.size()) << "no reason given: " << message;
  EXPECT_NE(message.find("Прежний файл остался без изменений"), std::string::npos) << message;
  EXPECT_EQ(f.Text(C::Edit14), "200");  // a failed save refreshes nothing
}

void SaveToAFileThatCannotBeCreatedBeeps(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  w.Dialogs().saveAnswers.push_back(Utf8Path(folder.Path("no-such-folder/x.kcfg")));
  f.SetText(C::Edit14, "200");
  w.Click(C::Button4);
  EXPECT_EQ(w.Dialogs().beeps, 1);
  // The beep alone would go unnoticed at a silent machine: the message box says why.
#ifdef _WIN32
  // Windows words the reason itself, in the user's language.
  ASSERT_EQ(w.Dialogs().errors.size(), 1u);
  const std::string prefix = "Файл не сохранён: ";
  EXPECT_EQ(w.Dialogs().errors[0].rfind(prefix, 0), 0u) << w.Dialogs().errors[0];
  EXPECT_GT(w.Dialogs().errors[0].size(), prefix.size() + 1) << "no reason given";
#else
  EXPECT_EQ(w.Dialogs().errors, std::vector<std::string>{"Файл не сохранён: нет такого файла или папки."});
#endif
  EXPECT_TRUE(w.Dialogs().questions.empty());
  EXPECT_TRUE(folder.Entries().empty());
  EXPECT_EQ(f.Text(C::Edit14), "200");
}

void SaveRefusedByTheValidationAsksNothing(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetText(C::Edit15, "95.0");
  const int sounds = w.ErrorSounds();
  w.Click(C::Button4);  // no save dialog may be asked for: none is scripted
  EXPECT_EQ(f.ActivePage(), 1);
  EXPECT_EQ(f.Focused(), C::Edit15);
  EXPECT_EQ(w.ErrorSounds(), sounds + 1);
}

// The file format has no escaping: these texts spell tags that the reader would take for the
// real ones, so the file would read back with other fields replaced.
void SaveOfATextThatSpellsATagWritesNothing(WindowUnderTest& w) {
  Controls& f = w.Form();
  const struct {
    Control edit;
    const char* text;
    const char* label;
  } cases[] = {
      {C::Edit73, "[mqpw]", "«Имя сети WiFi (SSID)»"},
      {C::Edit73, "x[/mqlw]y", "«Имя сети WiFi (SSID)»"},
      {C::Edit75, "[/KMQT]", "«Сервер MQTT (брокер)»"},
      {C::Edit78, "a[mqsr]", "«Пароль MQTT»"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string before = f.Text(c.edit);
    f.SetActivePage(0);
    f.SetText(c.edit, c.text);
    w.Dialogs().errors.clear();
    const int sounds = w.ErrorSounds();
    w.Click(C::Button4);  // no save dialog may be asked for: none is scripted
    EXPECT_EQ(f.ActivePage(), 8);
    EXPECT_EQ(f.Focused(), c.edit);
    EXPECT_EQ(w.ErrorSounds(), sounds + 1);
    ASSERT_EQ(w.Dialogs().errors.size(), 1u);
    const std::string& message = w.Dialogs().errors[0];
    EXPECT_EQ(message.rfind("Файл не сохранён: текст в поле " + std::string(c.label), 0), 0u) << message;
    f.SetText(c.edit, before);
  }
  // A bracket that spells no tag is saved as it is.
  TempFolder folder;
  f.SetText(C::Edit73, "[lan]");
  w.Dialogs().saveAnswers.push_back(folder.Path("ok.kcfg"));
  w.Click(C::Button4);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"ok.kcfg"});
}

// ----- Open ---------------------------------------------------------------------------------

void OpenAReadOnlyFile(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("read-only.kcfg");
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  stored.DO[0].doty = 1;  // "НЗ" for output 1
  WriteFileBytes(path, WriteConfigImage(stored));
  MakeReadOnly(path);
  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Click(C::Button3);
  EXPECT_EQ(Settings.FST.fstk, 444);
  EXPECT_EQ(f.Text(C::Edit14), "44,4");
  EXPECT_EQ(f.ItemIndex(C::ComboBox27), 1);
  EXPECT_EQ(f.Text(C::Label104), kOpens);
  EXPECT_EQ(f.Text(C::Label105), kCloses);
}

void OpenAFileThatCannotBeOpenedChangesNothing(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  w.Pick(C::ComboBox19, 3);
  Settings.FST.fstk = 321;
  f.SetText(C::Label104, "x");
  std::vector<std::pair<std::string, std::string>> paths = {{folder.Path("missing.kcfg"), "нет такого файла или папки"},
                                                            {folder.Path(""), "это папка"}};
#ifndef _WIN32
  // A pipe is no file: opening it must not wait for a writer that never comes.
  ASSERT_EQ(::mkfifo(folder.Path("pipe.kcfg").c_str(), 0600), 0);
  paths.emplace_back(folder.Path("pipe.kcfg"), "это не обычный файл, а канал, сокет или устройство");
  // A file the user may not read.
  WriteFileBytes(folder.Path("private.kcfg"), WriteConfigImage(Settings));
  ASSERT_EQ(::chmod(folder.Path("private.kcfg").c_str(), 0), 0);
  if (::geteuid() != 0) paths.emplace_back(folder.Path("private.kcfg"), "нет доступа");  // root reads it all
#endif
  std::size_t told = 0;
  for (const auto& [path, reason] : paths) {
    SCOPED_TRACE(path);
    w.Dialogs().openAnswers.push_back(Utf8Path(path));
#ifndef _WIN32
    ::alarm(10);  // a blocking open would hang the test: end it instead
#endif
    w.Click(C::Button3);
#ifndef _WIN32
    ::alarm(0);
#endif
    EXPECT_EQ(Settings.FST.fstk, 321);
    EXPECT_EQ(f.ItemIndex(C::ComboBox19), 3);
    EXPECT_EQ(f.Text(C::Label104), "x");
    EXPECT_EQ(w.Dialogs().beeps, 0);
    // The user is told why, as for a failed save.
    ASSERT_EQ(w.Dialogs().errors.size(), ++told);
    EXPECT_EQ(w.Dialogs().errors.back(), OpenFailedMessage(Utf8Path(path), reason));
    EXPECT_FALSE(w.ShownBalloon().has_value());
  }
}

// A text, a picture or random bytes would put the defaults into every box, and the next Send
// would give them to the controller: the window asks first, and No leaves everything.
void OpenAFileWithoutSettingsAsksFirst(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("notes.txt");
  WriteFileBytes(path, {'[', 'K', 'T', 'C', 'H', ']', ' ', 'n', 'o', 't', 'e', 's', '\n'});
  Settings.FST.fstk = 321;
  ShowSettings(f);
  RememberStartValues();  // as if the window had started with them: nothing to save
  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(false);
  w.Click(C::Button3);
  ASSERT_EQ(w.Dialogs().questions.size(), 1u);
  EXPECT_EQ(w.Dialogs().questions[0],
            "В файле «notes.txt» не найдено настроек КВОР. Открыть его? Все значения станут значениями по умолчанию.");
  EXPECT_EQ(Settings.FST.fstk, 321);
  EXPECT_EQ(f.Text(C::Edit14), "32,1");
  EXPECT_FALSE(w.ShownBalloon().has_value());

  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(true);
  w.Click(C::Button3);
  EXPECT_EQ(w.Dialogs().questions.size(), 2u);
  EXPECT_EQ(Settings.FST.fstk, 991);
  EXPECT_EQ(f.Text(C::Edit14), "99,1");
  EXPECT_TRUE(w.Dialogs().errors.empty()) << w.Dialogs().errors.front();
}

// A file cut short (a copy that broke off, a disk that filled up) opens with what it holds and
// says which groups it lacked; a whole one says nothing.
void OpenAFileCutShortNamesTheGroupsItLacked(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  stored.PID.pdkp = 1234;
  std::vector<std::uint8_t> image = WriteConfigImage(stored);
  WriteFileBytes(folder.Path("whole.kcfg"), image);
  // Cut inside the second output's section: it, the inputs and everything after are lost.
  const std::string cutAt = "[KDO2]";
  const auto at = std::search(image.begin(), image.end(), cutAt.begin(), cutAt.end());
  ASSERT_NE(at, image.end());
  image.erase(at + 20, image.end());
  WriteFileBytes(folder.Path("cut.kcfg"), image);

  w.Dialogs().openAnswers.push_back(Utf8Path(folder.Path("whole.kcfg")));
  w.Click(C::Button3);
  EXPECT_EQ(Settings.PID.pdkp, 1234);
  EXPECT_TRUE(w.Dialogs().errors.empty());

  w.Dialogs().openAnswers.push_back(Utf8Path(folder.Path("cut.kcfg")));
  w.Click(C::Button3);
  EXPECT_EQ(Settings.FST.fstk, 444);
  EXPECT_EQ(f.Text(C::Edit14), "44,4");
  EXPECT_EQ(Settings.PID.pdkp, DefaultPid().pdkp);
  ASSERT_EQ(w.Dialogs().errors.size(), 1u);
  const std::string& told = w.Dialogs().errors[0];
  EXPECT_EQ(told.rfind("Файл «cut.kcfg» неполный", 0), 0u) << told;
  for (const char* group : {"оборваны группы DO2", "DI1, DI2, DI3", "PER", "PSK", "PSA", "PID", "MQT",
                            "значения Wi-Fi и MQTT остались прежними"}) {
    EXPECT_NE(told.find(group), std::string::npos) << group << " in " << told;
  }
  for (const char* whole : {"TCH", "FST", "OT1", "DO1"}) {
    EXPECT_EQ(told.find(whole), std::string::npos) << whole << " in " << told;
  }
  EXPECT_TRUE(w.Dialogs().questions.empty());
}

// A save keeps an existing file's permissions: where others may read it, they may read the
// passwords now, and the user is told.
void SaveOverAFileOthersMayReadWarns(WindowUnderTest& w) {
#ifdef _WIN32
  (void)w;  // Windows' access lists aren't judged (see OthersMayRead)
#else
  TempFolder folder;
  const std::string path = folder.Path("shared.kcfg");
  WriteFileBytes(path, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(true);
  w.Click(C::Button4);
  EXPECT_EQ(ReadFileBytes(path), WriteConfigImage(Settings));
  ASSERT_EQ(w.Dialogs().errors.size(), 1u);
  EXPECT_NE(w.Dialogs().errors[0].find("«" + path + "» могут читать и другие пользователи"), std::string::npos)
      << w.Dialogs().errors[0];
  // The same file kept to its owner, or one without passwords: nothing to say.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(true);
  w.Click(C::Button4);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  Settings.MQT.mqpw.fill(0);
  Settings.MQT.mqpm.fill(0);  // blanks only, as many as the field keeps (13 of its 14 bytes)
  std::fill_n(Settings.MQT.mqpm.begin(), kShortTextChars, static_cast<std::uint8_t>(' '));
  ShowSettings(w.Form());
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Dialogs().yesNoAnswers.push_back(true);
  w.Click(C::Button4);
  EXPECT_EQ(w.Dialogs().errors.size(), 1u);
#endif
}

void OpenCancelledSetsTheContactLabels(WindowUnderTest& w) {
  Controls& f = w.Form();
  Settings.FST.fstk = 321;
  // Both "о" types, set without their handlers: the type rule is not applied here.
  f.SetItemIndex(C::ComboBox27, 3);
  f.SetItemIndex(C::ComboBox29, 2);
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::DontSave);  // the types are changed values
  w.Dialogs().openAnswers.push_back(std::nullopt);
  w.Click(C::Button3);
  EXPECT_EQ(f.Text(C::Label104), kOpens);
  EXPECT_EQ(f.Text(C::Label105), kCloses);
  EXPECT_EQ(f.Text(C::Label106), kCloses);
  EXPECT_EQ(f.Text(C::Label107), kOpens);
  EXPECT_EQ(f.ItemIndex(C::ComboBox27), 3);
  EXPECT_EQ(f.ItemIndex(C::ComboBox29), 2);
  EXPECT_EQ(Settings.FST.fstk, 321);
}

void FileDialogsStartWithTheFileLastOpenedOrSaved(WindowUnderTest& w) {
  TempFolder folder;
  const std::string saved = folder.Path("saved.kcfg");
  const std::string other = folder.Path("other.kcfg");
  WriteFileBytes(other, WriteConfigImage(Settings));
  ScriptedDialogs& d = w.Dialogs();

  // Before any file: the working folder, no name. Nothing chosen changes that.
  d.openAnswers.push_back(std::nullopt);
  w.Click(C::Button3);
  d.openAnswers.push_back(folder.Path("missing.kcfg"));
  w.Click(C::Button3);
  d.saveAnswers.push_back(folder.Path("no-such-folder/x.kcfg"));  // can't be created
  w.Click(C::Button4);
  ASSERT_EQ(d.openStarts.size(), 2u);
  ASSERT_EQ(d.saveStarts.size(), 1u);
  EXPECT_TRUE(d.openStarts[0].empty());
  EXPECT_TRUE(d.openStarts[1].empty());
  EXPECT_TRUE(d.saveStarts[0].empty());

  // A file saved: both dialogs start with it.
  d.saveAnswers.push_back(saved);
  w.Click(C::Button4);
  d.saveAnswers.push_back(std::nullopt);
  w.Click(C::Button4);
  EXPECT_EQ(d.saveStarts.back(), saved);
  d.openAnswers.push_back(other);
  w.Click(C::Button3);
  EXPECT_EQ(d.openStarts.back(), saved);

  // A file opened: so it is now.
  d.saveAnswers.push_back(std::nullopt);
  w.Click(C::Button4);
  d.openAnswers.push_back(std::nullopt);
  w.Click(C::Button3);
  EXPECT_EQ(d.saveStarts.back(), other);
  EXPECT_EQ(d.openStarts.back(), other);
}

// ----- checked edits ------------------------------------------------------------------------

void SensorIdResetWithOneLowerCaseId(WindowUnderTest& w) {
  Controls& f = w.Form();
  const C edits[] = {C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8, C::Edit9};
  std::uint64_t TchGroup::*const fields[] = {&TchGroup::rom1, &TchGroup::rom2, &TchGroup::rom3,
                                             &TchGroup::rom4, &TchGroup::rom5, &TchGroup::rom6,
                                             &TchGroup::rom7, &TchGroup::rom8};
  for (int i = 0; i < 8; ++i) f.SetText(edits[i], HexId(ValidSensorId(0x28, 0x5000u + static_cast<unsigned>(i))));
  std::string lower = HexId(ValidSensorId(0x28, 0xABCDEF));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) {
    return static_cast<char>(std::tolower(ch));
  });
  f.SetText(C::Edit4, lower);  // channel 3
  const std::uint64_t rom3 = Settings.TCH.rom3;
  f.SetFocus(C::Button6);  // where the click leaves it
  const Control focused = f.Focused();
  const int sounds = w.ErrorSounds();

  w.Click(C::Button6);
  EXPECT_EQ(f.Text(C::Edit4), "280000000000001E");
  EXPECT_EQ(Settings.TCH.rom3, rom3);
  for (int i = 0; i < 8; ++i) {
    if (i == 2) continue;
    SCOPED_TRACE(ControlName(edits[i]));
    const std::uint64_t id = ValidSensorId(0x28, 0x5000u + static_cast<unsigned>(i));
    EXPECT_EQ(f.Text(edits[i]), HexId(id));
    EXPECT_EQ(Settings.TCH.*fields[i], id);
  }
  EXPECT_EQ(f.Focused(), focused);
  EXPECT_EQ(w.ErrorSounds(), sounds);
}

void SeriesSelectorTakesAndShows(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(4);
  f.SetText(C::Edit23, "99");
  w.OpenList(C::ComboBox19);
  EXPECT_EQ(Settings.OT[0].oper, 99);
  const OtSeries third = Settings.OT[2];
  w.Pick(C::ComboBox19, 2);
  EXPECT_EQ(f.Text(C::Edit23), std::to_string(third.oper));
  EXPECT_EQ(std::memcmp(&Settings.OT[2], &third, sizeof third), 0);  // shown, not taken

  // A refusal when the list opens: the focus and the sound; what came before is taken.
  f.SetText(C::Edit24, "1");
  f.SetText(C::Edit25, "2");
  const int sounds = w.ErrorSounds();
  w.OpenList(C::ComboBox19);
  EXPECT_EQ(f.Focused(), C::Edit25);
  EXPECT_EQ(w.ErrorSounds(), sounds + 1);
  EXPECT_EQ(f.ActivePage(), 4);
  EXPECT_EQ(Settings.OT[2].obes, 10);
  EXPECT_EQ(Settings.OT[0].oper, 99);
}

void PidSourceFromT1ToAin1(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(7);
  w.Pick(C::ComboBox35, 0);  // "Т1"
  ASSERT_EQ(Settings.PID.pdso, 0);
  f.SetText(C::Edit47, "75,0");
  f.SetText(C::Edit54, "1,5");
  w.Pick(C::ComboBox35, 8);  // "Ain1"
  EXPECT_EQ(Settings.PID.pdso, 8);
  EXPECT_EQ(Settings.PID.pdus, 7500);
  EXPECT_EQ(Settings.PID.pdse, 150);
  EXPECT_EQ(f.Text(C::Edit47), "75,00");
  EXPECT_EQ(f.Text(C::Edit54), "1,50");
  w.Pick(C::ComboBox35, 2);  // back to a temperature source: 75,00 is taken as 75,0
  EXPECT_EQ(Settings.PID.pdus, 750);
  EXPECT_EQ(f.Text(C::Edit47), "75,0");
}

void PidSourceChangeRefused(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(0);
  f.SetText(C::Edit47, "1,5");
  f.SetText(C::Edit49, "?");
  const int sounds = w.ErrorSounds();
  w.Pick(C::ComboBox35, 9);
  EXPECT_EQ(f.ActivePage(), 7);
  EXPECT_EQ(f.Focused(), C::Edit49);
  ASSERT_TRUE(w.ShownBalloon().has_value());
  EXPECT_EQ(w.ShownBalloon()->at, C::Edit49);
  EXPECT_EQ(w.ShownBalloon()->text, "Допустимо от 0,00 до 99,99");
  EXPECT_EQ(w.ErrorSounds(), sounds + 1);
  EXPECT_EQ(Settings.PID.pdso, 9);        // taken before the refusal
  EXPECT_EQ(f.Text(C::Edit47), "1,5");    // not shown again
}

// ----- the calculator -----------------------------------------------------------------------

void CalculatorDesignInputs(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(6);
  w.Click(C::Button7);
  EXPECT_EQ(f.Text(C::Edit41), "6,89");
  EXPECT_EQ(f.Text(C::Edit42), "0,47");
  w.Click(C::Button8);
  EXPECT_EQ(f.Text(C::Edit45), "6,89");
  EXPECT_EQ(f.Text(C::Edit46), "0,47");
  EXPECT_EQ(w.ErrorSounds(), 0);
  EXPECT_TRUE(w.Dialogs().errors.empty());
}

void CalculatorLimits(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(6);
  struct Case {
    Control input;
    const char* typed;
    const char* shown;
    const char* high;
    const char* low;
  };
  const Case cases[] = {
      {C::Edit64, "700", "650", "447,78", "30,69"},
      {C::Edit68, "-1", "0", "7,02", "0,88"},
      {C::Edit67, "6", "5,500", "5,85", "0,40"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(ControlName(k.input));
    w.Click(C::Button1);
    f.SetText(k.input, k.typed);
    w.Click(C::Button7);
    EXPECT_EQ(f.Text(k.input), k.shown);
    EXPECT_EQ(f.Text(C::Edit41), k.high);
    EXPECT_EQ(f.Text(C::Edit42), k.low);
  }
  w.Click(C::Button1);
  EXPECT_EQ(f.Text(C::Edit64), "10,00");
  EXPECT_EQ(f.Text(C::Edit67), "4,700");
  EXPECT_EQ(f.Text(C::Edit66), "0,00");
  EXPECT_EQ(f.Text(C::Edit68), "0,200");
  EXPECT_EQ(f.Text(C::Edit41), "5,85");  // the outputs stay
}

void CalculatorStopsAtANonNumber(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(6);
  const std::string high = f.Text(C::Edit41), low = f.Text(C::Edit42);
  f.SetText(C::Edit64, "700");
  f.SetText(C::Edit66, "abc");
  f.SetText(C::Edit67, "9");
  const int sounds = w.ErrorSounds();
  w.Click(C::Button7);
  EXPECT_EQ(f.Text(C::Edit64), "650");
  EXPECT_EQ(f.Focused(), C::Edit66);
  EXPECT_EQ(w.ErrorSounds(), sounds + 1);
  const std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->at, C::Edit66);
  EXPECT_EQ(balloon->title, "Не число");
  EXPECT_EQ(balloon->text, "Допустимо от 0,00 до 650,00");
  EXPECT_EQ(f.Text(C::Edit67), "9");  // not read, not limited
  EXPECT_EQ(f.Text(C::Edit41), high);
  EXPECT_EQ(f.Text(C::Edit42), low);
}

void CalculatorRefusesEqualVoltages(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(6);
  const std::string high = f.Text(C::Edit41), low = f.Text(C::Edit42);
  f.SetText(C::Edit67, "2");
  f.SetText(C::Edit68, "2");
  w.Click(C::Button7);
  EXPECT_EQ(w.Dialogs().errors, std::vector<std::string>{kSameVoltageMessage});
  EXPECT_EQ(f.Text(C::Edit41), high);
  EXPECT_EQ(f.Text(C::Edit42), low);
}


// ----- what the window takes, and what it says ------------------------------------------------

namespace {

// The refusal of a Send: the tab opened, the control focused with its text selected, the balloon
// with its words; nothing sent.
void ExpectSendRefused(WindowUnderTest& w, Control c, const std::string& title, const std::string& text) {
  Controls& f = w.Form();
  const std::size_t sent = w.Sender().calls.size();
  const int sounds = w.ErrorSounds();
  w.Click(C::Button5);
  EXPECT_EQ(w.Sender().calls.size(), sent) << "sent";
  EXPECT_EQ(f.ActivePage(), PageOf(c));
  EXPECT_EQ(f.Focused(), c);
  EXPECT_EQ(w.ErrorSounds(), sounds + 1);
  EXPECT_EQ(f.SelectedText(c), f.Text(c));
  const std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->at, c);
  EXPECT_EQ(balloon->kind, BalloonKind::Refusal);
  EXPECT_EQ(balloon->title, title);
  EXPECT_EQ(balloon->text, text);
}

}  // namespace

// A typed text of ComboBox9 or ComboBox33 that is none of the items would be sent and saved as no
// choice at all (coun 0): refused like any value, with the items as what is allowed.
void AnEditableListTakesOnlyItsItems(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Type(C::ComboBox9, "9");
  ExpectSendRefused(w, C::ComboBox9, "Нет в списке", "Допустимо: 1, 2, 3, 4, 5, 6, 7, 8");
  // Save refuses it alike, before any dialog (none is scripted).
  f.SetActivePage(3);
  w.Click(C::Button4);
  EXPECT_EQ(f.ActivePage(), 0);
  EXPECT_EQ(f.Focused(), C::ComboBox9);
  w.Type(C::ComboBox9, "");
  ExpectSendRefused(w, C::ComboBox9, "Пусто", "Допустимо: 1, 2, 3, 4, 5, 6, 7, 8");
  w.Type(C::ComboBox9, "3");
  w.Type(C::ComboBox33, "выкл");
  ExpectSendRefused(w, C::ComboBox33, "Нет в списке", "Допустимо: «\u0445», «вкл+Атм.давл.», «вкл.»");
  // An item typed whole is taken as if picked.
  w.Type(C::ComboBox33, "вкл.");
  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_EQ(Settings.TCH.coun, 3);
  EXPECT_EQ(Settings.PSK.psnk, 2);
}

// What the field can't hold is refused instead of being stored as something else, and a box
// takes no more characters than its field keeps.
void ValuesThatWouldBeStoredOtherwiseAreRefused(WindowUnderTest& w) {
  Controls& f = w.Form();
  const std::uint16_t port = Settings.MQT.mqpt;
  w.Type(C::Edit76, "70000");
  ExpectSendRefused(w, C::Edit76, "Вне диапазона", "Допустимо от 0 до 65535");
  w.Type(C::Edit76, "-1");
  ExpectSendRefused(w, C::Edit76, "Вне диапазона", "Допустимо от 0 до 65535");
  EXPECT_EQ(Settings.MQT.mqpt, port);
  w.Type(C::Edit76, "65535");
  // The passwords and the login: 13 characters, the 14th is not typed at all.
  for (const Control c : {C::Edit73, C::Edit74, C::Edit77, C::Edit78}) {
    SCOPED_TRACE(ControlName(c));
    w.Type(c, "ABCDEFGHIJKLMN");
    EXPECT_EQ(f.Text(c), "ABCDEFGHIJKLM");
  }
  // A text set longer by the program (a file's 14 bytes) is refused, not cut.
  f.SetText(C::Edit77, "ABCDEFGHIJKLMN");
  ExpectSendRefused(w, C::Edit77, "Длиннее 13 символов",
                    "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — "
                    "не больше 13 символов");
  w.Type(C::Edit77, "login");
  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_EQ(Settings.MQT.mqpt, 65535);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Settings.MQT.mqpw.data())), "ABCDEFGHIJKLM");
}

// Every text field refuses a character that its field can't hold, naming it (a password's only
// by its place), and says in words which ones it holds.
void TextFieldsRefuseWhatTheyCantHoldNamingIt(WindowUnderTest& w) {
  const std::string names = "Допустимы русские и латинские буквы, цифры, пробел и знаки — не больше 6 символов";
  const std::string latin =
      "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше ";
  const struct {
    Control c;
    const char* text;
    bool typed;  // else set as a file or the clipboard would give it
    const char* why;
    std::string allowed;
  } cases[] = {
      {C::Edit10, "Über", true, "Недопустимый символ «Ü» (U+00DC)", names},
      {C::Edit11, "Сад\u2603", false, "Недопустимый символ «\u2603» (U+2603)", names},
      {C::Edit12, "a\U0001F600", false, "Недопустимый символ «\U0001F600» (U+1F600)", names},
      {C::Edit73, "Дача", true, "Недопустимый символ «Д»", latin + "13 символов"},
      {C::Edit75, "mqtt~host", true, "Недопустимый символ «~»", latin + "28 символов"},
      {C::Edit73, "net\U0001F600", false, "Недопустимый символ «\U0001F600» (U+1F600)", latin + "13 символов"},
      {C::Edit74, "пароль", true, "Недопустимый 1-й символ", latin + "13 символов"},
      {C::Edit78, "abc|d", true, "Недопустимый 4-й символ", latin + "13 символов"},
  };
  const ControllerSettings before = Settings;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    const std::string was = w.Form().Text(k.c);
    if (k.typed) {
      w.Type(k.c, k.text);
    } else {
      w.Form().SetText(k.c, k.text);
    }
    ExpectSendRefused(w, k.c, k.why, k.allowed);
    w.Form().SetText(k.c, was);
  }
  // The names kept their bytes: no "?" for what they can't hold.
  EXPECT_EQ(Settings.TCH.nma1, before.TCH.nma1);
  EXPECT_EQ(Settings.TCH.nma2, before.TCH.nma2);
  // What code page 1251 holds is taken.
  w.Type(C::Edit10, "Ёж №1");
  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_EQ(Settings.TCH.nma1[0], 0xA8);
}

void AnEmptyBoxSaysSo(WindowUnderTest& w) {
  w.Type(C::Edit14, "");
  ExpectSendRefused(w, C::Edit14, "Пусто", "Допустимо от 0,0 до 150,0");
  w.Type(C::Edit14, "  ");
  ExpectSendRefused(w, C::Edit14, "Пусто", "Допустимо от 0,0 до 150,0");
  w.Type(C::Edit14, "95,0");
  w.Type(C::Edit76, "");
  ExpectSendRefused(w, C::Edit76, "Пусто", "Допустимо от 0 до 65535");
}

// A sensor of 0 kPa at 0,5 V and 100 kPa at 4,5 V: at 0,4125 V the line gives -2,19 kPa, which
// the field can't hold. The box shows what will be stored, and a balloon says so.
void CalculatorSaysItsResultWasLimited(WindowUnderTest& w) {
  Controls& f = w.Form();
  f.SetActivePage(6);
  w.Type(C::Edit64, "100");
  w.Type(C::Edit67, "4,5");
  w.Type(C::Edit66, "0");
  w.Type(C::Edit68, "0,5");
  w.Click(C::Button7);
  EXPECT_EQ(f.Text(C::Edit41), "70,00");
  EXPECT_EQ(f.Text(C::Edit42), "0,00");
  const std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->at, C::Edit42);
  EXPECT_EQ(balloon->kind, BalloonKind::Notice);
  EXPECT_EQ(balloon->title, kLimitedTitle);
  EXPECT_EQ(balloon->text, "«Значение для АЦП512,  кПа»: -2,19 → 0,00\nДопустимо от 0,00 до 650,00");
  EXPECT_EQ(w.ErrorSounds(), 0);
  // Within the range, no balloon: the design inputs.
  w.Click(C::Button1);
  w.Click(C::Button8);
  EXPECT_EQ(f.Text(C::Edit46), "0,47");
  EXPECT_FALSE(w.ShownBalloon().has_value() && w.ShownBalloon()->at == C::Edit46);
  w.Click(C::Button5);
  EXPECT_EQ(Settings.PSK.pslo, 0);
  EXPECT_EQ(Settings.PSK.pshi, 7000);
}

// A file that can't be written is said before the question whether to overwrite it, which
// would otherwise be answered for nothing.
void SaveSaysATargetThatCantBeWrittenBeforeAsking(WindowUnderTest& w) {
  TempFolder folder;
  const std::string target = folder.Path("папка.kcfg");
  std::filesystem::create_directory(Utf8Path(target));
  w.Dialogs().saveAnswers.push_back(Utf8Path(target));
  w.Click(C::Button4);  // no answer is scripted for a question
  EXPECT_TRUE(w.Dialogs().questions.empty());
  EXPECT_EQ(w.Dialogs().beeps, 1);
  ASSERT_EQ(w.Dialogs().errors.size(), 1u);
  EXPECT_EQ(w.Dialogs().errors[0].rfind("Файл не сохранён: ", 0), 0u) << w.Dialogs().errors[0];
  EXPECT_TRUE(std::filesystem::is_directory(Utf8Path(target)));
#ifndef _WIN32
  if (::geteuid() == 0) return;  // root may write any file
#endif
  const std::string locked = folder.Path("locked.kcfg");
  WriteFileBytes(locked, SomeBytes(50));
  MakeReadOnly(locked);
  w.Dialogs().saveAnswers.push_back(Utf8Path(locked));
  w.Click(C::Button4);
  EXPECT_TRUE(w.Dialogs().questions.empty());
  EXPECT_EQ(w.Dialogs().beeps, 2);
  ASSERT_EQ(w.Dialogs().errors.size(), 2u);
  EXPECT_NE(w.Dialogs().errors[1].find("Прежний файл остался без изменений"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(locked), SomeBytes(50));
}

// Ctrl+O and Ctrl+S; Alt with the underlined letters of the side panel; Enter in an edit does
// nothing, as no button is the default.
void KeysOfTheSidePanel(WindowUnderTest& w) {
  Controls& f = w.Form();
  ScriptedDialogs& d = w.Dialogs();
  d.openAnswers.push_back(std::nullopt);
  w.PressKeys("Ctrl+O");
  EXPECT_EQ(d.openStarts.size(), 1u);
  d.saveAnswers.push_back(std::nullopt);
  w.PressKeys("Ctrl+S");
  EXPECT_EQ(d.saveStarts.size(), 1u);
  d.openAnswers.push_back(std::nullopt);
  w.PressKeys("Alt+о");
  EXPECT_EQ(d.openStarts.size(), 2u);
  d.saveAnswers.push_back(std::nullopt);
  w.PressKeys("Alt+С");
  EXPECT_EQ(d.saveStarts.size(), 2u);
  w.PressKeys("Alt+к");
  EXPECT_TRUE(f.Checked(C::RadioButton2));
  EXPECT_FALSE(f.Checked(C::RadioButton1));
  w.PressKeys("Alt+п");
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_EQ(w.Sender().calls[0].asked.mode, SendMode::OneTab);
  w.PressKeys("Alt+в");
  EXPECT_TRUE(f.Checked(C::RadioButton1));
  // Enter in an edit: nothing is opened, saved or sent.
  f.SetActivePage(1);
  f.SetFocus(C::Edit14);
  w.PressKeys("Enter");
  EXPECT_EQ(d.openStarts.size(), 2u);
  EXPECT_EQ(d.saveStarts.size(), 2u);
  EXPECT_EQ(w.Sender().calls.size(), 1u);
  // The captions are the program's own, without the marks of their letters.
  EXPECT_EQ(f.Text(C::Button5), "Отправить");
  EXPECT_EQ(f.Text(C::RadioButton2), "Вкладку");
}

// The window holds one set of settings: of several files given at once the first opens, and
// the others are named as not opened.
void SeveralGivenFilesOpenTheFirst(WindowUnderTest& w) {
  TempFolder folder;
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  const std::string first = folder.Path("первый.kcfg"), second = folder.Path("второй.kcfg"),
                    third = folder.Path("третий.kcfg");
  WriteFileBytes(first, WriteConfigImage(stored));
  stored.FST.fstk = 555;
  WriteFileBytes(second, WriteConfigImage(stored));
  WriteFileBytes(third, WriteConfigImage(stored));
  w.GiveFiles({Utf8Path(first), Utf8Path(second), Utf8Path(third)});
  EXPECT_EQ(Settings.FST.fstk, 444);
  EXPECT_EQ(w.Form().Text(C::Edit14), "44,4");
  EXPECT_EQ(w.Dialogs().notices,
            std::vector<std::string>{"Окно открывает один файл за раз. Не открыты: «второй.kcfg», «третий.kcfg»."});
  EXPECT_TRUE(w.Dialogs().errors.empty());
  w.GiveFiles({Utf8Path(first), Utf8Path(second)});
  EXPECT_EQ(w.Dialogs().notices.back(), "Окно открывает один файл за раз. Не открыт: «второй.kcfg».");
}

// ----- kvorcfg set --from ------------------------------------------------------------------

// The text of settings that README.md shows written by hand: kvorcfg set --from gives the file
// that the window saves when its user types the same values (numbers with the window's
// separator, where the text has "." whatever the locale).
void SetFromTheReadmesTextGivesWhatTheWindowTakes(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const ControllerSettings atStart = Settings;
  WriteFileBytes(folder.Path("still.kcfg"), WriteConfigImage(atStart));
  const std::string text = kReadmeSetText;
  ASSERT_NE(text.find("OT2.optk=80.5\n"), std::string::npos) << text;
  WriteFileBytes(folder.Path("changes.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
  cli::Environment env;
  env.decimalSeparator = f.DecimalSeparator();
  env.startMqt = atStart.MQT;
  int code = -1;
  try {
    code = cli::Run(std::vector<std::string>{"set", folder.Path("still.kcfg"), "-o", folder.Path("set.kcfg"),
                                             "--from", folder.Path("changes.txt")},
                    env);
  } catch (const cli::CliError& e) {
    ADD_FAILURE() << e.message;
  }
  Settings = atStart;  // kvorcfg worked on the program's settings
  ASSERT_EQ(code, cli::kExitOk);

  const std::string separator = f.DecimalSeparator();
  const auto number = [&](std::string typed) { return typed.replace(typed.find('.'), 1, separator); };
  f.SetText(C::Edit20, "3000");
  f.SetText(C::Edit14, number("95.5"));
  w.OpenList(C::ComboBox19);
  w.Pick(C::ComboBox19, 1);
  f.SetText(C::Edit23, "20");
  w.Pick(C::ComboBox23, 2);  // "Темп.куба"
  f.SetText(C::Edit63, number("80.5"));
  w.Pick(C::ComboBox35, 3);  // "Т4"
  f.SetText(C::Edit47, number("75.0"));
  w.Pick(C::ComboBox29, 1);  // output 2 "НЗ"
  f.SetText(C::Edit73, "dacha");
  w.Dialogs().saveAnswers.push_back(Utf8Path(folder.Path("window.kcfg")));
  w.Click(C::Button4);

  EXPECT_EQ(Settings.HEA.hepw, 3000);
  EXPECT_EQ(Settings.FST.fstk, 955);
  EXPECT_EQ(Settings.OT[1].oper, 20);
  EXPECT_EQ(Settings.OT[1].omeo, 2);
  EXPECT_EQ(Settings.OT[1].optk, 805);
  EXPECT_EQ(Settings.PID.pdso, 3);
  EXPECT_EQ(Settings.PID.pdus, 750);
  EXPECT_EQ(Settings.DO[1].doty, 1);
  const std::vector<std::uint8_t> typed = ReadFileBytes(folder.Path("window.kcfg"));
  ASSERT_EQ(typed.size(), 5014u);
  EXPECT_EQ(ReadFileBytes(folder.Path("set.kcfg")), typed);
}

// ----- the values on screen: title, question, marks, context menu ---------------------------

namespace {

const std::string kTitle = "КВОР конфигуратор 1.07";

std::vector<Control> MarkedControls(const Controls& f) {
  std::vector<Control> marked;
  for (const Control x : ValueControls()) {
    if (f.Marked(x)) marked.push_back(x);
  }
  return marked;
}

std::optional<WindowUnderTest::MenuEntry> EntryOf(WindowUnderTest& w, Control at, std::string_view label) {
  for (const WindowUnderTest::MenuEntry& e : w.ContextMenu(at)) {
    if (e.label.rfind(label, 0) == 0) return e;
  }
  return std::nullopt;
}

}  // namespace

void TheTitleNamesTheFileAndMarksAChange(WindowUnderTest& w) {
  Controls& f = w.Form();
  EXPECT_EQ(f.Caption(), kTitle);
  w.Type(C::Edit14, "88,8");
  EXPECT_EQ(f.Caption(), "*" + kTitle);
  // The same value in other words is no change.
  w.Type(C::Edit14, "99,10");
  EXPECT_EQ(f.Caption(), kTitle);
  // Neither is a value only on show: another series.
  w.OpenList(C::ComboBox19);
  w.Pick(C::ComboBox19, 4);
  EXPECT_EQ(f.Caption(), kTitle);

  TempFolder folder;
  const std::string path = folder.Path("Куб 1.kcfg");
  w.Type(C::Edit14, "88,8");
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  w.Click(C::Button4);
  EXPECT_EQ(f.Caption(), kTitle + " — Куб 1.kcfg");
  w.Type(C::Edit48, "0,5");
  EXPECT_EQ(f.Caption(), "*" + kTitle + " — Куб 1.kcfg");
  w.Type(C::Edit48, "90");
  EXPECT_EQ(f.Caption(), kTitle + " — Куб 1.kcfg");
  // A value that would be refused differs from anything.
  w.Type(C::Edit15, "много");
  EXPECT_EQ(f.Caption(), "*" + kTitle + " — Куб 1.kcfg");
  w.Type(C::Edit15, "95,0");
  EXPECT_EQ(f.Caption(), kTitle + " — Куб 1.kcfg");

  // A file opened: its name, unmarked.
  ControllerSettings other = Settings;
  other.FST.fstk = 444;
  const std::string second = folder.Path("second.kcfg");
  WriteFileBytes(second, WriteConfigImage(other));
  w.Dialogs().openAnswers.push_back(Utf8Path(second));
  w.Click(C::Button3);
  EXPECT_EQ(f.Caption(), kTitle + " — second.kcfg");
  EXPECT_EQ(f.Text(C::Edit14), "44,4");
}

void ClosingWithChangedValuesAsks(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Type(C::Edit14, "88,8");
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::Cancel);
  EXPECT_FALSE(w.Close());
  EXPECT_EQ(w.Dialogs().questions, std::vector<std::string>{SaveChangesQuestion({})});
  EXPECT_EQ(f.Text(C::Edit14), "88,8");
  EXPECT_EQ(f.Caption(), "*" + kTitle);

  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::DontSave);
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(w.Dialogs().questions.size(), 2u);
}

void ClosingAfterASaveAsksNothing(WindowUnderTest& w) {
  TempFolder folder;
  w.Type(C::Edit14, "88,8");
  w.Dialogs().saveAnswers.push_back(Utf8Path(folder.Path("saved.kcfg")));
  w.Click(C::Button4);
  ASSERT_EQ(folder.Entries(), std::vector<std::string>{"saved.kcfg"});
  EXPECT_TRUE(w.Close());  // no question is scripted: none may be asked
  EXPECT_TRUE(w.Dialogs().questions.empty());
}

void SaveChosenInTheQuestionSavesFirst(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("before-closing.kcfg");
  w.Type(C::Edit14, "88,8");
  // Save chosen, then the save dialog cancelled: the values are not saved, the window stays.
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::Save);
  w.Dialogs().saveAnswers.push_back(std::nullopt);
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(folder.Entries().empty());
  EXPECT_EQ(f.Caption(), "*" + kTitle);

  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::Save);
  w.Dialogs().saveAnswers.push_back(Utf8Path(path));
  EXPECT_TRUE(w.Close());
  ControllerSettings saved = Settings;
  saved.FST.fstk = 888;
  EXPECT_EQ(ReadFileBytes(path), WriteConfigImage(saved));
}

void OpenAsksBeforeChangedValuesAreReplaced(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  const std::string path = folder.Path("other.kcfg");
  WriteFileBytes(path, WriteConfigImage(stored));
  w.Type(C::Edit14, "88,8");

  // Отмена: no open dialog (none is scripted), the values stay.
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::Cancel);
  w.Click(C::Button3);
  EXPECT_EQ(w.Dialogs().questions, std::vector<std::string>{SaveChangesQuestion({})});
  EXPECT_EQ(f.Text(C::Edit14), "88,8");

  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::DontSave);
  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Click(C::Button3);
  EXPECT_EQ(f.Text(C::Edit14), "44,4");
  EXPECT_EQ(w.Dialogs().questions.size(), 2u);

  // Unchanged values go without a question.
  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Click(C::Button3);
  EXPECT_EQ(w.Dialogs().questions.size(), 2u);
  // Changed again, the question names the file they came from.
  w.Type(C::Edit14, "10");
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::Cancel);
  w.Click(C::Button3);
  ASSERT_EQ(w.Dialogs().questions.size(), 3u);
  EXPECT_EQ(w.Dialogs().questions[2],
            "Изменения в «other.kcfg» не сохранены и не отправлены в контроллер.\nСохранить их?");
}

void ValuesThatDifferFromTheirDefaultsAreMarked(WindowUnderTest& w) {
  Controls& f = w.Form();
  EXPECT_TRUE(MarkedControls(f).empty());
  w.Type(C::Edit14, "88,8");
  w.Type(C::Edit48, "90");  // the default in other words
  EXPECT_EQ(MarkedControls(f), std::vector<Control>{C::Edit14});
  w.Type(C::Edit14, "99,1");
  EXPECT_TRUE(MarkedControls(f).empty());

  // A list; the take-off series on show.
  w.Pick(C::ComboBox17, 5);
  w.Type(C::Edit23, "20");  // series 1: 11 by default
  EXPECT_EQ(MarkedControls(f), (std::vector<Control>{C::ComboBox17, C::Edit23}));
  w.OpenList(C::ComboBox19);
  w.Pick(C::ComboBox19, 2);
  EXPECT_EQ(MarkedControls(f), std::vector<Control>{C::ComboBox17});
  w.OpenList(C::ComboBox19);
  w.Pick(C::ComboBox19, 0);
  EXPECT_EQ(MarkedControls(f), (std::vector<Control>{C::ComboBox17, C::Edit23}));

  // A value that would be refused is no default; a file's values are marked as they show.
  w.Type(C::Edit2, "28");
  EXPECT_TRUE(f.Marked(C::Edit2));
  TempFolder folder;
  ControllerSettings stored{};
  stored.MQT = Settings.MQT;
  ResetToDefaults(stored);
  stored.PID.pdkp = 53;
  const std::string path = folder.Path("pid.kcfg");
  WriteFileBytes(path, WriteConfigImage(stored));
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::DontSave);
  w.Dialogs().openAnswers.push_back(Utf8Path(path));
  w.Click(C::Button3);
  EXPECT_EQ(MarkedControls(f), std::vector<Control>{C::Edit48});
}

void TheContextMenuOffersTheDefaultAndTheFilesValue(WindowUnderTest& w) {
  Controls& f = w.Form();
  // What the control shows already is offered, but can't be chosen.
  std::optional<WindowUnderTest::MenuEntry> entry = EntryOf(w, C::Edit14, "Значение по умолчанию");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->label, "Значение по умолчанию: 99,1");
  EXPECT_FALSE(entry->enabled);
  EXPECT_FALSE(EntryOf(w, C::Edit14, "Значение в файле").has_value());  // no file yet

  w.Type(C::Edit14, "88,8");
  entry = EntryOf(w, C::Edit14, "Значение по умолчанию");
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(entry->enabled);
  w.ChooseFromContextMenu(C::Edit14, "Значение по умолчанию");
  EXPECT_EQ(f.Text(C::Edit14), "99,1");
  EXPECT_EQ(f.Caption(), kTitle);
  EXPECT_FALSE(f.Marked(C::Edit14));

  // The file's value, once a file is open.
  TempFolder folder;
  w.Type(C::Edit14, "88,8");
  w.Dialogs().saveAnswers.push_back(Utf8Path(folder.Path("a.kcfg")));
  w.Click(C::Button4);
  w.Type(C::Edit14, "50");
  entry = EntryOf(w, C::Edit14, "Значение в файле «a.kcfg»");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->label, "Значение в файле «a.kcfg»: 88,8");
  EXPECT_TRUE(entry->enabled);
  w.ChooseFromContextMenu(C::Edit14, "Значение в файле");
  EXPECT_EQ(f.Text(C::Edit14), "88,8");
  EXPECT_EQ(f.Caption(), kTitle + " — a.kcfg");
  EXPECT_TRUE(f.Marked(C::Edit14));  // still not the default

  // A list takes the item as if it were picked: the PID source's change handler runs.
  w.Pick(C::ComboBox35, 0);  // "Т1"
  ASSERT_EQ(Settings.PID.pdso, 0);
  entry = EntryOf(w, C::ComboBox35, "Значение по умолчанию");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->label, "Значение по умолчанию: Ain1");
  w.ChooseFromContextMenu(C::ComboBox35, "Значение по умолчанию");
  EXPECT_EQ(f.ItemIndex(C::ComboBox35), 8);
  EXPECT_EQ(Settings.PID.pdso, 8);  // taken by its handler

  // A password is never shown.
  w.Type(C::Edit74, "my-secret");
  for (const WindowUnderTest::MenuEntry& e : w.ContextMenu(C::Edit74)) {
    EXPECT_EQ(e.label.find("my-secret"), std::string::npos) << e.label;
    EXPECT_EQ(e.label.find(Cp1251ToUtf8UpToZero(Settings.MQT.mqpw.data(), kShortTextBytes)), std::string::npos)
        << e.label;
  }
}

// ----- what the controller holds ------------------------------------------------------------

void TheLineTellsWhetherTheControllerHoldsTheValues(WindowUnderTest& w) {
  Controls& f = w.Form();
  EXPECT_EQ(f.Text(C::Label119), kNeverSent);
  // One tab sent: the others are not known.
  w.Type(C::Edit48, "0,5");
  f.SetChecked(C::RadioButton2, true);  // "Вкладку"
  f.SetActivePage(7);
  w.Click(C::Button5);
  EXPECT_EQ(f.Text(C::Label119), kNotEveryTabSent);
  // Everything sent: when.
  f.SetChecked(C::RadioButton1, true);
  w.Click(C::Button5);
  ASSERT_NE(LastController(), nullptr);
  const std::string sent = SentAtText(LastController()->lastSend);
  EXPECT_EQ(sent.rfind("Отправлено ", 0), 0u) << sent;
  EXPECT_EQ(f.Text(C::Label119), sent);
  // It follows each edit.
  w.Type(C::Edit14, "88,8");
  EXPECT_EQ(f.Text(C::Label119), kChangedSinceSent);
  w.Type(C::Edit14, "99,1");
  EXPECT_EQ(f.Text(C::Label119), sent);
  // A send that delivered nothing leaves no entry: the controller holds what it held.
  w.Type(C::Edit14, "88,8");
  w.Sender().answers.push_back({LinkError::NoDevice});
  w.Click(C::Button5);
  EXPECT_EQ(f.ShownPicture(), Picture::Failure);
  EXPECT_EQ(f.Text(C::Label119), kChangedSinceSent);
  const SendRecord record = ReadSendRecord(RecordFolderInUse());
  EXPECT_TRUE(record.warnings.empty());
  ASSERT_EQ(record.sends.size(), 2u);
  EXPECT_EQ(record.sends[0].entry.mode, SendMode::OneTab);
  EXPECT_EQ(record.sends[0].entry.tab, 7);
  EXPECT_EQ(record.sends[1].entry.reports.size(), 42u);
  EXPECT_EQ(record.sends[1].entry.program, "kvor-configurator 1.07");
  EXPECT_EQ(record.sends[1].entry.device.path, "/dev/hidraw0");
  EXPECT_EQ(record.sends[1].entry.image, WriteConfigImage(w.Sender().calls[1].settings));
}

void AfterASendClosingAsksNothing(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Type(C::Edit14, "88,8");  // tab 1
  // Sent, but another tab only: still neither saved nor sent.
  f.SetChecked(C::RadioButton2, true);
  f.SetActivePage(7);
  w.Click(C::Button5);
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::Cancel);
  EXPECT_FALSE(w.Close());
  EXPECT_EQ(w.Dialogs().questions.size(), 1u);
  // Tab 1 sent as well: nothing to ask, though nothing was saved.
  f.SetActivePage(1);
  w.Click(C::Button5);
  EXPECT_EQ(f.Caption(), "*" + kTitle);
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(w.Dialogs().questions.size(), 1u);
}

void TheContextMenuOffersTheValueLastSent(WindowUnderTest& w) {
  Controls& f = w.Form();
  EXPECT_FALSE(EntryOf(w, C::Edit14, "Последнее отправленное значение").has_value());
  w.Type(C::Edit14, "88,8");
  w.Click(C::Button5);
  w.Type(C::Edit14, "50");
  const std::optional<WindowUnderTest::MenuEntry> entry = EntryOf(w, C::Edit14, "Последнее отправленное значение");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->label, "Последнее отправленное значение: 88,8");
  EXPECT_TRUE(entry->enabled);
  w.ChooseFromContextMenu(C::Edit14, "Последнее отправленное значение");
  EXPECT_EQ(f.Text(C::Edit14), "88,8");
  EXPECT_EQ(f.Text(C::Label119).rfind("Отправлено ", 0), 0u) << f.Text(C::Label119);
}

void ASendThatCannotBeRecordedStillGoesOut(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  // A file where the record's folder would be.
  const std::string blocked = folder.Path("sends");
  WriteFileBytes(blocked, {'x'});
  UseRecordFolder(blocked);
  w.Type(C::Edit14, "88,8");
  w.Click(C::Button5);
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_EQ(f.ShownPicture(), Picture::Success);
  const std::optional<WindowUnderTest::Balloon> balloon = w.ShownBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->kind, BalloonKind::Sent);
  const std::string notRecorded = NotRecordedText("папка «" + blocked + "»: ");
  EXPECT_NE(balloon->text.find(notRecorded.substr(0, notRecorded.size() - 1)), std::string::npos) << balloon->text;
  EXPECT_EQ(ReadFileBytes(blocked), std::vector<std::uint8_t>{'x'});
  // The controller holds the values all the same.
  EXPECT_EQ(f.Text(C::Label119).rfind("Отправлено ", 0), 0u) << f.Text(C::Label119);
  EXPECT_TRUE(w.Close());
}

void TheChoiceOfControllerSaysWhenEachLastReceivedSettings(WindowUnderTest& w) {
  using S = ScriptedSender;
  const FoundDevice a = S::ReadyController(1, "A-1"), b = S::ReadyController(2, "B-2"), c = S::ReadyController(3);
  w.Sender().searches.push_back(S::Found({a, b}));
  w.Dialogs().chooseAnswers.push_back(1);  // b
  w.Click(C::Button5);
  w.Sender().searches.push_back(S::Found({a, c}));
  w.Dialogs().chooseAnswers.push_back(1);  // c
  w.Click(C::Button5);
  FoundDevice replugged = c;  // the system knows it as another device now: asked again
  replugged.identity += "+";
  w.Sender().searches.push_back(S::Found({b, replugged, a}));
  w.Dialogs().chooseAnswers.push_back(std::nullopt);
  w.Click(C::Button5);
  ASSERT_EQ(w.Dialogs().choices.size(), 3u);
  EXPECT_EQ(w.Dialogs().choices[0][1], "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-2");
  const std::vector<std::string>& rows = w.Dialogs().choices[2];
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_FALSE(LastReceivedText(b).empty());
  EXPECT_EQ(rows[0], "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-2, получал настройки " + LastReceivedText(b));
  EXPECT_EQ(rows[1], "«Plenvokar-O.D. <KVOR> », порт 1-3, получал настройки " + LastReceivedText(c));
  EXPECT_EQ(rows[2], "«Plenvokar-O.D. <KVOR> », порт 1-1, серийный номер A-1");
}

// ----- the user's keys, clicks and picks -----------------------------------------------------

// What the user's typing leaves in an edit box with a maximum length (and in one without).
void TypingStopsAtTheMaxLength(WindowUnderTest& w) {
  struct Row {
    Control edit;
    const char* typed;
    const char* shown;
  };
  const Row rows[] = {
      {C::Edit10, "Радиатор", "Радиат"},
      {C::Edit2, "28FFD4C1B2A3D5CD77", "28FFD4C1B2A3D5CD"},
      {C::Edit17, "123", "12"},
      {C::Edit63, "1234567890", "1234567890"},  // no limit
      {C::Edit3, "28ffd4c1b2a3d5cd", "28FFD4C1B2A3D5CD"},  // taken in upper case as typed
      {C::Edit74, "ABCDEFGHIJKLMN", "ABCDEFGHIJKLM"},      // as many as the field keeps
  };
  for (const Row& r : rows) {
    w.Type(r.edit, r.typed);
    EXPECT_EQ(w.Shown(r.edit), r.shown) << ControlName(r.edit);
  }
}

void TypedTextOfAComboSelectsTheItemOfThatText(WindowUnderTest& w) {
  struct Row {
    Control combo;
    const char* typed;
    int index;
  };
  const Row rows[] = {
      {C::ComboBox9, "5", 4},     {C::ComboBox9, "9", -1},    {C::ComboBox9, "", -1},
      {C::ComboBox33, "вкл.", 2}, {C::ComboBox33, "ВКЛ.", -1}, {C::ComboBox33, "выкл", -1},
  };
  for (const Row& r : rows) {
    w.Type(r.combo, r.typed);
    EXPECT_EQ(w.Form().ItemIndex(r.combo), r.index) << ControlName(r.combo) << " " << r.typed;
    EXPECT_EQ(w.Form().Text(r.combo), r.typed);
  }
}

// A refused value focuses its control, on its page.
void ErrorSignalFocusesTheControl(WindowUnderTest& w) {
  Controls& f = w.Form();
  for (C c : {C::Edit14, C::ComboBox9, C::ComboBox35, C::CheckBox1, C::Button5}) {
    f.SetActivePage(PageOf(c) >= 0 ? PageOf(c) : 0);
    ErrorSignal(f, NumberRefusal(c, "x", ",", std::nullopt, 0));
    EXPECT_EQ(f.Focused(), c) << ControlName(c);
  }
}

void UserPicksAndClicksReachTheHandlers(WindowUnderTest& w) {
  Controls& f = w.Form();
  // "П" leaves no choice beside it; "3" gives it back, still on "х".
  w.Pick(C::ComboBox25, 9);
  EXPECT_EQ(f.ItemIndex(C::ComboBox24), 0);
  EXPECT_FALSE(f.Enabled(C::ComboBox24));
  w.Pick(C::ComboBox25, 3);
  EXPECT_TRUE(f.Enabled(C::ComboBox24));
  EXPECT_EQ(w.Shown(C::ComboBox24), "\u0445");

  // Only one output may be of an "о" type.
  w.Pick(C::ComboBox29, 3);  // "оНЗ"
  EXPECT_EQ(w.Shown(C::Label106), kOpens);
  EXPECT_EQ(w.Shown(C::Label107), kCloses);
  w.Pick(C::ComboBox27, 2);  // "оНР"
  EXPECT_EQ(w.Shown(C::ComboBox29), "НЗ");
  EXPECT_EQ(w.Shown(C::Label104), kCloses);
  EXPECT_EQ(w.Shown(C::Label105), kOpens);
  w.Pick(C::ComboBox29, 3);
  EXPECT_EQ(w.Shown(C::ComboBox27), "НР");
  // The state lists of the outputs run output 1's rule.
  f.SetItemIndex(C::ComboBox27, 3);
  w.Pick(C::ComboBox38, 2);
  EXPECT_EQ(f.ItemIndex(C::ComboBox29), 1);
  EXPECT_EQ(w.Shown(C::Label104), kOpens);

  // The end condition is stored at once and its value shown.
  Settings.OT[0].optk = 755;
  w.Pick(C::ComboBox23, 2);
  EXPECT_EQ(w.Shown(C::Edit63), "75,5");
  EXPECT_EQ(Settings.OT[0].omeo, 2);

  // The voltmeter notice follows the check box.
  w.Click(C::CheckBox1);
  EXPECT_EQ(w.Shown(C::Label118), "Коэф.вольт-ра");
  w.Click(C::CheckBox1);
  EXPECT_EQ(w.Shown(C::Label118), "");
}

void TabChosenByTheUserNamesTheExtraStopPoints(WindowUnderTest& w) {
  Controls& f = w.Form();
  w.Type(C::Edit10, "Улица");
  w.ClickTab(1);
  EXPECT_EQ(f.ActivePage(), 1);
  EXPECT_EQ(w.Shown(C::Label108), "Улица, C >");
  EXPECT_EQ(w.Shown(C::Label109), w.Shown(C::Edit11) + ", C >");
  EXPECT_EQ(w.Shown(C::Label111), w.Shown(C::Edit13) + ", C >");

  // A click on the open tab changes nothing; Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+PgUp are tab
  // changes of the user's, from the keyboard.
  f.SetText(C::Edit10, "Куб2");
  w.ClickTab(1);
  EXPECT_EQ(w.Shown(C::Label108), "Улица, C >");
  f.SetFocus(C::Edit14);
  w.PressKeys("Ctrl+Tab");
  EXPECT_EQ(f.ActivePage(), 2);
  w.PressKeys("Ctrl+Shift+Tab");
  EXPECT_EQ(f.ActivePage(), 1);
  EXPECT_EQ(w.Shown(C::Label108), "Куб2, C >");
  w.PressKeys("Ctrl+PgUp");
  EXPECT_EQ(f.ActivePage(), 0);
}

void ChannelHintOnMouseEnter(WindowUnderTest& w) {
  Controls& f = w.Form();
  struct Row {
    Control box;
    int channel;
    Control other;
    int otherChannel;
    const char* hint;
  };
  const Row rows[] = {
      // ComboBox3 ("Царга Низ") comes before ComboBox5.
      {C::ComboBox26, 2, C::ComboBox5, 2, "Температура низа царги"},
      {C::ComboBox28, 2, C::ComboBox5, 2, "Температура низа царги"},
      // No place box selects channel 8.
      {C::ComboBox26, 7, C::ComboBox8, 0, "нет"},
      // Only ComboBox8 does: the stored name of the fourth place.
      {C::ComboBox28, 7, C::ComboBox8, 7, "Спирт "},
  };
  f.SetActivePage(PageOf(C::ComboBox26));
  f.SetItemIndex(C::ComboBox3, 2);
  for (const Row& r : rows) {
    f.SetItemIndex(r.box, r.channel);
    f.SetItemIndex(r.other, r.otherChannel);
    w.MouseEnters(r.box);
    EXPECT_EQ(f.Hint(r.box), r.hint) << ControlName(r.box);
    EXPECT_EQ(w.ShownHint(r.box), r.hint) << ControlName(r.box);
    w.MouseLeaves(r.box);
  }
}

// A file dropped onto the window opens as "Открыть" opens it.
void AFileDroppedOntoTheWindowOpensAsOpenDoes(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  const std::string path = folder.Path("dropped.kcfg");
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  stored.DO[0].doty = 1;  // "НЗ": the contact labels turn round
  WriteFileBytes(path, WriteConfigImage(stored));
  w.Pick(C::ComboBox19, 3);
  w.Drop(Utf8Path(path));
  EXPECT_EQ(Settings.FST.fstk, 444);
  EXPECT_EQ(f.Text(C::Edit14), "44,4");
  EXPECT_EQ(f.ItemIndex(C::ComboBox19), 0);
  EXPECT_EQ(f.Text(C::Label104), kOpens);
  EXPECT_TRUE(w.Dialogs().errors.empty());
}

void AFileDroppedThatCannotBeOpenedSaysWhyAndChangesNothing(WindowUnderTest& w) {
  Controls& f = w.Form();
  TempFolder folder;
  Settings.FST.fstk = 321;
  f.SetText(C::Label104, "x");
  w.Drop(Utf8Path(folder.Path("нет такого.kcfg")));
  EXPECT_EQ(Settings.FST.fstk, 321);
  EXPECT_EQ(f.Text(C::Label104), "x");
  const std::vector<std::string>& errors = w.Dialogs().errors;
  ASSERT_EQ(errors.size(), 1u);
  const std::string says = "Файл «нет такого.kcfg» не открыт: ";
  EXPECT_EQ(errors[0].rfind(says, 0), 0u) << errors[0];
  EXPECT_GT(errors[0].size(), says.size() + 1) << "and why";
}

// ----- what only a real window has --------------------------------------------------------

// The window goes on answering while the reports go out: they go on a thread of their own,
// with Send and Open disabled until the send has ended.
void TheWindowAnswersWhileTheReportsGoOut(RealWindowUnderTest& w) {
  Controls& f = w.Form();
  SendGate gate(w.Sender());
  w.ClickAndGoOn(C::Button5);
  ASSERT_TRUE(w.RunUntil([&gate] { return gate.Entered(); }, 5000));
  EXPECT_TRUE(w.Sending());
  EXPECT_FALSE(f.Enabled(C::Button5));
  EXPECT_FALSE(f.Enabled(C::Button3));
  EXPECT_TRUE(w.HandlesItsEvents());
  w.Type(C::Edit10, "12");
  EXPECT_EQ(w.Shown(C::Edit10), "12");
  // A file dropped meanwhile is not opened: the window says why.
  TempFolder folder;
  const std::string dropped = folder.Path("dropped.kcfg");
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  WriteFileBytes(dropped, WriteConfigImage(stored));
  const std::size_t errors = w.Dialogs().errors.size();
  w.Drop(Utf8Path(dropped));
  ASSERT_EQ(w.Dialogs().errors.size(), errors + 1);
  EXPECT_EQ(w.Dialogs().errors.back(), OpenDuringSendMessage(Utf8Path(dropped)));
  EXPECT_NE(Settings.FST.fstk, 444);
  gate.Release();
  ASSERT_TRUE(w.RunUntil([&w] { return !w.Sending(); }, 5000));
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_NE(w.Sender().calls[0].thread, std::this_thread::get_id());
  EXPECT_EQ(f.ShownPicture(), Picture::Success);
  EXPECT_TRUE(f.Enabled(C::Button5));
  EXPECT_EQ(w.Shown(C::Edit10), "12") << "what was typed meanwhile stays";
}

// Closed while sending, the window stays until the send has ended. What was typed meanwhile is
// neither saved nor sent: the question comes then.
void AWindowClosedWhileSendingClosesOnceTheSendHasEnded(RealWindowUnderTest& w) {
  SendGate gate(w.Sender());
  w.ClickAndGoOn(C::Button5);
  ASSERT_TRUE(w.RunUntil([&gate] { return gate.Entered(); }, 5000));
  w.Type(C::Edit10, "12");
  w.Dialogs().saveChangesAnswers.push_back(SaveChoice::DontSave);
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(w.IsOpen());
  EXPECT_TRUE(w.Dialogs().questions.empty());
  gate.Release();
  EXPECT_TRUE(w.RunUntil([&w] { return !w.IsOpen(); }, 5000)) << "the window closes once the send has ended";
  ASSERT_EQ(w.Sender().calls.size(), 1u);
  EXPECT_NE(w.Sender().calls[0].thread, std::this_thread::get_id());
  EXPECT_EQ(w.Form().ShownPicture(), Picture::Success);
  EXPECT_EQ(w.Dialogs().questions.size(), 1u);
}

// The series on show is taken before any other series is shown, however the user chooses it;
// a refused series stays on show with its control focused.
void SeriesSelectorTakesTheSeriesOnShowBeforeEveryChoice(RealWindowUnderTest& w) {
  Controls& f = w.Form();
  using Way = RealWindowUnderTest::SeriesChoice;
  struct Row {
    const char* name;
    Way way;
    int index;  // where the choice leads from series 1
  };
  const Row rows[] = {
      {"Down", Way::Down, 1}, {"End", Way::End, 7}, {"digit", Way::Digit, 2},
      {"wheel", Way::Wheel, 1}, {"list", Way::List, 0},
  };
  w.ClickTab(PageOf(C::ComboBox19));

  // Refused: nothing changes on show, the control to mend has the focus.
  f.SetText(C::Edit24, "1");
  f.SetText(C::Edit25, "2");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f.SetFocus(C::ComboBox19);
    const int sounds = w.ErrorSounds();
    w.ChooseSeries(r.way);
    EXPECT_EQ(f.ItemIndex(C::ComboBox19), 0);
    EXPECT_FALSE(w.ListOpen(C::ComboBox19));
    EXPECT_EQ(f.Focused(), C::Edit25);
    EXPECT_EQ(w.ErrorSounds(), sounds + 1);
    EXPECT_EQ(w.Shown(C::Edit25), "2");
  }

  // Taken, then the chosen series shown.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f.SetItemIndex(C::ComboBox19, 0);
    ShowSeries(f, 0);
    f.SetText(C::Edit25, "0,5");
    f.SetText(C::Edit23, "77");
    f.SetFocus(C::ComboBox19);
    const int sounds = w.ErrorSounds();
    w.ChooseSeries(r.way);
    w.CloseOpenList();
    EXPECT_EQ(w.ErrorSounds(), sounds) << ControlName(f.Focused());
    EXPECT_EQ(Settings.OT[0].oper, 77);
    EXPECT_EQ(f.ItemIndex(C::ComboBox19), r.index);
    EXPECT_EQ(w.Shown(C::Edit23), std::to_string(Settings.OT[static_cast<std::size_t>(r.index)].oper));
    Settings.OT[0].oper = 0;
  }
}

}  // namespace window_cases
}  // namespace kvor
