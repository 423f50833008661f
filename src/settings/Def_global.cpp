/*
 * Holds the default records, the start-up state of the shared Settings object, access to a field
 * through its catalogue row, the reader of the MQT start values and the sensor-id check. Callers
 * pair a record from RecordOf with a FieldRef of the same group; the accessors work on raw memory
 * at the row's offset and can't notice a mismatch. The start values take the same path:
 * InitMqtStartValues reads the file, the parser finds each key's row with FindField, and TakeText
 * or TakePort stores the value in a copy of the built-in group. That copy then replaces
 * Settings.MQT as a whole.
 */
#include "settings/Def_global.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Codepage.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"

namespace kvor {

namespace {

// ----- defaults, by name from the rows of the catalogue -----

#define KVOR_DEFAULT_N(type, member, def, min, max, decimals) .member = static_cast<type>(def),
// No cast here, as these defaults already have the member's type. The numbers above need one: an
// int expression such as 10 + n would be a narrowing error inside the braces.
#define KVOR_DEFAULT_B(type, member, def) .member = def,
// The defaults of a group of one record, and of series or output `n`.
#define KVOR_DEFAULT(Record, LIST) Record{LIST(KVOR_DEFAULT_N, KVOR_DEFAULT_B)}

// Designated initialisers must follow the order of the members. Both come from the same list, so a
// row can be moved without touching this code.
constexpr MqtGroup kBuiltInMqt = KVOR_DEFAULT(MqtGroup, KVOR_MQT_FIELDS);
constexpr TchGroup kDefaultTch = KVOR_DEFAULT(TchGroup, KVOR_TCH_FIELDS);
constexpr FstGroup kDefaultFst = KVOR_DEFAULT(FstGroup, KVOR_FST_FIELDS);
constexpr HeaGroup kDefaultHea = KVOR_DEFAULT(HeaGroup, KVOR_HEA_FIELDS);
constexpr DisGroup kDefaultDis = KVOR_DEFAULT(DisGroup, KVOR_DIS_FIELDS);
// The parameter has to be called n, because rows of the list use that name: oper is 10 + n, so
// series 3 gets 13.
constexpr OtSeries DefaultSeriesOf(int n) { return KVOR_DEFAULT(OtSeries, KVOR_OT_FIELDS); }
constexpr DoOutput DefaultOutputOf(int n) { return KVOR_DEFAULT(DoOutput, KVOR_DO_FIELDS); }
constexpr DiInput kDefaultInput = KVOR_DEFAULT(DiInput, KVOR_DI_FIELDS);
constexpr PerGroup kDefaultPer = KVOR_DEFAULT(PerGroup, KVOR_PER_FIELDS);
constexpr PskGroup kDefaultPsk = KVOR_DEFAULT(PskGroup, KVOR_PSK_FIELDS);
constexpr PsaGroup kDefaultPsa = KVOR_DEFAULT(PsaGroup, KVOR_PSA_FIELDS);
constexpr PidGroup kDefaultPid = KVOR_DEFAULT(PidGroup, KVOR_PID_FIELDS);

#undef KVOR_DEFAULT
#undef KVOR_DEFAULT_B
#undef KVOR_DEFAULT_N

// Every default lies in its range, that of every series and output included.
#define KVOR_IN_RANGE_N(type, member, def, min, max, decimals) &&(def) >= (min) && (def) <= (max)
#define KVOR_IN_RANGE_B(type, member, def)
#define KVOR_DEFAULTS_IN_RANGE(group, Record, LIST) LIST(KVOR_IN_RANGE_N, KVOR_IN_RANGE_B)
// Each number row adds a term that begins with "&&", hence the leading true.
constexpr bool DefaultsInRange(int n) { return true KVOR_GROUPS(KVOR_DEFAULTS_IN_RANGE); }
#undef KVOR_DEFAULTS_IN_RANGE
#undef KVOR_IN_RANGE_B
#undef KVOR_IN_RANGE_N
// Rows that use n either grow steadily with it or only tell output 1 from the rest, so 1, 2 and
// the last series cover every case. The output rows are tested with n = 8 as well: doch becomes 7,
// just inside its 0..7, so a larger kSeriesCount would stop the build there.
static_assert(DefaultsInRange(1) && DefaultsInRange(2) && DefaultsInRange(kSeriesCount));

// Dallas/Maxim 1-Wire CRC-8: polynomial x^8 + x^5 + x^4 + 1, reflected form 0x8C.
constexpr std::array<std::uint8_t, 256> kCrcTable = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t crc = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      // The bit shifted out at the low end decides whether the polynomial is applied. Index 1 runs
      // through 8C, 46, 23, 9D, C2, 61, BC and ends at 5E.
      crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
    }
    t[static_cast<std::size_t>(i)] = crc;
  }
  return t;
}();
static_assert(kCrcTable[1] == 0x5E && kCrcTable[2] == 0xBC);

}  // namespace

