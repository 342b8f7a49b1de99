// Fixed resource files: five resource files opened by their flow modules and
// reached by index. Shared buffers: large blocks that two systems use in
// turn under a lock that records its owner and a changing sequence number.
#pragma once
#include "platform/types.h"

struct ResFileT;

// Index of a fixed resource file, 0 to 4.
using ResManFileT = u32;
enum : u32 {
  RESMAN_NUM_FILES = 5,
};

struct ResFileLookup_t {
  u32 File;  // equals the entry's position
  const char* Name;
};
// 0 "carparts.dat", 1 "carresFE.dat", 2 "cardata.dat", 3 "effect.dat", 4 "tk_sky.dat".
extern const ResFileLookup_t ResFileLookupTable[RESMAN_NUM_FILES];

// Sets the five handles to null; called once before the flow manager starts.
void ResManInit();
// Opens fixed file i on the default device (sharing it when already open) and
// stores the handle. pName, when given, names the file instead of the table.
// Returns 1; a failed open leaves a null handle and records the code.
u32 ResManOpenResource(ResManFileT i, const char* pName = nullptr);
// Closes one open of fixed file i; the handle is cleared when the file
// closes. Returns 1.
u32 ResManCloseResource(ResManFileT i);
// The handle of fixed file i (null when not open).
ResFileT* ResManGetResource(ResManFileT i);
// Why an open of a disc file failed, from the error code it left, as words
// to follow the file's name: "is missing from the disc (or empty)", "is
// damaged: not a readable resource file", ...
const char* ResManOpenFailure(u32 code);

// ---- shared buffers ---------------------------------------------------------
using SharedMemE = u32;
enum : u32 {
  SHAREDMEM_ANIM_SOUND = 0,
  SHAREDMEM_NUM_BUFFERS = 1,
};
using SharedMemSystemE = u32;
enum : u32 {
  SHAREDMEM_SYSTEM_NONE = 0,
  SHAREDMEM_SYSTEM_SOUND = 1,
  SHAREDMEM_SYSTEM_ANIM = 2,
};

struct SharedMemBuffer_t {
  u32 Address;
  u32 Size;
  u32 LockSequence;
  u32 Owner;
  u8 Locked;
};

// Clears the record table (all buffers absent).
void SharedMemInit();
// Frees every buffer still present.
void SharedMemShutdown();
// Allocates size bytes from the main heap for buffer id; returns the address
// (null when the heap has no room).
void* SharedMemInitMem(SharedMemE id, u32 size);
void SharedMemShutdownMem(SharedMemE id);
void* SharedMemGetBuffer(SharedMemE id);
u32 SharedMemGetBufferSize(SharedMemE id);
// Locks buffer id for system. While the sound layer holds it for another
// system, runs the sound layer's processing until it lets go. Returns the new
// lock sequence (never 0), or 0 when the buffer stays locked.
u32 SharedMemLockBuffer(SharedMemE id, SharedMemSystemE system);
// Releases the lock, whoever holds it; the sequence moves on.
void SharedMemUnlockBuffer(SharedMemE id, SharedMemSystemE system);
u8 SharedMemBufferIsLocked(SharedMemE id);
// The record of buffer id (null for an id out of range).
const SharedMemBuffer_t* SharedMemGetRecord(SharedMemE id);
// The sound layer's per-frame processing, run while waiting for it to release
// a buffer (installed by the sound layer; without one the wait gives 0).
using SharedMemSoundProcessT = void (*)();
SharedMemSoundProcessT SharedMemSetSoundProcess(SharedMemSoundProcessT fn);
