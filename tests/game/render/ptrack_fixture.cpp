// The race world's small hand-made track models, compiled into this binary
// as well (the particle budget reads the visibility of a car's slice).
#include "game/world/ptrack_fixture.cpp"
