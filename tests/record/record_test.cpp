// The record of the sends: entries written and read back, private, bounded, damaged ones
// skipped, and what a controller holds merged from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "record/ControllerHolds.h"
#include "record/SendRecord.h"
#include "sent_result.h"
#include "settings/Def_global.h"

namespace kvor {
namespace {

// Goes through char8_t because Windows reads a path made from plain chars in the process's code
// page, not as UTF-8.
std::filesystem::path P(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

std::string U(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Gives each test a temporary folder of its own, with the record's folder three levels below it.
// Those levels don't exist at first, so the writer has to make them, and a test that wants files
// there beforehand creates the directories itself. Entries come from Sent, which builds a send's
// result in memory, so no device is needed.
class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100 && root_.empty(); ++i) {
      const std::filesystem::path candidate = base / ("kvor-record-" + std::to_string(random()));
      // create_directory returns false for a folder that is already there, so another name is
      // tried. Taking over an existing folder would let TearDown delete someone else's files.
      if (std::filesystem::create_directory(candidate)) root_ = candidate;
    }
    ASSERT_FALSE(root_.empty());
    folder_ = U(root_ / "state" / "kvor-configurator" / "sends");
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_, ignored)) {
      // A folder left without owner rights could not be emptied, so these are added back before
      // the removal.
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
    std::filesystem::remove_all(root_, ignored);
  }

