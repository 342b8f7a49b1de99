// Fixed resource files and shared buffers.
#include "Source/Common/Resource/resman.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"

// Keeps two file-scope tables: a handle for each fixed resource file and a record for each shared
// buffer. ResManInit and SharedMemInit clear them without releasing anything, so they belong
// before first use. Opens and closes are passed on to the resource manager, and only the handle is
// kept here. A shared buffer is allocated first and then passed between systems by lock and
// unlock, each of which moves its sequence number on.
const ResFileLookup_t ResFileLookupTable[RESMAN_NUM_FILES] = {
    {0, "carparts.dat"}, {1, "carresFE.dat"}, {2, "cardata.dat"}, {3, "effect.dat"}, {4, "tk_sky.dat"},
};

namespace {
ResFileT* _ResMan_Handles[RESMAN_NUM_FILES];
SharedMemBuffer_t _SharedMem_Buffers[SHAREDMEM_NUM_BUFFERS];
SharedMemSoundProcessT _SharedMem_SoundProcess = nullptr;
}  // namespace

// ---- fixed resource files ----------------------------------------------------
void ResManInit() {
  for (ResFileT*& h : _ResMan_Handles) h = nullptr;
}

// The result is 1 even for a bad index or a failed open, so callers must look at ResManGetResource
// to learn whether there is a file.
u32 ResManOpenResource(ResManFileT i, const char* pName) {
  if (i >= RESMAN_NUM_FILES) return 1;
  const char* name = pName ? pName : ResFileLookupTable[i].Name;
  ResFileT* f = ResOpenDevice(name, FILE_DEVICE_DEFAULT);
  // A failed open keeps an open handle already stored in place.
  if (f || !_ResMan_Handles[i] || !ResGetOpenCount(_ResMan_Handles[i])) _ResMan_Handles[i] = f;
  return 1;
}

// The handle stays in the table; once the file is closed the manager refuses
// it, so a stale handle is an error, never freed memory.
u32 ResManCloseResource(ResManFileT i) {
  if (i >= RESMAN_NUM_FILES) return 1;
  if (_ResMan_Handles[i]) ResClose(_ResMan_Handles[i]);
  return 1;
}

ResFileT* ResManGetResource(ResManFileT i) { return i < RESMAN_NUM_FILES ? _ResMan_Handles[i] : nullptr; }

const char* ResManOpenFailure(u32 code) {
  switch (code) {
    case FILE_ERR_OPEN: return "is missing from the disc (or empty)";
    case FILE_ERR_READ:
    case FILE_ERR_SEEK: return "is damaged: it is shorter than its own tables say";
    case RES_ERR_BAD_FILE: return "is damaged: not a readable resource file";
    case RES_ERR_NOT_ACTIVE: return "cannot be opened: the resource manager is not running";
    default: return "cannot be opened";
  }
}

// ---- shared buffers -----------------------------------------------------------
void SharedMemInit() {
  for (SharedMemBuffer_t& b : _SharedMem_Buffers) b = SharedMemBuffer_t{};
}

void SharedMemShutdown() {
  for (u32 id = 0; id < SHAREDMEM_NUM_BUFFERS; ++id)
    if (_SharedMem_Buffers[id].Address) SharedMemShutdownMem(id);
}

void* SharedMemInitMem(SharedMemE id, u32 size) {
  if (id >= SHAREDMEM_NUM_BUFFERS) return nullptr;
  void* p = MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0);
  SharedMemBuffer_t& b = _SharedMem_Buffers[id];
  // The address is stored in 32 bits and later turned back into a pointer, so the heap must lie in
  // the low 4 GB.
  b.Address = u32(reinterpret_cast<uintptr_t>(p));
  b.Size = p ? size : 0;
  b.Locked = 0;
  b.Owner = SHAREDMEM_SYSTEM_NONE;
  b.LockSequence = 0;
  return p;
}

void SharedMemShutdownMem(SharedMemE id) {
  if (id >= SHAREDMEM_NUM_BUFFERS) return;
  SharedMemBuffer_t& b = _SharedMem_Buffers[id];
  if (b.Address) MemFree(reinterpret_cast<void*>(uintptr_t(b.Address)));
  // The lock and sequence are reset along with the address, so numbers from before do not carry
  // over.
  b = SharedMemBuffer_t{};
}

void* SharedMemGetBuffer(SharedMemE id) {
  return id < SHAREDMEM_NUM_BUFFERS ? reinterpret_cast<void*>(uintptr_t(_SharedMem_Buffers[id].Address)) : nullptr;
}

u32 SharedMemGetBufferSize(SharedMemE id) { return id < SHAREDMEM_NUM_BUFFERS ? _SharedMem_Buffers[id].Size : 0; }

u32 SharedMemLockBuffer(SharedMemE id, SharedMemSystemE system) {
  if (id >= SHAREDMEM_NUM_BUFFERS) return 0;
  SharedMemBuffer_t& b = _SharedMem_Buffers[id];
  // The sound layer lets go from its bank load's completion, which runs
  // inside its processing.
  if (b.Locked && b.Owner != system && b.Owner == SHAREDMEM_SYSTEM_SOUND && _SharedMem_SoundProcess)
    while (b.Locked) _SharedMem_SoundProcess();
  // The lock does not nest: a second request by the system that already holds it also gets 0. Only
  // a lock held by the sound layer is waited for.
  if (b.Locked) return 0;
  b.Locked = 1;
  b.Owner = system;
  // Skips 0 on wrap-around, because 0 tells the caller that the lock failed: 0xFFFFFFFF is
  // followed by 1.
  if (++b.LockSequence == 0) b.LockSequence = 1;
  return b.LockSequence;
}

void SharedMemUnlockBuffer(SharedMemE id, SharedMemSystemE /*system*/) {
  if (id >= SHAREDMEM_NUM_BUFFERS) return;
  SharedMemBuffer_t& b = _SharedMem_Buffers[id];
  // Unlocking a free buffer does nothing and leaves the sequence alone.
  if (b.Locked != 1) return;
  b.Locked = 0;
  // A number from the ended lock no longer matches the record: a lock gives 1, its release makes
  // it 2 and the next lock returns 3.
  if (++b.LockSequence == 0) b.LockSequence = 1;
}

u8 SharedMemBufferIsLocked(SharedMemE id) { return id < SHAREDMEM_NUM_BUFFERS ? _SharedMem_Buffers[id].Locked : 0; }

const SharedMemBuffer_t* SharedMemGetRecord(SharedMemE id) {
  return id < SHAREDMEM_NUM_BUFFERS ? &_SharedMem_Buffers[id] : nullptr;
}

// Returns the previous function so that the caller can put it back. With null installed, a request
// for a buffer held by sound fails at once instead of waiting.
SharedMemSoundProcessT SharedMemSetSoundProcess(SharedMemSoundProcessT fn) {
  SharedMemSoundProcessT old = _SharedMem_SoundProcess;
  _SharedMem_SoundProcess = fn;
  return old;
}
