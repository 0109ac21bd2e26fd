// beamcorr: applies an incident-beam correction to a reflection list.
#include "driver/run_driver.h"
#include "textio/run_control.h"

int main() { return beamcorr::textio::runProgram(beamcorr::driver::runDriver); }
