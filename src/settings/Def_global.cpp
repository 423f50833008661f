#include "settings/Def_global.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "settings/Codepage.h"
#include "settings/SmallFile.h"

namespace kvor {

namespace {

template <std::size_t N> constexpr std::array<std::uint8_t, N> Text(std::string_view s) {
  std::array<std::uint8_t, N> a{};
  for (std::size_t i = 0; i < s.size() && i < N; ++i) a[i] = static_cast<std::uint8_t>(s[i]);
  return a;
}

constexpr MqtGroup kBuiltInMqt{
    Text<kShortTextBytes>("zilgc_rq"),
    Text<kShortTextBytes>("qzk_rvt"),
    Text<kServerTextBytes>("broker.example.org"),
    12345,
    Text<kShortTextBytes>("aaivt_wmih"),
    Text<kShortTextBytes>("dflo_nwyx"),
};

// Location names are code page 1251 bytes: "Радиат", "Улица ", "Водавх", "Спирт ".
constexpr TchGroup kDefaultTch{
    3, 2, 1, 0,  // chku, chni, chve, chde
    4, 5, 6, 7,  // cha1..cha4
    Text<kNameBytes + 1>("\xD0\xE0\xE4\xE8\xE0\xF2"),
    Text<kNameBytes + 1>("\xD3\xEB\xE8\xF6\xE0\x20"),
    Text<kNameBytes + 1>("\xC2\xEE\xE4\xE0\xE2\xF5"),
    Text<kNameBytes + 1>("\xD1\xEF\xE8\xF0\xF2\x20"),
    1,  // coun
    kDefaultRom, kDefaultRom, kDefaultRom, kDefaultRom,
    kDefaultRom, kDefaultRom, kDefaultRom, kDefaultRom,
};

constexpr FstGroup kDefaultFst{
    991, 950, 750,  // fstk, fstc, fstd
    3,              // fsdi
    72,             // fsti
    5,              // fsno
    1,              // fsui
    650,            // fsp1
    1500, 1500, 1500, 1500,
};

constexpr HeaGroup kDefaultHea{
    740,  // hete
    7,    // hetu
    1,    // hevn
    0,    // hedi
    5,    // hedu
    300, 500, 800, 1000, 1150, 1500, 1850, 2500,  // heu1..heu8
    1085,  // hemf
    0,     // heof
    2000,  // hepw
    0,     // heno
};

constexpr DisGroup kDefaultDis{2, 0};

constexpr OtSeries kDefaultSeries{
    0,    // otkf
    55,   // osrv
    0,    // oper: 10 + series number, put in by DefaultSeries
    500,  // obes
    50,   // omis
    10,   // odos
    1,    // ocvn
    3,    // ospc
    1,    // ostc
    3,    // ospd
    1,    // ostd
    1,    // omeo
    921,  // optk
    965,  // opcg
    200,  // opct
    60,   // optm
    1,    // opdi
    0,    // otst
    0,    // otsm
    8,    // opsd
    0,    // onva
    0,    // onvo
    400,  // oton
    300,  // otof
};

constexpr DoOutput kDefaultOutputs[kOutputCount]{
    {0, 400, 300, 0, 1, 0},
    {1, 500, 400, 0, 1, 0},
};

constexpr DiInput kDefaultInput{0};
constexpr PerGroup kDefaultPer{0, 150, 250};
constexpr PskGroup kDefaultPsk{0, 689, 47, 0, 0, 400};
constexpr PsaGroup kDefaultPsa{0, 689, 47};
constexpr PidGroup kDefaultPid{8, 100, 9000, 100, 2000, 1, 100, 5, 4, 0};

// ----- field catalogue, in declaration order -----

constexpr FieldRef kTchFields[] = {
    KVOR_FIELD(TchGroup, chku), KVOR_FIELD(TchGroup, chni), KVOR_FIELD(TchGroup, chve),
    KVOR_FIELD(TchGroup, chde), KVOR_FIELD(TchGroup, cha1), KVOR_FIELD(TchGroup, cha2),
    KVOR_FIELD(TchGroup, cha3), KVOR_FIELD(TchGroup, cha4), KVOR_FIELD(TchGroup, nma1),
    KVOR_FIELD(TchGroup, nma2), KVOR_FIELD(TchGroup, nma3), KVOR_FIELD(TchGroup, nma4),
    KVOR_FIELD(TchGroup, coun), KVOR_FIELD(TchGroup, rom1), KVOR_FIELD(TchGroup, rom2),
    KVOR_FIELD(TchGroup, rom3), KVOR_FIELD(TchGroup, rom4), KVOR_FIELD(TchGroup, rom5),
    KVOR_FIELD(TchGroup, rom6), KVOR_FIELD(TchGroup, rom7), KVOR_FIELD(TchGroup, rom8),
};
constexpr FieldRef kFstFields[] = {
    KVOR_FIELD(FstGroup, fstk), KVOR_FIELD(FstGroup, fstc), KVOR_FIELD(FstGroup, fstd),
    KVOR_FIELD(FstGroup, fsdi), KVOR_FIELD(FstGroup, fsti), KVOR_FIELD(FstGroup, fsno),
    KVOR_FIELD(FstGroup, fsui), KVOR_FIELD(FstGroup, fsp1), KVOR_FIELD(FstGroup, fsa1),
    KVOR_FIELD(FstGroup, fsa2), KVOR_FIELD(FstGroup, fsa3), KVOR_FIELD(FstGroup, fsa4),
};
constexpr FieldRef kHeaFields[] = {
    KVOR_FIELD(HeaGroup, hete), KVOR_FIELD(HeaGroup, hetu), KVOR_FIELD(HeaGroup, hevn),
    KVOR_FIELD(HeaGroup, hedi), KVOR_FIELD(HeaGroup, hedu), KVOR_FIELD(HeaGroup, heu1),
    KVOR_FIELD(HeaGroup, heu2), KVOR_FIELD(HeaGroup, heu3), KVOR_FIELD(HeaGroup, heu4),
    KVOR_FIELD(HeaGroup, heu5), KVOR_FIELD(HeaGroup, heu6), KVOR_FIELD(HeaGroup, heu7),
    KVOR_FIELD(HeaGroup, heu8), KVOR_FIELD(HeaGroup, hemf), KVOR_FIELD(HeaGroup, heof),
    KVOR_FIELD(HeaGroup, hepw), KVOR_FIELD(HeaGroup, heno),
};
constexpr FieldRef kDisFields[] = {KVOR_FIELD(DisGroup, dico), KVOR_FIELD(DisGroup, dicu)};
constexpr FieldRef kOtFields[] = {
    KVOR_FIELD(OtSeries, otkf), KVOR_FIELD(OtSeries, osrv), KVOR_FIELD(OtSeries, oper),
    KVOR_FIELD(OtSeries, obes), KVOR_FIELD(OtSeries, omis), KVOR_FIELD(OtSeries, odos),
    KVOR_FIELD(OtSeries, ocvn), KVOR_FIELD(OtSeries, ospc), KVOR_FIELD(OtSeries, ostc),
    KVOR_FIELD(OtSeries, ospd), KVOR_FIELD(OtSeries, ostd), KVOR_FIELD(OtSeries, omeo),
    KVOR_FIELD(OtSeries, optk), KVOR_FIELD(OtSeries, opcg), KVOR_FIELD(OtSeries, opct),
    KVOR_FIELD(OtSeries, optm), KVOR_FIELD(OtSeries, opdi), KVOR_FIELD(OtSeries, otst),
    KVOR_FIELD(OtSeries, otsm), KVOR_FIELD(OtSeries, opsd), KVOR_FIELD(OtSeries, onva),
    KVOR_FIELD(OtSeries, onvo), KVOR_FIELD(OtSeries, oton), KVOR_FIELD(OtSeries, otof),
};
constexpr FieldRef kDoFields[] = {
    KVOR_FIELD(DoOutput, doch), KVOR_FIELD(DoOutput, dotn), KVOR_FIELD(DoOutput, dotf),
    KVOR_FIELD(DoOutput, doty), KVOR_FIELD(DoOutput, dost), KVOR_FIELD(DoOutput, dooc),
};
constexpr FieldRef kDiFields[] = {KVOR_FIELD(DiInput, dity)};
constexpr FieldRef kPerFields[] = {
    KVOR_FIELD(PerGroup, pron), KVOR_FIELD(PerGroup, prfc), KVOR_FIELD(PerGroup, prfp)};
constexpr FieldRef kPskFields[] = {
    KVOR_FIELD(PskGroup, pst1), KVOR_FIELD(PskGroup, pshi), KVOR_FIELD(PskGroup, pslo),
    KVOR_FIELD(PskGroup, psnk), KVOR_FIELD(PskGroup, psot), KVOR_FIELD(PskGroup, psfx),
};
constexpr FieldRef kPsaFields[] = {
    KVOR_FIELD(PsaGroup, psty), KVOR_FIELD(PsaGroup, pshi), KVOR_FIELD(PsaGroup, pslo)};
constexpr FieldRef kPidFields[] = {
    KVOR_FIELD(PidGroup, pdso), KVOR_FIELD(PidGroup, pdus), KVOR_FIELD(PidGroup, pdkp),
    KVOR_FIELD(PidGroup, pdki), KVOR_FIELD(PidGroup, pdkd), KVOR_FIELD(PidGroup, pdpd),
    KVOR_FIELD(PidGroup, pdmx), KVOR_FIELD(PidGroup, pdmn), KVOR_FIELD(PidGroup, pdse),
    KVOR_FIELD(PidGroup, pdmd),
};
constexpr FieldRef kMqtFields[] = {
    KVOR_FIELD(MqtGroup, mqlw), KVOR_FIELD(MqtGroup, mqpw), KVOR_FIELD(MqtGroup, mqsr),
    KVOR_FIELD(MqtGroup, mqpt), KVOR_FIELD(MqtGroup, mqlm), KVOR_FIELD(MqtGroup, mqpm),
};

// Dallas/Maxim 1-Wire CRC-8: polynomial x^8 + x^5 + x^4 + 1, reflected form 0x8C.
constexpr std::array<std::uint8_t, 256> kCrcTable = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    std::uint8_t crc = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
    }
    t[static_cast<std::size_t>(i)] = crc;
  }
  return t;
}();
static_assert(kCrcTable[1] == 0x5E && kCrcTable[2] == 0xBC);

}  // namespace

