// The picture back-end harness (comparison, thresholds, failure pictures and
// the shared GL back end), compiled into this binary as well.
#include "platform/gx_gl/golden_fixture.cpp"