// constinit refuses an initialiser that would run at start-up, so static objects of other units
// can already read Settings in their constructors.
constinit ControllerSettings Settings = [] {
  ControllerSettings s{};
  s.MQT = kBuiltInMqt;
  return s;
}();

// ----- catalogue access -----

const FieldRef* FindField(Group group, std::string_view tag) {
  for (const FieldRef& f : FieldsOf(group)) {
    // Compares the text, not the pointer, and exactly: "MQPT" doesn't find mqpt. The row returned
    // is static and stays valid for the whole run.
    if (tag == f.tag) return &f;
  }
  return nullptr;
}

const char* GroupName(Group group) {
#define KVOR_GROUP_NAME(name, Record, LIST) #name,
  // Indexed by the enum's value, which works because the header asserts that KVOR_GROUPS lists the
  // groups in enum order.
  static constexpr const char* kNames[kGroupCount] = {KVOR_GROUPS(KVOR_GROUP_NAME)};
#undef KVOR_GROUP_NAME
  return kNames[static_cast<int>(group)];
}

int RecordCount(Group group) {
  switch (group) {
    case Group::OT: return kSeriesCount;
    case Group::DO: return kOutputCount;
    case Group::DI: return kInputCount;
    default: return 1;
  }
}

const void* RecordOf(const ControllerSettings& s, Group group, int index) {
  switch (group) {
    case Group::TCH: return &s.TCH;
    case Group::FST: return &s.FST;
    case Group::HEA: return &s.HEA;
    case Group::DIS: return &s.DIS;
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned number
    // in the cast and is caught too.
    case Group::OT: return &s.OT.at(static_cast<std::size_t>(index));
    case Group::DO: return &s.DO.at(static_cast<std::size_t>(index));
    case Group::DI: return &s.DI.at(static_cast<std::size_t>(index));
    case Group::PER: return &s.PER;
    case Group::PSK: return &s.PSK;
    case Group::PSA: return &s.PSA;
    case Group::PID: return &s.PID;
    case Group::MQT: return &s.MQT;
  }
  return nullptr;
}

void* RecordOf(ControllerSettings& s, Group group, int index) {
  // Dropping const is allowed because the object came in as non-const.
  return const_cast<void*>(RecordOf(static_cast<const ControllerSettings&>(s), group, index));
}

// ----- generic field access -----

std::int64_t GetInt(const void* record, const FieldRef& f) {
  // The value is copied with memcpy rather than read through a cast pointer, so neither alignment
  // nor aliasing rules matter.
  const auto* p = static_cast<const std::uint8_t*>(record) + f.offset;
  const bool s = f.kind == FieldKind::Signed;
  switch (f.size) {
    case 1: {
      std::uint8_t v;
      std::memcpy(&v, p, 1);
      return s ? static_cast<std::int64_t>(static_cast<std::int8_t>(v)) : v;
    }
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      // The narrow signed type makes the sign spread: 0xFF6A is -150 in a signed field such as
      // heof, but 65386 in an unsigned one.
      return s ? static_cast<std::int64_t>(static_cast<std::int16_t>(v)) : v;
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return s ? static_cast<std::int64_t>(static_cast<std::int32_t>(v)) : v;
    }
    case 8: {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      // An id with its top bit set comes out negative; casting back to unsigned, as GetBytes does,
      // restores the same bits.
      return static_cast<std::int64_t>(v);
    }
    default: return 0;
  }
}

// Doesn't look at the field's range: 256 stored in a one-byte field becomes 0. Check the value
// first, as TakePort does. Sizes other than 1, 2, 4 and 8 store nothing.
void SetInt(void* record, const FieldRef& f, std::int64_t value) {
  auto* p = static_cast<std::uint8_t*>(record) + f.offset;
  const auto u = static_cast<std::uint64_t>(value);
  switch (f.size) {
    case 1: { const auto v = static_cast<std::uint8_t>(u); std::memcpy(p, &v, 1); break; }
    case 2: { const auto v = static_cast<std::uint16_t>(u); std::memcpy(p, &v, 2); break; }
    case 4: { const auto v = static_cast<std::uint32_t>(u); std::memcpy(p, &v, 4); break; }
    case 8: std::memcpy(p, &u, 8); break;
    default: break;
  }
}