constinit ControllerSettings Settings = [] {
  ControllerSettings s{};
  s.MQT = kBuiltInMqt;
  return s;
}();

// ----- catalogue access -----

std::span<const FieldRef> FieldsOf(Group group) {
  switch (group) {
    case Group::TCH: return kTchFields;
    case Group::FST: return kFstFields;
    case Group::HEA: return kHeaFields;
    case Group::DIS: return kDisFields;
    case Group::OT: return kOtFields;
    case Group::DO: return kDoFields;
    case Group::DI: return kDiFields;
    case Group::PER: return kPerFields;
    case Group::PSK: return kPskFields;
    case Group::PSA: return kPsaFields;
    case Group::PID: return kPidFields;
    case Group::MQT: return kMqtFields;
  }
  return {};
}

const FieldRef* FindField(Group group, std::string_view tag) {
  for (const FieldRef& f : FieldsOf(group)) {
    if (tag == f.tag) return &f;
  }
  return nullptr;
}

const char* GroupName(Group group) {
  static constexpr const char* kNames[kGroupCount] = {"TCH", "FST", "HEA", "DIS", "OT",  "DO",
                                                      "DI",  "PER", "PSK", "PSA", "PID", "MQT"};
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
  return const_cast<void*>(RecordOf(static_cast<const ControllerSettings&>(s), group, index));
}

