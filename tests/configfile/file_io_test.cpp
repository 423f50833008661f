#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST_F(FileIo, SaveCreatesAFileThatOnlyItsOwnerCanRead) {
  // The file holds the Wi-Fi and MQTT passwords: the usual umask 022 must not make it readable
  // by everyone.
  const mode_t saved = ::umask(022);
  const std::vector<std::uint8_t> data = Bytes(5014, 1);
  const SaveOutcome out = SaveFileSafely(Path("new.kcfg"), data);
  ::umask(saved);
  ASSERT_EQ(out.result, SaveResult::Saved) << out.error;
  EXPECT_EQ(Read(Path("new.kcfg")), data);
  EXPECT_EQ(ModeOf(Path("new.kcfg")) & 07777, 0600u);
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

TEST_F(FileIo, SavingOverAPipeOrADeviceSaysSo) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  for (const std::string& target : {Path("pipe"), std::string("/dev/null")}) {
    const SaveOutcome out = SaveFileSafely(target, Bytes(10, 0));
    EXPECT_EQ(out.result, SaveResult::CannotCreate) << target;
    EXPECT_EQ(out.error, "это не обычный файл, а канал, сокет или устройство") << target;
  }
  EXPECT_TRUE(S_ISFIFO(ModeOf(Path("pipe"))));
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  EXPECT_EQ(SaveFileSafely(Path("sub"), Bytes(10, 0)).error, "это папка");
}

TEST_F(FileIo, ADanglingLinkIsFollowedAndALoopRefused) {
  // The link names a file that doesn't exist yet: the save creates it and keeps the link.
  ASSERT_EQ(::symlink("target.kcfg", Path("link.kcfg").c_str()), 0);
  ASSERT_EQ(::symlink("link.kcfg", Path("link-to-link.kcfg").c_str()), 0);
  ASSERT_EQ(SaveFileSafely(Path("link-to-link.kcfg"), Bytes(20, 3)).result, SaveResult::Saved);
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("link.kcfg"))));
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("link-to-link.kcfg"))));
  EXPECT_EQ(Read(Path("target.kcfg")), Bytes(20, 3));
  EXPECT_EQ(ModeOf(Path("target.kcfg")) & 07777, 0600u);

  ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
  const SaveOutcome out = SaveFileSafely(Path("loop-a"), Bytes(20, 4));
  EXPECT_EQ(out.result, SaveResult::CannotCreate);
  EXPECT_EQ(out.error, "символические ссылки образуют петлю");
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("loop-a"))));
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("loop-b"))));
}

TEST_F(FileIo, ANameOfTheLongestLengthCanBeSaved) {
  // 124 Cyrillic letters and ".kcfg": 253 bytes, near the limit of 255 for one name.
  std::string name;
  for (int i = 0; i < 124; ++i) name += "ж";
  name += ".kcfg";
  ASSERT_EQ(name.size(), 253u);
  for (const std::size_t length : {name.size(), std::size_t{255}}) {
    std::string n = name.substr(0, name.size() - 5);
    n.resize(length - 5, 'x');
    n += ".kcfg";
    ASSERT_EQ(SaveFileSafely(dir_ + "/" + n, Bytes(5014, 5)).result, SaveResult::Saved) << length;
    EXPECT_EQ(Read(dir_ + "/" + n), Bytes(5014, 5));
    ASSERT_EQ(SaveFileSafely(dir_ + "/" + n, Bytes(5014, 6)).result, SaveResult::Saved) << length;
    EXPECT_EQ(Read(dir_ + "/" + n), Bytes(5014, 6));
  }
  EXPECT_EQ(Entries().size(), 2u);
}

// The temporary file that a save of `target` is writing, with its mode: the file beside
// `target` that isn't it.
std::vector<std::string> Temporaries(const std::vector<std::string>& entries, const std::string& target) {
  std::vector<std::string> out;
  for (const std::string& e : entries) {
    if (e != target) out.push_back(e);
  }
  return out;
}

