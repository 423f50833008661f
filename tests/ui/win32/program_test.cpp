// kvor-configurator.exe itself: its resources, and a file given on its command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "settings/Def_global.h"
#include "ui/win32/Kvor_config.h"
#include "platform/Codepage.h"
#include "program_resources.h"
#include "win32_test_support.h"
#include "window_cases.h"

namespace kvor {
namespace {

using namespace win32;

// The program as built beside this test (KVOR_PROGRAM: its path from the build).
std::wstring Program() { return Utf8ToWide(KVOR_PROGRAM); }

using kvor::testing::VersionString;

TEST(Win32Program, CarriesItsVersionIconAndManifest) {
  const std::vector<BYTE> info = kvor::testing::VersionInfo(Program());
  ASSERT_FALSE(info.empty()) << KVOR_PROGRAM;
  EXPECT_EQ(VersionString(info, L"ProductName"), "КВОР конфигуратор");
  EXPECT_EQ(VersionString(info, L"CompanyName"), "Разработчики КВОР конфигуратора");
  EXPECT_EQ(VersionString(info, L"LegalCopyright"), "© 2026 Разработчики КВОР конфигуратора");
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), "kvor-configurator.exe");
  EXPECT_EQ(VersionString(info, L"FileVersion"), "1.07");
  EXPECT_EQ(VersionString(info, L"ProductVersion"), "1.07");
  EXPECT_NE(VersionString(info, L"FileDescription").find("КВОР конфигуратор"), std::string::npos);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(7, 1));  // 1.07

  EXPECT_TRUE(kvor::testing::HasIcon(Program(), 1));
  // The second icon is that of the .kcfg files, which the installer's association names.
  EXPECT_TRUE(kvor::testing::HasIcon(Program(), 2));
  const std::string xml = kvor::testing::ManifestText(Program());
  EXPECT_NE(xml.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(xml.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(xml.find("PerMonitorV2"), std::string::npos);
}

// The window of another process with the program's caption, once it is there.
HWND WaitForWindow(DWORD process, int ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (GetTickCount64() < end) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"TForm1", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"TForm1", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == process && IsWindowVisible(w)) return w;
    }
    Sleep(20);
  }
  return nullptr;
}

// The window of a control in the window of another process, once it is there: the controls of a
// page are made when the page is first shown, so it waits up to `ms` for them.
HWND FindControl(HWND window, Control c, int ms = 5000) {
  struct Search { int id; HWND found; } search{kControlIdBase + ControlIndex(c), nullptr};
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (;;) {
    EnumChildWindows(
        window,
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          // A combo box's own edit has the id 1001 whatever the combo's id is.
          if (GetDlgCtrlID(w) == s->id && ClassOf(GetParent(w)) != L"ComboBox") s->found = w;
          return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || GetTickCount64() >= end) return search.found;
    Sleep(10);
  }
}

// The text of a control of another process: GetWindowText doesn't ask another process's edit.
std::string RemoteText(HWND w) {
  wchar_t text[256] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &ignored);
  return WideToUtf8(text);
}

// The window of a control of another process's window, reached as the user reaches it: he
// chooses the tab after the open one (Ctrl+PgDn) or the one before (Ctrl+PgUp) until the
// control's page has been on show. A page's controls stay once made, so a key that arrives
// late does no harm: the page passed on the way is made all the same. Nothing after 2 rounds.
HWND ControlOfChosenTab(HWND window, Control c, bool next) {
  for (int presses = 0; presses < 2 * kPageCount; ++presses) {
    SetForegroundWindow(window);
    const ULONGLONG end = GetTickCount64() + 2000;
    while (GetForegroundWindow() != window && GetTickCount64() < end) Sleep(20);
    const WORD keys[] = {VK_CONTROL, static_cast<WORD>(next ? VK_NEXT : VK_PRIOR)};
    INPUT input[4] = {};
    for (int k = 0; k < 4; ++k) {
      input[k].type = INPUT_KEYBOARD;
      input[k].ki.wVk = keys[k < 2 ? k : 3 - k];
      if (k >= 2) input[k].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(4, input, sizeof(INPUT));
    if (HWND found = FindControl(window, c, 500)) return found;
  }
  return nullptr;
}

struct Started {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
};

Started Start(const std::vector<std::string>& files) {
  std::wstring line = L"\"" + Program() + L"\"";
  for (const std::string& file : files) line += L" \"" + Utf8Path(file).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Started s;
  if (!CreateProcessW(Program().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &s.process)) {
    ADD_FAILURE() << "the program did not start";
    return s;
  }
  s.window = WaitForWindow(s.process.dwProcessId, 20000);
  return s;
}

DWORD Close(Started& s) {
  if (s.window != nullptr) PostMessageW(s.window, WM_CLOSE, 0, 0);
  DWORD code = 1;
  if (WaitForSingleObject(s.process.hProcess, 20000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the program did not end";
    TerminateProcess(s.process.hProcess, 1);
  }
  GetExitCodeProcess(s.process.hProcess, &code);
  CloseHandle(s.process.hThread);
  CloseHandle(s.process.hProcess);
  return code;
}

TEST(Win32Program, AFileOnTheCommandLineOpensAtStartUp) {
  TempFolder folder;
  const std::string path = folder.Path("на столе.kcfg");
  ControllerSettings stored{};
  ResetToDefaults();
  stored = Settings;
  stored.FST.fstk = 444;
  stored.PID.pdkp = 1234;
  WriteFileBytes(path, WriteConfigImage(stored));

  Started s = Start({path});
  ASSERT_NE(s.window, nullptr);
  // The open page came up with the window, complete: its controls are there at once.
  for (Control c : {Control::Edit2, Control::Edit9, Control::ComboBox9, Control::ComboBox8, Control::Button5}) {
    EXPECT_NE(FindControl(s.window, c, 0), nullptr) << ControlName(c);
  }
  EXPECT_EQ(RemoteText(FindControl(s.window, Control::Edit2, 0)), "280000000000001E");
  // The other pages' controls come when their tabs are first chosen.
  EXPECT_EQ(FindControl(s.window, Control::Edit14, 300), nullptr);
  HWND edit14 = ControlOfChosenTab(s.window, Control::Edit14, true);
  ASSERT_NE(edit14, nullptr);
  HWND edit48 = ControlOfChosenTab(s.window, Control::Edit48, false);
  ASSERT_NE(edit48, nullptr);
  // The user's decimal separator, whichever it is.
  const std::string separator = UserDecimalSeparator();
  EXPECT_EQ(RemoteText(edit14), "44" + separator + "4");
  EXPECT_EQ(RemoteText(edit48), "12" + separator + "34");
  EXPECT_EQ(Close(s), 0u);
}

TEST(Win32Program, AFileOnTheCommandLineThatCantBeOpenedSaysWhy) {
  TempFolder folder;
  Started s = Start({folder.Path("нет такого.kcfg")});
  ASSERT_NE(s.window, nullptr);
  // The message box, owned by the window.
  HWND box = nullptr;
  const ULONGLONG end = GetTickCount64() + 10000;
  while (box == nullptr && GetTickCount64() < end) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
      if (GetWindow(w, GW_OWNER) == s.window) box = w;
    }
    Sleep(20);
  }
  ASSERT_NE(box, nullptr);
  bool said = false;
  for (const std::string& text : StaticTexts(box)) said = said || text.rfind("Файл «нет такого.kcfg» не открыт: ", 0) == 0;
  EXPECT_TRUE(said);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  // The window goes on with its defaults.
  const ULONGLONG shown = GetTickCount64() + 5000;
  while (IsWindow(box) && GetTickCount64() < shown) Sleep(20);
  EXPECT_EQ(RemoteText(ControlOfChosenTab(s.window, Control::Edit14, true)), "99" + UserDecimalSeparator() + "1");
  EXPECT_EQ(Close(s), 0u);
}

