// Oscilloscope: switched off; its start and stop do nothing.
#include "Source/Common/osc/osc.h"

void OscInit() {}
void OscShutdown() {}