  static ControllerSettings Defaults() {
    ControllerSettings s{};
    s.MQT = BuiltInMqtStartValues();
    ResetToDefaults(s);
    return s;
  }
  static const RecordedDevice& Device() {
    static const RecordedDevice d{"/dev/hidraw3", "<KVOR> КВОР", "A1B2"};
    return d;
  }
  // A send of `s` whose reports all went through but those whose numbers (from 0) are failed.
  static SendEntry Sent(const ControllerSettings& s, SendMode mode, int tab, std::vector<int> failed = {},
                        const RecordedDevice& device = Device(), bool voltmeter = false,
                        LinkError why = LinkError::Unplugged) {
    // The reason given for the failed reports matters to the merging tests: after Unplugged the
    // controller is taken to hold its older value, after NoAnswer the value counts as unknown.
    return EntryOfResult(SentResult(s, {mode, tab, voltmeter}, device, failed, why), s, "kvorcfg 1.07");
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(P(folder_), ignored)) names.push_back(U(e.path().filename()));
    // Directory iteration has no defined order, so the names are sorted to compare reliably.
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::uint8_t> Read(const std::string& path) {
    std::ifstream in(P(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(P(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path root_;
  std::string folder_;
};

TEST_F(Record, AnEntryReadsBackAsItWasWritten) {
  ControllerSettings s = Defaults();
  s.PID.pdkp = 53;
  // Report 4 fails, so the entry holds 42 reports of which 41 were delivered, and the reading has
  // to bring back the failure as well.
  SendEntry e = Sent(s, SendMode::AllGroups, 0, {4});
  // Names as a device may give them: a line break, a backslash, Cyrillic.
  e.device.name = "<KVOR> \\ line\nbreak";
  // The line break in the reason must survive the entry format just as the one in the device's
  // name does.
  e.reports[4].reason = "Контроллер отключён\nпосреди отправки";
  const std::optional<SendEntry> back = ParseEntry(EntryBytes(e));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, e);
  EXPECT_EQ(back->reports.size(), 42u);
  EXPECT_EQ(back->Delivered(), 41);
  // The image is the whole configuration the send was made from, including the values of the
  // report that failed.
  EXPECT_EQ(back->image, WriteConfigImage(s));

  // The same entry now goes through a file, so a fault in the format shows above and one in the
  // file handling shows here.
  const RecordWritten w = WriteSendEntry(e, folder_);
  ASSERT_TRUE(w.written) << w.error;
  const SendRecord record = ReadSendRecord(folder_);
  EXPECT_TRUE(record.warnings.empty());
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].entry, e);
  EXPECT_EQ(record.sends[0].file, w.file);
  EXPECT_TRUE(IsEntryFileName(U(P(w.file).filename()))) << w.file;
}

TEST_F(Record, ASendThatDeliveredNothingIsNotRecorded) {
  // All 42 reports are marked failed, so no value on the controller is known to have changed. That
  // is no failure of the record: written is false but error stays empty, and a caller must look at
  // both.
  std::vector<int> all(42);
  for (int i = 0; i < 42; ++i) all[static_cast<std::size_t>(i)] = i;
  const RecordWritten w = WriteSendEntry(Sent(Defaults(), SendMode::AllGroups, 0, all), folder_);
  EXPECT_FALSE(w.written);
  EXPECT_TRUE(w.error.empty());
  EXPECT_TRUE(ReadSendRecord(folder_).sends.empty());
}

#ifndef _WIN32
TEST_F(Record, TheFolderAndTheEntriesAreTheUsersAlone) {
  // The state folder above is missing as well: made 0700 as the base directories are.
  ASSERT_TRUE(WriteSendEntry(Sent(Defaults(), SendMode::OneTab, 7), folder_).written);
  struct stat st;
  // From the record's folder up: sends, kvor-configurator and state, each of them made by the one
  // write above.
  for (const std::string& folder : {folder_, U(P(folder_).parent_path()), U(P(folder_).parent_path().parent_path())}) {
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(::stat((folder_ + "/" + names[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A folder that others could look into is made private again before the next entry.
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  // The parent is opened up too, as the next write has to tighten both levels and not just the
  // folder it writes in.
  ASSERT_EQ(::chmod(U(P(folder_).parent_path()).c_str(), 0775), 0);
  ASSERT_TRUE(WriteSendEntry(Sent(Defaults(), SendMode::OneTab, 7), folder_).written);
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(U(P(folder_).parent_path()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}
#endif

TEST_F(Record, ARecordThatCannotBeWrittenSaysWhy) {
  // A file where the record's folder would be: no one, root included, can write there.
  std::filesystem::create_directories(P(folder_).parent_path());
  Write(folder_, {'x'});
  const RecordWritten w = WriteSendEntry(Sent(Defaults(), SendMode::AllGroups, 0), folder_);
  EXPECT_FALSE(w.written);
  EXPECT_NE(w.error.find(folder_), std::string::npos) << w.error;
  // The message must be more than eight characters longer than the path it names, so that a bare
  // path doesn't pass for a reason.
  EXPECT_GT(w.error.size(), folder_.size() + 8) << "no reason given: " << w.error;
  // The file in the way keeps its content: a failed write must not replace it.
  EXPECT_EQ(Read(folder_), std::vector<std::uint8_t>{'x'});

  // An empty folder is what UserStatePath gives when the environment names no place. Unlike a send
  // that delivered nothing, this is reported as an error.
  const RecordWritten none = WriteSendEntry(Sent(Defaults(), SendMode::AllGroups, 0), "");
  EXPECT_FALSE(none.written);
  EXPECT_FALSE(none.error.empty());
}

TEST_F(Record, TheOldestEntriesGoFirstAndOtherFilesStay) {
  std::filesystem::create_directories(P(folder_));
  Write(folder_ + "/notes.txt", {'k', 'e', 'e', 'p'});
  SendEntry e = Sent(Defaults(), SendMode::OneTab, 3);
  const std::int64_t start = 1735121643000;
  for (int i = 0; i < 6; ++i) {
    e.time = start + 1000 * i;
    e.program = "kvorcfg " + std::to_string(i);
    // The limit of four applies at each write: the fifth entry pushes out number 0 and the sixth
    // number 1, so "kvorcfg 2" to "kvorcfg 5" remain. The notes file is neither counted nor
    // removed.
    ASSERT_TRUE(WriteSendEntry(e, folder_, {4, kRecordMaxBytes}).written);
  }
  SendRecord record = ReadSendRecord(folder_);
  ASSERT_EQ(record.sends.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(record.sends[i].entry.program, "kvorcfg " + std::to_string(i + 2));
  EXPECT_EQ(Read(folder_ + "/notes.txt").size(), 4u);

  // By size: room for two entries only.
  const std::uint64_t size = EntryBytes(e).size();
  e.time = start + 10000;
  // Room for two and a half entries, with the count limit of 100 out of play. Four entries are
  // there and a fifth is written; three would need 3 * size, so the oldest three go and the new
  // one stays beside "kvorcfg 5".
  ASSERT_TRUE(WriteSendEntry(e, folder_, {100, 2 * size + size / 2}).written);
  record = ReadSendRecord(folder_);
  ASSERT_EQ(record.sends.size(), 2u);
  // The entries read back oldest first, so the newest is the last.
  EXPECT_EQ(record.sends[1].entry.time, start + 10000);

  // An entry of an earlier time (the clock put back) is kept all the same.
  e.time = start - 5000;
  // With a limit of one entry, removing strictly by time would delete the entry just written,
  // since it is the oldest of the three. The writer has to spare it and remove the two later ones,
  // or w.file would name a file that is gone.
  const RecordWritten w = WriteSendEntry(e, folder_, {1, kRecordMaxBytes});
  ASSERT_TRUE(w.written);
  record = ReadSendRecord(folder_);
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].file, w.file);
  // Pins the default limits, which the calls above replace with small ones.
  EXPECT_EQ(kRecordMaxEntries, 500u);
  EXPECT_EQ(kRecordMaxBytes, 20u * 1024 * 1024);
}

TEST_F(Record, DamagedAndForeignEntriesAreSkippedWithAWarning) {
  ASSERT_TRUE(WriteSendEntry(Sent(Defaults(), SendMode::OneTab, 7), folder_).written);
  // Made from tab 2, while the sound entry in the folder is from tab 7, so the check of the tab
  // below shows which of them was read.
  const std::vector<std::uint8_t> good = EntryBytes(Sent(Defaults(), SendMode::OneTab, 2));
  std::vector<std::uint8_t> flipped = good;
  // One flipped bit leaves the length and the header as they were, so only a check of the content
  // itself can find it.
  flipped[flipped.size() - 200] ^= 0x01;  // a bit of the image
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  // The first line looks like an entry's but carries another version number. It has to be reported
  // as another version's and not as damaged, which is why the reasons are compared separately.
  const std::string text = "KVOR send record 7\nfrom a later program\n";
  const std::vector<std::uint8_t> later(text.begin(), text.end());
  const std::string other = "something else entirely\n";
  const std::vector<std::uint8_t> foreign(other.begin(), other.end());
  const struct {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    const char* reason;
  } cases[] = {
      {"20200101-000000-001-0001.ksend", &flipped, "повреждена"},
      {"20200101-000000-002-0002.ksend", &cut, "неполна"},
      {"20200101-000000-003-0003.ksend", &later, "другой версией"},
      {"20200101-000000-004-0004.ksend", &foreign, "не запись"},
  };
  // The names differ in their running numbers, 001 to 004, in the order of the table. The loop
  // below relies on that, matching warning i with case i.
  for (const auto& c : cases) Write(folder_ + "/" + c.name, *c.bytes);
  Write(folder_ + "/readme.ksend", foreign);  // not named as an entry: no entry, no warning

  const SendRecord record = ReadSendRecord(folder_);
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].entry.tab, 7);
  ASSERT_EQ(record.warnings.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_NE(record.warnings[i].find(cases[i].name), std::string::npos) << record.warnings[i];
    EXPECT_NE(record.warnings[i].find(cases[i].reason), std::string::npos) << record.warnings[i];
  }
}

// ----- what the controller holds ------------------------------------------------------------

TEST(ReportSlots, TheReportsOfAnAllGroupsSendInItsOrder) {
  ASSERT_EQ(ReportSlots().size(), 42u);
  std::size_t i = 0;
  for (int tab = 0; tab < kTabCount; ++tab) {
    // Walking the tabs and their packets in order must count up the slots without gaps. This makes
    // report i of an all-groups send the same as slot i, which the tests below use when they fail
    // a report by its number.
    for (const TabPacket& p : TabPackets(tab)) {
      EXPECT_EQ(ReportSlotOf(p.kind, p.param), static_cast<int>(i));
      EXPECT_EQ(ReportSlots()[i].tab, tab);
      ++i;
    }
  }
  // OTA has no parameter 9, and a packet without a slot gives -1. Callers that cast the result to
  // an index must pass a packet that exists.
  EXPECT_EQ(ReportSlotOf(PacketKind::OTA, 9), -1);
  EXPECT_EQ(ReportName(PacketKind::OTB, 3), "OT-B 3");
  EXPECT_EQ(ReportName(PacketKind::PID, 0), "PID");
}

// The entries must come oldest first, as ReadSendRecord returns them: a later send overrides an
// earlier one, and a report's send member is an index into this list. No file is behind them, so
// the file name stays empty.
std::vector<RecordedSend> AsRecord(const std::vector<SendEntry>& entries) {
  std::vector<RecordedSend> sends;
  for (const SendEntry& e : entries) sends.push_back({e, ""});
  return sends;
}

TEST_F(Record, ATabsSendChangesOnlyItsReports) {
  ControllerSettings first = Defaults();
  first.PID.pdkp = 53;
  first.FST.fstk = 900;
  ControllerSettings second = first;
  second.PID.pdkp = 77;   // tab 7
  second.FST.fstk = 950;  // tab 1, not sent the second time
  const std::vector<ControllerHolds> held =
      WhatControllersHold(AsRecord({Sent(first, SendMode::AllGroups, 0), Sent(second, SendMode::OneTab, 7)}));
  ASSERT_EQ(held.size(), 1u);
  const ControllerHolds& h = held[0];
  EXPECT_TRUE(h.AllKnown());
  EXPECT_EQ(h.sends, 2);
  EXPECT_EQ(h.values.PID.pdkp, 77);
  // The entry of the second send has 950 in its image, but the report with fstk was not part of
  // tab 7's send. Merging must go by delivered reports and not copy the image.
  EXPECT_EQ(h.values.FST.fstk, 900);
  // The PID report was last delivered by send 1, the FST-1 report by send 0.
  EXPECT_EQ(h.reports[static_cast<std::size_t>(ReportSlotOf(PacketKind::PID, 0))].send, 1u);
  EXPECT_EQ(h.reports[static_cast<std::size_t>(ReportSlotOf(PacketKind::FST1, 0))].send, 0u);

  // The file last sent, and the values a tab's send went with, are what it holds.
  ControllerSettings now = first;
  now.PID.pdkp = 77;
  EXPECT_TRUE(CompareWithHeld(now, h).empty());
  const std::vector<HeldDifference> d = CompareWithHeld(second, h);
  // Against the second settings PID agrees at 77 and only fstk differs, 950 to 900. The difference
  // has an item, as the held value is known.
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(ReportSlots()[static_cast<std::size_t>(d[0].slot)].kind, PacketKind::FST1);
  ASSERT_NE(d[0].item, nullptr);
  EXPECT_STREQ(d[0].item->field.tag, "fstk");
}

TEST_F(Record, AFailedReportLeavesItsGroupAsItWasAndOneNeverDeliveredIsUnknown) {
  ControllerSettings first = Defaults();
  first.FST.fsa1 = 300;  // FST-2, the 6th report
  first.HEA.heu1 = 40;   // HEA-1, the 7th
  ControllerSettings second = first;
  second.FST.fsa1 = 310;
  second.HEA.heu1 = 41;
  // The first send failed HEA-1 (report 6); the second failed FST-2 (report 5).
  const std::vector<ControllerHolds> held =
      WhatControllersHold(AsRecord({Sent(first, SendMode::AllGroups, 0, {6}), Sent(second, SendMode::AllGroups, 0, {5})}));
  ASSERT_EQ(held.size(), 1u);
  // The second send's 310 never arrived, so the 300 delivered by the first still stands.
  EXPECT_EQ(held[0].values.FST.fsa1, 300);  // as the first send left it
  EXPECT_EQ(held[0].values.HEA.heu1, 41);
  // Each report got through in at least one of the two sends, which is enough for everything to be
  // known.
  EXPECT_TRUE(held[0].AllKnown());

  // Only the first send, whose HEA-1 failed: HEA-1 unknown.
  const std::vector<ControllerHolds> once = WhatControllersHold(AsRecord({Sent(first, SendMode::AllGroups, 0, {6})}));
  ASSERT_EQ(once.size(), 1u);
  EXPECT_FALSE(once[0].AllKnown());
  const std::vector<HeldDifference> d = CompareWithHeld(first, once[0]);
  ASSERT_EQ(d.size(), 1u);
  // An unknown report gives one difference for the whole report with a null item, so code that
  // names the field must check item first.
  EXPECT_EQ(d[0].item, nullptr);
  EXPECT_EQ(ReportSlots()[static_cast<std::size_t>(d[0].slot)].kind, PacketKind::HEA1);
  // Knowledge is kept per report, not per settings group: heu1 and heu8 are both in HeaGroup, but
  // they travel in HEA-1 and HEA-2, and only HEA-1 failed.
  EXPECT_FALSE(HeldKnows(once[0], KVOR_FIELD(HeaGroup, heu1), 0));
  EXPECT_TRUE(HeldKnows(once[0], KVOR_FIELD(HeaGroup, heu8), 0));  // HEA-2 carries it
}

// A report that timed out may have reached the controller: what it holds of that report is
// unknown, never the older value (which would pass for what the still has).
TEST_F(Record, AReportNotAnsweredInTimeMakesItsGroupUnknown) {
  ControllerSettings first = Defaults();
  first.FST.fsa1 = 300;  // FST-2, the 6th report (5 from 0)
  ControllerSettings second = first;
  second.FST.fsa1 = 310;
  const std::vector<ControllerHolds> held = WhatControllersHold(AsRecord(
      {Sent(first, SendMode::AllGroups, 0), Sent(second, SendMode::AllGroups, 0, {5}, Device(), false, LinkError::NoAnswer)}));
  ASSERT_EQ(held.size(), 1u);
  // The same two sends as with an unplugged device, but here the earlier 300 must not be kept,
  // since the controller may already have taken 310.
  EXPECT_FALSE(held[0].AllKnown());
  EXPECT_FALSE(HeldKnows(held[0], KVOR_FIELD(FstGroup, fsa1), 0));
  const std::vector<HeldDifference> d = CompareWithHeld(first, held[0]);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].item, nullptr);
  EXPECT_EQ(ReportSlots()[static_cast<std::size_t>(d[0].slot)].kind, PacketKind::FST2);
  // A later send that delivers it makes it known again.
  const std::vector<ControllerHolds> again = WhatControllersHold(AsRecord(
      {Sent(first, SendMode::AllGroups, 0), Sent(second, SendMode::AllGroups, 0, {5}, Device(), false, LinkError::NoAnswer),
       Sent(second, SendMode::OneTab, 1)}));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].AllKnown());
  // The send of tab 1 carries FST-2 and was answered, so the value comes from this third send and
  // the doubt left by the second is over.
  EXPECT_EQ(again[0].values.FST.fsa1, 310);
}

TEST_F(Record, EachDeviceHoldsItsOwn) {
  ControllerSettings a = Defaults(), b = Defaults();
  a.DIS.dico = 3;
  b.DIS.dico = 5;
  // The serial number tells the two apart although node and name are equal; a node name alone can
  // pass from one controller to the next.
  const RecordedDevice other{"/dev/hidraw3", "<KVOR> КВОР", "C3D4"};  // same node, another controller
  const RecordedDevice noSerial{"/dev/hidraw5", "<KVOR> КВОР", ""};
  const std::vector<ControllerHolds> held = WhatControllersHold(AsRecord(
      {Sent(a, SendMode::AllGroups, 0), Sent(b, SendMode::AllGroups, 0, {}, other), Sent(b, SendMode::OneTab, 3, {}, noSerial)}));
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0].device, Device());
  EXPECT_EQ(held[0].values.DIS.dico, 3);
  EXPECT_EQ(held[1].device, other);
  EXPECT_EQ(held[1].values.DIS.dico, 5);
  // Without a serial number the node's path has to serve as the key.
  EXPECT_EQ(held[2].key, "path:/dev/hidraw5");
  // Only tab 3 was sent to this device, so its DIS report is known and the rest is not.
  EXPECT_FALSE(held[2].AllKnown());
  EXPECT_TRUE(held[2].reports[static_cast<std::size_t>(ReportSlotOf(PacketKind::DIS, 0))].known);

