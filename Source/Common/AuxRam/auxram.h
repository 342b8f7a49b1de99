// Auxiliary-RAM service: starts the auxiliary-RAM library and its transfer
// queue, and copies blocks between main memory and auxiliary RAM, waiting for
// each transfer to complete.
#pragma once
#include "platform/types.h"

// Starts the library and the transfer queue; returns the first auxiliary-RAM
// address free for the program.
u32 AuxRamInit();
// Copies length bytes from main memory to aux-RAM address aramAddr; returns
// when the transfer has completed (posting it again every 2 seconds).
void AuxRamUpload(u32 aramAddr, const void* mainAddr, u32 length);
// Copies length bytes from aux-RAM address aramAddr to main memory; waits.
void AuxRamDownload(void* mainAddr, u32 aramAddr, u32 length);
