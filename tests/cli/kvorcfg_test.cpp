// kvorcfg end to end: the built program run on small files, its output and exit codes compared
// with what the window and the core make of the same files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "configfile/FileIo.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "configfile/file_rewriter.h"
#include "link/Sender_to_kvor.h"
#include "link/send_expect.h"
#include "run_tool.h"
#include "platform/Codepage.h"
#include "platform/RegularFile.h"
#include "record/SendRecord.h"
#include "record/sent_result.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"

namespace kvor::testing {
namespace {

namespace fs = std::filesystem;

// These six values make up the whole MQT group, and DefaultsJson repeats them by hand, so a change
// here has to be made there too. Both passwords contain the word "secret": the tests that look for
// a leaked password search an output for that word alone.
constexpr char kStartValues[] =
    "[MQT]\nmqlw=test-ssid\nmqpw=wifi-secret\nmqsr=broker.lan\nmqpt=1883\nmqlm=still\n"
    "mqpm=mqtt-secret\n";

// The defaults with the start values above, as dump prints them.
std::string DefaultsJson() {
  // The eight take-off series differ in one value, oper, which is 10 plus the series number: 11
  // for OT1, 12 for OT2, up to 18 for OT8. That makes a series findable by its text, which the
  // edits of the crafted file's test rely on when they look for "oper":12 and "oper":13.
  std::string ot;
  for (int series = 1; series <= 8; ++series) {
    if (series > 1) ot += ", ";
    ot += "{\"otkf\":0, \"osrv\":55, \"oper\":" + std::to_string(10 + series) +
          ", \"obes\":500, \"omis\":50, \"odos\":10, \"ocvn\":1, \"ospc\":3, \"ostc\":1, "
          "\"ospd\":3, \"ostd\":1, \"omeo\":1, \"optk\":921, \"opcg\":965, \"opct\":200, "
          "\"optm\":60, \"opdi\":1, \"otst\":0, \"otsm\":0, \"opsd\":8, \"onva\":0, \"onvo\":0, "
          "\"oton\":400, \"otof\":300}";
  }
  // All eight sensors have the same default id; its last byte, 1E, is the check byte. A wrong
  // check byte makes the reader fall back to this id, so a refused rom3 leaves the expected text
  // as it stands here.
  std::string rom;
  for (int channel = 1; channel <= 8; ++channel) {
    rom += ", \"rom" + std::to_string(channel) + "\":\"280000000000001E\"";
  }
  return "{\n"
         "  \"TCH\": {\"chku\":3, \"chni\":2, \"chve\":1, \"chde\":0, \"cha1\":4, \"cha2\":5, "
         "\"cha3\":6, \"cha4\":7, \"nma1\":\"Радиат\", \"nma2\":\"Улица \", \"nma3\":\"Водавх\", "
         "\"nma4\":\"Спирт \", \"coun\":1" + rom + "},\n"
         "  \"FST\": {\"fstk\":991, \"fstc\":950, \"fstd\":750, \"fsdi\":3, \"fsti\":72, "
         "\"fsno\":5, \"fsui\":1, \"fsp1\":650, \"fsa1\":1500, \"fsa2\":1500, \"fsa3\":1500, "
         "\"fsa4\":1500},\n"
         "  \"HEA\": {\"hete\":740, \"hetu\":7, \"hevn\":1, \"hedi\":0, \"hedu\":5, \"heu1\":300, "
         "\"heu2\":500, \"heu3\":800, \"heu4\":1000, \"heu5\":1150, \"heu6\":1500, \"heu7\":1850, "
         "\"heu8\":2500, \"hemf\":1085, \"heof\":0, \"hepw\":2000, \"heno\":0},\n"
         "  \"DIS\": {\"dico\":2, \"dicu\":0},\n"
         "  \"OT\":  [ " + ot + " ],\n"
         "  \"DO\":  [ {\"doch\":0, \"dotn\":400, \"dotf\":300, \"doty\":0, \"dost\":1, "
         "\"dooc\":0}, {\"doch\":1, \"dotn\":500, \"dotf\":400, \"doty\":0, \"dost\":1, "
         "\"dooc\":0} ],\n"
         "  \"DI\":  [ {\"dity\":0}, {\"dity\":0}, {\"dity\":0} ],\n"
         "  \"PER\": {\"pron\":0, \"prfc\":150, \"prfp\":250},\n"
         "  \"PSK\": {\"pst1\":0, \"pshi\":689, \"pslo\":47, \"psnk\":0, \"psot\":0, "
         "\"psfx\":400},\n"
         "  \"PSA\": {\"psty\":0, \"pshi\":689, \"pslo\":47},\n"
         "  \"PID\": {\"pdso\":8, \"pdus\":100, \"pdkp\":9000, \"pdki\":100, \"pdkd\":2000, "
         "\"pdpd\":1, \"pdmx\":100, \"pdmn\":5, \"pdse\":4, \"pdmd\":0},\n"
         "  \"MQT\": {\"mqlw\":\"test-ssid\", \"mqpw\":\"wifi-secret\", \"mqsr\":\"broker.lan\", "
         "\"mqpt\":1883, \"mqlm\":\"still\", \"mqpm\":\"mqtt-secret\"}\n"
         "}\n";
}

// `text` with each `from` replaced by its `to`; every `from` must occur exactly once.
std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
  // The edits are applied one after another, each searched for in the text as the earlier ones
  // left it, so a replacement must not contain a later `from`. A value that repeats needs more
  // context to be unique: "otkf":0 stands in eight series, so the crafted file's test matches it
  // together with the "oper":12 that follows.
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Passing npos on to replace would throw and end the test; the edit is skipped instead, the
    // failure being recorded already, and the comparison afterwards shows the rest of the
    // difference.
    if (at == std::string::npos) continue;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from << " occurs twice";
    text.replace(at, from.size(), to);
  }
  return text;
}

// getline drops the line end and yields no empty last line for a text that ends in one: "a\nb\n"
// gives two lines. The size of the result is therefore the number of lines printed, which the
// tests of history and packets compare with exact counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Removes the section that begins with `opening` ("[KMQT]"), its closing tag and the two CRs.
void DropSection(std::vector<std::uint8_t>& image, const std::string& code) {
  // The image is built by WriteConfigImage first and damaged afterwards, because a struct of
  // settings has no way to say that a group is absent. The closing tag is looked for from the
  // opening one onwards, and the erased range runs to the end of the closing text, since the
  // search returns where that text begins.
  const std::string opening = "[" + code + "]";
  const std::string closing = "[/" + code + "]\r\r";
  auto from = std::search(image.begin(), image.end(), opening.begin(), opening.end());
  auto to = std::search(from, image.end(), closing.begin(), closing.end());
  // A fatal assertion leaves just this helper, not the test that called it: the test goes on with
  // the image unchanged and its failure recorded.
  ASSERT_TRUE(from != image.end() && to != image.end()) << code;
  image.erase(from, to + static_cast<std::ptrdiff_t>(closing.size()));
}

// Puts `bytes` before the first occurrence of `marker`.
void InsertBefore(std::vector<std::uint8_t>& image, const std::string& marker,
                  const std::string& bytes) {
  // The bytes are matched and inserted raw, so a marker may be a section's opening tag or a
  // field's closing one. Put before a closing tag, a byte becomes part of that field's text; put
  // before a section, it lies between two groups.
  const auto at = std::search(image.begin(), image.end(), marker.begin(), marker.end());
  ASSERT_TRUE(at != image.end()) << marker;
  image.insert(at, bytes.begin(), bytes.end());
}

