// Windows' own DLLs loaded when first needed: from the system directory, and a clear error
// for what is missing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/Codepage.h"
#include "platform/SystemLibrary.h"

namespace kvor {
namespace {

// Folders in lower case, as Windows compares them.
std::string ModuleFolder(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  CharLowerBuffW(path, n);
  const std::wstring file(path, n);
  return WideToUtf8(file.substr(0, file.find_last_of(L'\\')));
}

std::string SystemFolder() {
  wchar_t dir[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  CharLowerBuffW(dir, n);
  return WideToUtf8(std::wstring(dir, n));
}

TEST(SystemLibrary, LoadsTheSystemsOwnDllAtTheFirstCallAndKeepsIt) {
  // Not imported by this program: it is loaded here, from the system directory.
  HMODULE setup = SystemLibrary(L"setupapi.dll");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"setupapi.dll"), setup);
  EXPECT_EQ(ModuleFolder(setup), SystemFolder());
  EXPECT_EQ(SystemLibrary(L"setupapi.dll"), setup);
  // One already loaded is the same module.
  EXPECT_EQ(SystemLibrary(L"kernel32.dll"), GetModuleHandleW(L"kernel32.dll"));
}

TEST(SystemLibrary, FunctionsAreTheDllsOwnAndWork) {
  const auto length = SystemFunction<decltype(&lstrlenW)>(L"kernel32.dll", "lstrlenW");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length(L"КВОР"), 4);
  const auto required = RequireSystemFunction<decltype(&lstrlenW)>(L"kernel32.dll", "lstrlenW");
  EXPECT_EQ(required, length);
  FARPROC direct = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "lstrlenW");
  EXPECT_EQ(SystemProc(L"kernel32.dll", "lstrlenW"), direct);
}

TEST(SystemLibrary, WhatIsMissingIsNullOrAnErrorThatNamesIt) {
  using Fn = int(WINAPI*)();
  EXPECT_EQ(SystemLibrary(L"kvor-no-such-library.dll"), nullptr);
  EXPECT_EQ(SystemFunction<Fn>(L"kvor-no-such-library.dll", "Anything"), nullptr);
  EXPECT_EQ(SystemFunction<Fn>(L"kernel32.dll", "KvorNoSuchFunction"), nullptr);
  struct Case {
    const wchar_t* dll;
    const char* function;
    std::string message;
  };
  const Case cases[] = {
      {L"kvor-no-such-library.dll", "Anything",
       "Не удалось загрузить системную библиотеку kvor-no-such-library.dll"},
      {L"kernel32.dll", "KvorNoSuchFunction",
       "В системной библиотеке kernel32.dll нет функции KvorNoSuchFunction"},
  };
  for (const Case& c : cases) {
    try {
      RequireSystemFunction<Fn>(c.dll, c.function);
      ADD_FAILURE() << c.function << " was found";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace kvor
