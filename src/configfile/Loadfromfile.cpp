#include "configfile/Loadfromfile.h"

#include "settings/Def_global.h"

namespace kvor {

void ResetToDefaults() {
  Settings.TCH = DefaultTch();
  Settings.FST = DefaultFst();
  Settings.HEA = DefaultHea();
  Settings.DIS = DefaultDis();
  for (int n = 1; n <= kSeriesCount; ++n) Settings.OT[static_cast<std::size_t>(n - 1)] = DefaultSeries(n);
  for (int n = 1; n <= kOutputCount; ++n) Settings.DO[static_cast<std::size_t>(n - 1)] = DefaultOutput(n);
  Settings.DI.fill(DefaultInput());
  Settings.PER = DefaultPer();
  Settings.PSK = DefaultPsk();
  Settings.PSA = DefaultPsa();
  Settings.PID = DefaultPid();
  // MQT is left as it is.
}

}  // namespace kvor
