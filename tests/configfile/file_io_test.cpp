#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "configfile/FileIo.h"

namespace kvor {
namespace {

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvor-fileio-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  static std::vector<std::uint8_t> Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::string& p, const std::vector<std::uint8_t>& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Names in the folder, the temporary files of a save included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
  }
  std::string dir_;
};

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

TEST_F(FileIo, SaveCreatesAFileWithTheUsualMode) {
  const std::vector<std::uint8_t> data = Bytes(5014, 1);
  const SaveOutcome out = SaveFileSafely(Path("new.kcfg"), data);
  ASSERT_EQ(out.result, SaveResult::Saved) << out.error;
  EXPECT_EQ(Read(Path("new.kcfg")), data);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(Path("new.kcfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(FileIo, SaveReplacesAFileAndKeepsItsPermissions) {
  Write(Path("a.kcfg"), Bytes(100, 9));
  ASSERT_EQ(::chmod(Path("a.kcfg").c_str(), 0640), 0);
  const std::vector<std::uint8_t> data = Bytes(5014, 2);
  ASSERT_EQ(SaveFileSafely(Path("a.kcfg"), data).result, SaveResult::Saved);
  EXPECT_EQ(Read(Path("a.kcfg")), data);
  struct stat st;
  ASSERT_EQ(::stat(Path("a.kcfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.kcfg"});
}

TEST_F(FileIo, AFailingWriteLeavesTheOldFileAsItWas) {
  const std::vector<std::uint8_t> old = Bytes(300, 5);
  Write(Path("keep.kcfg"), old);
  // A medium that takes only 1000 bytes: the write fails in the middle of the file.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const SaveOutcome out = SaveFileSafely(Path("keep.kcfg"), Bytes(5014, 3));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(out.result, SaveResult::WriteFailed);
  EXPECT_FALSE(out.error.empty());
  EXPECT_EQ(Read(Path("keep.kcfg")), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.kcfg"});  // no temporary file left
}

TEST_F(FileIo, TargetsThatCannotBeCreated) {
  EXPECT_EQ(SaveFileSafely(Path("no-such-folder/x.kcfg"), Bytes(10, 0)).result, SaveResult::CannotCreate);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  EXPECT_EQ(SaveFileSafely(Path("sub"), Bytes(10, 0)).result, SaveResult::CannotCreate);
  if (::geteuid() != 0) {  // root may write any file
    Write(Path("ro.kcfg"), Bytes(10, 4));
    ASSERT_EQ(::chmod(Path("ro.kcfg").c_str(), 0444), 0);
    EXPECT_EQ(SaveFileSafely(Path("ro.kcfg"), Bytes(10, 0)).result, SaveResult::CannotCreate);
    EXPECT_EQ(Read(Path("ro.kcfg")), Bytes(10, 4));
  }
}

TEST_F(FileIo, SaveThroughASymbolicLinkReplacesTheFileItNames) {
  Write(Path("real.kcfg"), Bytes(10, 1));
  ASSERT_EQ(::symlink("real.kcfg", Path("link.kcfg").c_str()), 0);
  ASSERT_EQ(SaveFileSafely(Path("link.kcfg"), Bytes(20, 2)).result, SaveResult::Saved);
  struct stat st;
  ASSERT_EQ(::lstat(Path("link.kcfg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(Path("real.kcfg")), Bytes(20, 2));
}

TEST_F(FileIo, ImageOfReadOnlyEmptyMissingAndHugeFiles) {
  Write(Path("ro.kcfg"), Bytes(5014, 7));
  ASSERT_EQ(::chmod(Path("ro.kcfg").c_str(), 0444), 0);
  FileImage image;
  ASSERT_TRUE(image.Open(Path("ro.kcfg")));
  EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + image.size()), Bytes(5014, 7));

  Write(Path("empty"), {});
  ASSERT_TRUE(image.Open(Path("empty")));
  EXPECT_EQ(image.size(), 0u);

  std::string error;
  EXPECT_FALSE(image.Open(Path("missing"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(image.IsOpen());
  EXPECT_FALSE(image.Open(dir_));
  EXPECT_FALSE(image.Open("/dev/zero"));

  // A sparse file of 3 GiB costs no memory to open, and its last byte can be read.
  const int fd = ::open(Path("huge").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
  ASSERT_EQ(::pwrite(fd, "K", 1, (3LL << 30) - 1), 1);
  ::close(fd);
  ASSERT_TRUE(image.Open(Path("huge")));
  ASSERT_EQ(image.size(), std::size_t{3} << 30);
  EXPECT_EQ(image.data()[image.size() - 1], 'K');
  image.Close();
  EXPECT_EQ(image.size(), 0u);
}

}  // namespace
}  // namespace kvor
