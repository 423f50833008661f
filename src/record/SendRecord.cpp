/*
 * Keeps sends as one file each in a folder of the user, and reads them back. The result of a send
 * and the settings sent become an entry; the entry becomes lines of text, the configuration image
 * and a check sum; the file is saved under a name that sorts by time, and the oldest files are
 * trimmed to the bounds. Reading lists the same names, parses each file and turns one it can't
 * accept into a warning. Writer and parser share one format, and the name builder and the name
 * test another, so each pair must change together.
 */
#include "record/SendRecord.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/Codepage.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "configfile/FileIo.h"
#include "configfile/Savetofile.h"
#include "link/hid_common.h"
#include "link/Sender_to_kvor.h"
#include "platform/Utf8Path.h"
#include "platform/RegularFile.h"
#include "platform/SystemError.h"
#include "platform/UserFolders.h"

namespace kvor {
namespace {

constexpr std::string_view kMagic = "KVOR send record";
constexpr std::string_view kVersion = "1";
constexpr std::string_view kSuffix = ".ksend";
// An entry is some 10 KB; anything far larger is no entry of ours.
constexpr std::size_t kMaxEntryBytes = 1024 * 1024;

std::string Join(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  if (folder.empty() || folder.back() == '/' || folder.back() == kSeparator) return folder + name;
  return folder + kSeparator + name;
}

// ----- the entry's text ---------------------------------------------------------------------

std::uint64_t CheckSum(const std::uint8_t* p, std::size_t n) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (std::size_t i = 0; i < n; ++i) {
    // FNV-1a folds the byte in before it multiplies; the other order is a different hash, and
    // existing entries would fail their check. The product wraps modulo 2^64 by the rules of
    // unsigned arithmetic.
    hash ^= p[i];
    hash *= 1099511628211ULL;
  }
  return hash;
}

constexpr char kHex[] = "0123456789abcdef";

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 0xF];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Takes exactly 2 * n digits, so a cut or overlong text is refused. On failure out may already
// hold the bytes before the bad digit.
bool FromHex(std::string_view text, std::uint8_t* out, std::size_t n) {
  if (text.size() != 2 * n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

// A value on one line: control characters and the backslash as \xHH, everything else as it is.
std::string Escape(std::string_view value) {
  std::string out;
  for (const char ch : value) {
    // Through unsigned char, as a plain char may be signed: a UTF-8 byte of 0x80 or more would
    // then be negative and fall below 0x20.
    const auto b = static_cast<unsigned char>(ch);
    // A newline becomes \x0a and so can't end the line early, and the backslash becomes \x5c so
    // that Unescape can tell an escape from text. Blanks stay, which is why an escaped value goes
    // last on its line.
    if (b < 0x20 || b == 0x7F || ch == '\\') {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

bool Unescape(std::string_view value, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    std::uint8_t b = 0;
    // Neither substr can start beyond the end: i + 1 is at most the size, and i + 2 is reached
    // only after an x was found. A short tail such as \x5 fails in FromHex for its length.
    if (value.substr(i + 1, 1) != "x" || !FromHex(value.substr(i + 2, 2), &b, 1)) return false;
    out += static_cast<char>(b);
    i += 3;
  }
  return true;
}

// Decides for writer and parser alike whether a number follows the kind's name, so the two agree
// on the words of a report line.
bool TakesParam(PacketKind kind) {
  return kind == PacketKind::OTA || kind == PacketKind::OTB || kind == PacketKind::OTC ||
         kind == PacketKind::DO;
}

int MaxParam(PacketKind kind) {
  if (kind == PacketKind::DO) return kOutputCount;
  return TakesParam(kind) ? kSeriesCount : 0;
}

// The names of KindInfo are part of the file format: an entry that was written under a name no
// longer listed is refused as an unknown packet.
std::optional<PacketKind> KindNamed(std::string_view name) {
  for (int k = 0; k < kPacketKindCount; ++k) {
    if (name == KindInfo(static_cast<PacketKind>(k)).name) return static_cast<PacketKind>(k);
  }
  return std::nullopt;
}

std::optional<std::int64_t> Whole(std::string_view text) {
  // Eighteen digits at most: 999999999999999999 still fits a signed 64-bit value, so the sum below
  // can't overflow. A sign is refused as a non-digit, hence results are never negative.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The next word of a line and the rest after one blank.
std::string_view Word(std::string_view& rest) {
  const std::size_t blank = rest.find(' ');
  const std::string_view word = rest.substr(0, blank);
  // From "OTA 3 delivered" the word is OTA and the rest "3 delivered"; without a blank the rest
  // becomes empty. Two blanks in a row give an empty word.
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return word;
}

// ----- the folder ---------------------------------------------------------------------------

#ifdef _WIN32

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// Makes the folder and the missing ones above it. They take the rights of the folder they are
// made in: under the profile, the user's alone.
bool MakeFolder(const std::string& folder, std::string& error) {
  const std::wstring path = Wide(folder);
  std::size_t from = 0;
  if (path.rfind(L"\\\\", 0) == 0) {
    // \\server\share\ or \\?\X:\: the first component that can be made comes after them.
    from = path.find(L'\\', 2);
    if (from != std::wstring::npos) from = path.find(L'\\', from + 1);
  } else if (path.size() > 2 && path[1] == L':') {
    // Starts after the drive: for C:\a\b the folders made are C:\a and C:\a\b, never C: itself.
    from = 3;
  }
  for (std::size_t at = from; at != std::wstring::npos && at <= path.size();) {
    const std::size_t end = path.find_first_of(L"\\/", at);
    const std::wstring part = path.substr(0, end);
    if (!part.empty() && !CreateDirectoryW(part.c_str(), nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS) {
        error = WindowsErrorText(code);
        return false;
      }
    }
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the final path is
  // checked to be a folder.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = SystemErrorText(ENOTDIR);
    return false;
  }
  return true;
}

#else

// Makes one folder 0700, or makes an existing one of the user's private; refuses a folder of
// another user, where the passwords would not be the user's alone.
bool PrivateFolder(const std::string& folder, bool make, std::string& error) {
  if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = SystemErrorText(errno);
    return false;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    error = SystemErrorText(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = SystemErrorText(ENOTDIR);
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    error = "папка «" + folder + "» принадлежит другому пользователю";
    return false;
  }
  // The owner's bits stay and the others go: 0755 becomes 0700, and a folder that is private
  // already is not touched.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0) {
    error = SystemErrorText(errno);
    return false;
  }
  return true;
}

// The folders above are made 0700 where they are missing (as the XDG base directories are to
// be made) and left as they are where they exist; the record's own two folders are private.
bool MakeFolder(const std::string& folder, std::string& error) {
  std::vector<std::string> missing;
  std::string at = folder;
  while (!at.empty() && at != "/") {
    struct stat st;
    // Climbs to the nearest existing path. With /h/u there and /h/u/a/b wanted, missing becomes
    // /h/u/a/b, /h/u/a.
    if (::stat(at.c_str(), &st) == 0) break;
    if (errno != ENOENT) {
      error = SystemErrorText(errno);
      return false;
    }
    missing.push_back(at);
    const std::size_t slash = at.rfind('/');
    if (slash == std::string::npos) break;
    at = at.substr(0, slash);
  }
  // Backwards, so that a parent is made before its child. EEXIST means that someone else made it
  // since the stat.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      error = SystemErrorText(errno);
      return false;
    }
  }
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && !PrivateFolder(folder.substr(0, slash), false, error)) {
    return false;
  }
  return PrivateFolder(folder, true, error);
}

#endif

struct EntryFile {
  std::string name;
  std::uint64_t bytes;
};

// The entries' files of the folder, oldest first (their names begin with the time).
std::vector<EntryFile> EntryFiles(const std::string& folder) {
  std::vector<EntryFile> files;
  std::error_code error;
  // An error ends the loop instead of throwing: a folder that isn't there yet, as before the first
  // send, gives an empty list.
  for (std::filesystem::directory_iterator it(Utf8Path(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = PathUtf8(it->path().filename());
    if (!IsEntryFileName(name)) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    files.push_back({name, it->file_size(ignored)});
  }
  std::sort(files.begin(), files.end(), [](const EntryFile& a, const EntryFile& b) { return a.name < b.name; });
  return files;
}

// The oldest entries go until the record is within its bounds; `kept` (the entry just written)
// stays whatever its time.
void KeepWithinBounds(const std::string& folder, const RecordBounds& bounds, const std::string& kept) {
  const std::vector<EntryFile> files = EntryFiles(folder);
  std::uint64_t total = 0;
  for (const EntryFile& f : files) total += f.bytes;
  std::size_t count = files.size();
  for (const EntryFile& f : files) {
    // Both bounds have to hold. With 12 entries and room for 10, two go if the bytes fit as well;
    // otherwise the removal continues.
    if (count <= bounds.entries && total <= bounds.bytes) break;
    // The kept entry still counts in both totals, so others may go in its place, and it remains
    // even when it alone exceeds the bounds.
    if (f.name == kept) continue;
    std::error_code error;
    if (!std::filesystem::remove(Utf8Path(Join(folder, f.name)), error)) continue;
    total -= f.bytes;
    --count;
  }
}

// Two digits; appended to, as GCC 12 warns of "0" + a temporary at -O3.
std::string Two(int v) {
  std::string out;
  if (v < 10) out += '0';
  out += std::to_string(v);
  return out;
}

// The calendar time of a time of the record, in UTC or in the user's time zone.
std::tm CalendarTime(std::int64_t ms, bool local) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
#ifdef _WIN32
  if (local) {
    localtime_s(&t, &seconds);
  } else {
    gmtime_s(&t, &seconds);
  }
#else
  if (local) {
    localtime_r(&seconds, &t);
  } else {
    gmtime_r(&seconds, &t);
  }
#endif
  return t;
}

// "20241225-101403-123-": the entry's time in UTC, to the millisecond.
std::string NamePrefix(std::int64_t ms) {
  // UTC has no daylight saving jumps, so the order of the names doesn't turn back when local
  // clocks do.
  const std::tm t = CalendarTime(ms, false);
  // Padded to three digits in two parts: 7 gives 0 and 07, 123 gives 1 and 23. The fixed width is
  // what lets names sort by time.
  const int milli = static_cast<int>(ms % 1000);
  return std::to_string(t.tm_year + 1900) + Two(t.tm_mon + 1) + Two(t.tm_mday) + "-" + Two(t.tm_hour) +
         Two(t.tm_min) + Two(t.tm_sec) + "-" + std::to_string(milli / 100) + Two(milli % 100) + "-";
}

}  // namespace

bool operator==(const RecordedReport& a, const RecordedReport& b) {
  return a.kind == b.kind && a.param == b.param && a.delivered == b.delivered && a.reason == b.reason &&
         std::memcmp(&a.packet, &b.packet, sizeof a.packet) == 0;
}

int SendEntry::Delivered() const {
  return static_cast<int>(std::count_if(reports.begin(), reports.end(),
                                        [](const RecordedReport& r) { return r.delivered; }));
}

int SendEntry::Failed() const { return static_cast<int>(reports.size()) - Delivered(); }

// The system clock can be set back, so a newer entry may carry an older time; the trimming
// therefore spares the entry just written by its name.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTime ToLocalTime(std::int64_t ms) {
  const std::tm t = CalendarTime(ms, true);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::string LocalTimeText(std::int64_t ms) {
  const LocalTime t = ToLocalTime(ms);
  return Two(t.day) + "." + Two(t.month) + "." + std::to_string(t.year) + " " + Two(t.hour) + ":" +
         Two(t.minute) + ":" + Two(t.second);
}

// The packets are encoded anew from sent, with the sequence number of each result, so sent must
// still be the settings that went out. The time is that of this call, which comes after the send.
SendEntry EntryOfResult(const SendResult& result, const ControllerSettings& sent, std::string program) {
  SendEntry e;
  e.time = NowMs();
  e.program = std::move(program);
  if (result.device) e.device = {result.device->path, result.device->name, result.device->serial};
  e.mode = result.asked.mode;
  e.tab = result.asked.mode == SendMode::OneTab ? result.asked.tab : 0;
  e.voltmeter = result.asked.voltmeter;
  for (const ReportResult& r : result.reports) {
    RecordedReport report;
    report.kind = r.kind;
    report.param = r.param;
    report.delivered = r.Delivered();
    // The text is stored, not the error code, and WhatControllersHold later finds unanswered
    // reports by comparing it.
    if (!report.delivered) report.reason = LinkErrorText(r.error);
    EncodePacket(sent, r.kind, r.param, result.asked.voltmeter, r.seq, report.packet);
    e.reports.push_back(std::move(report));
  }
  e.image = WriteConfigImage(sent);
  return e;
}

// Gives "OTA 3" or, for a kind without a number, the name alone. EntryBytes writes this very text,
// so a change for display would change the file format.
std::string ReportName(PacketKind kind, int param) {
  std::string name = KindInfo(kind).name;
  if (TakesParam(kind)) name += " " + std::to_string(param);
  return name;
}

std::string RecordFolder() { return UserStatePath("kvor-configurator/sends"); }

bool IsEntryFileName(const std::string& name) {
  // 20241225-101403-123-0f3a.ksend
  constexpr std::size_t kLength = 8 + 1 + 6 + 1 + 3 + 1 + 4;
  // kLength is 24, so with .ksend a name has 30 characters; the length test first keeps compare
  // and the loop within the name.
  if (name.size() != kLength + kSuffix.size() || name.compare(kLength, kSuffix.size(), kSuffix) != 0) {
    return false;
  }
  for (std::size_t i = 0; i < kLength; ++i) {
    const char c = name[i];
    // Dashes stand at 8, 15 and 19, small hex digits from 20 to 23, decimal digits elsewhere.
    // Values such as month 13 pass, since it is the shape that counts.
    const bool dash = i == 8 || i == 15 || i == 19;
    if (dash ? c != '-' : (i > 19 ? HexDigit(c) < 0 : (c < '0' || c > '9'))) return false;
  }
  return true;
}

std::vector<std::uint8_t> EntryBytes(const SendEntry& e) {
  std::string text = std::string(kMagic) + " " + std::string(kVersion) + "\n";
  text += "time " + std::to_string(e.time) + "\n";
  text += "program " + Escape(e.program) + "\n";
  text += "device-path " + Escape(e.device.path) + "\n";
  text += "device-name " + Escape(e.device.name) + "\n";
  text += "device-serial " + Escape(e.device.serial) + "\n";
  text += e.mode == SendMode::AllGroups ? std::string("asked all\n") : "asked tab " + std::to_string(e.tab) + "\n";
  text += std::string("voltmeter ") + (e.voltmeter ? "yes" : "no") + "\n";
  for (const RecordedReport& r : e.reports) {
    text += "report " + ReportName(r.kind, r.param) + (r.delivered ? " delivered " : " failed ");
    // The packet goes in as it lies in memory, so its layout is part of the format.
    text += Hex(reinterpret_cast<const std::uint8_t*>(&r.packet), sizeof r.packet);
    if (!r.delivered && !r.reason.empty()) text += " " + Escape(r.reason);
    text += "\n";
  }
  // The image's length is written ahead of it, as its bytes may include newlines and can't be read
  // as lines.
  text += "image " + std::to_string(e.image.size()) + "\n";
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), e.image.begin(), e.image.end());
  bytes.push_back('\n');
  const std::uint64_t sum = CheckSum(bytes.data(), bytes.size());
  std::uint8_t sumBytes[8];
  // Highest byte first by shifts of 56 down to 0, so the digits don't depend on the machine's byte
  // order.
  for (int i = 0; i < 8; ++i) sumBytes[i] = static_cast<std::uint8_t>(sum >> (56 - 8 * i));
  const std::string end = "end " + Hex(sumBytes, 8) + "\n";
  bytes.insert(bytes.end(), end.begin(), end.end());
  return bytes;
}

