// kvorcfg.exe carries what a Windows program shows in Explorer and the task manager: a version
// with the window's product, company and copyright, the program's icon, and a manifest that
// starts it as it is (never raised to administrator).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Codepage.h"
#include "version_resource.h"

namespace kvor {
namespace {

using testing::VersionInfo;
using testing::VersionString;

TEST(KvorcfgExe, CarriesAVersionAnIconAndAManifest) {
  const std::wstring program = Utf8ToWide(KVORCFG_PATH);
  const std::vector<BYTE> info = VersionInfo(program);
  ASSERT_FALSE(info.empty()) << KVORCFG_PATH;
  EXPECT_EQ(VersionString(info, L"ProductName"), "КВОР конфигуратор");
  EXPECT_EQ(VersionString(info, L"ProductVersion"), "1.07");
  EXPECT_EQ(VersionString(info, L"FileVersion"), "1.07");
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), "kvorcfg.exe");
  EXPECT_NE(VersionString(info, L"FileDescription").find("kvorcfg"), std::string::npos);
  EXPECT_EQ(VersionString(info, L"CompanyName"), "Разработчики КВОР конфигуратора");
  EXPECT_EQ(VersionString(info, L"LegalCopyright"), "© 2026 Разработчики КВОР конфигуратора");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(7, 1));  // 1.07
#ifdef KVOR_WINDOW_PATH
  // The same lines as the window's.
  const std::vector<BYTE> window = VersionInfo(Utf8ToWide(KVOR_WINDOW_PATH));
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"CompanyName", L"LegalCopyright"}) {
    EXPECT_EQ(VersionString(info, name), VersionString(window, name)) << WideToUtf8(name);
  }
#endif

  HMODULE exe = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
  HICON big = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, 0));
  EXPECT_NE(big, nullptr);
  if (big != nullptr) DestroyIcon(big);
  HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
  const std::string xml(text, SizeofResource(exe, manifest));
  EXPECT_NE(xml.find("name=\"KVOR.kvorcfg\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos) << xml;
  FreeLibrary(exe);
}

}  // namespace
}  // namespace kvor
