// run_driver.h - the whole run: dialogue, passes over the three files.
#pragma once

namespace beamcorr::driver {

// Runs the console dialogue and the six passes; returns when the trailer has
// been copied. Every failure without a branch ends the process inside.
void runDriver();

}  // namespace beamcorr::driver