// Runs the built program as a child process against a folder of its own, with an environment that
// points the program's settings and its record of sends into that folder. Expected files are made
// in this process by the core's WriteConfigImage from a ControllerSettings, so a test states what
// should differ from Defaults() and compares whole files byte for byte. A test may change env_
// between SetUp and a run; the next run gets it as it then stands.
class Kvorcfg : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time, in one process or
    // several, out of each other's files. An earlier process may have had the same id and left a
    // folder behind, hence the removal before anything is created.
    dir_ = fs::temp_directory_path() /
           ("kvorcfg_test_" + std::to_string(ProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config" / "kvor-configurator");
    const fs::path ini = dir_ / "config" / "kvor-configurator" / "start-values.ini";
    std::ofstream(ini) << kStartValues;
    // A start-values file that others may read makes the program print a chmod warning on stderr,
    // even for --version. With a usual umask the file would be created so, and the tests that
    // compare stderr with an exact text or with nothing would fail.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);  // it holds passwords
    // Read back with the core's own reader, so that startMqt_ holds the fields exactly as the
    // program gets them, padding included. It has to be filled before Defaults() is first called
    // at the end of this method.
    startMqt_ = ReadMqtStartValues(ini.string()).values;
    // The window's start values come from the user's file; numbers from the locale (on
    // Windows from the regional settings, which kvorcfg.exe has from this process).
    // The record of the sends in the test's folder, never the user's.
#ifdef _WIN32
    env_ = {{"APPDATA", (dir_ / "config").string()}, {"LOCALAPPDATA", (dir_ / "state").string()}};
    // Tests put entries straight into this folder with WriteSendEntry and then expect the program
    // to find them, so the path must match the one that the program derives from LOCALAPPDATA.
    recordFolder_ = Utf8(dir_ / "state" / "kvor-configurator" / "sends");
#else
    // The same place as the program derives from XDG_STATE_HOME. Messages of the program quote
    // this path, and the tests compare them with this string.
    recordFolder_ = Utf8(dir_ / "state" / "kvor-configurator" / "sends");
    // HOME points into the test's folder as well, so that a path derived from it stays inside.
    // LC_ALL makes the point the decimal separator, on which expected texts such as 99.1 and 1.085
    // depend; KvorcfgInRussian replaces it after this method has run.
    env_ = {{"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"XDG_STATE_HOME", (dir_ / "state").string()},
            {"HOME", dir_.string()},
            {"LC_ALL", "C.UTF-8"},
            {"LC_NUMERIC", ""},
            {"LANG", ""}};
#endif
    // The common input of the tests, written by the core and not by the program, so that a failure
    // of `defaults` shows in its own test and not in all the others.
    Write("defaults.kcfg", WriteConfigImage(Defaults()));
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp has skipped or failed. KvorcfgInRussian can do so
    // before this class's SetUp has run, and dir_ is empty then.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  ToolResult Run(std::vector<std::string> args) { return RunTool(args, env_); }
  ToolResult RunWithInput(std::vector<std::string> args, const std::string& input) {
    return RunTool(args, env_, &input);
  }
  // The first line of every text of settings (export, diff --as-set).
  std::string TextHeader() {
    // The version is asked of the program rather than typed here, so a new version number needs no
    // change in the expected texts. The last character, the line end, is cut off: "kvorcfg 1.07\n"
    // makes a header that begins "# kvorcfg 1.07, ".
    const std::string version = Run({"--version"}).out;  // "kvorcfg 1.07\n"
    return "# " + version.substr(0, version.size() - 1) +
           ", строки TAG=TEXT для kvorcfg set --from; десятичный разделитель «.»\n";
  }
  // Run in the test's folder, where relative paths are taken from.
  ToolResult RunHere(std::vector<std::string> args) {
    return RunTool(args, env_, nullptr, Utf8(dir_));
  }

  // Goes through u8string, which is UTF-8 on every platform, while string() gives the platform's
  // narrow encoding. Names with Cyrillic letters have to take this way and come back through
  // FromUtf8.
  static std::string Utf8(const fs::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
  }
  static fs::path FromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Binary mode matters on Windows, where a text stream would turn each line feed into two bytes
    // and spoil a configuration image. An existing file is truncated, so a test can write the same
    // name again for its next case.
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<std::uint8_t> Bytes(const std::string& name) const {
    // A file that doesn't exist gives an empty vector and no error, so comparing with an expected
    // image fails in that case as well. Tests that need the file's absence check it with
    // fs::exists.
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The settings that the window shows at start-up.
  ControllerSettings Defaults() const {
    // MQT is filled before ResetToDefaults is called, and the start values are part of the result:
    // without them the Wi-Fi and MQTT fields would not match what the program writes for
    // `defaults`.
    ControllerSettings s{};
    s.MQT = startMqt_;
    ResetToDefaults(s);
    return s;
  }

  fs::path dir_;
  std::string recordFolder_;
  MqtGroup startMqt_{};
  std::map<std::string, std::string> env_;
};

// The field is zeroed first, so a shorter text leaves no tail of the old one. The text must not be
// longer than the field, as nothing here checks it. Bytes are copied as they are: ASCII can be
// given directly, Cyrillic has to be converted to CP1251 first, as the tests do for "Двор  ".
void SetText(std::uint8_t* field, std::size_t size, const std::string& text) {
  std::fill(field, field + size, 0);
  std::copy(text.begin(), text.end(), field);
}

// ----- defaults and dump ---------------------------------------------------------------------

TEST_F(Kvorcfg, DefaultsWritesTheStartUpSettingsThatDumpReadsBack) {
  const ToolResult written = Run({"defaults", "-o", Path("out.kcfg")});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(written.out, "");
  const std::vector<std::uint8_t> bytes = Bytes("out.kcfg");
  // The size is pinned as a number of its own because the comparison below has the core's writer
  // on both sides: a change of the format would alter the program's file and the expected one
  // alike and pass unseen.
  EXPECT_EQ(bytes.size(), 5014u);
  EXPECT_EQ(bytes, WriteConfigImage(Defaults()));

  const ToolResult dump = Run({"dump", Path("out.kcfg"), "--secrets"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The expected text is typed out in this file, so this line checks reading and printing against
  // something that neither the reader nor the writer produced.
  EXPECT_EQ(dump.out, DefaultsJson());
}

TEST_F(Kvorcfg, StartValuesAreFoundInAFolderWithACyrillicName) {
  // A user named in Cyrillic has a Cyrillic profile folder.
  const fs::path config = dir_ / FromUtf8("Иван Петров") / "config";
  fs::create_directories(config / "kvor-configurator");
  std::ofstream(config / "kvor-configurator" / "start-values.ini") << kStartValues;
#ifdef _WIN32
  env_["APPDATA"] = Utf8(config);
#else
  env_["XDG_CONFIG_HOME"] = Utf8(config);
#endif
  // With the folder made by SetUp gone, the start values can come from the Cyrillic one alone.
  // Defaults() still knows them, as startMqt_ was read before; were they not found, the MQT fields
  // of the written file would differ.
  fs::remove_all(dir_ / "config");
  const ToolResult r = Run({"defaults", "-o", Path("out.kcfg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(Defaults())) << "the start values were not read";
}

// Puts one value outside the reader's rules in many fields at once and checks what each turns
// into. Two outcomes are possible: a value is pulled to its nearest bound, as fstk 65535 becomes
// 1500, or it is refused and the default stays, as with coun 9. A refused field has no edit in the
// expected text below.
TEST_F(Kvorcfg, DumpOfACraftedFileShowsWhatTheReaderAccepted) {
  ControllerSettings s = Defaults();
  s.FST.fstk = 0xFFFF;               // clamped to 1500
  s.FST.fsti = 0;                    // clamped to 1
  s.HEA.heof = -200;                 // signed, clamped to -150
  s.HEA.hepw = 3000;                 // stored one byte too long below: keeps 2000
  s.TCH.coun = 9;                    // only 1..8: keeps 1
  s.DIS.dico = 10;                   // only up to 9: keeps 2
  s.TCH.rom3 = 0x28FFFFFFFFFFFFFFULL;  // wrong check byte: keeps the default id
  SetText(s.TCH.nma1.data(), kNameBytes, "AB");  // zero bytes become spaces
  s.OT[1].otkf = 0x0101;             // the first byte only
  s.OT[2].oper = 5000;               // clamped to 3600
  s.PSK.psot = -128;                 // signed, clamped to -9
  s.PID.pdso = 2;                    // a temperature source: pdus clamped to 1250
  s.PID.pdus = 3000;
  s.PID.pdmx = 50;                   // pdmn not below pdmx: pdmx - 1
  s.PID.pdmn = 70;
  SetText(s.MQT.mqlw.data(), kShortTextBytes, "dropped");  // its section is removed below
  // From here on the damage is done to the finished bytes, since it concerns the file's structure:
  // a section that is missing, bytes that belong to no group, and a field that is one byte too
  // long.
  std::vector<std::uint8_t> image = WriteConfigImage(s);
  DropSection(image, "KMQT");
  InsertBefore(image, "[KOT1]", "foreign bytes\r");
  InsertBefore(image, "[/hepw]", std::string(1, '\x01'));
  Write("crafted.kcfg", image);

  const ToolResult dump = Run({"dump", "--secrets", Path("crafted.kcfg")});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // What is not listed must have kept its default: hepw, coun, dico, rom3 and the whole MQT group,
  // whose section was removed. For the last pair, pdmx 50 with pdmn 70 gives 49, one below the
  // maximum. psot and heof show that negative numbers are read as signed before they are clamped
  // to -9 and -150.
  EXPECT_EQ(dump.out, Replaced(DefaultsJson(), {
                                                   {"\"nma1\":\"Радиат\"", "\"nma1\":\"AB    \""},
                                                   {"\"fstk\":991", "\"fstk\":1500"},
                                                   {"\"fsti\":72", "\"fsti\":1"},
                                                   {"\"heof\":0", "\"heof\":-150"},
                                                   {"{\"otkf\":0, \"osrv\":55, \"oper\":12",
                                                    "{\"otkf\":1, \"osrv\":55, \"oper\":12"},
                                                   {"\"oper\":13", "\"oper\":3600"},
                                                   {"\"psot\":0", "\"psot\":-9"},
                                                   {"\"pdso\":8, \"pdus\":100", "\"pdso\":2, \"pdus\":1250"},
                                                   {"\"pdmx\":100, \"pdmn\":5", "\"pdmx\":50, \"pdmn\":49"},
                                               }));
}

TEST_F(Kvorcfg, DumpMasksBothPasswordsUnlessAskedForThem) {
  const ToolResult dump = Run({"dump", Path("defaults.kcfg")});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.out, Replaced(DefaultsJson(), {{"\"mqpw\":\"wifi-secret\"", "\"mqpw\":\"***\""},
                                                {"\"mqpm\":\"mqtt-secret\"", "\"mqpm\":\"***\""}}));
  // Looks for the word in the whole output, so a password that turned up outside its own two
  // fields would be caught too.
  EXPECT_EQ(dump.out.find("secret"), std::string::npos);
}

TEST_F(Kvorcfg, AFileThatCantBeReadFailsWithItsReason) {
  // In the diff case the first file is readable and the second is missing: nothing may be printed
  // on stdout even so, which means both files are read before any line goes out. Exit code 1
  // stands for a file that can't be read, 2 for a command line that is wrong.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"dump", Path("missing.kcfg")}, {"show", Path("missing.kcfg")},
        {"diff", Path("defaults.kcfg"), Path("missing.kcfg")},
        {"packets", Path("missing.kcfg")}}) {
    const ToolResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_NE(r.err.find("kvorcfg: не удалось открыть " + Path("missing.kcfg") + ": нет такого файла или папки"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << args[0];
  }
}

TEST_F(Kvorcfg, AStartValuesFileThatIsNoFileIsReportedAndTheBuiltInsKept) {
  const fs::path ini = dir_ / "config" / "kvor-configurator" / "start-values.ini";
  fs::remove(ini);
#ifdef _WIN32
  // Windows has no device to link to: a folder in the file's place.
  fs::create_directory(ini);
  const std::string why = "это папка";
#else
  // An endless device: a reader that took it for a file and read to its end would not return. The
  // kind of the file has to be checked before its contents are read.
  fs::create_symlink("/dev/zero", ini);
  const std::string why = "это не обычный файл, а канал, сокет или устройство";
#endif
  const ToolResult r = Run({"dump", Path("defaults.kcfg"), "--secrets"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "kvorcfg: предупреждение: " + ini.string() + ": не прочитан (" + why +
                       "); действуют встроенные значения\n");
  // The port printed comes from defaults.kcfg, which SetUp wrote while the start-values file was
  // still in order. The unreadable file changes the start values of the program, not what a
  // configuration file holds.
  EXPECT_NE(r.out.find("\"mqpt\":1883"), std::string::npos);  // the file's own values

#ifndef _WIN32
  // Windows gives a file the rights of its folder; its mode bits say nothing of them.
  fs::remove(ini);
  std::ofstream(ini) << kStartValues;
  // Even --version, which prints no settings, warns about rights that are too wide. The run still
  // succeeds: the warning goes to stderr and leaves the exit code at 0.
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const ToolResult open = Run({"--version"});
  EXPECT_EQ(open.exitCode, 0);
  EXPECT_NE(open.err.find("chmod 600 " + ini.string()), std::string::npos) << open.err;
#endif
}

// ----- show and diff -------------------------------------------------------------------------

TEST_F(Kvorcfg, ShowListsTheTabsWithTheWindowsLabelsAndHidesThePasswords) {
  const ToolResult show = Run({"show", Path("defaults.kcfg")});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  // Each line is searched for from where the one before it was found, which checks the order of
  // the tabs and their fields. The position isn't moved past a match, so two neighbours in this
  // list must not be the same text. The numbers show the scales: fstk 991 is 99.1, hemf 1085 is
  // 1.085, and pdus 100 with the source Ain1 is 1.00.
  std::size_t at = 0;
  for (const char* line :
       {"Каналы температуры\n", "  Канал 1: 280000000000001E\n",
        "  Местоположение 2: \"Улица \"\n", "Уставки останова\n",
        "  Температура куба, С >: 99.1\n", "  Радиат, C >: 150.0\n",
        "Уставки нагревателя\n", "  Множитель вольтметра: 1.085\n", "Дисплей\n",
        "  Цветовая комбинация: Бел/Черн\n", "Уставки отбора\n", "  Номер отбора 1\n",
        "    Закончить отбор: Время, мин\n", "    Темп.куба: 92.1\n", "  Номер отбора 8\n",
        "    Период, с: 18\n", "Дискр. вх и вых\n", "  Выход 2\n", "    Темп.вкл. >: 50.0\n",
        "  Перистальтика\n", "    Вкл.: нет\n", "Давление\n", "  Давление дополнительное\n",
        "ПИД\n", "  Уставка: 1.00\n", "MQTT\n", "  Пароль WiFi: ***\n", "  Порт: 1883\n",
        "  Пароль MQTT: ***\n"}) {
    const std::size_t next = show.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << "not found in order: " << line << show.out;
    at = next;
  }
  EXPECT_EQ(show.out.find("secret"), std::string::npos);
}

TEST_F(Kvorcfg, DiffNamesEachDifferingFieldWithBothValues) {
  ControllerSettings b = Defaults();
  SetText(b.TCH.nma2.data(), kNameBytes, "");
  // The name is six bytes of CP1251 with spaces at its end, as the file keeps it. Copying the
  // UTF-8 text would give two bytes for each letter and overrun the field.
  const std::vector<std::uint8_t> yard = Utf8ToCp1251("Двор  ");
  std::copy(yard.begin(), yard.end(), b.TCH.nma2.begin());
  b.FST.fstk = 950;
  b.OT[1].oper = 20;
  b.PSA.pshi = 700;
  b.PID.pdso = 3;
  SetText(b.MQT.mqpw.data(), kShortTextBytes, "other-pass");
  Write("b.kcfg", WriteConfigImage(b));

  // One line a field, in the order of the tabs and not of the assignments above; OT[1] is called
  // OT2, as series are counted from 1. Scales follow the field: oper 20 is printed as 20, pshi 700
  // as 7.00, and the PID source by the name of its list item, 3 being Т4.
  const std::string common =
      "TCH.nma2 \"Местоположение 2\": \"Улица \" -> \"Двор  \"\n"
      "FST.fstk \"Температура куба, С >\": 99.1 -> 95.0\n"
      "OT2.oper \"Период, с\": 12 -> 20\n"
      "PSA.pshi \"Давление дополнительное: Значение для АЦПmax, кПа\": 6.89 -> 7.00\n"
      "PID.pdso \"Источник\": Ain1 -> Т4\n";
  const ToolResult masked = Run({"diff", Path("defaults.kcfg"), Path("b.kcfg")});
  EXPECT_EQ(masked.exitCode, 1) << masked.err;
  // A differing password is named without either value, so that the reader learns that it changed
  // and nothing more. Like the Unix diff, the command exits with 1 when the files differ and with
  // 0 when they don't.
  EXPECT_EQ(masked.out, common + "MQT.mqpw \"Пароль WiFi\": differs\n");

  const ToolResult open = Run({"diff", "--secrets", Path("defaults.kcfg"), Path("b.kcfg")});
  EXPECT_EQ(open.exitCode, 1) << open.err;
  EXPECT_EQ(open.out, common + "MQT.mqpw \"Пароль WiFi\": \"wifi-secret\" -> \"other-pass\"\n");

  const ToolResult same = Run({"diff", Path("defaults.kcfg"), Path("defaults.kcfg")});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, "");
}

TEST_F(Kvorcfg, DiffOfOneFileNamesWhatItChangesAgainstTheDefaults) {
  ControllerSettings b = Defaults();
  b.FST.fstk = 950;
  b.PID.pdkp = 53;
  Write("b.kcfg", WriteConfigImage(b));
  const ToolResult changed = Run({"diff", Path("b.kcfg")});
  EXPECT_EQ(changed.exitCode, 1) << changed.err;
  // The default stands on the left and the file's value on the right: pdkp 9000 is 90.00, and 53
  // is 0.53, with the zero before the point kept.
  EXPECT_EQ(changed.out,
            "FST.fstk \"Температура куба, С >\": 99.1 -> 95.0\n"
            "PID.pdkp \"Кп\": 90.00 -> 0.53\n");
  // The defaults as `defaults` writes them: the start values of Wi-Fi and MQTT included.
  const ToolResult same = Run({"diff", Path("defaults.kcfg")});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, "");
  // Without a file there is nothing to compare, and three are too many: both are errors of the
  // command line, exit code 2, and not to be taken for the 1 of files that differ.
  EXPECT_EQ(Run({"diff"}).exitCode, 2);
  EXPECT_EQ(Run({"diff", Path("b.kcfg"), Path("b.kcfg"), Path("b.kcfg")}).exitCode, 2);
}

// ----- the record of the sends ---------------------------------------------------------------

// A send of `s` as the record keeps it; the reports whose numbers are in `failed` not delivered.
SendEntry SendOf(const ControllerSettings& s, SendMode mode, int tab, std::int64_t time,
                 const RecordedDevice& device, std::vector<int> failed = {}) {
  // Builds an entry through the same core functions that turn the outcome of a send into a record,
  // with no device attached. `failed` holds positions in the order of sending counted from 0, so 4
  // is the fifth report. The time is set afterwards, because the tests need fixed, distinct times
  // to predict the order of a listing.
  SendEntry e = EntryOfResult(SentResult(s, {mode, tab, false}, device, failed), s, "kvor-configurator 1.07");
  e.time = time;
  return e;
}

TEST_F(Kvorcfg, HistoryListsTheSendsNewestFirstAndGivesBackWhatOneSent) {
  const ToolResult none = Run({"history"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "Отправок в записи нет (папка записи: " + recordFolder_ + ").\n");

  const RecordedDevice still{"/dev/hidraw3", "<KVOR> ", "A1B2"};
  const RecordedDevice other{"/dev/hidraw5", "<KVOR> ", ""};
  ControllerSettings first = Defaults(), second = Defaults();
  second.PID.pdkp = 53;
  const std::int64_t t0 = 1735121643000;  // 2024-12-25
  // Written oldest first, a minute apart in milliseconds, so a listing that merely followed the
  // order of writing would fail. The first send covers all tabs and loses reports 4 and 30 of its
  // 42, which gives the 40 of 42 expected below; the other two send one report each.
  const SendEntry sends[] = {
      SendOf(first, SendMode::AllGroups, 0, t0, still, {4, 30}),
      SendOf(second, SendMode::OneTab, 7, t0 + 60000, still),
      SendOf(second, SendMode::OneTab, 3, t0 + 120000, other),
  };
  for (const SendEntry& e : sends) ASSERT_TRUE(WriteSendEntry(e, recordFolder_).written);

  const ToolResult list = Run({"history"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.err, "");
  // Number 1 is the latest send, so numbers shift as new sends are added. LocalTimeText formats
  // the expected times in the zone of the machine that runs the test, which keeps the text right
  // in any zone. A device without a serial number is listed by its path alone.
  EXPECT_EQ(list.out,
            "1  " + LocalTimeText(t0 + 120000) + "  /dev/hidraw5  вкладка 3 «Дисплей»  доставлено 1 из 1\n"
            "2  " + LocalTimeText(t0 + 60000) + "  /dev/hidraw3 (серийный номер A1B2)  вкладка 7 «ПИД»  доставлено 1 из 1\n"
            "3  " + LocalTimeText(t0) + "  /dev/hidraw3 (серийный номер A1B2)  все вкладки  доставлено 40 из 42, не доставлено 2\n");

  const ToolResult one = Run({"history", "3"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const std::vector<std::string> lines = Lines(one.out);
  ASSERT_EQ(lines.size(), 8u + 42u + 1u) << one.out;
  EXPECT_EQ(lines[0], "Отправка 3 из 3");
  EXPECT_EQ(lines[1], "Время: " + LocalTimeText(t0));
  EXPECT_EQ(lines[2], "Программа: kvor-configurator 1.07");
  EXPECT_EQ(lines[3], "Устройство: /dev/hidraw3");
  EXPECT_EQ(lines[4], "Имя устройства: \"<KVOR> \"");
  EXPECT_EQ(lines[5], "Серийный номер: A1B2");
  EXPECT_EQ(lines[6], "Отправлены: все вкладки");
  EXPECT_EQ(lines[7], "Отчёты: доставлено 40 из 42, не доставлено 2");
  EXPECT_EQ(lines[8], "  TCH-1: доставлен");
  EXPECT_EQ(lines[8 + 4], "  FST-1: не доставлен: Контроллер отключён во время отправки");
  EXPECT_EQ(lines[8 + 30], "  OT-A 8: не доставлен: Контроллер отключён во время отправки");
  EXPECT_EQ(lines[50].rfind("Запись: " + recordFolder_, 0), 0u) << lines[50];
  EXPECT_EQ(Lines(Run({"history", "1"}).out)[0], "Отправка 1 из 3 (последняя)");

  // The settings that a send went with, as a file; no listing shows a password.
  const ToolResult written = Run({"history", "2", "-o", Path("sent.kcfg")});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(Bytes("sent.kcfg"), WriteConfigImage(second));
  for (const ToolResult& r : {list, one}) {
    EXPECT_EQ(r.out.find("wifi-secret"), std::string::npos);
    EXPECT_EQ(r.out.find("mqtt-secret"), std::string::npos);
  }

  // A number that is well formed but not in the record fails with 1, as a missing file does. Zero,
  // a word, two numbers, or -o without a number are errors of the command line and give 2; in none
  // of them may the output file appear.
  const ToolResult beyond = Run({"history", "4"});
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_EQ(beyond.err, "kvorcfg: отправки с номером 4 нет: в записи 3 отправок\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"history", "0"}, {"history", "один"}, {"history", "-o", Path("x.kcfg")}, {"history", "1", "2"}}) {
    EXPECT_EQ(Run(args).exitCode, 2) << args.back();
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.kcfg"));
}

TEST_F(Kvorcfg, DiffSentNamesTheControllerAndWhatItsReportsHold) {
  const ToolResult none = Run({"diff", Path("defaults.kcfg"), "--sent"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "kvorcfg: с этого компьютера контроллеру ещё ничего не отправлялось (папка записи: " +
                          recordFolder_ + ")\n");

  const RecordedDevice still{"/dev/hidraw3", "<KVOR> ", "A1B2"};
  const RecordedDevice other{"/dev/hidraw5", "<KVOR> ", ""};
  ControllerSettings sent = Defaults();
  SetText(sent.MQT.mqpw.data(), kShortTextBytes, "sent-pass");
  // The voltmeter's multiplier and offset didn't go out with this send, so the comparison has
  // nothing to set against them: they are named in a closing line instead of being reported as
  // equal or different.
  ASSERT_TRUE(WriteSendEntry(SendOf(sent, SendMode::AllGroups, 0, 1735121643000, still), recordFolder_).written);
  const ToolResult one = Run({"diff", Path("defaults.kcfg"), "--sent"});
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_EQ(one.out,
            "Контроллер /dev/hidraw3, серийный номер A1B2, последняя отправка " + LocalTimeText(1735121643000) + "\n"
            "MQT.mqpw \"Пароль WiFi\": differs\n"
            "HEA.hemf, HEA.heof: множитель и смещение вольтметра этому контроллеру не отправлялись (флажок "
            "«Отправлять», send --voltmeter); они не сравниваются\n");
  const ToolResult shown = Run({"diff", Path("defaults.kcfg"), "--sent", "--secrets"});
  // The controller's value stands on the left and the file's on the right, so the line reads as
  // what sending this file would change.
  EXPECT_NE(shown.out.find("MQT.mqpw \"Пароль WiFi\": \"sent-pass\" -> \"wifi-secret\"\n"), std::string::npos)
      << shown.out;

  // A second controller is now in the record, and the program refuses to choose between them: exit
  // code 2 and a list of both, from which the user takes a serial number or a path for --device.
  ASSERT_TRUE(WriteSendEntry(SendOf(sent, SendMode::OneTab, 3, 1735121644000, other), recordFolder_).written);
  const ToolResult two = Run({"diff", Path("defaults.kcfg"), "--sent"});
  EXPECT_EQ(two.exitCode, 2);
  EXPECT_NE(two.err.find("  /dev/hidraw5, последняя отправка "), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("  /dev/hidraw3, серийный номер A1B2, последняя отправка "), std::string::npos) << two.err;
  EXPECT_EQ(Run({"diff", Path("defaults.kcfg"), "--sent", "--device", "A1B2"}).exitCode, 1);
  // This controller has been sent tab 3 alone. For the reports of the other tabs the record can't
  // tell what it holds, and the output has to say so rather than compare the file with defaults.
  const ToolResult byPath = Run({"diff", Path("defaults.kcfg"), "--sent", "--device", "/dev/hidraw5"});
  EXPECT_EQ(byPath.exitCode, 1);
  EXPECT_NE(byPath.out.find("TCH-1 (вкладка 0 «Каналы температуры»): не известно, что хранит контроллер"),
            std::string::npos)
      << byPath.out;
  // A device that isn't in the record, a second file beside --sent, --as-set together with --sent,
  // and --device without --sent: each is refused as a wrong command line, so the 2 can't be
  // mistaken for found differences.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"diff", Path("defaults.kcfg"), "--sent", "--device", "/dev/hidraw9"},
           {"diff", Path("defaults.kcfg"), Path("defaults.kcfg"), "--sent"},
           {"diff", Path("defaults.kcfg"), "--sent", "--as-set"},
           {"diff", Path("defaults.kcfg"), "--device", "A1B2"}}) {
    EXPECT_EQ(Run(args).exitCode, 2) << args.back();
  }
}

TEST_F(Kvorcfg, HistorySkipsADamagedEntryWithAWarning) {
  const RecordedDevice still{"/dev/hidraw3", "<KVOR> ", ""};
  const RecordWritten good = WriteSendEntry(SendOf(Defaults(), SendMode::OneTab, 7, 1735121643000, still), recordFolder_);
  ASSERT_TRUE(good.written);
  std::vector<std::uint8_t> damaged = EntryBytes(SendOf(Defaults(), SendMode::OneTab, 2, 1735121644000, still));
  // One flipped bit in the middle of an otherwise valid entry. The name given to it below follows
  // the entry's time in UTC: 1735121644 seconds is 2024-12-25 10:14:04.
  damaged[damaged.size() / 2] ^= 0x20;
  const fs::path bad = FromUtf8(recordFolder_) / "20241225-101404-000-beef.ksend";
  {
    // The stream lives in a block of its own so that it is flushed and closed before the program
    // reads the folder.
    std::ofstream out(bad, std::ios::binary);
    out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
  }
  const ToolResult list = Run({"history"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The damaged entry costs just itself: the good one is still listed and the exit code stays 0,
  // while the warning on stderr names the file that was left out.
  EXPECT_EQ(Lines(list.out).size(), 1u) << list.out;
  EXPECT_NE(list.out.find("«ПИД»"), std::string::npos) << list.out;
  EXPECT_EQ(list.err, "kvorcfg: предупреждение: запись об отправке «" + Utf8(bad) + "» пропущена: запись повреждена\n");
}

// ----- set -----------------------------------------------------------------------------------

TEST_F(Kvorcfg, SetClampsANumberOutOfRangeAsTheWindowDoes) {
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "fstk=200"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ControllerSettings expected = Defaults();
  // The text 200 means 200.0 degrees, or 2000 in the stored tenths, and ends at the bound of 1500.
  // The same line in a text read with --from is refused instead;
  // BadLinesOfATextAreRefusedByTheirNumberAndNothingIsWritten checks that.
  expected.FST.fstk = 1500;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

TEST_F(Kvorcfg, SetAppliesTheCrossFieldRulesOfTheTabsTypedInto) {
  // --series 2 decides which series the bare tags oton and otof go to, here OT[1]. Each pair is
  // typed in conflict: 45 degrees for switching off is above the 40 for switching on, and a
  // minimum power of 80 is above the maximum of 50. In both the second value is moved to one step
  // below the first, not refused.
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--series", "2",
                            "oton=40", "otof=45", "pdmx=50", "pdmn=80"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ControllerSettings expected = Defaults();
  expected.OT[1].oton = 400;
  expected.OT[1].otof = 399;  // kept below the switch-on temperature
  expected.PID.pdmx = 50;
  expected.PID.pdmn = 49;     // kept below the maximum power
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

TEST_F(Kvorcfg, SetPutsListsWhereTheDisplayWouldAndEndConditionsIntoEdit63) {
  // Without --series a bare tag of a take-off series goes to the first one, so optk lands in
  // OT[0]. The value 80 is 800 in tenths, and typing it also selects its end condition, omeo 2.
  const ToolResult r =
      Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "coun=5", "DO2.doty=1",
           "PSA.pshi=7", "optk=80", "pdso=3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ControllerSettings expected = Defaults();
  expected.TCH.coun = 5;
  expected.DO[1].doty = 1;
  expected.PSA.pshi = 700;
  expected.OT[0].omeo = 2;  // the condition "Темп.куба" was chosen for the value
  expected.OT[0].optk = 800;
  // A new PID source takes the setpoint and sensitivity as they stand, in its own scale:
  // "1.00" becomes 1.0 °C, "0.04" becomes 0.0.
  expected.PID.pdso = 3;
  expected.PID.pdus = 10;
  expected.PID.pdse = 0;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));

  // Picking a condition shows its own value in Edit63, which is taken back unchanged.
  const ToolResult pick = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "omeo=0"});
  ASSERT_EQ(pick.exitCode, 0) << pick.err;
  expected = Defaults();
  expected.OT[0].omeo = 0;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

TEST_F(Kvorcfg, SetRefusesWhatTheWindowWouldRefuseAndWritesNothing) {
  const struct {
    std::vector<std::string> assignments;
    const char* named;  // the message names this field
    // An empty `says` is found in any message, so a case that leaves it out checks just the
    // field's name, the exit code and that nothing was written.
    const char* says = "";  // and says why in the window's words
  } cases[] = {
      {{"fstk=abc"}, "FST.fstk", "\"abc\"): Не число. Допустимо от 0.0 до 150.0"},
      {{"fstk=95,5"}, "FST.fstk", "Не число: дробную часть отделяет «.»"},  // not this locale's
      {{"rom3=280000000000001F"}, "TCH.rom3", "Неверный номер датчика: контрольный байт"},
      {{"mqlw=Сеть"}, "MQT.mqlw", "Недопустимый символ «С». Допустимы латинские буквы, цифры, пробел и знаки"},
      {{"mqpw=секрет9"}, "MQT.mqpw", "(\"Пароль WiFi\", ***): Недопустимый 1-й символ. "},
      {{"mqpt=12a"}, "MQT.mqpt", "Не целое число. Допустимо от 0 до 65535"},
      // Stored as another value in the window before: the same answers as the window's now.
      {{"mqpt=70000"}, "MQT.mqpt", "Вне диапазона. Допустимо от 0 до 65535"},
      {{"nma1=Über"}, "TCH.nma1", "Недопустимый символ «Ü» (U+00DC). Допустимы русские и латинские буквы"},
      {{"nma2=a\xF0\x9F\x98\x80"}, "TCH.nma2", "Недопустимый символ «\xF0\x9F\x98\x80» (U+1F600)"},
#ifndef _WIN32
      // Windows gives a program its arguments in UTF-16: there they can't be other than UTF-8.
      {{"nma3=ab\xFF"}, "TCH.nma3", "Недопустимый байт 0xFF (текст не в UTF-8)"},
      {{"mqlm=ab\xFF"}, "MQT.mqlm", "Недопустимый байт 0xFF (текст не в UTF-8)"},
#endif
      {{"omis=60"}, "OT1.omis", "Больше начальной скорости (50.0). Допустимо от 0.1 до 50.0"},
      {{"--series", "3", "ostc=0.3"}, "OT3.ostc", "Пуск должен быть меньше стопа"},
      {{"coun=9"}, "TCH.coun"},   // no such item
      {{"pshi=1"}, "PSA.pshi"},   // which sensor?
      {{"dity=1"}, "DI3.dity"},
      {{"pron=5"}, "PER.pron"},   // a check box stores 0 or 1
      {{"DO1.dooc=1", "DO2.dooc=1"}, "DO1.dooc"},  // one output of an "о" type only
      {{"fstk"}, "TAG=TEXT"},
  };
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  for (const auto& c : cases) {
    // Every case runs twice, with and without a file at the output path: a refusal must leave an
    // existing file as it was and must not create a new one. The removal comes first because a
    // file from the run before would otherwise still be there.
    for (const bool exists : {false, true}) {
      fs::remove(Path("out.kcfg"));
      if (exists) Write("out.kcfg", old);
      std::vector<std::string> args = {"set", Path("defaults.kcfg"), "-o", Path("out.kcfg")};
      args.insert(args.end(), c.assignments.begin(), c.assignments.end());
      const ToolResult r = Run(args);
      EXPECT_EQ(r.exitCode, 2) << c.named;
      EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      // Checked for all cases, though the password is typed in one: its message gives three stars
      // in place of the value and the position of the bad character in place of the character.
      EXPECT_EQ(r.err.find("секрет9"), std::string::npos) << r.err;  // a password is not repeated
      EXPECT_EQ(r.err.rfind("kvorcfg: ", 0), 0u) << r.err;
      if (exists) {
        EXPECT_EQ(Bytes("out.kcfg"), old) << c.named;
      } else {
        EXPECT_FALSE(fs::exists(Path("out.kcfg"))) << c.named;
      }
    }
  }
}

TEST_F(Kvorcfg, SetOverwritesItsOwnInputThroughRelativePaths) {
  ControllerSettings expected = Defaults();
  expected.FST.fstk = 955;
  const std::vector<std::string> names = {
      "x.kcfg", "sub/y.kcfg", "Папка с пробелами/Настройки 1.kcfg",
#ifdef _WIN32
      "sub\\y.kcfg", "Папка с пробелами\\Настройки 1.kcfg",
#endif
  };
  fs::create_directories(dir_ / "sub");
  fs::create_directories(dir_ / FromUtf8("Папка с пробелами"));
  for (const std::string& name : names) {
    const ToolResult made = RunHere({"defaults", "-o", name});
    ASSERT_EQ(made.exitCode, 0) << name << ": " << made.err;
    // The file given is read, then replaced by the result.
    const ToolResult r = RunHere({"set", name, "-o", name, "fstk=95.5"});
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "") << name;
    std::ifstream in(dir_ / FromUtf8(name), std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}),
              WriteConfigImage(expected))
        << name;
  }
  // Nothing but the files themselves is left behind.
  std::vector<std::string> files;
  // Relative names with forward slashes make one list serve both platforms; the backslash
  // spellings used on Windows name the same files as their neighbours and add nothing to it. The
  // sort compares bytes, which puts the Cyrillic folder, whose UTF-8 bytes are above ASCII, last.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    if (!e.is_regular_file()) continue;
    const std::u8string relative = e.path().lexically_relative(dir_).generic_u8string();
    files.emplace_back(relative.begin(), relative.end());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"config/kvor-configurator/start-values.ini",
                                             "defaults.kcfg", "sub/y.kcfg", "x.kcfg",
                                             "Папка с пробелами/Настройки 1.kcfg"}));
}

// ----- settings as text: export, set --from, diff --as-set -------------------------------------

TEST_F(Kvorcfg, ExportPrintsWhatDiffersAsLinesThatSetReadsBack) {
  const std::string header = TextHeader();
  const ToolResult none = Run({"export", Path("defaults.kcfg")});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  // A file equal to the defaults still gets its two heading lines. They are comments, so the text
  // is valid input for set and changes nothing.
  EXPECT_EQ(none.out, header + "# поля, которые отличаются от значений по умолчанию (kvorcfg defaults)\n");
  EXPECT_EQ(none.err, "");

  ControllerSettings b = Defaults();
  b.FST.fstk = 955;
  b.OT[1].oper = 20;
  b.DO[1].doty = 1;
  b.PSA.pshi = 700;
  // A new PID source takes the setpoint and the sensitivity shown in the unit of the old one:
  // their lines follow, though the values stored are the defaults'.
  b.PID.pdso = 3;
  SetText(b.MQT.mqpw.data(), kShortTextBytes, "other-pass");
  Write("b.kcfg", WriteConfigImage(b));
  const ToolResult masked = Run({"export", Path("b.kcfg")});
  ASSERT_EQ(masked.exitCode, 0) << masked.err;
  EXPECT_EQ(masked.err, "");
  // Fields with a unique tag are printed bare, those of a numbered or ambiguous group with its
  // prefix, as set needs them. The stored pdus 100 and pdse 4 are the defaults, but under source 3
  // they read 10.0 and 0.4. If their lines were left out, set would carry over the old texts 1.00
  // and 0.04 and store 10 and 0.
  EXPECT_EQ(masked.out, header +
                            "# поля, которые отличаются от значений по умолчанию (kvorcfg defaults)\n"
                            "\n# Вкладка 1: Уставки останова\nfstk=95.5\n"
                            "\n# Вкладка 4: Уставки отбора\n# Номер отбора 2\nOT2.oper=20\n"
                            "\n# Вкладка 5: Дискр. вх и вых\nDO2.doty=1\n"
                            "\n# Вкладка 6: Давление\nPSA.pshi=7.00\n"
                            "\n# Вкладка 7: ПИД\npdso=3\npdus=10.0\npdse=0.4\n"
                            "\n# Вкладка 8: MQTT\n# mqpw («Пароль WiFi»): пароль не выведен (вывести: --secrets)\n");
  // Read back onto the defaults: the file, but for the password left out.
  Write("b.txt", std::vector<std::uint8_t>(masked.out.begin(), masked.out.end()));
  const ToolResult back = Run({"set", Path("defaults.kcfg"), "-o", Path("back.kcfg"), "--from", Path("b.txt")});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  // The masked password is a comment line, which set skips, so the field keeps what the target
  // file has: the start value. With --secrets the line is a real assignment, and the last
  // comparison can demand the file itself, byte for byte.
  ControllerSettings withoutPassword = b;
  withoutPassword.MQT.mqpw = startMqt_.mqpw;
  EXPECT_EQ(Bytes("back.kcfg"), WriteConfigImage(withoutPassword));

  const ToolResult open = Run({"export", "--secrets", Path("b.kcfg")});
  ASSERT_EQ(open.exitCode, 0) << open.err;
  EXPECT_NE(open.out.find("\nmqpw=other-pass\n"), std::string::npos) << open.out;
  const ToolResult exact = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("back.kcfg"), "--from", "-"}, open.out);
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_EQ(Bytes("back.kcfg"), Bytes("b.kcfg"));
}

TEST_F(Kvorcfg, EveryFileComesBackFromItsExportByteForByte) {
  // The corpus of the reader, and the file with every field changed as far as the window takes
  // it: an input type is "НР" or "НЗ", one output only is of an "о" type.
  std::vector<std::string> files;
  fs::create_directory(dir_ / "corpus");
  for (const auto& entry : fs::directory_iterator(KVOR_CONFIG_CORPUS)) {
    const std::string name = "corpus/" + entry.path().filename().string();
    fs::copy_file(entry.path(), Path(name));
    files.push_back(name);
  }
  // A directory is listed in no particular order; sorted, the failures of two runs can be
  // compared. The two names looked up next guard against a corpus folder that is empty or the
  // wrong one, with which the loop below would pass without checking much.
  std::sort(files.begin(), files.end());
  for (const char* seed : {"corpus/defaults.kcfg", "corpus/every-field-changed.kcfg"}) {
    ASSERT_NE(std::find(files.begin(), files.end(), seed), files.end()) << seed;
  }
  // The corpus file with every field changed holds three values that can't be typed. Replacing
  // them gives a second file that keeps the other changes and has to survive the round trip.
  const ToolResult typable = Run({"set", Path("corpus/every-field-changed.kcfg"), "-o", Path("every-field.kcfg"),
                                  "DI2.dity=1", "DI3.dity=1", "DO2.dooc=0"});
  ASSERT_EQ(typable.exitCode, 0) << typable.err;
  files.push_back("every-field.kcfg");
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const ToolResult text = Run({"export", Path(name), "--all", "--secrets"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The result of the file before must not be left here: if set failed to write, the comparison
    // would read old bytes, and in the refused case the check that no file exists would fail.
    fs::remove(Path("back.kcfg"));
    const ToolResult back = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("back.kcfg"), "--from", "-"}, text.out);
    if (name != "corpus/every-field-changed.kcfg") {
      EXPECT_EQ(text.err, "");
      ASSERT_EQ(back.exitCode, 0) << back.err;
      EXPECT_EQ(Bytes("back.kcfg"), Bytes(name));
      continue;
    }
    // Values that no window could have saved: export says so, set refuses them.
    EXPECT_EQ(text.err,
              "kvorcfg: предупреждение: строка 269: set --from её не примет: DO1.dooc: значение 1 не сохраняется: "
              "окно превращает его в 0\n"
              "kvorcfg: предупреждение: строка 283: set --from её не примет: DI2.dity: 2 — нет среди значений списка "
              "(см. kvorcfg set --help)\n"
              "kvorcfg: предупреждение: строка 284: set --from её не примет: DI3.dity: 3 — нет среди значений списка "
              "(см. kvorcfg set --help)\n");
    EXPECT_EQ(back.exitCode, 2);
    EXPECT_EQ(back.err, "kvorcfg: стандартный ввод, строка 283: DI2.dity: 2 — нет среди значений списка (см. kvorcfg set --help)\n");
    EXPECT_FALSE(fs::exists(Path("back.kcfg")));
  }
}

TEST_F(Kvorcfg, OneTabOfAnotherFileChangesThatTabAlone) {
  // Each of the ten PID values differs from its default, so the exported tab has to carry all of
  // them to make the groups equal. The change of fstk lies on tab 1 and hepw is the target's own:
  // neither may be touched by a text of tab 7.
  ControllerSettings other = Defaults();
  other.PID = {3, 805, 1234, 56, 789, 5, 80, 20, 15, 1};
  other.FST.fstk = 800;  // on another tab: not copied
  Write("other.kcfg", WriteConfigImage(other));
  ControllerSettings mine = Defaults();
  mine.PID.pdkp = 4321;  // another value of the tab's: replaced
  mine.HEA.hepw = 3000;
  Write("mine.kcfg", WriteConfigImage(mine));
  const ToolResult text = Run({"export", Path("other.kcfg"), "--tab", "7"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const ToolResult r = RunWithInput({"set", Path("mine.kcfg"), "-o", Path("mine.kcfg"), "--from", "-"}, text.out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ControllerSettings expected = mine;
  expected.PID = other.PID;
  EXPECT_EQ(Bytes("mine.kcfg"), WriteConfigImage(expected));
  // A tab that the window doesn't have is an error of the command line here, while packets accepts
  // the same number and prints nothing.
  EXPECT_EQ(Run({"export", Path("other.kcfg"), "--tab", "9"}).exitCode, 2);
}

TEST_F(Kvorcfg, SetTakesATextsLinesThenTheCommandLine) {
  // A text as an editor on Windows saves it: a mark of UTF-8, CR LF; comments and blank lines.
  const std::string text =
      "\xEF\xBB\xBF# Куб А\r\n\r\nfstk=90.0\r\nOT2.oper=20\r\n  # серия 5\r\nOT5.oper=50\r\nnma1=Двор\r\n";
  Write("t.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  // The text is applied first and the command line after it, so fstk ends at 95.5 and not at the
  // text's 90.0. --series 3 concerns the bare oper=30 alone: OT2 and OT5 of the text name their
  // series themselves. The name "Двор" is filled up to six characters with spaces.
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--from", Path("t.txt"),
                            "--series", "3", "oper=30", "fstk=95.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ControllerSettings expected = Defaults();
  expected.FST.fstk = 955;
  expected.OT[1].oper = 20;
  expected.OT[4].oper = 50;
  expected.OT[2].oper = 30;
  const std::vector<std::uint8_t> yard = Utf8ToCp1251("Двор  ");
  std::copy(yard.begin(), yard.end(), expected.TCH.nma1.begin());
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));

  // Standard input can serve one of the two, and the command line is refused before anything is
  // read. A text file that is missing gives 1, as a missing configuration does, and in both cases
  // no output may appear.
  const ToolResult both = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("x.kcfg"), "--from", "-", "--stdin", "mqpw"}, "");
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("--from - и --stdin оба читают стандартный ввод"), std::string::npos) << both.err;
  const ToolResult missing = Run({"set", Path("defaults.kcfg"), "-o", Path("x.kcfg"), "--from", Path("missing.txt")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "kvorcfg: не удалось открыть " + Path("missing.txt") + ": нет такого файла или папки\n");
  EXPECT_FALSE(fs::exists(Path("x.kcfg")));
}

TEST_F(Kvorcfg, BadLinesOfATextAreRefusedByTheirNumberAndNothingIsWritten) {
  const struct {
    std::string line;
    std::string says;
  } cases[] = {
      {"fstk 95.5", "t.txt, строка 3: не в виде TAG=TEXT (сама строка не выводится: это может быть пароль"},
      {"fstq=95.5", "t.txt, строка 3: fstq: нет такого поля"},
      {"fstk=200", "t.txt, строка 3: не принято FST.fstk (\"Температура куба, С >\", \"200\"): Вне диапазона. "
                   "Допустимо от 0.0 до 150.0"},
      {"mqlw=Сеть", "t.txt, строка 3: не принято MQT.mqlw (\"Имя сети WiFi (SSID)\", \"Сеть\"): Недопустимый символ «С»"},
      {"nma1=" + std::string(100 * 1024, 'x'), "t.txt, строка 3: длиннее 4096 байт"},
      {"nma1=\xD0\xA3\xCF", "t.txt, строка 3: не текст UTF-8"},
  };
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  for (const auto& c : cases) {
    // The line under test is the third, between a comment and an assignment that are valid before
    // it and one after it. Comments are counted, so the message must say 3; that fstk=95.5 was
    // already accepted must not lead to a file half changed.
    const std::string text = "# a comment\nfstk=95.5\n" + c.line + "\nfstd=60.0\n";
    Write("t.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(c.says);
      fs::remove(Path("out.kcfg"));
      if (exists) Write("out.kcfg", old);
      const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--from", Path("t.txt")});
      EXPECT_EQ(r.exitCode, 2);
      // The cases begin with "t.txt" for readability; those five characters are cut off and the
      // full path is put in their place. The comparison is with the beginning of the message,
      // since some of the cases give just the start of a longer text.
      EXPECT_EQ(r.err.rfind("kvorcfg: " + Path("t.txt") + c.says.substr(5), 0), 0u) << r.err;
      if (exists) {
        EXPECT_EQ(Bytes("out.kcfg"), old);
      } else {
        EXPECT_FALSE(fs::exists(Path("out.kcfg")));
      }
    }
  }
  // On the command line a number out of range is taken as the window takes it, at the bound.
  EXPECT_EQ(Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "fstk=200"}).exitCode, 0);
}

