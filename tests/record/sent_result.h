// A send as the link reports it, for the tests of the record: every report of `asked` made from
// `s` (the counter advancing as in a real send) and delivered to `device`, but those whose
// numbers (from 0) are in `failed`, which failed for `why`.
#pragma once

#include <algorithm>
#include <vector>

#include "link/Sender_to_kvor.h"
#include "record/SendRecord.h"

namespace kvor {

inline SendResult SentResult(const ControllerSettings& s, const SendRequest& asked, const RecordedDevice& device,
                             const std::vector<int>& failed = {}, LinkError why = LinkError::Unplugged) {
  SendResult r;
  r.asked = asked;
  FoundDevice found;
  found.path = device.path;
  found.name = device.name;
  found.serial = device.serial;
  found.controller = true;
  r.device = found;
  MakePackets(asked, s, [&](ReportResult& report, const ParamPacket&) {
    if (std::find(failed.begin(), failed.end(), static_cast<int>(r.reports.size())) != failed.end()) {
      report.error = why;
    }
    r.reports.push_back(report);
  });
  return r;
}

}  // namespace kvor
