// The `snd` script device: plays sounds through the engine sound facade from
// a script, one line a word, carried out on the main thread at the next frame:
//
//   N snd init                        start speech (any word does)
//   N snd bank NAME RES               load nsound.dat resource RES in the
//                                     background: a patch bank, or an
//                                     event-module bank
//   N snd patch SOUND BANK INDEX [vol V] [key K]
//   N snd stream NAME FILE RES        queue resource RES of FILE on stream
//                                     NAME (made on first use)
//   N snd stream NAME fade V MS | vol V | purge
//   N snd class NAME CLASS [WORD ...] an instance of a race class (by name)
//   N snd member NAME [WORD ...] | release NAME
//   N snd speech EVENT [PARM ...]     report a speech event (project 1)
//   N snd play [CHANNEL]              ask a speech channel to speak
//
// The sound layer starts the library and the event-module system; the device
// only plays (patch banks into audio-RAM heap 8, event-module banks into heap
// 1). When nothing else has, it starts speech (database 42, banks of 43,
// phrases streamed from nspchdat.dat on one stream).
#pragma once

void SndDeviceRegisterScript();
// Main thread, once a frame: carries out the lines due.
void SndDeviceProcess();
// Stops what the device started (program shutdown).
void SndDeviceShutdown();