TEST_F(Kvorcfg, DiffAsSetPrintsTheLinesThatTurnOneFileIntoTheOther) {
  const std::string header = TextHeader() + "# что делает из первого файла второй\n";
  ControllerSettings a = Defaults();
  // The two files are chosen so that the order of applying matters: a has the stop at 5.0 and the
  // start at 4.0, b has 2.0 and 1.0. The text lists the stop first, and 2.0 is below the start of
  // 4.0 still held, so set has to take the new start before it checks the new stop.
  a.OT[2].ospc = 50;  // stop 5.0, start 4.0
  a.OT[2].ostc = 40;
  a.HEA.hepw = 3000;
  Write("a.kcfg", WriteConfigImage(a));
  ControllerSettings b = Defaults();
  b.OT[2].ospc = 20;  // both below the start held before
  b.OT[2].ostc = 10;
  b.OT[2].optm = 45;
  SetText(b.MQT.mqpm.data(), kShortTextBytes, "new-secret");
  Write("b.kcfg", WriteConfigImage(b));

  const ToolResult r = Run({"diff", Path("a.kcfg"), Path("b.kcfg"), "--as-set"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, header +
                       "\n# Вкладка 2: Уставки нагревателя\nhepw=2000\n"
                       "\n# Вкладка 4: Уставки отбора\n# Номер отбора 3\nOT3.ospc=2.0\nOT3.ostc=1.0\nOT3.optm=45\n"
                       "\n# Вкладка 8: MQTT\n# mqpm («Пароль MQTT»): пароль не выведен (вывести: --secrets)\n");
  const ToolResult secrets = Run({"diff", Path("a.kcfg"), Path("b.kcfg"), "--as-set", "--secrets"});
  // The text is applied to a.kcfg over itself, and the result must equal the second file byte for
  // byte. That takes --secrets: in the masked text the changed MQTT password is a comment and
  // would be lost.
  const ToolResult applied = RunWithInput({"set", Path("a.kcfg"), "-o", Path("a.kcfg"), "--from", "-"}, secrets.out);
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(Bytes("a.kcfg"), Bytes("b.kcfg"));

  const ToolResult same = Run({"diff", Path("b.kcfg"), Path("b.kcfg"), "--as-set"});
  EXPECT_EQ(same.exitCode, 0);
  // No difference gives the heading and exit code 0, so a script can tell the cases apart without
  // parsing the text.
  EXPECT_EQ(same.out, header);
}

TEST_F(Kvorcfg, SetKeepsEveryEndConditionValueTyped) {
  // Choosing another condition in the window drops what Edit63 holds: optm was lost.
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--series", "2", "optm=30", "opct=50"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The condition left selected is that of the value typed last, opct, which is omeo 0. The
  // earlier optm of 30 is stored all the same, though its condition is no longer the chosen one.
  ControllerSettings expected = Defaults();
  expected.OT[1].optm = 30;
  expected.OT[1].opct = 50;
  expected.OT[1].omeo = 0;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

TEST_F(Kvorcfg, SetTakesANewStartBeforeAStopBelowTheStartHeldBefore) {
  // The window compares a stop with the start held before (0.1): the new start goes first.
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "ospc=0.1", "ostc=0.0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // In tenths the defaults are a stop of 3 and a start of 1. A stop of 0.1 equals that old start
  // and would be refused on its own; with the start at 0.0 taken first, 1 is above 0 and both are
  // stored.
  ControllerSettings expected = Defaults();
  expected.OT[0].ospc = 1;
  expected.OT[0].ostc = 0;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
  // A stop not above its new start stays refused.
  const ToolResult refused = Run({"set", Path("defaults.kcfg"), "-o", Path("x.kcfg"), "ospc=0.1", "ostc=0.2"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("не принято OT1.ospc (\"Стоп отбор, +гр.С\", \"0.1\"): Стоп должен быть больше пуска (0.2)"),
            std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(Path("x.kcfg")));
}

// ----- the locale's decimal separator ----------------------------------------------------------

#ifdef _WIN32
// The Russian decimal comma, set as a user sets it in the regional settings: in the registry,
// where every program started afterwards reads it (tests/cli/CMakeLists.txt runs these cases
// alone). Under Wine only: on Windows the test would change the user's own settings.
class KvorcfgInRussian : public Kvorcfg {
 protected:
  static constexpr const wchar_t* kKey = L"Control Panel\\International";
  void SetUp() override {
    // The skip leaves this method before the registry is touched and before dir_ is set. The
    // test's body doesn't run then, but TearDown does, and both set_ and dir_ tell it that there
    // is nothing to undo.
    if (!UnderWine()) GTEST_SKIP() << "it would change the user's regional settings";
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, L"sDecimal", RRF_RT_REG_SZ, nullptr, value, &size) ==
        ERROR_SUCCESS) {
      // Left empty when the user has no such value, so that TearDown can tell restoring an old
      // text from deleting one that wasn't there.
      saved_ = value;
    }
    // The size is in bytes and has to include the terminating null: one comma and the null make
    // two wide characters.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"sDecimal", REG_SZ, L",", 2 * sizeof(wchar_t)),
              ERROR_SUCCESS);
    // Set once the registry has been changed, and before the base class's SetUp: if that fails,
    // TearDown still puts the value back.
    set_ = true;
    Kvorcfg::SetUp();
  }
  void TearDown() override {
    // Undoes the registry first and the folder afterwards. The old text is written with its
    // terminating null, hence the size plus one; where there was no value before, the one made by
    // SetUp is deleted.
    if (set_ && saved_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"sDecimal", REG_SZ, saved_->c_str(),
                      static_cast<DWORD>((saved_->size() + 1) * sizeof(wchar_t)));
    } else if (set_) {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"sDecimal");
    }
    Kvorcfg::TearDown();
  }
  std::optional<std::wstring> saved_;
  bool set_ = false;
};
#else
// A Russian locale of our own (LOCPATH), so that no system locale needs to be generated.
class KvorcfgInRussian : public Kvorcfg {
 protected:
  // Building a locale is done once for the suite and kept in static members. The result isn't
  // asserted here but in SetUp, where a failure is reported by each test with its reason.
  static void SetUpTestSuite() {
    locales_ = fs::temp_directory_path() / ("kvorcfg_locale_" + std::to_string(ProcessId()));
    fs::create_directories(locales_);
    const std::string command = "localedef -i ru_RU -f UTF-8 " +
                                (locales_ / "ru_RU.UTF-8").string() + " >/dev/null 2>&1";
    built_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(locales_); }
  void SetUp() override {
    ASSERT_TRUE(built_) << "localedef (Debian package locales) could not build ru_RU.UTF-8";
    Kvorcfg::SetUp();
    // These two come after the base class's SetUp because it assigns the whole map: set earlier,
    // they would be lost. LC_ALL replaces the C.UTF-8 given there, and LOCPATH leads the C library
    // to the folder with the locale built above.
    env_["LOCPATH"] = locales_.string();
    env_["LC_ALL"] = "ru_RU.UTF-8";
  }
  static inline fs::path locales_;
  static inline bool built_ = false;
};
#endif

