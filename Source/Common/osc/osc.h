// Oscilloscope: the frame-timing display, switched off in this game.
#pragma once

// Both do nothing.
void OscInit();
void OscShutdown();
