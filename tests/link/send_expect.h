// What the controller must receive: the order of an all-groups send and the report of a packet.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "link/Sender_to_kvor.h"

namespace kvor::testing {

using Expected = std::vector<std::pair<PacketKind, int>>;

// Written out here, not taken from the program's table, so that the table is checked.
inline Expected AllGroupsOrder() {
  using K = PacketKind;
  Expected e = {{K::TCH1, 0}, {K::TCH2, 0}, {K::TCH3, 0}, {K::TCH4, 0}, {K::FST1, 0},
                {K::FST2, 0}, {K::HEA1, 0}, {K::HEA2, 0}, {K::DIS, 0}};
  for (int s = 1; s <= 8; ++s) e.insert(e.end(), {{K::OTA, s}, {K::OTB, s}, {K::OTC, s}});
  e.insert(e.end(), {{K::DO, 1}, {K::DO, 2}, {K::DI, 0}, {K::PER, 0}, {K::PRS, 0}, {K::PID, 0},
                     {K::MQT1, 0}, {K::MQT2, 0}, {K::MQT3, 0}});
  return e;
}

inline std::uint16_t After(std::uint16_t seq) {
  return seq == 0xFFFF ? 1 : static_cast<std::uint16_t>(seq + 1);
}

// The report that carries `kind` with sequence number `seq`: report id 0, then the packet.
inline std::vector<std::uint8_t> ReportOf(PacketKind kind, int param, bool voltmeter,
                                          std::uint16_t seq) {
  ParamPacket p;
  EncodePacket(Settings, kind, param, voltmeter, seq, p);
  std::vector<std::uint8_t> report(1 + sizeof p, 0);
  std::memcpy(report.data() + 1, &p, sizeof p);
  return report;
}

}  // namespace kvor::testing