TEST_F(KvorcfgInRussian, NumbersAreShownAndReadWithTheComma) {
  const ToolResult show = Run({"show", Path("defaults.kcfg")});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  // The same stored numbers as in the test of show, 991 and 1085, now with a comma. Reading
  // follows the same separator: 95,5 is taken as 955 and 95.5 is refused as not a number, not read
  // as some other value.
  EXPECT_NE(show.out.find("  Температура куба, С >: 99,1\n"), std::string::npos);
  EXPECT_NE(show.out.find("  Множитель вольтметра: 1,085\n"), std::string::npos);

  const ToolResult comma = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "fstk=95,5"});
  ASSERT_EQ(comma.exitCode, 0) << comma.err;
  ControllerSettings expected = Defaults();
  expected.FST.fstk = 955;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));

  const ToolResult point = Run({"set", Path("defaults.kcfg"), "-o", Path("x.kcfg"), "fstk=95.5"});
  EXPECT_EQ(point.exitCode, 2);
  EXPECT_NE(point.err.find("Не число: дробную часть отделяет «,»"), std::string::npos) << point.err;

  // The help states the separator in force for this run, so it is read from the locale each time
  // and not fixed in the text.
  EXPECT_NE(Run({"--help"}).out.find("; сейчас это «,».\n"), std::string::npos);
}