  // A send to the first again makes it the most recent.
  const std::vector<ControllerHolds> again = WhatControllersHold(AsRecord(
      {Sent(a, SendMode::AllGroups, 0), Sent(b, SendMode::AllGroups, 0, {}, other), Sent(a, SendMode::OneTab, 3)}));
  ASSERT_EQ(again.size(), 2u);
  // The list is ordered by each device's latest send, so the first device moves behind the other
  // and its two sends count as one holder's.
  EXPECT_EQ(again[1].device, Device());
  EXPECT_EQ(again[1].sends, 2);
}

TEST_F(Record, TheVoltmetersValuesAreKnownOnlyOnceSent) {
  ControllerSettings s = Defaults();
  s.HEA.hemf = 1234;
  std::vector<ControllerHolds> held = WhatControllersHold(AsRecord({Sent(s, SendMode::OneTab, 2)}));
  ASSERT_EQ(held.size(), 1u);
  bool voltmeterUnknown = false;
  // The flag is set apart from the list of differences, so a caller can tell the user about the
  // voltmeter's values separately.
  EXPECT_FALSE(CompareWithHeld(s, held[0], &voltmeterUnknown).empty());  // the other tabs are unknown
  EXPECT_TRUE(voltmeterUnknown);
  // Tab 2 was delivered, but its send had the voltmeter flag off, so hemf did not go with it. A
  // delivered report therefore doesn't prove that hemf is known.
  EXPECT_FALSE(HeldKnows(held[0], KVOR_FIELD(HeaGroup, hemf), 0));
  EXPECT_NE(held[0].values.HEA.hemf, 1234);

  held = WhatControllersHold(AsRecord({Sent(s, SendMode::OneTab, 2, {}, Device(), true), Sent(Defaults(), SendMode::OneTab, 2)}));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_TRUE(HeldKnows(held[0], KVOR_FIELD(HeaGroup, hemf), 0));
  EXPECT_EQ(held[0].values.HEA.hemf, 1234);  // the later send without the flag left it
  // Only the flag matters here. It is still true from the comparison above, so CompareWithHeld has
  // to clear it as well as set it.
  CompareWithHeld(s, held[0], &voltmeterUnknown);
  EXPECT_FALSE(voltmeterUnknown);
}

TEST(Packets, APacketOfAnotherLayoutIsRefused) {
  ControllerSettings s{};
  ParamPacket p{};
  EncodePacket(s, PacketKind::PID, 0, false, 5, p);
  ControllerSettings into{};
  // The packet is read back with the kind, parameter and voltmeter flag it was encoded with; all
  // have to match, or values could land in the wrong fields.
  EXPECT_TRUE(TakePacket(p, PacketKind::PID, 0, false, into));
  ParamPacket wrong = p;
  wrong.items[1] ^= 0x40;  // another item id
  EXPECT_FALSE(TakePacket(wrong, PacketKind::PID, 0, false, into));
  EXPECT_FALSE(TakePacket(p, PacketKind::DIS, 0, false, into));  // another group code
  EncodePacket(s, PacketKind::HEA2, 0, true, 5, p);
  // Encoded with the voltmeter's items but read without them: the surplus items make it fail
  // rather than being passed over, and the next line takes the same packet once the flag agrees.
  EXPECT_FALSE(TakePacket(p, PacketKind::HEA2, 0, false, into));  // items beyond its layout
  EXPECT_TRUE(TakePacket(p, PacketKind::HEA2, 0, true, into));
}

}  // namespace
}  // namespace kvor
