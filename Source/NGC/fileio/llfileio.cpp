// Console layer of the file module: which devices this console has, opening
// and closing streams on them, and block transfers to their back-ends.
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file_local.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/NGC/fileio/filehost.h"
#include "Source/NGC/fileio/filemc.h"
#include "Source/NGC/fileio/fs_cli.h"

// Opens streams by turning a device code and a name into a back-end handle and storing it in a
// free entry of File_StreamInfo; the entry's index is the stream number used from then on. Reads
// and writes carry their own position and switch on the entry's device to reach the disc, card or
// host back-end. FileLLInit starts the back-ends, so it comes before the first open. Failures are
// mostly reported as a negative result, with the reason passed to SysSetLastErrorFunc.
u8 _File_HostActive = 0;

namespace {

constexpr s32 kFullNameSize = 128;

// Root, prefix and name into a cleared 128-byte buffer; 0 if they do not fit.
s32 FileCreateAbsoluteFileName(s32 device, const char* path, const char* name, char* out) {
  std::memset(out, 0, kFullNameSize);
  const char* root;
  switch (device & FILE_DEVICE_MASK) {
    case FILE_DEVICE_CD: root = File_InitParms.CDRootPath; break;
    case FILE_DEVICE_HARDDRIVECACHE: root = File_InitParms.ConsoleHDCacheRootPath; break;
    case FILE_DEVICE_PC: root = File_InitParms.PCRootPath; break;
    case FILE_DEVICE_USER: root = File_InitParms.UserRootPath; break;
    default: root = File_InitParms.PCRootPath; break;
  }
  // snprintf returns the length the text needed, so 128 or more means it was cut. A root of 20, a
  // path of 30 and a name of 77 characters make 127 and fit with the terminator; one more is
  // refused.
  s32 n = std::snprintf(out, kFullNameSize, "%.127s%s%s", root, path ? path : "", name);
  if (n < 0 || n >= kFullNameSize) {
    std::memset(out, 0, kFullNameSize);
    return 0;
  }
  return 1;
}

// Closes a back-end file that no stream took.
void CloseBackEnd(s32 device, uintptr_t handle) {
  switch (device) {
    case FILE_DEVICE_CD: CDVD_close(s32(handle)); break;
    case FILE_DEVICE_MEMORYCARD:
    case FILE_DEVICE_HARDDRIVECACHE: FileMCClose(s32(handle)); break;
    case FILE_DEVICE_PC: FileHostClose(s32(handle)); break;
    default: break;
  }
}

s32 _FileOpenStream(const char* filename, s32 device, uintptr_t handle, s32 size, s32 access) {
  // The handle belongs to this function from here on, and each failing path closes it. A length
  // below 1 counts as a failed open, so an empty file gets no stream.
  if (size < 1) {
    CloseBackEnd(device, handle);
    SysSetLastErrorFunc(FILE_ERR_OPEN);
    return -1;
  }
  for (u32 i = 0; i < File_InitParms.uMaxOpenFiles; ++i) {
    FileStreamInfo_t& s = File_StreamInfo[i];
    if (s.valid) continue;
    // The entry needs its own copy of the name because FileOpenhDevice passes a buffer on its
    // stack for disc files. FileCloseStream frees the copy.
    size_t len = std::strlen(filename);
    char* copy = static_cast<char*>(MemHAllocMem(MEM_HEAP_MAIN, u32(len + 1), File_uMemFlags, 0));
    if (!copy) {
      CloseBackEnd(device, handle);
      return -1;
    }
    std::memcpy(copy, filename, len + 1);
    s.handle = handle;
    s.device = device;
    s.size = size;
    s.position = 0;
    s.nextposition = 0;
    s.filename = copy;
    s.access = access;
    s.valid = 1;
    SysSetLastErrorFunc(0);
    return s32(i);
  }
  // No stream slot: the back-end file is released again.
  CloseBackEnd(device, handle);
  SysSetLastErrorFunc(FILE_ERR_NO_STREAM);
  return -1;
}

}  // namespace

void FileLLShutdown() { CDVD_shutdown(); }

u32 FileLLInit(const FileInitParmT* pInitParm) {
  _File_HostActive = 1;
  FilevDeviceList_t* list = FileGetDeviceList();
  bool found = false;
  // At most 8 lists of 8 devices are searched. The first disc entry ends both loops, so the disc
  // client is started once even if several lists name it.
  for (s32 v = 0; v < list->NumvDevices && v < 8 && !found; ++v) {
    FilevDevice_t* vd = list->List[v];
    if (!vd) continue;
    for (s32 i = 0; i < vd->NumDevices && i < 8; ++i)
      if (vd->hDeviceList[i] == FILE_DEVICE_CD) {
        CDVD_init(s32(pInitParm->uMaxOpenFiles), s32(pInitParm->uMaxFiles), "", _FileCDVDCallback);
        _File_HostActive = 0;
        found = true;
        break;
      }
  }
  FileMCInit();
  if (pInitParm->bAllowHostAccess) FileHostInit();
  return 0;
}

