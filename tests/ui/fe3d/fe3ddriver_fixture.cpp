// The picture back-end harness the figure tests stand on, compiled into
// this binary as well.
#include "platform/gx_gl/golden_fixture.cpp"
