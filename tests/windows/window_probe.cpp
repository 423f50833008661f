// Starts a program and waits for a visible top-level window of it whose caption begins with the
// given text; prints the caption and the program's path, closes the window and waits for the
// program to end.
//
//   window_probe CAPTION [--texts] --run PROGRAM [ARGUMENT]
//   window_probe CAPTION [--texts] --command COMMAND FILE   COMMAND as an association's
//                                        shell\open\command holds it, "%1" standing for FILE
// --texts: prints the texts of the window's visible controls too, one a line (a line break in
// a text as "\n"), and then ends the program instead of closing the window (an installer would
// ask whether to stop).
// Exit 0: the window came and the program ended when it was closed; 1: not; 2: bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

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

BOOL CALLBACK PrintText(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t text[2048] = {};
  GetWindowTextW(control, text, 2048);
  std::wstring line;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c == L'\r') continue;
    line += *c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, *c);
  }
  if (!line.empty()) Print(line);
  return TRUE;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &count);
  // The arguments without --texts, which may come after the caption.
  std::vector<std::wstring> args(given, given + (given != nullptr ? count : 0));
  const bool texts = args.size() > 2 && args[2] == L"--texts";
  if (texts) args.erase(args.begin() + 2);
  if (args.size() < 4) {
    Print(L"usage: window_probe CAPTION [--texts] --run PROGRAM [ARGUMENT] | --command COMMAND FILE");
    return 2;
  }
  const std::wstring caption = args[1];
  const std::wstring mode = args[2];
  HANDLE process = nullptr;
  if (mode == L"--run") {
    std::wstring commandLine = L"\"" + args[3] + L"\"";
    if (args.size() > 4) commandLine += L" \"" + args[4] + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(args[3].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
      Print(L"cannot start " + args[3]);
      return 1;
    }
    CloseHandle(pi.hThread);
    process = pi.hProcess;
  } else if (mode == L"--command" && args.size() == 5) {
    // As the shell runs an association: the file in place of %1.
    std::wstring commandLine = args[3];
    const std::size_t at = commandLine.find(L"%1");
    if (at == std::wstring::npos) {
      Print(L"no %1 in " + commandLine);
      return 1;
    }
    commandLine.replace(at, 2, args[4]);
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
  if (texts) {
    Sleep(1000);  // the page's texts are set after the window appears
    EnumChildWindows(search.found, PrintText, 0);
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 20000);
    return 0;
  }
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) {
    Print(L"the program did not end after its window was closed");
    TerminateProcess(process, 1);
    return 1;
  }
  return 0;
}