// ----- generic field access -----

std::int64_t GetInt(const void* record, const FieldRef& f) {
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
      return static_cast<std::int64_t>(v);
    }
    default: return 0;
  }
}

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
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void SetBytes(void* record, const FieldRef& f, const std::uint8_t* in, std::size_t n) {
  if (n > f.size) n = f.size;
  if (f.kind == FieldKind::Bytes) {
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
OtSeries DefaultSeries(int series) {
  OtSeries s = kDefaultSeries;
  s.oper = static_cast<std::uint16_t>(10 + series);
  return s;
}
DoOutput DefaultOutput(int output) { return kDefaultOutputs[output == 2 ? 1 : 0]; }
const DiInput& DefaultInput() { return kDefaultInput; }
const PerGroup& DefaultPer() { return kDefaultPer; }
const PskGroup& DefaultPsk() { return kDefaultPsk; }
const PsaGroup& DefaultPsa() { return kDefaultPsa; }
const PidGroup& DefaultPid() { return kDefaultPid; }

// ----- MQT start values -----

MqtGroup BuiltInMqtStartValues() { return kBuiltInMqt; }

std::string MqtStartValuesPath() {
#ifdef _WIN32
  // From the wide environment, as UTF-8 like every path of the program: the ANSI one can't
  // hold every user's name.
  if (const wchar_t* appdata = _wgetenv(L"APPDATA"); appdata && *appdata) {
    return WideToUtf8(appdata) + "\\kvor-configurator\\start-values.ini";
  }
  return {};
#else
  static constexpr const char* kTail = "kvor-configurator/start-values.ini";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return std::string(xdg) + "/" + kTail;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.config/" + kTail;
  }
  return {};
#endif
}

namespace {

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
  if (chars > n) return "длиннее " + std::to_string(n) + " символов";
  return std::nullopt;
}

template <std::size_t N>
std::optional<std::string> TakeText(std::string_view value, std::size_t n, std::array<std::uint8_t, N>& field) {
  if (std::optional<std::string> why = TextRefusal(value, n)) return why;
  const std::vector<std::uint8_t> bytes = Utf8ToCp1251(value);
  field.fill(0);
  if (!bytes.empty()) std::memcpy(field.data(), bytes.data(), bytes.size());
  return std::nullopt;
}

std::optional<std::string> TakePort(std::string_view value, std::uint16_t& port) {
  unsigned v = 0;
  bool ok = !value.empty() && value.size() <= 5;
  for (char c : value) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (!ok || v > 65535) return std::string("нужно целое число от 0 до 65535");
  port = static_cast<std::uint16_t>(v);
  return std::nullopt;
}

}  // namespace

