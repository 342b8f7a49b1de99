// The `nsnd` script device: drives the sound layer from a script, one line a
// word, carried out on the main thread at the next frame:
//
//   N nsnd set COLUMN VALUE   writes a column of the sound settings ('LOVM',
//                             'MOCS', 'VFSS', 'VOCS', 'VGNS', 'VUMS', 'NHCS',
//                             'VPSF', quotes optional), then refreshes them
//   N nsnd menu PATCH         a front-end effect
//   N nsnd preview SETTING    the setting's preview, looping on logical
//   N nsnd preview off        stream 5 as the audio screen plays it; or purged
#pragma once

void NSndDeviceRegisterScript();
// Main thread, once a frame: carries out the lines due.
void NSndDeviceProcess();
// Forgets lines not yet carried out (program shutdown).
void NSndDeviceShutdown();
