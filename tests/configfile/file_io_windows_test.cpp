// The safe save and the file image on Windows: relative paths in every spelling that a user or
// a dialog gives, Cyrillic folders, and the files that Windows itself refuses to replace.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configfile/FileIo.h"
#include "platform/Codepage.h"
#include "platform/SmallFile.h"

namespace kvor {
namespace {

namespace fs = std::filesystem;

fs::path FromUtf8(const std::string& utf8) { return fs::path(Utf8ToWide(utf8)); }

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

class FileIoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    dir_ = fs::path(temp) / (L"kvor-fileio-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Relative paths are taken from the current folder, as a program started there would.
    saved_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(saved_);
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) {
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }

  std::vector<std::uint8_t> Read(const std::string& relative) const {
    std::ifstream in(dir_ / FromUtf8(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    const fs::path p = dir_ / FromUtf8(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Every file under the folder (UTF-8, with '/'), the temporary files of a save included.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      if (!e.is_regular_file()) continue;
      const std::u8string name = e.path().lexically_relative(dir_).generic_u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::wstring Full(const std::string& relative) const { return (dir_ / FromUtf8(relative)).wstring(); }

  fs::path dir_;
  fs::path saved_;
};

TEST_F(FileIoWindows, RelativePathsAreCreatedAndOverwritten) {
  fs::create_directories(dir_ / L"sub");
  fs::create_directories(dir_ / FromUtf8("Папка с пробелами"));
  const struct {
    const char* given;   // as the user typed it
    const char* stored;  // the file it names
  } cases[] = {
      {"x.kcfg", "x.kcfg"},
      {"sub/y.kcfg", "sub/y.kcfg"},
      {"sub\\y.kcfg", "sub/y.kcfg"},
      {"sub/../z.kcfg", "z.kcfg"},
      {".\\sub\\.\\w.kcfg", "sub/w.kcfg"},
      {"Папка с пробелами/Настройки куба.kcfg", "Папка с пробелами/Настройки куба.kcfg"},
      {"Папка с пробелами\\Настройки куба.kcfg", "Папка с пробелами/Настройки куба.kcfg"},
  };
  std::vector<std::string> expected;
  std::uint8_t seed = 1;
  for (const auto& c : cases) {
    // The first save of a name creates it, the second replaces it.
    for (int round = 0; round < 2; ++round, ++seed) {
      const std::vector<std::uint8_t> data = Bytes(5014, seed);
      const SaveOutcome out = SaveFileSafely(c.given, data);
      ASSERT_EQ(out.result, SaveResult::Saved) << c.given << " round " << round << ": " << out.error;
      EXPECT_EQ(Read(c.stored), data) << c.given;
      EXPECT_TRUE(PathExists(c.given)) << c.given;
    }
    if (std::find(expected.begin(), expected.end(), c.stored) == expected.end()) {
      expected.push_back(c.stored);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected) << "no temporary or backup file is left after " << c.given;
  }
}

TEST_F(FileIoWindows, AFullPathWithForwardSlashesIsTheSameFile) {
  std::u8string full = (dir_ / L"a.kcfg").generic_u8string();  // C:/users/.../a.kcfg
  const std::string path(full.begin(), full.end());
  Write("a.kcfg", Bytes(10, 3));
  ASSERT_EQ(SaveFileSafely(path, Bytes(20, 4)).result, SaveResult::Saved);
  EXPECT_EQ(Read("a.kcfg"), Bytes(20, 4));
  EXPECT_EQ(Files(), std::vector<std::string>{"a.kcfg"});
}

TEST_F(FileIoWindows, TargetsThatCannotBeCreated) {
  fs::create_directories(dir_ / L"folder");
  Write("ro.kcfg", Bytes(10, 4));
  ASSERT_TRUE(SetFileAttributesW(Full("ro.kcfg").c_str(), FILE_ATTRIBUTE_READONLY));
  for (const char* path : {"no-such-folder/x.kcfg", "folder\\", "ro.kcfg", "a<b>.kcfg", ""}) {
    const SaveOutcome out = SaveFileSafely(path, Bytes(10, 0));
    EXPECT_EQ(out.result, SaveResult::CannotCreate) << path;
    EXPECT_FALSE(out.error.empty()) << path;
  }
  EXPECT_EQ(Read("ro.kcfg"), Bytes(10, 4));
  EXPECT_EQ(Files(), std::vector<std::string>{"ro.kcfg"});
}

TEST_F(FileIoWindows, FoldersAndDevicesAreNoFilesAndSaySo) {
  fs::create_directories(dir_ / L"folder");
  for (const char* path : {"folder", "NUL", "CON"}) {
    const bool folder = std::string(path) == "folder";
    const SaveOutcome out = SaveFileSafely(path, Bytes(10, 0));
    EXPECT_EQ(out.result, SaveResult::CannotCreate) << path;
    EXPECT_EQ(out.error, NotAFileText(folder)) << path;
    FileImage image;
    std::string error;
    EXPECT_FALSE(image.Open(path, &error)) << path;
    EXPECT_EQ(error, NotAFileText(folder)) << path;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(FileIoWindows, ASaveRemovesWhatKilledSavesOfTheSameFileLeftBehind) {
  const std::string prefix = SaveTemporaryPrefix("k.kcfg");
  const auto leftover = [&](const std::string& name, int minutesAgo) {
    Write(name, Bytes(100, 1));
    HANDLE h = CreateFileW(Full(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= static_cast<unsigned long long>(minutesAgo) * 60 * 10000000ULL;
    const FILETIME then{t.LowPart, t.HighPart};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    CloseHandle(h);
  };
  leftover(prefix + "abc123", 5);              // a save of k.kcfg killed 5 minutes ago
  leftover(prefix + "def456", 0);              // one that may still be running
  leftover(prefix + "ghi789.bak", 5);          // a backup: the old bytes, kept
  leftover(SaveTemporaryPrefix("other.kcfg") + "abc123", 5);  // another file's
  ASSERT_EQ(SaveFileSafely("k.kcfg", Bytes(5014, 2)).result, SaveResult::Saved);
  std::vector<std::string> expected = {prefix + "def456", prefix + "ghi789.bak",
                                       SaveTemporaryPrefix("other.kcfg") + "abc123", "k.kcfg"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
  // A replace cleans up as well.
  leftover(prefix + "jkl012", 2);
  ASSERT_EQ(SaveFileSafely("k.kcfg", Bytes(5014, 3)).result, SaveResult::Saved);
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(Read("k.kcfg"), Bytes(5014, 3));
}

TEST_F(FileIoWindows, AFileThatAnotherProgramHoldsIsLeftAsItWas) {
  // Held without any sharing, as some editors hold their files: it can't even be opened.
  Write("held.kcfg", Bytes(300, 5));
  HANDLE exclusive = CreateFileW(Full("held.kcfg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  const SaveOutcome locked = SaveFileSafely("held.kcfg", Bytes(5014, 6));
  CloseHandle(exclusive);
  EXPECT_EQ(locked.result, SaveResult::CannotCreate);
  EXPECT_FALSE(locked.error.empty());
  EXPECT_EQ(Read("held.kcfg"), Bytes(300, 5));

  // Open for reading and writing by others, but not for deleting or renaming: the file can't
  // be replaced, and the old bytes stay.
  HANDLE shared = CreateFileW(Full("held.kcfg").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  const SaveOutcome busy = SaveFileSafely("held.kcfg", Bytes(5014, 7));
  CloseHandle(shared);
  EXPECT_NE(busy.result, SaveResult::Saved);
  EXPECT_FALSE(busy.error.empty());
  EXPECT_EQ(Read("held.kcfg"), Bytes(300, 5));
  EXPECT_EQ(Files(), std::vector<std::string>{"held.kcfg"}) << "no temporary or backup file";

  // Once it is free, the same save goes through.
  ASSERT_EQ(SaveFileSafely("held.kcfg", Bytes(5014, 8)).result, SaveResult::Saved);
  EXPECT_EQ(Read("held.kcfg"), Bytes(5014, 8));
}

TEST_F(FileIoWindows, ImageOfCyrillicRelativeEmptyMissingAndFolderPaths) {
  Write("Папка с пробелами/Файл.kcfg", Bytes(5014, 9));
  FileImage image;
  for (const char* path : {"Папка с пробелами/Файл.kcfg", "Папка с пробелами\\Файл.kcfg"}) {
    ASSERT_TRUE(image.Open(path)) << path;
    EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + image.size()), Bytes(5014, 9));
  }
  Write("empty.kcfg", {});
  ASSERT_TRUE(image.Open("empty.kcfg"));
  EXPECT_EQ(image.size(), 0u);

  std::string error;
  EXPECT_FALSE(image.Open("missing.kcfg", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(image.IsOpen());
  EXPECT_FALSE(image.Open("Папка с пробелами"));
}

}  // namespace
}  // namespace kvor
