// The safe save and the file image on Windows: relative paths in every spelling that a user or
// a dialog gives, Cyrillic folders, and the files that Windows itself refuses to replace.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configfile/FileIo.h"
#include "platform/Codepage.h"
#include "platform/SystemError.h"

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

// A killed save leaves its temporary file (and a save of an earlier version could leave a
// backup): the next save removes them all, however fresh, but never the file of a save that is
// still writing, which holds it open.
TEST_F(FileIoWindows, ASaveRemovesWhatKilledSavesOfTheSameFileLeftBehind) {
  const std::string prefix = SaveTemporaryPrefix("k.kcfg");
  for (const std::string& name : {prefix + "abc123", prefix + "def456", prefix + "ghi789.bak",
                                  prefix + "running", SaveTemporaryPrefix("other.kcfg") + "abc123"}) {
    Write(name, Bytes(100, 1));
  }
  // A save that is still writing holds its file as SaveFileSafely does.
  HANDLE running = CreateFileW(Full(prefix + "runnin").c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  ASSERT_EQ(SaveFileSafely("k.kcfg", Bytes(5014, 2)).result, SaveResult::Saved);
  std::vector<std::string> expected = {prefix + "runnin", prefix + "running",
                                       SaveTemporaryPrefix("other.kcfg") + "abc123", "k.kcfg"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
  // Once that save is gone, a replace cleans up its file as well.
  CloseHandle(running);
  ASSERT_EQ(SaveFileSafely("k.kcfg", Bytes(5014, 3)).result, SaveResult::Saved);
  expected.erase(std::find(expected.begin(), expected.end(), prefix + "runnin"));
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(Read("k.kcfg"), Bytes(5014, 3));
}

// A save of an earlier version killed between the two renames of its replace left the old file
// under its backup name and nothing under the file's own: opening the file puts it back.
TEST_F(FileIoWindows, OpenPutsBackTheFileThatAKilledSaveLeftUnderItsBackupName) {
  const std::string prefix = SaveTemporaryPrefix("lost.kcfg");
  Write(prefix + "old001.bak", Bytes(5014, 1));
  Write(prefix + "new002", Bytes(5014, 2));  // the new bytes, not yet renamed
  FileImage image;
  std::string error;
  ASSERT_TRUE(image.Open("lost.kcfg", &error)) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + image.size()), Bytes(5014, 1));
  EXPECT_EQ(Read("lost.kcfg"), Bytes(5014, 1));
  // The next save leaves nothing else behind.
  ASSERT_EQ(SaveFileSafely("lost.kcfg", Bytes(5014, 3)).result, SaveResult::Saved);
  EXPECT_EQ(Files(), std::vector<std::string>{"lost.kcfg"});
}

// Two programs saving the same file at once: each save goes through (the later one wins), and
// the file is whole at every moment.
TEST_F(FileIoWindows, TwoSavesOfOneFileAtOnceBothGoThrough) {
  const std::vector<std::uint8_t> a = Bytes(5014, 1), b = Bytes(5014, 2);
  ASSERT_EQ(SaveFileSafely("both.kcfg", a).result, SaveResult::Saved);
  std::atomic<int> failures{0};
  std::string firstError;
  std::mutex lock;
  const auto saver = [&](const std::vector<std::uint8_t>& data) {
    for (int i = 0; i < 100; ++i) {
      const SaveOutcome out = SaveFileSafely("both.kcfg", data);
      if (out.result != SaveResult::Saved) {
        std::lock_guard<std::mutex> hold(lock);
        if (failures++ == 0) firstError = out.error;
      }
    }
  };
  std::thread one(saver, std::cref(a)), two(saver, std::cref(b));
  int reads = 0;
  for (int i = 0; i < 200; ++i) {
    FileImage image;
    std::string error;
    ASSERT_TRUE(image.Open("both.kcfg", &error)) << error;
    const std::vector<std::uint8_t> got(image.data(), image.data() + image.size());
    ASSERT_TRUE(got == a || got == b) << got.size() << " bytes";
    ++reads;
    Sleep(1);  // a reader, not a program that holds the file open without a pause
  }
  one.join();
  two.join();
  EXPECT_EQ(failures.load(), 0) << firstError;
  EXPECT_EQ(Files(), std::vector<std::string>{"both.kcfg"});
  EXPECT_EQ(reads, 200);
}

TEST_F(FileIoWindows, AReplacedFileKeepsItsAttributes) {
  Write("hidden.kcfg", Bytes(10, 1));
  ASSERT_TRUE(SetFileAttributesW(Full("hidden.kcfg").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_EQ(SaveFileSafely("hidden.kcfg", Bytes(5014, 2)).result, SaveResult::Saved);
  EXPECT_EQ(Read("hidden.kcfg"), Bytes(5014, 2));
  EXPECT_TRUE(GetFileAttributesW(Full("hidden.kcfg").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileIoWindows, AReadErrorIsAFailureWithItsReasonNotAShortFile) {
  Write("a.kcfg", Bytes(5014, 1));
  const ReadFilter failing = [given = std::size_t{0}](const ReadSome& system, void* buffer, std::size_t n,
                                                       std::string& reason) mutable -> std::int64_t {
    if (given >= 1000) {
      reason = WindowsErrorText(ERROR_CRC);
      return -1;
    }
    const std::int64_t got = system(buffer, std::min<std::size_t>(n, 1000 - given), reason);
    if (got > 0) given += static_cast<std::size_t>(got);
    return got;
  };
  FileImage image;
  std::string error;
  EXPECT_FALSE(image.Open("a.kcfg", &error, failing));
  EXPECT_EQ(error, "ошибка ввода-вывода");
  EXPECT_EQ(image.size(), 0u);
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
