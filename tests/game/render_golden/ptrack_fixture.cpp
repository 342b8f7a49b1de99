// The race world's small hand-made track models, compiled into this binary
// as well (the car effects' ground).
#include "game/world/ptrack_fixture.cpp"
