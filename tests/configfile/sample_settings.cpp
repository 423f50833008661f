/*
 * Builds the sets of settings the tests work with and compares two sets with each other. The
 * changed set starts from the defaults and overwrites each field with a value inside the limits
 * the reader enforces, so that writing and reading it back alters nothing. The comparison walks
 * groups, records and fields through the field tables, which lets it name a difference without
 * code for single fields.
 */
#include "sample_settings.h"

#include <cstring>

#include "configfile/Loadfromfile.h"

namespace kvor::test {

ControllerSettings DefaultSettings() {
  ControllerSettings s{};
  s.MQT = BuiltInMqtStartValues();
  ResetToDefaults(s);
  return s;
}

std::uint64_t RomWithSerial(std::uint64_t serial48) {
  // The family goes into the top byte, the serial into the six bytes below it. The mask keeps a
  // longer serial from changing the family byte.
  const std::uint64_t v = (std::uint64_t{0x28} << 56) | ((serial48 & 0xFFFFFFFFFFFFULL) << 8);
  std::uint8_t crc = 0;
  // Feeds the bytes from the family down to the lowest serial byte. Byte 0 is left out, as it
  // receives the result.
  for (int i = 7; i >= 1; --i) crc = Crc8Table(static_cast<std::uint8_t>(crc ^ static_cast<std::uint8_t>(v >> (8 * i))));
  return v | crc;
}

namespace {

template <std::size_t N> void Text(std::array<std::uint8_t, N>& field, const char* text) {
  // Clears the default text first, so that a shorter one leaves no remains. The text must fit into
  // N bytes; its closing zero is not copied.
  field.fill(0);
  std::memcpy(field.data(), text, std::strlen(text));
}

}  // namespace

ControllerSettings EveryFieldChanged() {
  ControllerSettings s = DefaultSettings();

  TchGroup& t = s.TCH;
  t.chku = 8; t.chni = 7; t.chve = 6; t.chde = 5;
  t.cha1 = 3; t.cha2 = 2; t.cha3 = 1; t.cha4 = 0;
  // All four names have six characters, because the reader turns zero bytes into spaces and a
  // shorter name would come back changed. The final 1 is written as an escape, since a plain digit
  // would be read as part of the hex escape before it.
  Text(t.nma1, "\xCA\xF3\xF5\xED\xFF\x31");  // "Кухня1"
  Text(t.nma2, "Tank-2");
  Text(t.nma3, "\xCF\xE0\xF0 3 ");           // "Пар 3 "
  Text(t.nma4, "Out.44");
  t.coun = 8;
  std::uint64_t* roms[] = {&t.rom1, &t.rom2, &t.rom3, &t.rom4, &t.rom5, &t.rom6, &t.rom7, &t.rom8};
  for (int i = 0; i < 8; ++i) *roms[i] = RomWithSerial(0x0102030405ULL * static_cast<std::uint64_t>(i + 1));

  FstGroup& f = s.FST;
  f.fstk = 1500; f.fstc = 1234; f.fstd = 0; f.fsdi = 0; f.fsti = 999; f.fsno = 8;
  f.fsui = 99; f.fsp1 = 65000; f.fsa1 = 1; f.fsa2 = 2; f.fsa3 = 3; f.fsa4 = 1499;

  HeaGroup& h = s.HEA;
  h.hete = 1000; h.hetu = 9; h.hevn = 2; h.hedi = 2; h.hedu = 1;
  h.heu1 = 301; h.heu2 = 502; h.heu3 = 803; h.heu4 = 1004;
  h.heu5 = 1155; h.heu6 = 1506; h.heu7 = 1857; h.heu8 = 2499;
  h.hemf = 2000; h.heof = -150; h.hepw = 9999; h.heno = 1;

  s.DIS.dico = 9;
  s.DIS.dicu = 3;

  static constexpr std::int32_t kEnd[8] = {0, 2, 3, 4, 5, 0, 2, 3};  // never the default 1
  for (int n = 1; n <= kSeriesCount; ++n) {
    OtSeries& o = s.OT[static_cast<std::size_t>(n - 1)];
    const auto k = static_cast<std::uint16_t>(n);
    // Adding or subtracting k tells the series apart while staying within the limits: oper runs
    // from 3599 down to 3592, and ospc reaches 348 of the allowed 350.
    o.otkf = 1; o.osrv = static_cast<std::uint16_t>(90 + k); o.oper = static_cast<std::uint16_t>(3600 - k);
    o.obes = static_cast<std::uint16_t>(1000 - k); o.omis = static_cast<std::uint16_t>(100 + k);
    o.odos = static_cast<std::uint16_t>(500 - k); o.ocvn = 0;
    o.ospc = static_cast<std::uint16_t>(340 + k); o.ostc = static_cast<std::uint16_t>(20 + k);
    o.ospd = static_cast<std::uint16_t>(300 + k); o.ostd = static_cast<std::uint16_t>(10 + k);
    o.omeo = kEnd[n - 1];
    o.optk = static_cast<std::uint16_t>(1250 - k); o.opcg = static_cast<std::uint16_t>(1 + k);
    o.opct = static_cast<std::uint16_t>(9999 - k); o.optm = static_cast<std::uint16_t>(1000 + k);
    o.opdi = static_cast<std::uint8_t>(2 + n % 2);
    o.otst = static_cast<std::uint16_t>(900 - k); o.otsm = 1 + n % 2;
    o.opsd = static_cast<std::uint16_t>(99 - k);
    o.onva = static_cast<std::uint8_t>(n); o.onvo = static_cast<std::uint8_t>(10 - n);
    o.oton = static_cast<std::uint16_t>(1200 + k); o.otof = static_cast<std::uint16_t>(200 + k);
  }

  // These lists fill the members in declaration order, so moving a member within its struct gives
  // it another value here.
  s.DO[0] = {7, 1250, 1, 1, 2, 1};
  s.DO[1] = {6, 1249, 2, 1, 0, 1};
  // dity is taken unchecked: distinct values show the inputs apart.
  s.DI[0].dity = 1; s.DI[1].dity = 2; s.DI[2].dity = 3;

  s.PER = {1, 2000, 1};
  s.PSK = {2, 65000, 1, 1, -9, 2000};
  s.PSA = {1, 64000, 2};
  s.PID = {3, 1250, 9999, 1, 5000, 90, 99, 6, 999, 1};

  Text(s.MQT.mqlw, "my-ssid");
  Text(s.MQT.mqpw, "wifi-pass");
  Text(s.MQT.mqsr, "broker.lan");
  s.MQT.mqpt = 1883;
  Text(s.MQT.mqlm, "still");
  Text(s.MQT.mqpm, "mqtt-pass");
  return s;
}

std::vector<std::string> Differences(const ControllerSettings& a, const ControllerSettings& b) {
  std::vector<std::string> out;
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<Group>(g);
    for (int r = 0; r < RecordCount(group); ++r) {
      for (const FieldRef& f : FieldsOf(group)) {
        // Both buffers must hold f.size bytes, so a field may not be larger than 32 bytes.
        std::uint8_t x[32] = {}, y[32] = {};
        GetBytes(RecordOf(a, group, r), f, x, sizeof x);
        GetBytes(RecordOf(b, group, r), f, y, sizeof y);
        if (std::memcmp(x, y, f.size) != 0) {
          std::string name = GroupName(group);
          // Numbered from 1 like the section codes, so record 2 of OT is reported as OT3.
          if (RecordCount(group) > 1) name += std::to_string(r + 1);
          out.push_back(name + "." + f.tag);
        }
      }
    }
  }
  return out;
}

}  // namespace kvor::test