// Checks from the outside in: the mark, the version, the check sum, then the lines, and at the end
// the packets. why, if given, is set on refusal alone.
std::optional<SendEntry> ParseEntry(const std::vector<std::uint8_t>& bytes, std::string* why) {
  const auto refuse = [why](std::string reason) -> std::optional<SendEntry> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t firstEnd = all.find('\n');
  const std::string_view first = all.substr(0, firstEnd);
  if (first.substr(0, kMagic.size()) != kMagic || first.size() <= kMagic.size() || first[kMagic.size()] != ' ') {
    return refuse("это не запись об отправке");
  }
  // Asked before the check sum, so that an entry of another version is named as such and not
  // called damaged.
  if (first.substr(kMagic.size() + 1) != kVersion) return refuse("запись сделана другой версией программы");

  // The check sum closes the entry: "end " and 16 hex digits on the last line.
  constexpr std::size_t kEndLine = 4 + 16 + 1;
  if (all.size() < kEndLine || all.back() != '\n' || all.substr(all.size() - kEndLine, 4) != "end ") {
    return refuse("запись неполна");
  }
  std::uint8_t sumBytes[8];
  if (!FromHex(all.substr(all.size() - kEndLine + 4, 16), sumBytes, 8)) return refuse("запись повреждена");
  std::uint64_t sum = 0;
  for (const std::uint8_t b : sumBytes) sum = sum << 8 | b;
  if (sum != CheckSum(bytes.data(), all.size() - kEndLine)) return refuse("запись повреждена");

  SendEntry e;
  bool hasTime = false, hasAsked = false, hasImage = false;
  std::size_t at = firstEnd + 1;
  const std::size_t stop = all.size() - kEndLine;
  while (at < stop) {
    const std::size_t lineEnd = all.find('\n', at);
    // A last line without its newline would find the one of the end line, which lies beyond stop.
    if (lineEnd == std::string_view::npos || lineEnd > stop) return refuse("запись повреждена");
    std::string_view rest = all.substr(at, lineEnd - at);
    at = lineEnd + 1;
    const std::string_view key = Word(rest);
    std::string value;
    // Lines may come in any order; of a repeated one the last counts, while reports add up.
    if (key == "time") {
      const std::optional<std::int64_t> t = Whole(rest);
      if (!t) return refuse("в записи нет времени");
      e.time = *t;
      hasTime = true;
    } else if (key == "program" || key == "device-path" || key == "device-name" || key == "device-serial") {
      if (!Unescape(rest, value)) return refuse("запись повреждена");
      (key == "program"       ? e.program
       : key == "device-path" ? e.device.path
       : key == "device-name" ? e.device.name
                              : e.device.serial) = value;
    } else if (key == "asked") {
      const std::string_view what = Word(rest);
      if (what == "all" && rest.empty()) {
        e.mode = SendMode::AllGroups;
      } else if (what == "tab") {
        const std::optional<std::int64_t> tab = Whole(rest);
        if (!tab || *tab >= kTabCount) return refuse("в записи неизвестная вкладка");
        e.mode = SendMode::OneTab;
        e.tab = static_cast<int>(*tab);
      } else {
        return refuse("запись повреждена");
      }
      hasAsked = true;
    } else if (key == "voltmeter") {
      if (rest != "yes" && rest != "no") return refuse("запись повреждена");
      e.voltmeter = rest == "yes";
    } else if (key == "report") {
      RecordedReport r;
      const std::optional<PacketKind> kind = KindNamed(Word(rest));
      if (!kind) return refuse("в записи неизвестный пакет");
      r.kind = *kind;
      if (TakesParam(*kind)) {
        const std::optional<std::int64_t> param = Whole(Word(rest));
        if (!param || *param < 1 || *param > MaxParam(*kind)) return refuse("в записи неизвестный пакет");
        r.param = static_cast<std::uint8_t>(*param);
      }
      const std::string_view result = Word(rest);
      if (result != "delivered" && result != "failed") return refuse("запись повреждена");
      r.delivered = result == "delivered";
      if (!FromHex(Word(rest), reinterpret_cast<std::uint8_t*>(&r.packet), sizeof r.packet)) {
        return refuse("запись повреждена");
      }
      // The kind and number named on the line have to agree with the group code inside the packet,
      // or its bytes would be read as another report.
      if (r.packet.group != GroupCode(r.kind, r.param)) return refuse("пакет записи не того вида");
      if (!Unescape(rest, r.reason)) return refuse("запись повреждена");
      e.reports.push_back(std::move(r));
    } else if (key == "image") {
      const std::optional<std::int64_t> n = Whole(rest);
      // The extra 1 is the newline that follows the image; with it all[at] below still lies before
      // the end line.
      if (!n || static_cast<std::size_t>(*n) + 1 > stop - at) return refuse("запись неполна");
      const auto size = static_cast<std::size_t>(*n);
      e.image.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
      at += size;
      if (all[at] != '\n') return refuse("запись повреждена");
      ++at;
      hasImage = true;
    } else {
      return refuse("запись повреждена");
    }
  }
  // Program, device and voltmeter lines may be absent and leave their defaults; these four parts
  // may not.
  if (!hasTime || !hasAsked || !hasImage || e.reports.empty()) return refuse("запись неполна");
  ControllerSettings scratch{};
  for (const RecordedReport& r : e.reports) {
    // A trial decoding whose values are dropped: it makes sure TakePacket accepts each report. It
    // waits until the loop is done because the voltmeter line may follow the reports.
    if (!TakePacket(r.packet, r.kind, r.param, e.voltmeter, scratch)) return refuse("пакет записи не того вида");
  }
  return e;
}

