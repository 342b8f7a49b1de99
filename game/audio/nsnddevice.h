// The `nsnd` script device: drives the sound layer from a script, one line a
// word, carried out on the main thread at the next frame:
//
//   N nsnd set COLUMN VALUE   writes a column of the sound settings ('LOVM',
//                             'MOCS', 'VFSS', 'VOCS', 'VGNS', 'VUMS', 'NHCS',
//                             'VPSF', quotes optional), then refreshes them
//   N nsnd menu PATCH         a front-end effect
//   N nsnd preview SETTING    the setting's preview, looping on logical
//   N nsnd preview off        stream 5 as the audio screen plays it; or purged
//   N nsnd family NAME on|off a family of race sounds on or off (between races)
//   N nsnd trace FILE         race audio's trace, a line a call; "@ FRAME"
//                             before the lines of a later audio frame
//   N nsnd race FILE          the race itself: every car's body each race
//                             tick a frame sees, and every event posted
#pragma once

void NSndDeviceRegisterScript();
// Main thread, once a frame: carries out the lines due.
void NSndDeviceProcess();
// Forgets lines not yet carried out (program shutdown).
void NSndDeviceShutdown();