TEST_F(KvorcfgInRussian, ATextOfSettingsHasThePointWhateverTheLocale) {
  ControllerSettings b = Defaults();
  b.FST.fstk = 955;
  b.HEA.hemf = 1234;
  Write("b.kcfg", WriteConfigImage(b));
  const ToolResult text = Run({"export", Path("b.kcfg")});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("\nfstk=95.5\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nhemf=1.234\n"), std::string::npos) << text.out;
  // The text's numbers with ".", the command line's with the locale's ",".
  const ToolResult r = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--from", "-", "fstd=60,5"}, text.out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  b.FST.fstd = 605;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(b));
  // The reverse of the case above: a comma inside a text is refused even under a locale whose
  // separator it is. Otherwise a text exported on one machine could read differently on another.
  const ToolResult comma = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("x.kcfg"), "--from", "-"}, "fstk=95,5\n");
  EXPECT_EQ(comma.exitCode, 2);
  EXPECT_NE(comma.err.find("стандартный ввод, строка 1: не принято FST.fstk"), std::string::npos) << comma.err;
  EXPECT_NE(comma.err.find("Не число: дробную часть отделяет «.»"), std::string::npos) << comma.err;
}

// ----- packets -------------------------------------------------------------------------------

TEST_F(Kvorcfg, PacketsPrintsTheReportsOfAFreshSendInOrder) {
  // ReportOf is given a kind, an index and a sequence number but no settings, so the global ones
  // have to hold the same values as the file before any expected report is built.
  Settings = Defaults();
  const ToolResult all = Run({"packets", Path("defaults.kcfg"), "--secrets"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const std::vector<std::string> lines = Lines(all.out);
  const Expected order = AllGroupsOrder();
  ASSERT_EQ(lines.size(), 42u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // 84 hexadecimal digits are 42 bytes: the report id and the packet behind it. Every line has
    // this length, however short the packet's content is.
    EXPECT_EQ(lines[i].size(), 84u);
    EXPECT_EQ(lines[i].find_first_not_of("0123456789abcdef"), std::string::npos) << lines[i];
    const auto seq = static_cast<std::uint16_t>(2 + i);
    EXPECT_EQ(lines[i], Hex(ReportOf(order[i].first, order[i].second, false, seq)))
        << "report " << i << ", " << KindInfo(order[i].first).name;
  }

  const ToolResult takeOff = Run({"packets", Path("defaults.kcfg"), "--tab", "4"});
  ASSERT_EQ(takeOff.exitCode, 0) << takeOff.err;
  const std::vector<std::string> ot = Lines(takeOff.out);
  ASSERT_EQ(ot.size(), 24u);
  for (std::size_t i = 0; i < ot.size(); ++i) {
    // Tab 4 has three reports for each of the eight series, 24 in all, and they begin at position
    // 9 of the full order. The sequence number isn't taken from that position: sent alone, the tab
    // starts at 2 again.
    EXPECT_EQ(ot[i], Hex(ReportOf(order[9 + i].first, order[9 + i].second, false,
                                  static_cast<std::uint16_t>(2 + i))));
  }

  // The worked example of the DIS packet, behind report id 00.
  EXPECT_EQ(Run({"packets", Path("defaults.kcfg"), "--tab", "3"}).out,
            "00" "0002000104030002030100" + std::string(60, '0') + "\n");
  const ToolResult voltmeter = Run({"packets", "--voltmeter", "--tab=2", Path("defaults.kcfg")});
  // The second line of tab 2, with sequence number 3, is the report that --voltmeter alters. at()
  // throws if the program printed fewer lines, which ends the test with a failure instead of
  // reading past the vector.
  EXPECT_EQ(Lines(voltmeter.out).at(1), Hex(ReportOf(PacketKind::HEA2, 0, true, 3)));

  const ToolResult none = Run({"packets", Path("defaults.kcfg"), "--tab", "9"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "");
}

TEST_F(Kvorcfg, PacketsTakesTheFileAsASendDoesAndNamesARefusedField) {
  ControllerSettings s = Defaults();
  // Opening the file raises no objection, since the reader checks these two values one by one.
  // Making reports applies the rule between them, as a send does, so the refusal comes from
  // packets with exit code 2 and without any line printed.
  s.OT[0].ospc = 1;  // each value is read, but the stop is not above the start
  s.OT[0].ostc = 3;
  Write("stop.kcfg", WriteConfigImage(s));
  const ToolResult r = Run({"packets", Path("stop.kcfg")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("не принято OT1.ospc"), std::string::npos) << r.err;

  s = Defaults();
  SetText(s.MQT.mqsr.data(), kServerTextBytes, "host~name");  // a file's text is taken as it is
  Write("text.kcfg", WriteConfigImage(s));
  const ToolResult t = Run({"packets", Path("text.kcfg"), "--tab", "8"});
  EXPECT_EQ(t.exitCode, 2);
  EXPECT_NE(t.err.find("не принято MQT.mqsr"), std::string::npos) << t.err;
}


// ----- bad input -------------------------------------------------------------------------------

TEST_F(Kvorcfg, NumbersThatDontFitAreRefusedNotWrapped) {
  // 2^64 + 2, + 3 and 2^64: before, they acted as 2, 3 and 0.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--series",
                                 "18446744073709551618", "oper=20"},
        {"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "coun=18446744073709551619"},
        {"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "OT18446744073709551618.oper=20"},
        {"packets", Path("defaults.kcfg"), "--tab", "18446744073709551616"}}) {
    const ToolResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << args.back() << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(Path("out.kcfg")));
  // The largest that fits is a number still: as a tab the window hasn't, it sends nothing.
  const ToolResult big = Run({"packets", Path("defaults.kcfg"), "--tab", "9223372036854775807"});
  EXPECT_EQ(big.exitCode, 0) << big.err;
  EXPECT_EQ(big.out, "");
}

// A sensor id typed in lower case is taken as the window's box takes it as typed: in upper case.
TEST_F(Kvorcfg, ASensorIdInLowerCaseIsTakenAsTheBoxTakesIt) {
  // The last two digits, 9f, are the check byte. An id made up for a test has to have the right
  // one, or set refuses it as it does 280000000000001F.
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "rom3=28ffd4c1b2a3d59f"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ControllerSettings expected = Defaults();
  expected.TCH.rom3 = 0x28FFD4C1B2A3D59FULL;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

TEST_F(Kvorcfg, TextsLongerThanTheWindowKeepsAreRefused) {
  const struct {
    std::string assignment;
    const char* field;
    int kept;
  } cases[] = {
      {"mqpw=fourteen-chars", "MQT.mqpw", 13},
      {"mqlw=abcdefghijklmn", "MQT.mqlw", 13},
      {"mqsr=" + std::string(29, 'h'), "MQT.mqsr", 28},
      {"nma1=Радиатор", "TCH.nma1", 6},
  };
  for (const auto& c : cases) {
    const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), c.assignment});
    EXPECT_EQ(r.exitCode, 2) << c.assignment;
    EXPECT_NE(r.err.find(std::string(c.field) + " ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("не больше " + std::to_string(c.kept) + " символов"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("fourteen"), std::string::npos) << "a password is not repeated: " << r.err;
    EXPECT_FALSE(fs::exists(Path("out.kcfg")));
  }
  // As many as the field keeps are taken as given.
  const ToolResult fits = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "mqpw=thirteen-chr", "nma1=Радиат"});
  ASSERT_EQ(fits.exitCode, 0) << fits.err;
  ControllerSettings expected = Defaults();
  SetText(expected.MQT.mqpw.data(), kShortTextBytes, "thirteen-chr");
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

TEST_F(Kvorcfg, AMistypedAssignmentIsNotRepeated) {
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "fstk=95", "mqpw:hunter22"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.find("hunter22"), std::string::npos) << r.err;
  // The message gives the position of the value after FILE instead of its text, since a mistyped
  // assignment may hold a password. fstk=95 is number 1, so the faulty one is 2.
  EXPECT_NE(r.err.find("значение 2 после FILE не в виде TAG=TEXT"), std::string::npos) << r.err;
}

TEST_F(Kvorcfg, TextsCanComeFromStandardInput) {
  // A password on the command line is visible to every user in the process list.
  const ToolResult r = RunWithInput(
      {"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--stdin", "mqpw,mqpm", "mqlw=home"},
      "wifi-typed\r\nmqtt-typed\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no prompt: the input is no terminal
  ControllerSettings expected = Defaults();
  SetText(expected.MQT.mqlw.data(), kShortTextBytes, "home");
  SetText(expected.MQT.mqpw.data(), kShortTextBytes, "wifi-typed");
  SetText(expected.MQT.mqpm.data(), kShortTextBytes, "mqtt-typed");
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));

  // An input that ends too early writes nothing; a text read so is checked like any other.
  fs::remove(Path("out.kcfg"));
  // One line for two tags: mqpw gets it, and the message names mqpm, the one left without. The
  // file is removed beforehand because the successful run above made it and the last check wants
  // it absent.
  const ToolResult early = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--stdin", "mqpw,mqpm"},
                                        "only-one\n");
  EXPECT_EQ(early.exitCode, 2);
  EXPECT_NE(early.err.find("mqpm"), std::string::npos) << early.err;
  const ToolResult bad = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--stdin", "mqpw"},
                                      "пароль\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("MQT.mqpw"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(Path("out.kcfg")));
}

