// SendRecord: the user's record of the sends, kept on this computer because the controller can't
// be read back.
//
// Every send that delivered at least one report leaves one entry: when, from which program, to
// which device, what was asked, each report with its packet and what came of it, and the
// settings as the configuration file that Save would write. The entries hold passwords: the
// folder is the user's alone (0700, files 0600; on Windows the profile's own rights), each entry
// is written by the safe save, and nothing here prints a setting. The record keeps the newest
// kRecordMaxEntries entries within kRecordMaxBytes; the oldest go first.
//
// An entry is one file: lines of text (UTF-8, a key and its value), then the settings image,
// then a check sum over everything before it, so that a damaged entry is known as one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/SendTypes.h"
#include "link/Sender_to_kvor.h"

namespace kvor {

// The device a send went to, as the search found it.
struct RecordedDevice {
  std::string path;    // /dev/hidraw3, \\?\hid#vid_vvvv&pid_pppp#...
  std::string name;    // manufacturer and product strings, as matched
  std::string serial;  // the USB serial number; empty where the device has none

  friend bool operator==(const RecordedDevice&, const RecordedDevice&) = default;
};

// One report of a send: its packet, as it went out, and what came of it.
struct RecordedReport {
  PacketKind kind = PacketKind::TCH1;
  std::uint8_t param = 0;  // the series (1..8) of OT-A/B/C, the output (1, 2) of DO, else 0
  bool delivered = false;
  std::string reason;      // why not, in the program's words; empty when delivered
  ParamPacket packet{};    // every byte of the packet

  friend bool operator==(const RecordedReport& a, const RecordedReport& b);
};

struct SendEntry {
  std::int64_t time = 0;  // milliseconds since 1970-01-01 00:00 UTC
  std::string program;    // "kvor-configurator 1.07", "kvorcfg 1.07"
  RecordedDevice device;
  SendMode mode = SendMode::AllGroups;
  int tab = 0;            // the tab of a one-tab send (0..8)
  bool voltmeter = false;
  std::vector<RecordedReport> reports;  // in the order of the send
  std::vector<std::uint8_t> image;      // the settings sent, as Save writes them

  int Delivered() const;
  int Failed() const;
  friend bool operator==(const SendEntry&, const SendEntry&) = default;
};

// The entry of a send as the link reports it (`sent`: the settings it was made from): the
// device it went to, what was asked, each report with its packet (made again from `sent` with
// its sequence number: the same bytes) and its reason in the program's words. A send that went
// to no device delivered nothing and is not recorded (WriteSendEntry).
SendEntry EntryOfResult(const SendResult& result, const ControllerSettings& sent, std::string program);

// Milliseconds since 1970-01-01 00:00 UTC, now.
std::int64_t NowMs();

// A time of the record in the user's time zone.
struct LocalTime {
  int year, month, day, hour, minute, second;  // month and day from 1
};
LocalTime ToLocalTime(std::int64_t ms);
// "25.12.2024 10:14:03"
std::string LocalTimeText(std::int64_t ms);

// "TCH-1", "OT-B 3", "DO 2": how a report is named to the user and in an entry.
std::string ReportName(PacketKind kind, int param);

// The record's folder: $XDG_STATE_HOME/kvor-configurator/sends ($HOME/.local/state/... when
// the variable is unset or not an absolute path) on Linux, %LOCALAPPDATA%\kvor-configurator\sends
// on Windows; empty when none of them is known.
std::string RecordFolder();

inline constexpr std::size_t kRecordMaxEntries = 500;
inline constexpr std::uint64_t kRecordMaxBytes = 20u * 1024u * 1024u;
struct RecordBounds {
  std::size_t entries = kRecordMaxEntries;
  std::uint64_t bytes = kRecordMaxBytes;
};

// Where an entry went, or why it did not.
struct RecordWritten {
  bool written = false;
  std::string file;   // the entry's file (UTF-8 path) when written
  std::string error;  // why not, in Russian, when not
};

// Writes `entry` into the record at `folder` (made private first, with the folders above it
// that are missing), then lets the oldest entries go until the record is within `bounds`; the
// new entry always stays. An entry that delivered nothing is not written (written stays false,
// error empty). Files of the folder that are not named as entries are never touched.
RecordWritten WriteSendEntry(const SendEntry& entry, const std::string& folder = RecordFolder(),
                             const RecordBounds& bounds = {});

// The entries of the record, oldest first, each with its file; what could not be read is
// skipped, one warning (Russian, naming the file) for each.
struct RecordedSend {
  SendEntry entry;
  std::string file;  // UTF-8 path
};
struct SendRecord {
  std::vector<RecordedSend> sends;
  std::vector<std::string> warnings;
};
SendRecord ReadSendRecord(const std::string& folder = RecordFolder());

// The bytes of an entry's file, and an entry from them (nothing, with the reason in `why`,
// for bytes that are not an entry of this program or are damaged).
std::vector<std::uint8_t> EntryBytes(const SendEntry& entry);
std::optional<SendEntry> ParseEntry(const std::vector<std::uint8_t>& bytes, std::string* why = nullptr);

// Whether `name` (without its folder) is the name of an entry's file.
bool IsEntryFileName(const std::string& name);

}  // namespace kvor