MqtGroup ParseMqtStartValues(std::string_view text, std::vector<std::string>* warnings) {
  MqtGroup m = kBuiltInMqt;
  const auto warn = [&](int line, const std::string& what) {
    if (warnings) warnings->push_back("строка " + std::to_string(line) + ": " + what);
  };
  std::size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    ++number;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // The line is not repeated: it may be a password typed without its key.
      warn(number, "нет знака «=», строка пропущена");
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    // A value that doesn't fit keeps the built-in one: a broken start file must not give the
    // window texts that its own validation would refuse.
    std::optional<std::string> refusal;
    if (key == "mqlw") {
      refusal = TakeText(value, kShortTextChars, m.mqlw);
    } else if (key == "mqpw") {
      refusal = TakeText(value, kShortTextChars, m.mqpw);
    } else if (key == "mqsr") {
      refusal = TakeText(value, kServerTextChars, m.mqsr);
    } else if (key == "mqpt") {
      refusal = TakePort(value, m.mqpt);
    } else if (key == "mqlm") {
      refusal = TakeText(value, kShortTextChars, m.mqlm);
    } else if (key == "mqpm") {
      refusal = TakeText(value, kShortTextChars, m.mqpm);
    } else {
      // Not repeated either: whatever stands before the "=" may be a mistyped password.
      warn(number, "неизвестный ключ, строка пропущена");
      continue;
    }
    if (refusal) warn(number, std::string(key) + ": значение не принято (" + *refusal + "), остаётся встроенное");
  }
  return m;
}

MqtStartValues ReadMqtStartValues(const std::string& path) {
  MqtStartValues out{kBuiltInMqt, {}};
  if (path.empty()) return out;
  const SmallFile file = ReadSmallFile(path, kStartValuesMaxBytes);
  if (file.status == SmallFile::Status::Missing) return out;
  if (file.status == SmallFile::Status::Failed) {
    out.warnings.push_back(path + ": не прочитан (" + file.reason + "); действуют встроенные значения");
    return out;
  }
  if (file.othersMayRead) {
    // As ssh does for its keys: the file holds the Wi-Fi and MQTT passwords.
    out.warnings.push_back(path + ": файл с паролями могут читать и другие пользователи; " +
                           "оставьте его только себе: chmod 600 " + path);
  }
  std::vector<std::string> lines;
  out.values = ParseMqtStartValues(file.text, &lines);
  for (const std::string& line : lines) out.warnings.push_back(path + ": " + line);
  return out;
}

MqtGroup LoadMqtStartValues(const std::string& path) { return ReadMqtStartValues(path).values; }

std::vector<std::string> InitMqtStartValues() {
  MqtStartValues start = ReadMqtStartValues(MqtStartValuesPath());
  Settings.MQT = start.values;
  return std::move(start.warnings);
}

// ----- sensor ids -----

std::uint8_t Crc8Table(std::uint8_t index) { return kCrcTable[index]; }

bool Rom_crc_ok(const std::uint8_t rom[8]) {
  std::uint8_t crc = 0;
  for (int i = 7; i >= 1; --i) crc = kCrcTable[crc ^ rom[i]];
  return crc == rom[0];
}

bool Rom_crc_ok(std::uint64_t rom) {
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(rom >> (8 * i));
  return Rom_crc_ok(bytes);
}

}  // namespace kvor
