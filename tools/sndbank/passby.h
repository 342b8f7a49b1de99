// The pass-by bank: whooshes of cars racing past a trackside camera.
#pragma once
#include "sndbank/sndbank.h"

namespace sndbank {

// Patches 1..14 (0 is empty): a car at 150..200 mph passing 15..60 ft out,
// its engine and air rush swept by the doppler and swelling as it passes.
Bank PassbyBank();

}  // namespace sndbank
