// Fixed resource files: five resource files opened by their flow modules and
// reached by index.
#pragma once
#include "platform/types.h"

// Sets the five handles to null; called once before the flow manager starts.
void ResManInit();

struct ResFileT;

// Opens a fixed resource file in a slot.
void ResManOpenResource(u32 index, const char* pName);
// Closes a fixed resource file.
void ResManCloseResource(u32 index);
// The open fixed resource file of a slot, or null.
ResFileT* ResManGetResource(u32 index);
// Starts the shared buffers.
void SharedMemInit();
// Stops the shared buffers.
void SharedMemShutdown();
// Allocates a shared buffer.
void SharedMemInitMem(u32 buffer, u32 size);
// Frees a shared buffer.
void SharedMemShutdownMem(u32 buffer);
// Locks a shared buffer for a system; its address.
void* SharedMemLockBuffer(u32 buffer, u32 system);
// Unlocks a shared buffer.
void SharedMemUnlockBuffer(u32 buffer, u32 system);
// The byte size of a shared buffer.
u32 SharedMemGetBufferSize(u32 buffer);