RecordWritten WriteSendEntry(const SendEntry& entry, const std::string& folder, const RecordBounds& bounds) {
  RecordWritten out;
  if (entry.Delivered() == 0) return out;
  if (folder.empty()) {
    out.error = "не известна папка для записи (не задана ни одна из переменных окружения "
#ifdef _WIN32
                "LOCALAPPDATA"
#else
                "XDG_STATE_HOME и HOME"
#endif
                ")";
    return out;
  }
  if (!MakeFolder(folder, out.error)) {
    out.error = "папка «" + folder + "»: " + out.error;
    return out;
  }
  // A name of its own: the time, and four random digits against another program's entry of
  // the same millisecond.
  std::random_device random;
  std::string name, path;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const unsigned r = random() & 0xFFFF;
    name = NamePrefix(entry.time);
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(r >> shift) & 0xF];
    name += kSuffix;
    path = Join(folder, name);
    if (!PathExists(path)) break;
    path.clear();
  }
  if (path.empty()) {
    out.error = SystemErrorText(EEXIST);
    return out;
  }
  const std::vector<std::uint8_t> bytes = EntryBytes(entry);
  const SaveOutcome saved = SaveFileSafely(path, bytes);
  if (saved.result != SaveResult::Saved) {
    out.error = "файл «" + path + "»: " + saved.error;
    return out;
  }
  out.written = true;
  out.file = path;
  // Trimmed after the save has succeeded, so a failed one costs no older entry.
  KeepWithinBounds(folder, bounds, name);
  return out;
}

SendRecord ReadSendRecord(const std::string& folder) {
  SendRecord record;
  if (folder.empty()) return record;
  for (const EntryFile& f : EntryFiles(folder)) {
    const std::string path = Join(folder, f.name);
    const RegularFile file = ReadRegularFile(path, kMaxEntryBytes);
    if (file.status == RegularFile::Status::Missing) continue;  // let go by another program meanwhile
    if (file.status != RegularFile::Status::Read) {
      record.warnings.push_back("запись об отправке «" + path + "» пропущена: " + file.reason);
      continue;
    }
    std::string why;
    const std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    std::optional<SendEntry> entry = ParseEntry(bytes, &why);
    if (!entry) {
      record.warnings.push_back("запись об отправке «" + path + "» пропущена: " + why);
      continue;
    }
    record.sends.push_back({std::move(*entry), path});
  }
  // By time; entries of the same time in the order of their names.
  std::stable_sort(record.sends.begin(), record.sends.end(),
                   [](const RecordedSend& a, const RecordedSend& b) { return a.entry.time < b.entry.time; });
  // The time inside the entry decides, not the name; oldest first is the order that
  // WhatControllersHold relies on.
  return record;
}

}  // namespace kvor
