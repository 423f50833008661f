// Starts a program and waits for a visible top-level window of it whose caption begins with the
// given text; prints the caption and the program's path, closes the window and waits for the
// program to end.
//
//   window_probe CAPTION --run PROGRAM [ARGUMENT]
//   window_probe CAPTION --command COMMAND FILE   COMMAND as an association's shell\open\command
//                                                 holds it, "%1" standing for FILE
// Exit 0: the window came and the program ended when it was closed; 1: not; 2: bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/Codepage.h"

namespace {

struct Search {
  DWORD process;
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) {
    return TRUE;
  }
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  if (std::wstring(text).rfind(search->caption, 0) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

void Print(const std::wstring& text) {
  const std::string utf8 = kvor::WideToUtf8(text) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 4) {
    Print(L"usage: window_probe CAPTION --run PROGRAM [ARGUMENT] | --command COMMAND FILE");
    return 2;
  }
  const std::wstring caption = argv[1];
  const std::wstring mode = argv[2];
  HANDLE process = nullptr;
  if (mode == L"--run") {
    std::wstring commandLine = L"\"" + std::wstring(argv[3]) + L"\"";
    if (argc > 4) commandLine += L" \"" + std::wstring(argv[4]) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[3], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
      Print(L"cannot start " + std::wstring(argv[3]));
      return 1;
    }
    CloseHandle(pi.hThread);
    process = pi.hProcess;
  } else if (mode == L"--command" && argc == 5) {
    // As the shell runs an association: the file in place of %1.
    std::wstring commandLine = argv[3];
    const std::size_t at = commandLine.find(L"%1");
    if (at == std::wstring::npos) {
      Print(L"no %1 in " + commandLine);
      return 1;
    }
    commandLine.replace(at, 2, argv[4]);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
      Print(L"cannot run " + commandLine);
      return 1;
    }
    CloseHandle(pi.hThread);
    process = pi.hProcess;
  } else {
    Print(L"unknown mode " + mode);
    return 2;
  }

  wchar_t path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  QueryFullProcessImageNameW(process, 0, path, &length);
  Search search{GetProcessId(process), caption};
  for (int waited = 0; waited < 60000 && search.found == nullptr; waited += 200) {
    if (WaitForSingleObject(process, 200) == WAIT_OBJECT_0) break;  // it ended without a window
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  }
  if (search.found == nullptr) {
    Print(L"no window \"" + caption + L"...\" of " + path);
    TerminateProcess(process, 1);
    return 1;
  }
  wchar_t text[512] = {};
  GetWindowTextW(search.found, text, 512);
  Print(text);
  Print(path);
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) {
    Print(L"the program did not end after its window was closed");
    TerminateProcess(process, 1);
    return 1;
  }
  return 0;
}