// The message box that the window of another process shows, once it is there (or nullptr).
HWND WaitForBoxOf(HWND window, int ms = 10000) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (GetTickCount64() < end) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
      if (GetWindow(w, GW_OWNER) == window && IsWindowVisible(w)) return w;
    }
    Sleep(20);
  }
  return nullptr;
}

// The text of a message box of another process, all its static texts on one string.
std::string RemoteTexts(HWND box) {
  std::string all;
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == L"Static") all += RemoteText(c) + "\n";
  }
  return all;
}

// Of two files on the command line the first opens; a message box names the other.
TEST(Win32Program, OfSeveralFilesOnTheCommandLineTheFirstOpens) {
  TempFolder folder;
  ResetToDefaults();
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  WriteFileBytes(folder.Path("первый.kcfg"), WriteConfigImage(stored));
  stored.FST.fstk = 555;
  WriteFileBytes(folder.Path("второй.kcfg"), WriteConfigImage(stored));
  Started s = Start({folder.Path("первый.kcfg"), folder.Path("второй.kcfg")});
  ASSERT_NE(s.window, nullptr);
  HWND box = WaitForBoxOf(s.window);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(RemoteTexts(box).find("Не открыт: «второй.kcfg»."), std::string::npos) << RemoteTexts(box);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  const ULONGLONG shown = GetTickCount64() + 5000;
  while (IsWindow(box) && GetTickCount64() < shown) Sleep(20);
  EXPECT_EQ(RemoteText(ControlOfChosenTab(s.window, Control::Edit14, true)), "44" + UserDecimalSeparator() + "4");
  EXPECT_EQ(Close(s), 0u);
}

// What is wrong with the start-values file is said at start-up, as the Qt window says it; a
// byte-order mark (Notepad writes one) costs no line.
TEST(Win32Program, TheStartValuesFilesProblemsAreShownAndItsBomCostsNoLine) {
  TempFolder appdata;
  std::filesystem::create_directories(Utf8Path(appdata.Path("kvor-configurator")));
  const std::string ini = appdata.Path("kvor-configurator/start-values.ini");
  const std::string text = "\xEF\xBB\xBFmqlw=Garden\r\nmy-secret-pass\r\nmqpt=1883\r\n";
  WriteFileBytes(ini, std::vector<std::uint8_t>(text.begin(), text.end()));
  wchar_t old[MAX_PATH] = {};
  const DWORD had = GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH);
  SetEnvironmentVariableW(L"APPDATA", Utf8Path(appdata.Path("")).wstring().c_str());
  Started s = Start({});
  SetEnvironmentVariableW(L"APPDATA", had > 0 ? old : nullptr);
  ASSERT_NE(s.window, nullptr);
  HWND box = WaitForBoxOf(s.window);
  ASSERT_NE(box, nullptr);
  const std::string said = RemoteTexts(box);
  EXPECT_NE(said.find("строка 2: нет знака «=», строка пропущена"), std::string::npos) << said;
  EXPECT_EQ(said.find("строка 1"), std::string::npos) << said;
  EXPECT_EQ(said.find("secret"), std::string::npos) << said;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  const ULONGLONG shown = GetTickCount64() + 5000;
  while (IsWindow(box) && GetTickCount64() < shown) Sleep(20);
  // The first line was taken.
  EXPECT_EQ(RemoteText(ControlOfChosenTab(s.window, Control::Edit73, false)), "Garden");
  EXPECT_EQ(RemoteText(FindControl(s.window, Control::Edit76)), "1883");
  EXPECT_EQ(Close(s), 0u);
}

}  // namespace
}  // namespace kvor