void GetBytes(const void* record, const FieldRef& f, std::uint8_t* out, std::size_t n) {
  if (n > f.size) n = f.size;
  if (f.kind == FieldKind::Bytes) {
    std::memcpy(out, static_cast<const std::uint8_t*>(record) + f.offset, n);
    return;
  }
  const auto v = static_cast<std::uint64_t>(GetInt(record, f));
  // Shifting gives the same byte order on any host: fstk 991 (0x03DF) becomes DF, 03.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void SetBytes(void* record, const FieldRef& f, const std::uint8_t* in, std::size_t n) {
  if (n > f.size) n = f.size;
  if (f.kind == FieldKind::Bytes) {
    // Bytes of the field beyond n keep their old content, whereas a number below is rebuilt from
    // zero.
    std::memcpy(static_cast<std::uint8_t*>(record) + f.offset, in, n);
    return;
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  SetInt(record, f, static_cast<std::int64_t>(v));
}

std::uint8_t* BytesOf(void* record, const FieldRef& f) {
  return static_cast<std::uint8_t*>(record) + f.offset;
}
const std::uint8_t* BytesOf(const void* record, const FieldRef& f) {
  return static_cast<const std::uint8_t*>(record) + f.offset;
}

// ----- defaults -----

const TchGroup& DefaultTch() { return kDefaultTch; }
const FstGroup& DefaultFst() { return kDefaultFst; }
const HeaGroup& DefaultHea() { return kDefaultHea; }
const DisGroup& DefaultDis() { return kDefaultDis; }
// Series and outputs count from 1 here, while RecordOf counts from 0. The series number isn't
// checked; any output other than 2 is taken as 1.
OtSeries DefaultSeries(int series) { return DefaultSeriesOf(series); }
DoOutput DefaultOutput(int output) { return DefaultOutputOf(output == 2 ? 2 : 1); }
const DiInput& DefaultInput() { return kDefaultInput; }
const PerGroup& DefaultPer() { return kDefaultPer; }
const PskGroup& DefaultPsk() { return kDefaultPsk; }
const PsaGroup& DefaultPsa() { return kDefaultPsa; }
const PidGroup& DefaultPid() { return kDefaultPid; }

// ----- MQT start values -----

MqtGroup BuiltInMqtStartValues() { return kBuiltInMqt; }

std::string MqtStartValuesPath() { return UserConfigPath("kvor-configurator/start-values.ini"); }

namespace {

// Returns a view into the caller's text, so that text must outlive it. Cutting "\r" lets files
// with Windows line ends work.
std::string_view Trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Why a start text can't be taken, or nothing: it must fit the field (at most n characters)
// and hold only the characters that the window itself takes, tested on the characters, not on
// their code page 1251 bytes, where a character outside the code page would turn into "?".
std::optional<std::string> TextRefusal(std::string_view value, std::size_t n) {
  std::size_t pos = 0, chars = 0;
  while (pos < value.size()) {
    if (!IsMqtTextCharacter(NextCodePoint(value, pos))) {
      return std::string("только символы от пробела до «z»");
    }
    ++chars;
  }
  // Characters that got this far are one byte each in UTF-8 and in code page 1251, so this count
  // is also the stored length. A short text takes 13 characters and refuses 14.
  if (chars > n) return "длиннее " + std::to_string(n) + " символов";
  return std::nullopt;
}

std::optional<std::string> TakeText(std::string_view value, const FieldRef& f, MqtGroup& m) {
  // Checked before anything is written, so a refused text leaves the built-in one whole.
  if (std::optional<std::string> why = TextRefusal(value, f.chars)) return why;
  const std::vector<std::uint8_t> bytes = Utf8ToCp1251(value);
  std::uint8_t* field = BytesOf(&m, f);
  // Clears the whole field first: a shorter text must not keep the tail of the built-in one, and
  // the zeros after it end the text. An empty value is accepted and leaves only zeros.
  std::memset(field, 0, f.size);
  if (!bytes.empty()) std::memcpy(field, bytes.data(), std::min<std::size_t>(bytes.size(), f.chars));
  return std::nullopt;
}

std::optional<std::string> TakePort(std::string_view value, const FieldRef& f, MqtGroup& m) {
  // value() throws for a row without a range; mqpt, the one number row of MQT, has one.
  const Range range = f.range.value();
  unsigned v = 0;
  // The length limit keeps v from overflowing: with a maximum of 65535 at most five digits pass,
  // so v stays below 100000. Leading zeros count, so "012345" is refused.
  bool ok = !value.empty() && value.size() <= std::to_string(range.max).size();
  for (char c : value) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (!ok || !range.Contains(v)) {
    return "нужно целое число от " + std::to_string(range.min) + " до " + std::to_string(range.max);
  }
  SetInt(&m, f, v);
  return std::nullopt;
}

}  // namespace

MqtGroup ParseMqtStartValues(std::string_view text, std::vector<std::string>* warnings) {
  // Starts from the built-in values, so a missing key needs no handling. If a key is repeated, the
  // last accepted line wins.
  MqtGroup m = kBuiltInMqt;
  const auto warn = [&](int line, const std::string& what) {
    if (warnings) warnings->push_back("строка " + std::to_string(line) + ": " + what);
  };
  // Notepad and PowerShell begin a UTF-8 file with a byte-order mark: it is no part of the
  // first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    // Counted before any line is skipped, so that warnings give the number an editor shows.
    ++number;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    // Section headers are skipped like comments; keys count under any section or none.
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
    // Splits at the first "=", so a password may itself contain one: "mqpw = a=b" gives "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // The line is not repeated: it may be a password typed without its key.
      warn(number, "нет знака «=», строка пропущена");
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    // Blanks around the value are cut, so a text can't begin or end with a space.
    const std::string_view value = Trim(line.substr(eq + 1));
    // Every MQT field by its tag. A value that doesn't fit keeps the built-in one: a broken
    // start file must not give the window texts that its own validation would refuse.
    const FieldRef* field = FindField(Group::MQT, key);
    if (field == nullptr) {
      // Not repeated either: whatever stands before the "=" may be a mistyped password.
      warn(number, "неизвестный ключ, строка пропущена");
      continue;
    }
    const std::optional<std::string> refusal =
        field->kind == FieldKind::Bytes ? TakeText(value, *field, m) : TakePort(value, *field, m);
    // Naming the key is harmless here, as it matched a known tag; the refused value stays out of
    // the message.
    if (refusal) warn(number, std::string(key) + ": значение не принято (" + *refusal + "), остаётся встроенное");
  }
  return m;
}

