// Disc client: disc file slots, the bounce buffer and the read-completion
// thread. One read is in flight at a time; the submit semaphore guards the
// bounce buffer and the record of the read in flight.
#include "Source/NGC/fileio/fs_cli.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file_local.h"
#include "platform/dvd.h"
#include "platform/os.h"

namespace {

struct CdInfo {
  s32 numfiles;
  void (*libcbfunc)(s32);
  DVDFileInfo* openfiles;
  DVDFileInfo* pfi;
  u8* buf;
  s32 offset;
  s32 bytes;
};

CdInfo Cdinfo;
alignas(32) u8 _CDVDAlignedBuffer[CDVD_BOUNCE_SIZE];
OSSemaphore* _File_SubmitReadRequest = nullptr;
OSSemaphore* _File_ReadSemaphore = nullptr;
OSThread* _CdReadCompleteThread = nullptr;
std::atomic<bool> _CdReadFailed{false};
std::atomic<bool> _CdStopThread{false};
thread_local bool tl_OnCompletionThread = false;

constexpr u32 kCompleteThreadStack = 8192;
constexpr s32 kCompleteThreadPriority = 12;
constexpr s32 kReadPriority = DVD_PRIO_MEDIUM;

DVDFileInfo* SlotOf(s32 handle) {
  if (handle < 1 || handle > Cdinfo.numfiles || !Cdinfo.openfiles) return nullptr;
  return &Cdinfo.openfiles[handle - 1];
}

// A failed read signals too: the completion thread then frees the bounce
// buffer and reports the failure, so later reads never wait forever.
void _fsReadEndFunc(s32 result, DVDFileInfo*) {
  _CdReadFailed = result < 0;
  OSSignalSemaphore(_File_ReadSemaphore);
}

void* _CdReadCompleteThreadFunc(void*) {
  tl_OnCompletionThread = true;
  for (;;) {
    OSWaitSemaphore(_File_ReadSemaphore);
    if (_CdStopThread) break;
    bool ok = !_CdReadFailed;
    if (ok) std::memcpy(Cdinfo.buf, _CDVDAlignedBuffer, size_t(Cdinfo.bytes));
    OSSignalSemaphore(_File_SubmitReadRequest);
    if (Cdinfo.libcbfunc) Cdinfo.libcbfunc(ok ? 1 : 0);
  }
  return nullptr;
}

}  // namespace

bool CDVD_onCompletionThread() { return tl_OnCompletionThread; }

s32 CDVD_init(s32, s32 maxfiles, const char*, void (*cbfunc)(s32)) {
  // A second start (after a shutdown) must not leave the old thread running.
  CDVD_shutdown();
  _CdStopThread = false;
  if (maxfiles < 0) maxfiles = 0;
  std::memset(&Cdinfo, 0, sizeof Cdinfo);
  Cdinfo.openfiles = static_cast<DVDFileInfo*>(
      MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(DVDFileInfo)) * u32(maxfiles ? maxfiles : 1), File_uMemFlags, 0));
  if (Cdinfo.openfiles) std::memset(Cdinfo.openfiles, 0, sizeof(DVDFileInfo) * size_t(maxfiles));
  Cdinfo.numfiles = Cdinfo.openfiles ? maxfiles : 0;
  _File_ReadSemaphore = OSCreateSemaphore(0);
  _File_SubmitReadRequest = OSCreateSemaphore(0);
  _CdReadCompleteThread =
      OSCreateThread(_CdReadCompleteThreadFunc, nullptr, kCompleteThreadStack, kCompleteThreadPriority);
  if (_CdReadCompleteThread) OSResumeThread(_CdReadCompleteThread);
  Cdinfo.libcbfunc = cbfunc;
  OSSignalSemaphore(_File_SubmitReadRequest);
  return Cdinfo.numfiles;
}

void CDVD_shutdown() {
  if (!_CdReadCompleteThread) return;
  // The read in flight lands first: its completion gives the bounce buffer back.
  OSWaitSemaphore(_File_SubmitReadRequest);
  _CdStopThread = true;
  OSSignalSemaphore(_File_ReadSemaphore);
  OSJoinThread(_CdReadCompleteThread, nullptr);
  _CdReadCompleteThread = nullptr;
  OSDestroySemaphore(_File_ReadSemaphore);
  OSDestroySemaphore(_File_SubmitReadRequest);
  _File_ReadSemaphore = _File_SubmitReadRequest = nullptr;
  for (s32 i = 0; i < Cdinfo.numfiles; ++i)
    if (Cdinfo.openfiles[i].length) DVDClose(&Cdinfo.openfiles[i]);
  if (Cdinfo.openfiles) MemFree(Cdinfo.openfiles);
  std::memset(&Cdinfo, 0, sizeof Cdinfo);
}

s32 CDVD_normalise(const char* filename, char* out) {
  if (*filename == '/') ++filename;
  size_t n = std::strlen(filename);
  // Names must stay below 64 characters; longer ones are refused, not cut.
  if (n >= size_t(CDVD_NAME_SIZE)) return 0;
  for (size_t i = 0; i < n; ++i) {
    char c = filename[i];
    out[i] = c == '\\' ? '/' : char(std::toupper(static_cast<unsigned char>(c)));
  }
  out[n] = 0;
  return 1;
}

s32 CDVD_open(const char* filename, s32, s32* handle) {
  *handle = 0;
  char name[CDVD_NAME_SIZE];
  if (!filename || !CDVD_normalise(filename, name)) return 0;
  for (s32 i = 0; i < Cdinfo.numfiles; ++i) {
    if (Cdinfo.openfiles[i].length != 0) continue;
    *handle = i + 1;
    // A missing file leaves the length at 0: the slot stays free.
    if (!DVDOpen(name, &Cdinfo.openfiles[i])) Cdinfo.openfiles[i].length = 0;
    else if (Cdinfo.openfiles[i].length == 0) DVDClose(&Cdinfo.openfiles[i]);
    return 1;
  }
  return 0;
}

s32 CDVD_close(s32 handle) {
  DVDFileInfo* fi = SlotOf(handle);
  if (!fi || fi->length == 0) return 0;
  DVDClose(fi);
  fi->length = 0;
  return 0;
}

s32 CDVD_read(s32 handle, void* buf, s32 offset, s32 bytes) {
  DVDFileInfo* fi = SlotOf(handle);
  if (!fi || fi->length == 0 || !buf) return 0;
  s32 length = s32(fi->length);
  if (offset < 0 || offset >= length) return 0;
  if (bytes > length - offset || bytes <= 0) bytes = length - offset;
  // The bounce buffer bounds a block.
  if (bytes > CDVD_BOUNCE_SIZE) return 0;
  OSWaitSemaphore(_File_SubmitReadRequest);
  Cdinfo.buf = static_cast<u8*>(buf);
  Cdinfo.pfi = fi;
  Cdinfo.offset = offset;
  Cdinfo.bytes = bytes;
  s32 rounded = (bytes + 31) & ~31;
  if (!DVDReadAsyncPrio(fi, _CDVDAlignedBuffer, rounded, offset, _fsReadEndFunc, kReadPriority)) {
    OSSignalSemaphore(_File_SubmitReadRequest);
    return 0;
  }
  return bytes;
}

s32 CDVD_getattrfromhandle(s32 handle, const char*, s32* size) {
  DVDFileInfo* fi = SlotOf(handle);
  s32 len = fi ? s32(fi->length) : 0;
  if (size) *size = len;
  return len;
}
