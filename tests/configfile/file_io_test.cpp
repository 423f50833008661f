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
#include "platform/SystemError.h"
#include "file_rewriter.h"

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

  // A file far larger than any configuration (a sparse 3 GiB here) is refused at once, before
  // anything is read: reading it would cost its size in memory and time.
  const int fd = ::open(Path("huge").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
  ::close(fd);
  EXPECT_FALSE(image.Open(Path("huge"), &error));
  EXPECT_EQ(error, "файл больше 64 МиБ");
  // The largest file that is still read.
  ASSERT_EQ(::truncate(Path("huge").c_str(), static_cast<off_t>(kMaxConfigFileBytes)), 0);
  ASSERT_TRUE(image.Open(Path("huge"), &error)) << error;
  EXPECT_EQ(image.size(), kMaxConfigFileBytes);
  image.Close();
  EXPECT_EQ(image.size(), 0u);
}

// Linux reports a length of 64 for every link of /proc/self/fd, whatever path it names; a
// target cut to that length is another file.
TEST_F(FileIo, ASaveThroughALinkWithAShortReportedLengthWritesTheRealTarget) {
  std::string name(70, 'n');
  name += ".kcfg";
  const std::string target = Path(name.c_str());
  ASSERT_GT(target.size(), 65u);
  Write(target, {});
  const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  ASSERT_LT(static_cast<std::size_t>(st.st_size), target.size()) << "the system reports the whole length";
  const SaveOutcome out = SaveFileSafely(link, Bytes(5014, 3));
  ::close(fd);
  ASSERT_EQ(out.result, SaveResult::Saved) << out.error;
  EXPECT_EQ(Read(target), Bytes(5014, 3));
  EXPECT_EQ(Entries(), std::vector<std::string>{name}) << "no file at a cut path";

  // A plain link to a path of more than 200 bytes, through a folder of links.
  std::string deep = dir_;
  for (int i = 0; i < 4; ++i) {
    deep += "/" + std::string(60, static_cast<char>('a' + i));
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  const std::string far = deep + "/far.kcfg";
  ASSERT_GT(far.size(), 200u);
  ASSERT_EQ(::symlink(far.c_str(), Path("far-link.kcfg").c_str()), 0);
  ASSERT_EQ(SaveFileSafely(Path("far-link.kcfg"), Bytes(5014, 4)).result, SaveResult::Saved);
  EXPECT_EQ(Read(far), Bytes(5014, 4));
  EXPECT_TRUE(S_ISLNK(ModeOf(Path("far-link.kcfg"))));
}

// The system's read, failing with EIO once `failAfter` bytes have come.
ReadFilter FailingAfter(std::size_t failAfter) {
  return [failAfter, given = std::size_t{0}](const ReadSome& system, void* buffer, std::size_t n,
                                             std::string& reason) mutable -> std::int64_t {
    if (given >= failAfter) {
      reason = SystemErrorText(EIO);
      return -1;
    }
    const std::int64_t got = system(buffer, std::min(n, failAfter - given), reason);
    if (got > 0) given += static_cast<std::size_t>(got);
    return got;
  };
}

TEST_F(FileIo, AReadErrorIsAFailureWithItsReasonNotAShortFile) {
  Write(Path("a.kcfg"), Bytes(5014, 1));
  for (const std::size_t failAfter : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{5013}}) {
    FileImage image;
    std::string error;
    EXPECT_FALSE(image.Open(Path("a.kcfg"), &error, FailingAfter(failAfter))) << failAfter;
    EXPECT_EQ(error, "ошибка ввода-вывода") << failAfter;
    EXPECT_FALSE(image.IsOpen());
    EXPECT_EQ(image.size(), 0u);
  }
  // A read that fails only after the end was reached is no failure.
  FileImage image;
  ASSERT_TRUE(image.Open(Path("a.kcfg"), nullptr, FailingAfter(5014 + 1)));
  EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + image.size()), Bytes(5014, 1));
}

TEST_F(FileIo, AFileChangedWhileReadIsReadAgainOrRefused) {
  const std::string path = Path("a.kcfg");
  Write(path, Bytes(5014, 1));
  // Another program cuts the file short in the middle of the first read: the next reading
  // gets the file as it is now, whole.
  int changes = 0;
  const ReadFilter cutOnce = [&](const ReadSome& system, void* buffer, std::size_t n, std::string& reason) {
    const std::int64_t got = system(buffer, std::min<std::size_t>(n, 1000), reason);
    if (changes++ == 0) Write(path, Bytes(2000, 2));
    return got;
  };
  FileImage image;
  std::string error;
  ASSERT_TRUE(image.Open(path, &error, cutOnce)) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + image.size()), Bytes(2000, 2));

  // One that never stops changing it: refused, not taken half.
  int round = 0;
  const ReadFilter always = [&](const ReadSome& system, void* buffer, std::size_t n, std::string& reason) {
    const std::int64_t got = system(buffer, std::min<std::size_t>(n, 1000), reason);
    Write(path, Bytes(static_cast<std::size_t>(3000 + (round++ % 2) * 100), 3));
    return got;
  };
  EXPECT_FALSE(image.Open(path, &error, always));
  EXPECT_EQ(error, ChangedWhileReadText());
  EXPECT_FALSE(image.IsOpen());
}

// Another program rewrites the file again and again, cutting it to nothing first as cp does,
// or to half: no read crashes (a mapped file cut short killed the reader), and every read
// gets the file as far as it goes or says that it changed. (Which bytes a read gets of a file
// rewritten within one tick of the file system's clock, no reader can tell without a lock that
// the writer takes too: the check of the sections is what notices a file that is not whole.)
TEST_F(FileIo, AFileRewrittenAndCutWhileReadNeverCrashesTheReader) {
  const std::string path = Path("busy.kcfg");
  const std::vector<std::uint8_t> a = Bytes(5014, 1), b = Bytes(5014, 2);
  Write(path, a);
  FileRewriter writer(path, a, b);
  ASSERT_TRUE(writer.Started());
  int whole = 0, refused = 0, other = 0;
  for (int round = 0; round < 3000; ++round) {
    FileImage image;
    std::string error;
    if (!image.Open(path, &error)) {
      EXPECT_EQ(error, ChangedWhileReadText()) << round;
      ++refused;
      continue;
    }
    const std::vector<std::uint8_t> got(image.data(), image.data() + image.size());
    EXPECT_LE(got.size(), a.size()) << round;
    ++(got == a || got == b ? whole : other);
  }
  writer.Stop();
  EXPECT_GT(whole + other, 0) << "every read was refused";
  std::printf("whole %d, cut or empty %d, refused as changed %d\n", whole, other, refused);
}

}  // namespace
}  // namespace kvor