TEST_F(Kvorcfg, ATextThatSpellsATagIsRefusedAndNothingWritten) {
  // The format has no escaping: these read back with other fields replaced by start values.
  const struct {
    const char* assignment;
    const char* field;
  } cases[] = {
      {"mqlw=[mqpw]", "MQT.mqlw"},
      {"mqlw=x[/mqlw]y", "MQT.mqlw"},
      {"mqsr=[/KMQT]", "MQT.mqsr"},
      {"mqpm=[mqsr]", "MQT.mqpm"},
  };
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  for (const auto& c : cases) {
    // Written anew for each case, so that every refusal is checked against the same old bytes. The
    // cases cover opening and closing tags, of the field itself, of another field and of the
    // section.
    Write("out.kcfg", old);
    const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), c.assignment});
    EXPECT_EQ(r.exitCode, 2) << c.assignment;
    EXPECT_EQ(r.err.rfind("kvorcfg: " + std::string(c.field) + ": текст в поле «", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("ничего не записано"), std::string::npos) << r.err;
    EXPECT_EQ(Bytes("out.kcfg"), old) << c.assignment;
  }
  // A bracket alone is no tag.
  ASSERT_EQ(Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "mqlw=[lan]"}).exitCode, 0);
}

TEST_F(Kvorcfg, AFileWithoutAnySectionIsRefusedUnlessAsked) {
  Write("notes.txt", {'s', 'h', 'o', 'p', 'p', 'i', 'n', 'g', '\n'});
  // The send command refuses the file with the same message although no controller is attached:
  // the file is judged before a device is looked for.
  for (const char* command : {"dump", "show", "packets", "send"}) {
    const ToolResult r = Run({command, Path("notes.txt")});
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_EQ(r.err, "kvorcfg: " + Path("notes.txt") +
                         ": в файле не найден ни один раздел конфигурации (открыть его всё равно: --any-file)\n")
        << command;
    EXPECT_EQ(r.out, "") << command;
  }
  EXPECT_EQ(Run({"diff", Path("defaults.kcfg"), Path("notes.txt")}).exitCode, 1);
  EXPECT_EQ(Run({"set", Path("notes.txt"), "-o", Path("out.kcfg")}).exitCode, 1);
  EXPECT_FALSE(fs::exists(Path("out.kcfg")));

  // Told so, it opens as the window opens it: the defaults.
  const ToolResult any = Run({"dump", "--any-file", "--secrets", Path("notes.txt")});
  EXPECT_EQ(any.exitCode, 0) << any.err;
  EXPECT_EQ(any.out, DefaultsJson());
  // One section is enough.
  std::vector<std::uint8_t> image = WriteConfigImage(Defaults());
  // The removed section is the first tab's; the others remain, and the file is accepted without
  // --any-file.
  DropSection(image, "KTCH");
  Write("partial.kcfg", image);
  EXPECT_EQ(Run({"dump", Path("partial.kcfg")}).exitCode, 0);
}

