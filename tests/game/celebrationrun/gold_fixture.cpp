// The picture back-end harness (comparison, thresholds, failure pictures),
// compiled into this binary as well.
#include "platform/gx_gl/golden_fixture.cpp"