// A save killed at random moments: the target is always its old or its new bytes, never
// missing or mixed; what a killed save leaves behind can be read by its owner alone (or, for a
// replaced file killed between its last chmod and the rename, has the target's own mode and
// all the new bytes), and the next successful save of the same target removes it.
TEST_F(FileIo, ASaveKilledAtAnyMomentLosesNothing) {
  const std::vector<std::uint8_t> a = Bytes(5014, 11), b = Bytes(5014, 12);
  const std::string target = Path("still.kcfg");
  Write(target, a);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::uint32_t random = 12345;
  int leftovers = 0;
  for (int kill = 0; kill < 200; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) SaveFileSafely(target, i % 2 ? a : b);
    }
    random = random * 1103515245u + 12345u;
    ::usleep(200 + (random >> 8) % 3000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::vector<std::uint8_t> now = Read(target);
    ASSERT_TRUE(now == a || now == b) << "kill " << kill << ": " << now.size() << " bytes";
    EXPECT_EQ(ModeOf(target) & 07777, 0640u) << "kill " << kill;
    for (const std::string& t : Temporaries(Entries(), "still.kcfg")) {
      ++leftovers;
      const mode_t mode = ModeOf(dir_ + "/" + t) & 07777;
      const std::vector<std::uint8_t> held = Read(dir_ + "/" + t);
      EXPECT_TRUE(mode == 0600 || (mode == 0640 && (held == a || held == b)))
          << "kill " << kill << ": " << t << " has mode " << std::oct << mode;
      EXPECT_LE(t.size(), 29u) << t;
    }
  }
  ASSERT_EQ(SaveFileSafely(target, a).result, SaveResult::Saved);
  EXPECT_EQ(Entries(), std::vector<std::string>{"still.kcfg"});
  EXPECT_EQ(Read(target), a);
  EXPECT_GT(leftovers, 0) << "no kill came before a rename: the test saw nothing";
}

TEST_F(FileIo, TheCleanUpTakesOnlyTheLeftoversOfTheSameTarget) {
  const std::string a = SaveTemporaryPrefix("a.kcfg"), b = SaveTemporaryPrefix("b.kcfg");
  ASSERT_NE(a, b);
  for (const std::string& name : {a + "k1ll3d", a + "runnin", b + "k1ll3d", a + "longer1", std::string("notes.txt")}) {
    Write(Path(name.c_str()), Bytes(10, 1));
  }
  // A save of a.kcfg that is still writing holds its temporary file locked.
  const int running = ::open(Path((a + "runnin").c_str()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  ASSERT_EQ(SaveFileSafely(Path("a.kcfg"), Bytes(10, 2)).result, SaveResult::Saved);
  ::close(running);
  std::vector<std::string> after = Entries();
  std::sort(after.begin(), after.end());
  std::vector<std::string> expected = {a + "longer1", a + "runnin", b + "k1ll3d", "a.kcfg", "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
  // The temporary names are short whatever the target's name.
  EXPECT_EQ(SaveTemporaryPrefix(std::string(255, 'x')).size(), a.size());
}

TEST_F(FileIo, ImageOfAPipeDoesNotWaitForAWriter) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  ::alarm(10);  // a blocking open would hang the test: end it instead
  FileImage image;
  std::string error;
  EXPECT_FALSE(image.Open(Path("pipe"), &error));
  ::alarm(0);
  EXPECT_EQ(error, "это не обычный файл, а канал, сокет или устройство");
  EXPECT_FALSE(image.IsOpen());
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

  // A sparse file of 3 GiB costs no memory to open, and its last byte can be read. A 32-bit
  // program cannot hold it; one longer than its whole address space (5 GiB) it refuses, saying
  // why, instead of reading some part of it.
  const long long huge = sizeof(std::size_t) >= 8 ? 3LL << 30 : 5LL << 30;
  const int fd = ::open(Path("huge").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, huge), 0);
  ASSERT_EQ(::pwrite(fd, "K", 1, huge - 1), 1);
  ::close(fd);
  if (sizeof(std::size_t) >= 8) {
    ASSERT_TRUE(image.Open(Path("huge")));
    ASSERT_EQ(image.size(), static_cast<std::size_t>(huge));
    EXPECT_EQ(image.data()[image.size() - 1], 'K');
    image.Close();
  } else {
    error.clear();
    EXPECT_FALSE(image.Open(Path("huge"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(image.IsOpen());
  }
  EXPECT_EQ(image.size(), 0u);
}

}  // namespace
}  // namespace kvor