// A file cut short (a copy that broke off, a disk that filled up) passes as whole no more: every
// command that reads it says which groups it lacks, and set won't make the loss permanent by
// writing it over itself.
TEST_F(Kvorcfg, ACutFileIsToldAndNotSavedOverItselfUnlessAsked) {
  std::vector<std::uint8_t> image = WriteConfigImage(Defaults());
  const std::string cutAt = "[KOT4]";
  const auto at = std::search(image.begin(), image.end(), cutAt.begin(), cutAt.end());
  ASSERT_NE(at, image.end());
  // Thirty bytes are kept from the start of the tag: the six of the tag itself and 24 of the
  // group's content. OT4 is thus begun but not closed, which the warning reports as broken off,
  // while the groups from OT5 onwards are missing altogether.
  image.erase(at + 30, image.end());
  Write("cut.kcfg", image);
  const std::string warning = "kvorcfg: предупреждение: " + Path("cut.kcfg") +
                              ": файл неполный (обрезан или записан не до конца): нет групп OT5, OT6, OT7, OT8 "
                              "(вкладка «Уставки отбора»), DO1, DO2, DI1, DI2, DI3, PER (вкладка «Дискр. вх и вых»), "
                              "PSK, PSA (вкладка «Давление»), PID (вкладка «ПИД»), MQT (вкладка «MQTT»); "
                              "оборваны группы OT4 "
                              "(вкладка «Уставки отбора»); значения этих групп — значения по умолчанию\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"dump", Path("cut.kcfg")}, {"show", Path("cut.kcfg")},
                                             {"packets", Path("cut.kcfg")},
                                             {"set", Path("cut.kcfg"), "-o", Path("copy.kcfg")}}) {
    const ToolResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, warning) << args[0];
  }
  // Each file is judged when it is read, so naming the same cut file twice gives the warning
  // twice.
  EXPECT_EQ(Run({"diff", Path("cut.kcfg"), Path("cut.kcfg")}).err, warning + warning);
  // A whole file: not a word.
  EXPECT_EQ(Run({"dump", Path("defaults.kcfg")}).err, "");

  // Over itself, however spelt: refused, the file as it was.
  for (const std::string& out : {Path("cut.kcfg"), (dir_ / "." / "cut.kcfg").string()}) {
    const ToolResult r = Run({"set", Path("cut.kcfg"), "-o", out, "fstk=95.5"});
    EXPECT_EQ(r.exitCode, 1) << out;
    EXPECT_EQ(r.err, warning + "kvorcfg: " + Path("cut.kcfg") +
                         ": файл неполный, и OUT — он же: запись сделала бы потерю групп окончательной; ничего не "
                         "записано (записать всё равно: --partial)\n")
        << out;
    EXPECT_EQ(Bytes("cut.kcfg"), image);
  }
  // Asked for, it is written: the lost groups with their defaults.
  const ToolResult asked = Run({"set", Path("cut.kcfg"), "-o", Path("cut.kcfg"), "--partial", "fstk=95.5"});
  EXPECT_EQ(asked.exitCode, 0) << asked.err;
  // All the values lost were defaults to begin with, so the file written with --partial is the
  // complete image of the defaults with the one typed change.
  ControllerSettings expected = Defaults();
  expected.FST.fstk = 955;
  EXPECT_EQ(Bytes("cut.kcfg"), WriteConfigImage(expected));
}

// A password that came through --stdin because the order of the fields was mixed up must not
// show up in a message, whichever field it went to.
TEST_F(Kvorcfg, WhatCameThroughStandardInputIsNeverRepeated) {
  // Texts, numbers, list items and end conditions are checked by different rules with messages of
  // their own, so each kind has a case here. The input has two lines because one of the cases
  // names two fields. The text is 12 characters long, short enough for mqlw, which therefore has
  // to refuse it for its content.
  for (const char* field : {"mqlw", "coun", "fstk", "FST.fstk,DO1.dotn", "omeo", "opct"}) {
    const ToolResult r = RunWithInput({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "--stdin", field},
                                      "Secret~Stdin\nSecret~Stdin\n");
    EXPECT_EQ(r.exitCode, 2) << field;
    EXPECT_EQ(r.err.find("Secret"), std::string::npos) << field << ": " << r.err;
    EXPECT_NE(r.err, "") << field;
  }
  EXPECT_FALSE(fs::exists(Path("out.kcfg")));
}

TEST_F(Kvorcfg, AnOptionGivenTwiceIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"set", Path("defaults.kcfg"), "-o", Path("a.kcfg"), "-o", Path("b.kcfg")},
       "kvorcfg: параметр --output указан дважды (см. kvorcfg set --help)\n"},
      {{"set", Path("defaults.kcfg"), "--output=" + Path("a.kcfg"), "-o", Path("b.kcfg")},
       "kvorcfg: параметр --output указан дважды (см. kvorcfg set --help)\n"},
      {{"set", Path("defaults.kcfg"), "-o", Path("a.kcfg"), "--series", "2", "--series", "3", "oper=5"},
       "kvorcfg: параметр --series указан дважды (см. kvorcfg set --help)\n"},
  };
  for (const auto& c : cases) {
    const ToolResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_FALSE(fs::exists(Path("a.kcfg")));
  EXPECT_FALSE(fs::exists(Path("b.kcfg")));
}

TEST_F(Kvorcfg, AnUnknownTagIsRepeatedOnlyInPart) {
  const std::string tag(20000, 'q');  // a command line of Windows holds 32767 characters
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), tag + "=1"});
  EXPECT_EQ(r.exitCode, 2);
  // Forty characters and an ellipsis are kept of a tag of 20000, enough to recognise a typing
  // error without flooding the terminal.
  EXPECT_EQ(r.err, "kvorcfg: " + std::string(40, 'q') + "…: нет такого поля (см. kvorcfg set --help)\n");
  std::string letters;
  // A letter of two bytes in UTF-8, which makes the group's name 200 bytes long. The limit below
  // is in bytes and covers the whole message.
  for (int i = 0; i < 100; ++i) letters += "Ж";
  const ToolResult group = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), letters + ".fstk=1"});
  EXPECT_EQ(group.exitCode, 2);
  EXPECT_LT(group.err.size(), 300u) << group.err;
}

// Killed at random moments while it saves over an existing file: the file is always whole, its
// old bytes or the new ones, never missing; what a killed save left behind goes with the next
// save.
TEST_F(Kvorcfg, ASetKilledAtAnyMomentLosesNothing) {
  ControllerSettings first = Defaults(), second = Defaults(), third = Defaults();
  second.FST.fstk = 20;
  third.FST.fstk = 30;
  const std::vector<std::uint8_t> images[] = {WriteConfigImage(first), WriteConfigImage(second),
                                              WriteConfigImage(third)};
  Write("out.kcfg", images[0]);
  // Odd numbers write fstk=3, which is 30 in tenths and gives images[2]; even ones write fstk=2
  // and give images[1]. Successive saves therefore always change the file, and a save that did
  // nothing would not go unnoticed at the end.
  const auto args = [&](int i) {
    return std::vector<std::string>{"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), i % 2 ? "fstk=3" : "fstk=2"};
  };
  // How long a whole run takes here: the kills fall anywhere in it, most near its end, where
  // the save is.
  long long whole = 0;
  for (int i = 0; i < 5; ++i) {
    const long long start = NowMicroseconds();
    ASSERT_EQ(Run(args(i)).exitCode, 0);
    const long long took = NowMicroseconds() - start;
    if (i == 0 || took < whole) whole = took;  // the first start of a program may be slower
  }
  // A fixed start for a simple generator, so that each run of the test uses the same sequence of
  // delays relative to the measured time.
  std::uint32_t random = 2024;
  int killedRunning = 0, leftovers = 0;
  constexpr int kKills = 300;
  for (int kill = 0; kill < kKills; ++kill) {
    random = random * 1103515245u + 12345u;
    // Between 30 and 104 per cent of a whole run: with 10000 us measured, the kill comes after
    // 3000 to 10400 us. The upper end lies past the expected finish, so the last steps of a save
    // are reached as well.
    const long long at = whole * (30 + static_cast<long long>((random >> 8) % 75)) / 100;
    RunningTool run = StartTool(args(kill), env_);
    SleepMicroseconds(at);
    // Runs take longer while other tests load the machine: the kills follow them.
    if (KillTool(run)) {
      ++killedRunning;
      whole += whole / 100;
    } else {
      whole -= whole / 20;
    }
    const std::vector<std::uint8_t> now = Bytes("out.kcfg");
    // The first image is possible until some save has gone through. An empty, partial or missing
    // file matches none of the three, as Bytes gives an empty vector for a missing one.
    ASSERT_TRUE(now == images[0] || now == images[1] || now == images[2])
        << "kill " << kill << " after " << at << " us: " << now.size() << " bytes";
    for (const auto& e : fs::directory_iterator(dir_)) {
      // Files left behind by a killed save are counted but are no failure here; they are expected
      // to be gone after the next complete save, which the list of names below verifies.
      if (e.path().filename().string().rfind(".kvor-", 0) == 0) ++leftovers;
    }
  }
  // Number 0 is even, so this undisturbed save writes fstk=2 and the file must equal images[1].
  const ToolResult next = Run(args(0));
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(Bytes("out.kcfg"), images[1]);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"defaults.kcfg", "out.kcfg"})) << "no temporary or backup file";
  // Without this the test could pass while proving nothing, every program having finished before
  // it was killed. A quarter of the 300 kills is far below what the adjusted delay aims at.
  EXPECT_GT(killedRunning, kKills / 4) << "the kills came after the runs had ended";
  std::printf("%d of %d kills while running (a run takes %lld us); leftovers seen %d times\n", killedRunning, kKills,
              whole, leftovers);
}

TEST_F(Kvorcfg, PacketsMaskThePasswordsUnlessAskedForThem) {
  // The whole field is turned into digits, the zero bytes after the text included. The mask has to
  // cover those too, as otherwise the number of digits left open would give away the password's
  // length.
  const std::string wifi = Hex(std::vector<std::uint8_t>(startMqt_.mqpw.begin(), startMqt_.mqpw.end()));
  const std::string mqtt = Hex(std::vector<std::uint8_t>(startMqt_.mqpm.begin(), startMqt_.mqpm.end()));
  const ToolResult open = Run({"packets", Path("defaults.kcfg"), "--tab", "8", "--secrets"});
  ASSERT_EQ(open.exitCode, 0) << open.err;
  const ToolResult masked = Run({"packets", Path("defaults.kcfg"), "--tab", "8"});
  ASSERT_EQ(masked.exitCode, 0) << masked.err;
  // Makes sure that both passwords stand in the open output. The replacement below relies on it:
  // replace throws when given npos as its position.
  ASSERT_NE(open.out.find(wifi), std::string::npos);
  ASSERT_NE(open.out.find(mqtt), std::string::npos);
  // The same lines, with the 14 bytes of each password as "**".
  std::string expected = open.out;
  for (const std::string& secret : {wifi, mqtt}) {
    expected.replace(expected.find(secret), secret.size(), std::string(secret.size(), '*'));
  }
  EXPECT_EQ(masked.out, expected);
  EXPECT_EQ(masked.out.find(wifi), std::string::npos);
  // The other tabs carry no password.
  EXPECT_EQ(Run({"packets", Path("defaults.kcfg"), "--tab", "0"}).out,
            Run({"packets", Path("defaults.kcfg"), "--tab", "0", "--secrets"}).out);
}

