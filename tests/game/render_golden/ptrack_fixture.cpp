// The race world's small hand-made track models, compiled into this binary
// as well (the wall scrape needs a wall; the car effects need ground).
#include "game/world/ptrack_fixture.cpp"