MqtStartValues ReadMqtStartValues(const std::string& path) {
  MqtStartValues out{kBuiltInMqt, {}};
  if (path.empty()) return out;
  const RegularFile file = ReadRegularFile(path, kStartValuesMaxBytes);
  if (file.status == RegularFile::Status::Missing) return out;
  if (file.status == RegularFile::Status::Failed) {
    out.warnings.push_back(path + ": не прочитан (" + file.reason + "); действуют встроенные значения");
    return out;
  }
  if (file.othersMayRead) {
    // As ssh does for its keys: the file holds the Wi-Fi and MQTT passwords.
    out.warnings.push_back(path + ": файл с паролями могут читать и другие пользователи; " +
                           "оставьте его только себе: chmod 600 " + path);
  }
  std::vector<std::string> lines;
  // Warnings are collected apart first, because the parser knows only line numbers and the path is
  // put before each one below.
  out.values = ParseMqtStartValues(file.bytes, &lines);
  for (const std::string& line : lines) out.warnings.push_back(path + ": " + line);
  return out;
}

std::vector<std::string> InitMqtStartValues() {
  MqtStartValues start = ReadMqtStartValues(MqtStartValuesPath());
  Settings.MQT = start.values;
  // The explicit move is needed: a member of a local object would otherwise be copied on return.
  return std::move(start.warnings);
}

// ----- sensor ids -----

std::uint8_t Crc8Table(std::uint8_t index) { return kCrcTable[index]; }

bool Rom_crc_ok(const std::uint8_t rom[8]) {
  std::uint8_t crc = 0;
  // Goes from the family code in byte 7 down to byte 1; the order matters, as each step feeds the
  // next.
  for (int i = 7; i >= 1; --i) crc = kCrcTable[crc ^ rom[i]];
  return crc == rom[0];
}

bool Rom_crc_ok(std::uint64_t rom) {
  std::uint8_t bytes[8];
  // Puts the lowest byte first on any host: the default id gives bytes[0] = 0x1E and bytes[7] =
  // 0x28.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(rom >> (8 * i));
  return Rom_crc_ok(bytes);
}

}  // namespace kvor