TEST_F(Kvorcfg, SetTakesTheFieldsOfOneListTogether) {
  // "оНЗ" is doty 1 and dooc 1 at once, as the window takes the one item.
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{"DO2.doty=1", "DO2.dooc=1"}, {"DO2.dooc=1", "DO2.doty=1"}}) {
    std::vector<std::string> args = {"set", Path("defaults.kcfg"), "-o", Path("out.kcfg")};
    args.insert(args.end(), order.begin(), order.end());
    const ToolResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << order[0] << ": " << r.err;
    ControllerSettings expected = Defaults();
    expected.DO[1].doty = 1;
    expected.DO[1].dooc = 1;
    EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected)) << order[0];
  }
  // A later value of a field replaces an earlier one of the same call.
  ASSERT_EQ(Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "DO1.doty=1", "DO1.doty=0"}).exitCode, 0);
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(Defaults()));
}

TEST_F(Kvorcfg, WhatSetWroteReadsBackUnchanged) {
  // The switch-on temperature at its minimum left the switch-off at 0, outside its range: the
  // next open and save made it 1.
  const ToolResult r = Run({"set", Path("defaults.kcfg"), "-o", Path("out.kcfg"), "opct=50", "oton=0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A set without assignments just opens and saves. If the first save had written a value outside
  // its range, the reader would correct it on opening and the two files would differ.
  ASSERT_EQ(Run({"set", Path("out.kcfg"), "-o", Path("again.kcfg")}).exitCode, 0);
  EXPECT_EQ(Bytes("again.kcfg"), Bytes("out.kcfg"));
  ControllerSettings expected = Defaults();
  expected.OT[0].omeo = 0;
  expected.OT[0].opct = 50;
  // The typed 0 is below the range and becomes 1, a tenth of a degree. The switch-off value should
  // be one lower, but its own minimum is 1 too, so here the two are equal.
  expected.OT[0].oton = 1;
  expected.OT[0].otof = 1;
  EXPECT_EQ(Bytes("out.kcfg"), WriteConfigImage(expected));
}

#ifndef _WIN32
// Another program rewrites the file again and again while dump, set and the window's Open read
// it, cutting it to nothing first as cp does, or to half: none of them crashes (a mapped file
// cut short killed the reader with SIGBUS); each reads the file as far as it goes, says that it
// changed, or says what it lacks.
TEST_F(Kvorcfg, AFileRewrittenWhileReadCrashesNothing) {
  const std::string path = Path("busy.kcfg");
  ControllerSettings other = Defaults();
  other.FST.fstk = 20;
  const std::vector<std::uint8_t> a = WriteConfigImage(Defaults()), b = WriteConfigImage(other);
  Write("busy.kcfg", a);
  FileRewriter writer(path, a, b);
  ASSERT_TRUE(writer.Started());
  std::map<int, int> exits;
  for (int round = 0; round < 250; ++round) {
    // With --any-file a file caught at zero length opens as the defaults instead of being refused
    // for having no section. Exit codes 0 and 1 are both in order; a crash would show up as some
    // other code.
    const ToolResult dump = Run({"dump", "--any-file", path});
    const ToolResult set = Run({"set", "--any-file", path, "-o", Path("out.kcfg"), "fstk=95"});
    ++exits[dump.exitCode];
    ++exits[set.exitCode];
    ASSERT_TRUE(dump.exitCode == 0 || dump.exitCode == 1) << round << ": " << dump.err;
    ASSERT_TRUE(set.exitCode == 0 || set.exitCode == 1) << round << ": " << set.err;
  }
  // The window's Open, the same code in this process: a crash would end the test.
  FormState form(".");
  FormCreate(form);
  int opened = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string why;
    if (OpenConfigFile(form, FromUtf8(path), &why)) {
      ++opened;
    } else {
      // The one reason allowed for a failed open is that the file changed during the read. A
      // failure for anything else, such as a file caught empty, has to be an accepted opening
      // instead.
      EXPECT_EQ(why, ChangedWhileReadText()) << round;
    }
  }
  writer.Stop();
  // If no open ever succeeded, the loop would have tested the refusal alone.
  EXPECT_GT(opened, 0);
  std::printf("kvorcfg exits: 0 %d times, 1 %d times; the window opened it %d of 3000 times\n", exits[0], exits[1],
              opened);
}

// A save keeps an existing file's permissions: where others may read it, they may read the
// passwords now.
TEST_F(Kvorcfg, APasswordSavedIntoAFileOthersMayReadIsWarnedAbout) {
  Write("shared.kcfg", WriteConfigImage(Defaults()));
  ASSERT_EQ(::chmod(Path("shared.kcfg").c_str(), 0644), 0);
  const ToolResult r = Run({"set", Path("shared.kcfg"), "-o", Path("shared.kcfg"), "fstk=95"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "kvorcfg: предупреждение: " + Path("shared.kcfg") +
                       ": файл с паролями могут читать и другие пользователи; оставьте его только себе: chmod 600 " +
                       Path("shared.kcfg") + "\n");
  // The program warns but does not change the rights of an existing file: the bit for others must
  // still be set after the save.
  EXPECT_EQ(fs::status(Path("shared.kcfg")).permissions() & fs::perms::others_read, fs::perms::others_read);
  // Kept to its owner, or without passwords: nothing to say.
  ASSERT_EQ(::chmod(Path("shared.kcfg").c_str(), 0600), 0);
  EXPECT_EQ(Run({"set", Path("shared.kcfg"), "-o", Path("shared.kcfg"), "fstk=96"}).err, "");
  // The rights are opened up again so that the missing warning can be due to just one thing, the
  // two passwords now being empty.
  ASSERT_EQ(::chmod(Path("shared.kcfg").c_str(), 0644), 0);
  EXPECT_EQ(Run({"set", Path("shared.kcfg"), "-o", Path("shared.kcfg"), "mqpw=", "mqpm="}).err, "");
}

TEST_F(Kvorcfg, AFolderThatCannotBeWrittenIsSaidToBe) {
  // The system doesn't hold root to the permission bits, so the save would succeed and the test
  // would fail for no reason of the program's.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write in any folder";
  fs::create_directories(dir_ / "locked");
  Write("locked/a.kcfg", WriteConfigImage(Defaults()));
  // Read and enter but not write: the file in the folder stays writable itself, so it is the
  // folder's rights that make the save fail. They are given back straight after the run, as
  // TearDown couldn't delete the file otherwise.
  ASSERT_EQ(::chmod((dir_ / "locked").c_str(), 0555), 0);
  const ToolResult r = Run({"set", Path("locked/a.kcfg"), "-o", Path("locked/a.kcfg"), "fstk=95"});
  ::chmod((dir_ / "locked").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "kvorcfg: не удалось записать " + Path("locked/a.kcfg") + ": в папку «" + Path("locked") +
                       "» нельзя записывать\n");
}

// (On Windows a new file takes the rights that its folder passes on.)
TEST_F(Kvorcfg, ANewFileIsReadableByItsOwnerAlone) {
  // A umask of 022 would let a new file be readable by everyone, so a result of owner-only rights
  // shows that the program asks for them itself. The child inherits the mask; the old one is put
  // back before the first assertion that could leave the test.
  const mode_t saved = ::umask(022);
  const ToolResult r = Run({"defaults", "-o", Path("new.kcfg")});
  ::umask(saved);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(fs::status(Path("new.kcfg")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST_F(Kvorcfg, ErrorMessagesAreInRussian) {
  // The whole of stderr is compared, so each message has to be the only one. An unknown long
  // option is repeated in its message, while -Hunter2! is not, as a text after a single dash may
  // be a password. The file "x" doesn't exist, but the options are judged before it is opened.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "kvorcfg: не задана команда (см. kvorcfg --help)\n"},
      {{"frobnicate"}, "kvorcfg: неизвестная команда \"frobnicate\" (см. kvorcfg --help)\n"},
      {{"dump", "--frob", "x"}, "kvorcfg: неизвестный параметр --frob (см. kvorcfg dump --help)\n"},
      {{"dump", "-Hunter2!", "x"}, "kvorcfg: неизвестный параметр (сам он не выводится) (см. kvorcfg dump --help)\n"},
      {{"dump", "--secrets=yes", "x"}, "kvorcfg: параметр --secrets не принимает значения (см. kvorcfg dump --help)\n"},
      {{"set", "x", "-o"}, "kvorcfg: параметру --output нужно значение (см. kvorcfg set --help)\n"},
      {{"dump"}, "kvorcfg: dump: нужен один FILE (см. kvorcfg dump --help)\n"},
      {{"defaults"}, "kvorcfg: defaults: нужен -o OUT (см. kvorcfg defaults --help)\n"},
      {{"set", Path("defaults.kcfg"), "-o", Path("o.kcfg"), "pshi=1"},
       "kvorcfg: pshi: этот тег есть в нескольких группах: напишите PSK.pshi или PSA.pshi (см. kvorcfg set --help)\n"},
      {{"set", Path("defaults.kcfg"), "-o", Path("o.kcfg"), "coun=9"},
       "kvorcfg: TCH.coun: 9 — нет среди значений списка (см. kvorcfg set --help)\n"},
      {{"set", Path("defaults.kcfg"), "-o", Path("o.kcfg"), "DO1.dooc=1", "DO2.dooc=1"},
       "kvorcfg: DO1.dooc: значение 1 не сохраняется: окно превращает его в 0\n"},
      {{"dump", Path("missing.kcfg")},
       "kvorcfg: не удалось открыть " + Path("missing.kcfg") + ": нет такого файла или папки\n"},
  };
  for (const auto& c : cases) {
    const ToolResult r = Run(c.args);
    EXPECT_EQ(r.err, c.message);
    EXPECT_NE(r.exitCode, 0);
  }
}

// ----- the command line itself -----------------------------------------------------------------

TEST_F(Kvorcfg, HelpIsInRussianForTheToolAndEveryCommand) {
  const ToolResult tool = Run({"--help"});
  EXPECT_EQ(tool.exitCode, 0);
  EXPECT_NE(tool.out.find("Использование:"), std::string::npos);
  for (const char* command : {"defaults", "dump", "show", "diff", "set", "packets", "devices", "send"}) {
    EXPECT_NE(tool.out.find(std::string("  kvorcfg ") + command), std::string::npos) << command;
    const ToolResult help = Run({command, "--help"});
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("kvorcfg ") + command, 0), 0u) << command;
    // Both ways to ask for a command's help have to print the same text, so it is enough to check
    // the content of one of them.
    EXPECT_EQ(Run({"help", command}).out, help.out) << command;
  }
  // Where the separator comes from, said as a user of this system would change it.
#ifdef _WIN32
  EXPECT_NE(tool.out.find("десятичным разделителем региональных\nнастроек Windows ("),
            std::string::npos) << tool.out;
  // The variables of the C library mean nothing to a user of Windows, so the help there must not
  // mention them at all.
  EXPECT_EQ(tool.out.find("LC_"), std::string::npos) << tool.out;
#else
  EXPECT_NE(tool.out.find("десятичным разделителем региональных настроек\n(LC_NUMERIC, LC_ALL)"),
            std::string::npos) << tool.out;
#endif
  EXPECT_NE(tool.out.find("; сейчас это «.».\n"), std::string::npos) << tool.out;
  // set lists every field with the window's label.
  const std::string set = Run({"set", "--help"}).out;
  // The range is printed in the unit that the user types, 0.0 to 150.0 for the stored 0 to 1500.
  // Tags found in two groups, such as pshi, are listed with their prefix, as set refuses them
  // without it.
  EXPECT_NE(set.find("  fstk       Температура куба, С > — число 0.0…150.0\n"), std::string::npos);
  EXPECT_NE(set.find("  PSA.pshi   Давление дополнительное: Значение для АЦПmax, кПа"),
            std::string::npos);

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{}, {"frobnicate"}, {"dump"}, {"dump", "--frob", "x"},
        {"defaults"}, {"packets", Path("defaults.kcfg"), "--tab", "x"}}) {
    const ToolResult r = Run(bad);
    // An empty command line, an unknown command, a missing file argument, an unknown option, a
    // missing -o and a tab that is no number all share exit code 2 and the program's name at the
    // start of the message.
    EXPECT_EQ(r.exitCode, 2) << (bad.empty() ? "" : bad[0]);
    EXPECT_EQ(r.err.rfind("kvorcfg: ", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace kvor::testing
