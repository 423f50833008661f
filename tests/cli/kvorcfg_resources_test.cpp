// kvorcfg.exe carries what a Windows program shows in Explorer and the task manager: a version
// with the window's product, company and copyright, the program's icon, and a manifest that
// starts it as it is (never raised to administrator).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Codepage.h"
#include "program_resources.h"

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

  EXPECT_TRUE(testing::HasIcon(program, 1));
  const std::string xml = testing::ManifestText(program);
  EXPECT_NE(xml.find("name=\"KVOR.kvorcfg\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos) << xml;
}

}  // namespace
}  // namespace kvor
