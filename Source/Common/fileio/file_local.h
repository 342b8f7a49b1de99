// File module internals shared by the request engine and its console layer.
#pragma once
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"

struct FileStreamInfo_t {
  uintptr_t handle;  // back-end handle: disc slot + 1, card file number
  s32 device;
  s32 size;
  volatile s32 valid;
  volatile s32 position;
  s32 nextposition;
  char* filename;
  s32 access;
  s32 openmode;
};

enum : s32 {
  FILE_ASYNC_REQUEST_TYPE_NONE = 0,
  FILE_ASYNC_REQUEST_TYPE_READ = 1,
  FILE_ASYNC_REQUEST_TYPE_WRITE = 2,
};
enum : s32 {
  FILE_ASYNC_REQUEST_PENDING = 0,
  FILE_ASYNC_REQUEST_PROCESSING = 1,
  FILE_ASYNC_REQUEST_DONE = 2,
};

struct FileAsyncRequest_t {
  s32 type;
  s32 state;
  u8 (*callback)(s32 size, s32 error, void* userdata);
  void* userdata;
  s32 stream;
  s32 position;
  char* buffer;
  s32 size;
  s32 priority;
  // Host additions: list links and the byte count a synchronous back-end
  // reported when the block started.
  FileAsyncRequest_t* pNext;
  FileAsyncRequest_t* pPrev;
  s32 performed;
  u8 inUse;
};

struct FileRequest_t {
  s32 Stream;
  char* pBuffer;
  s32 FileSize;
  s32 BlockSize;
  s32 Priority;
  FileBlockCallbackT pUserBlockCallback;
  FileCallbackT pCallback;
  void* pUserData;
  FileAsyncRequest_t* pAsyncRequest;
  s32 BytesSoFar;
  u8 bIsCyclicBuffer;
  // Host additions: bytes actually moved and the pool's in-use mark.
  s32 BytesDone;
  u8 inUse;
};

struct FileAsyncParm_t {
  volatile s32 NumBytes;
  volatile u8 Done;
  volatile s32 Error;
};

inline constexpr s32 FILE_REQUEST_POOL_SIZE = 64;

extern u32 File_ModuleActive;
extern FileInitParmT File_InitParms;
extern FileStreamInfo_t* File_StreamInfo;
extern SysCriticalSection_t* File_HandleInUseCS;
extern u32 File_uMemFlags;
extern FilevDeviceList_t* _File_CurrentvDeviceList;
extern FileAsyncRequest_t* _pFile_CurRequest;

// True when stream names an open slot.
bool FileStreamValid(s32 stream);

// Finishes the current disc request; error 0 on success.
void _FileProcessRequestFinishError(FileAsyncRequest_t* pRequest, s32 bytes, u32 error);

// ---- console layer (Source/NGC/fileio) -------------------------------------
u32 FileLLInit(const FileInitParmT* pInitParm);
// Stops what FileLLInit started (the disc completion thread).
void FileLLShutdown();
s32 FileOpenhDevice(const char* filename, s32 hDevice, const char* hPath);
u32 FileCloseStream(s32 stream);
s32 FilePerformRead(s32 stream, s32 position, char* buffer, s32 size);
s32 FilePerformWrite(s32 stream, s32 position, const char* buffer, s32 size);
// Called on the disc completion thread: 1 when the read succeeded, 0 when not.
void _FileCDVDCallback(s32 ok);
