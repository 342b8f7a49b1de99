// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/GCmp/gcmp.h"

namespace {
// Stands in for the resource, resource-manager and shared-memory calls by passing each call's name
// to one shared table object. Arguments are dropped, so no file is opened and no buffer is handed
// out: pointer results are null, and numeric results are whatever the table returns. Only the
// start and stop calls do real work, bringing the compression front end up and down.
constexpr AbsentCallT kCalls[] = {
    {"ResInit", ABSENT_FREE, "Res"},
    {"ResShutdown", ABSENT_FREE, "Res"},
    {"ResQuickloadInit", ABSENT_FREE, "Res"},
    {"ResQuickloadShutdown", ABSENT_FREE, "Res"},
    {"ResQuickloadOpenDevice", ABSENT_FREE, "Res"},
    {"ResQuickloadClose", ABSENT_FREE, "Res"},
    {"ResTrackLabel", ABSENT_FREE, "Res"},
    {"ResSetMemAllocFlags", ABSENT_FREE, "Res"},
    {"ResLoad", ABSENT_FREE, "Res"},
    {"ResUnLoad", ABSENT_FREE, "Res"},
    {"ResIsLoaded", ABSENT_FREE, "Res"},
    {"ResManOpenResource", ABSENT_FREE, "ResMan"},
    {"ResManCloseResource", ABSENT_FREE, "ResMan"},
    {"ResManGetResource", ABSENT_FREE, "ResMan"},
    {"SharedMemInit", ABSENT_FREE, "SharedMem"},
    {"SharedMemShutdown", ABSENT_FREE, "SharedMem"},
    {"SharedMemInitMem", ABSENT_FREE, "SharedMem"},
    {"SharedMemShutdownMem", ABSENT_FREE, "SharedMem"},
    {"SharedMemLockBuffer", ABSENT_FREE, "SharedMem"},
    {"SharedMemUnlockBuffer", ABSENT_FREE, "SharedMem"},
    {"SharedMemGetBufferSize", ABSENT_FREE, "SharedMem"},
};
// Bodies below pass their own name as text, spelled as in their kCalls row, so a rename or a new
// call has to change both places.
AbsentTableC g_absent(1, "Engine core (provisional)", "Source/Common/Resource", kCalls);
}  // namespace

// The compression front end is built: the resource manager starts and stops it.
u32 ResInit(u32) {
  // The check leaves a front end that is already running as it is, so a repeated ResInit does not
  // start it twice.
  if (!GCmpIsActive()) GCmpInit(0);
  return u32(g_absent.Call("ResInit"));
}
u32 ResShutdown() {
  u32 r = u32(g_absent.Call("ResShutdown"));
  // Stops the front end whenever it is active, even if something other than ResInit started it.
  // The result is taken beforehand, so it reflects the table's answer alone.
  if (GCmpIsActive()) GCmpShutdown();
  return r;
}
u32 ResQuickloadInit(u32) { return u32(g_absent.Call("ResQuickloadInit")); }
u32 ResQuickloadShutdown() { return u32(g_absent.Call("ResQuickloadShutdown")); }
u32 ResQuickloadOpenDevice(const char*, s32) { return u32(g_absent.Call("ResQuickloadOpenDevice")); }
u32 ResQuickloadClose(const char*) { return u32(g_absent.Call("ResQuickloadClose")); }
void ResTrackLabel(const char*) { g_absent.Call("ResTrackLabel"); }
u32 ResSetMemAllocFlags(u32) { return u32(g_absent.Call("ResSetMemAllocFlags")); }
void* ResLoad(ResFileT*, u32, u32) {
  g_absent.Call("ResLoad");
  // Null is what callers treat as a failed load: the resource backend's first read then sets
  // RESIO_ERROR and returns QDB_ERROR_IO_FAILED.
  return nullptr;
}
void ResUnLoad(ResFileT*, u32) { g_absent.Call("ResUnLoad"); }
u32 ResIsLoaded(ResFileT*, u32) { return u32(g_absent.Call("ResIsLoaded")); }
void ResManOpenResource(u32, const char*) { g_absent.Call("ResManOpenResource"); }
void ResManCloseResource(u32) { g_absent.Call("ResManCloseResource"); }
ResFileT* ResManGetResource(u32) {
  g_absent.Call("ResManGetResource");
  // No file is ever registered by ResManOpenResource, so a caller gets null even after opening the
  // same id.
  return nullptr;
}
void SharedMemInit() { g_absent.Call("SharedMemInit"); }
void SharedMemShutdown() { g_absent.Call("SharedMemShutdown"); }
void SharedMemInitMem(u32, u32) { g_absent.Call("SharedMemInitMem"); }
void SharedMemShutdownMem(u32) { g_absent.Call("SharedMemShutdownMem"); }
void* SharedMemLockBuffer(u32, u32) {
  g_absent.Call("SharedMemLockBuffer");
  // Callers must be ready for null here, since no memory stands behind the lock.
  return nullptr;
}
void SharedMemUnlockBuffer(u32, u32) { g_absent.Call("SharedMemUnlockBuffer"); }
u32 SharedMemGetBufferSize(u32) { return u32(g_absent.Call("SharedMemGetBufferSize")); }
