// Loadfromfile: the configuration-file reader and the defaults it starts from.
#pragma once

namespace kvor {

// Puts the defaults into every group of Settings but MQT, which keeps what it holds.
void ResetToDefaults();

}  // namespace kvor
