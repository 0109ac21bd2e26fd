// PROVISIONAL: the passes are being built.
#include "driver/run_driver.h"

#include "textio/run_control.h"

namespace beamcorr::driver {
void runDriver() { textio::enterComputeMode(); }
}  // namespace beamcorr::driver