s32 FileOpenhDevice(const char* filename, s32 hDevice, const char* hPath) {
  char full[kFullNameSize];
  switch (hDevice) {
    case FILE_DEVICE_CD: {
      if (!FileCreateAbsoluteFileName(hDevice, hPath, filename, full)) break;
      s32 handle = 0;
      // Disc handles are slot + 1, which leaves 0 free to mean that nothing was opened.
      if (!CDVD_open(full, 0, &handle) || handle == 0) break;
      s32 size = 0;
      // If no length can be had, size is 0 and _FileOpenStream closes the handle and fails.
      CDVD_getattrfromhandle(handle, full, &size);
      return _FileOpenStream(full, hDevice, uintptr_t(handle), size, 0);
    }
    case FILE_DEVICE_MEMORYCARD:
    case FILE_DEVICE_HARDDRIVECACHE: {
      s32 port = FileMCGetPort(hDevice);
      s32 slot = FileMCGetSlot(hDevice);
      s32 h = FileMCOpen(port, slot, filename, 3, 0, 0);
      // Only a file that is truly missing may be created; an existing save
      // that failed to open is never deleted by the fallback.
      if (h < 0 && FileMCLastOpenResult() == CARD_RESULT_NOFILE) h = FileMCOpen(port, slot, filename, 3, 1, 0);
      if (h < 0) break;
      // The length comes from the card layer's current-file record, so it is read straight after
      // the open, before another card call.
      return _FileOpenStream(filename, hDevice, uintptr_t(h), s32(FileMCCurrentInfo().Stat.length), 3);
    }
    case FILE_DEVICE_PC: {
      if (!FileCreateAbsoluteFileName(hDevice, hPath, filename, full)) break;
      FileHostOpen(full, 0);
      break;  // the host returns no handle
    }
    case FILE_DEVICE_PC_WRITE:
      SysSetLastErrorFunc(0);
      return FileOpenWriteStream(filename);
    default:
      SysSetLastErrorFunc(FILE_ERR_NO_DEVICE);
      return -1;
  }
  SysSetLastErrorFunc(FILE_ERR_OPEN);
  return -1;
}

u32 FileCloseStream(s32 stream) {
  if (!FileStreamValid(stream)) return SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
  FileStreamInfo_t& s = File_StreamInfo[stream];
  MemFree(s.filename);
  s.filename = nullptr;
  s.valid = 0;
  // Clearing valid leaves device and handle in the entry, so the back-end file can still be
  // reached here.
  CloseBackEnd(s.device, s.handle);
  return SysSetLastErrorFunc(0);
}

// The stream number is not checked here, so the caller passes one that is open. For the disc, the
// result counts bytes issued: the buffer is filled later, when the completion thread finishes the
// read.
s32 FilePerformRead(s32 stream, s32 position, char* buffer, s32 size) {
  FileStreamInfo_t& s = File_StreamInfo[stream];
  switch (s.device) {
    case FILE_DEVICE_CD: {
      s32 n = CDVD_read(s32(s.handle), buffer, position, size);
      // Disc reads are all or nothing: a shorter count is an error. The card branch below returns
      // whatever count it gets, if not negative.
      if (n != size) {
        SysSetLastErrorFunc(FILE_ERR_READ);
        return -1;
      }
      return n;
    }
    case FILE_DEVICE_MEMORYCARD:
    case FILE_DEVICE_HARDDRIVECACHE: {
      // FileMCRead takes no position, so the seek has to come first.
      if (FileMCSeek(s32(s.handle), position, FILE_SEEK_START) < 0) {
        SysSetLastErrorFunc(FILE_ERR_READ);
        return -1;
      }
      s32 n = FileMCRead(s32(s.handle), buffer, size);
      if (n < 0) {
        SysSetLastErrorFunc(FILE_ERR_READ);
        return -1;
      }
      return n;
    }
    case FILE_DEVICE_PC:
      FileHostSeek(s32(s.handle), position, FILE_SEEK_START);
      FileHostRead(s32(s.handle), buffer, size);
      return size;
    default:
      SysSetLastErrorFunc(FILE_ERR_READ);
      return -1;
  }
}

s32 FilePerformWrite(s32 stream, s32 position, const char* buffer, s32 size) {
  FileStreamInfo_t& s = File_StreamInfo[stream];
  // The lock keeps the seek and the write together, so another write on this stream cannot move
  // the position between them. There is no early return below, so the exit call is reached in each
  // case.
  SysEnterCriticalSectionFunc(&File_HandleInUseCS[stream]);
  s32 result = 0;
  switch (s.device) {
    case FILE_DEVICE_MEMORYCARD:
    case FILE_DEVICE_HARDDRIVECACHE:
      if (FileMCSeek(s32(s.handle), position, FILE_SEEK_START) < 0) {
        result = -1;
      } else {
        result = FileMCWrite(s32(s.handle), buffer, size);
      }
      if (result < 0) SysSetLastErrorFunc(FILE_ERR_WRITE);
      break;
    case FILE_DEVICE_CD:
    case FILE_DEVICE_PC:
      FileHostSeek(s32(s.handle), position, FILE_SEEK_START);
      FileHostWrite(s32(s.handle), buffer, size);
      result = size;
      break;
    default: result = 0; break;
  }
  SysExitCriticalSectionFunc(&File_HandleInUseCS[stream]);
  return result;
}

// Gives -1 for a bad stream and 0 for devices other than the disc, so 0 does not show that a file
// is empty.
s32 FileGetSize(s32 stream) {
  if (!FileStreamValid(stream)) {
    SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
    return -1;
  }
  FileStreamInfo_t& s = File_StreamInfo[stream];
  if (s.device != FILE_DEVICE_CD) return 0;
  s32 size = 0;
  return CDVD_getattrfromhandle(s32(s.handle), s.filename, &size);
}

s32 FileOpenWriteStream(const char*) { return 0; }
s32 FileCompareModificationTime(s32, s32) { return 0; }
s32 FileSetLength(s32, s32) { return 0; }

// Asking has side effects: each call also polls for a console reset and for a pending file error.
u8 FileHostCheckActive() {
  SysCheckReset();
  FileAsyncCheckError();
  return _File_HostActive;
}
