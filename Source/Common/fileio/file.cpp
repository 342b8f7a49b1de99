// File module: streams, device lists and the asynchronous request queue.
//
// [SECTION] state and helpers
// [SECTION] start-up and device lists
// [SECTION] opening, closing, seeking
// [SECTION] request queue
// [SECTION] submitting transfers
// [SECTION] synchronous calls
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file_local.h"
#include "Source/Common/fileio/fileasync.h"
#include "platform/os.h"

// ---------------------------------------------------------------------------
// [SECTION] state and helpers
// ---------------------------------------------------------------------------
u32 File_ModuleActive = 0;
FileInitParmT File_InitParms;
// Indexed by stream number, with uMaxOpenFiles entries, in parallel with File_HandleInUseCS; both
// live from FileInit to FileShutdown.
FileStreamInfo_t* File_StreamInfo = nullptr;
SysCriticalSection_t* File_HandleInUseCS = nullptr;
u32 File_uMemFlags = 0;
FilevDeviceList_t* _File_CurrentvDeviceList = nullptr;
// The block handed to a back-end last, or null once it has finished. _FileCDVDCallback gets no
// request argument and relies on this to find its node.
FileAsyncRequest_t* _pFile_CurRequest = nullptr;

namespace {

const char* const File_ModuleName = "FileIO";

// The list lock guards the node pool, the priority list and the node states. File_RequestListCS
// guards the claiming and freeing of transfer records. TransferFree takes it while the list lock
// is held, so code holding File_RequestListCS must not then ask for the list lock.
SysCriticalSection_t File_AsyncRequestListCS;
SysCriticalSection_t File_RequestListCS;
SysCriticalSection_t File_AsyncThreadActiveCS;

FileAsyncRequest_t* File_pAsyncRequestPool = nullptr;  // 64 nodes
// Pending and in-flight nodes share this list; a node stays linked between the blocks of its
// transfer.
FileAsyncRequest_t* File_pAsyncRequestList = nullptr;  // head of the priority list
FileRequest_t* File_pFileRequestList = nullptr;        // 64 transfer records

s32 _File_DefaultDevice = 0;
s32 File_NumOpenFiles = 0;
s32 File_MaxOpenFilesSeen = 0;

FilevDevice_t _File_DefaultvDevicePath = {{FILE_DEVICE_PC}, {""}, 1};
FilevDeviceList_t _File_DefaultvDeviceList = {{&_File_DefaultvDevicePath}, 1};

// Depth of the request-list lock held by this thread. A thread that holds it
// must never spin for a free node: the nodes are freed under the same lock.
thread_local s32 tl_ListLockDepth = 0;

// Calls nest on one thread, for example _FileCDVDCallback into _FileProcessRequestFinishError, so
// this depends on a critical section its owner can enter again.
void ListLock() {
  SysEnterCriticalSectionFunc(&File_AsyncRequestListCS);
  ++tl_ListLockDepth;
}
void ListUnlock() {
  --tl_ListLockDepth;
  SysExitCriticalSectionFunc(&File_AsyncRequestListCS);
}

s32 StreamDevice(s32 stream) { return File_StreamInfo[stream].device; }

// Back-ends that finish a block inside the start call; the polling step
// completes their nodes.
bool IsSynchronousDevice(s32 device) { return device != FILE_DEVICE_CD; }

}  // namespace

// The active flag and the range are tested before the array is touched, so a negative number or a
// call before FileInit yields false.
bool FileStreamValid(s32 stream) {
  return File_ModuleActive && stream >= 0 && u32(stream) < File_InitParms.uMaxOpenFiles &&
         File_StreamInfo[stream].valid;
}

// ---------------------------------------------------------------------------
// [SECTION] start-up and device lists
// ---------------------------------------------------------------------------
u32 FileInit(const FileInitParmT* pInitParms) {
  if (File_ModuleActive) return SysSetLastErrorFunc(FILE_ERR_ALREADY_ACTIVE);
  (void)File_ModuleName;
  File_InitParms = *pInitParms;
  u32 n = File_InitParms.uMaxOpenFiles;
  File_StreamInfo = static_cast<FileStreamInfo_t*>(MemAllocMem(u32(sizeof(FileStreamInfo_t)) * n, 0, 0));
  File_HandleInUseCS =
      static_cast<SysCriticalSection_t*>(MemAllocMem(u32(sizeof(SysCriticalSection_t)) * n, 0, 0));
  // With n = 0 a null array is no failure, since no stream number is valid then.
  if ((n && (!File_StreamInfo || !File_HandleInUseCS))) return SysSetLastErrorFunc(SysGetLastError());
  std::memset(File_StreamInfo, 0, sizeof(FileStreamInfo_t) * n);
  std::memset(File_HandleInUseCS, 0, sizeof(SysCriticalSection_t) * n);
  for (u32 i = 0; i < n; ++i) SysInitCriticalSectionFunc(&File_HandleInUseCS[i]);
  SysInitCriticalSectionFunc(&File_AsyncThreadActiveCS);

  File_pAsyncRequestPool = static_cast<FileAsyncRequest_t*>(
      MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(FileAsyncRequest_t)) * FILE_REQUEST_POOL_SIZE, 0, 0));
  File_pFileRequestList = static_cast<FileRequest_t*>(
      MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(FileRequest_t)) * FILE_REQUEST_POOL_SIZE, 0, 0));
  std::memset(File_pAsyncRequestPool, 0, sizeof(FileAsyncRequest_t) * FILE_REQUEST_POOL_SIZE);
  std::memset(File_pFileRequestList, 0, sizeof(FileRequest_t) * FILE_REQUEST_POOL_SIZE);
  File_pAsyncRequestList = nullptr;
  SysInitCriticalSectionFunc(&File_AsyncRequestListCS);
  SysInitCriticalSectionFunc(&File_RequestListCS);
  // A list chosen through FileSetDeviceList before start-up is kept.
  if (!_File_CurrentvDeviceList) _File_CurrentvDeviceList = &_File_DefaultvDeviceList;

  FileLLInit(&File_InitParms);
  File_uMemFlags = 0;
  File_NumOpenFiles = 0;
  // Set after the pools, locks and lower layer are ready, because FileStreamValid and
  // FileOpenFileDevice refuse work until then.
  File_ModuleActive = 1;
  // Blocking waits anywhere in the engine show the disc-error screen.
  SysSetDiscErrorCheck(FileAsyncCheckError);
  return SysSetLastErrorFunc(0);
}

u32 FileShutdown() {
  if (!File_ModuleActive) return SysSetLastErrorFunc(FILE_ERR_NOT_ACTIVE);
  // Cleared before anything is torn down, so that stream checks fail from here on and do not read
  // arrays about to be freed.
  File_ModuleActive = 0;
  // Another check installed since stays.
  SysDiscErrorCheckFunc prev = SysSetDiscErrorCheck(nullptr);
  // The installed check can be learned only by swapping it out, so a foreign one is put back
  // afterwards.
  if (prev != FileAsyncCheckError) SysSetDiscErrorCheck(prev);
  FileLLShutdown();
  for (u32 i = 0; i < File_InitParms.uMaxOpenFiles; ++i) SysShutdownCriticalSectionFunc(&File_HandleInUseCS[i]);
  SysShutdownCriticalSectionFunc(&File_AsyncThreadActiveCS);
  SysShutdownCriticalSectionFunc(&File_AsyncRequestListCS);
  SysShutdownCriticalSectionFunc(&File_RequestListCS);
  MemFree(File_StreamInfo);
  MemFree(File_HandleInUseCS);
  MemFree(File_pAsyncRequestPool);
  MemFree(File_pFileRequestList);
  File_StreamInfo = nullptr;
  File_HandleInUseCS = nullptr;
  File_pAsyncRequestPool = nullptr;
  File_pFileRequestList = nullptr;
  // The current device list and the default device are not reset, so they carry over to a later
  // FileInit.
  File_pAsyncRequestList = nullptr;
  File_NumOpenFiles = 0;
  return SysSetLastErrorFunc(0);
}

// The pointer itself is stored, so the list must outlive its use here. Null goes back to the
// built-in list, which has the PC device with an empty path.
u32 FileSetDeviceList(FilevDeviceList_t* pDeviceList) {
  _File_CurrentvDeviceList = pDeviceList ? pDeviceList : &_File_DefaultvDeviceList;
  return SysSetLastErrorFunc(0);
}

FilevDeviceList_t* FileGetDeviceList() {
  return _File_CurrentvDeviceList ? _File_CurrentvDeviceList : &_File_DefaultvDeviceList;
}

// Takes the same numbering as FileOpenFileDevice: positive for a hardware device, zero or negative
// for an entry of the current device list.
u32 FileSetDefaultDevice(s32 defaultDevice) {
  _File_DefaultDevice = defaultDevice;
  return SysSetLastErrorFunc(0);
}

// Returns the previous flags so that a caller can put them back; FileInit resets them to 0.
u32 FileSetMemAllocFlags(u32 uMemFlags) {
  u32 old = File_uMemFlags;
  File_uMemFlags = uMemFlags;
  return old;
}

// ---------------------------------------------------------------------------
// [SECTION] opening, closing, seeking
// ---------------------------------------------------------------------------
s32 FileOpenFileDevice(const char* filename, s32 device) {
  if (!File_ModuleActive) {
    SysSetLastErrorFunc(FILE_ERR_NOT_ACTIVE);
    return -1;
  }
  if (!filename) {
    SysSetLastErrorFunc(FILE_ERR_OPEN);
    return -1;
  }
  if (device == FILE_DEVICE_DEFAULT) device = _File_DefaultDevice;
  s32 stream = -1;
  // A positive number goes straight to that hardware device. Zero or below selects a virtual
  // device by its negated value, so -2 means List[2] of the current device list.
  if (device > 0) {
    stream = FileOpenhDevice(filename, device, "");
    if (stream < 0) return -1;  // the console layer recorded why
  } else {
    FilevDeviceList_t* list = FileGetDeviceList();
    s32 v = -device;
    // The list's bounds are checked: a number past it names no device.
    if (v >= list->NumvDevices || v >= 8 || !list->List[v]) {
      SysSetLastErrorFunc(FILE_ERR_NO_DEVICE);
      return -1;
    }
    FilevDevice_t* vd = list->List[v];
    // The count is capped at 8, the same limit as for the list itself. The hardware devices are
    // then tried in order and the first that opens the file wins; a null path counts as an empty
    // one.
    s32 count = vd->NumDevices < 8 ? vd->NumDevices : 8;
    for (s32 i = 0; i < count && stream < 0; ++i)
      stream = FileOpenhDevice(filename, vd->hDeviceList[i], vd->PathList[i] ? vd->PathList[i] : "");
  }
  if (stream < 0) {
    SysSetLastErrorFunc(FILE_ERR_OPEN);
    return -1;
  }
  ++File_NumOpenFiles;
  if (File_NumOpenFiles > File_MaxOpenFilesSeen) File_MaxOpenFilesSeen = File_NumOpenFiles;
  // Clears whatever error an earlier, failed device in the loop may have left behind.
  SysSetLastErrorFunc(0);
  return stream;
}

u32 FileClose(s32 stream) {
  if (!FileStreamValid(stream)) return SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
  // Queued blocks still refer to the stream's entry, so they must drain before the lower layer
  // closes it.
  FileAsyncWaitStream(stream);
  u32 code = FileCloseStream(stream);
  // A close that fails leaves the count of open files as it was.
  if (code == 0) --File_NumOpenFiles;
  return SysSetLastErrorFunc(code);
}

// Finds out by really opening the file and closing it again. The reason for a failed open is
// flattened to FILE_ERR_OPEN, even where it was FILE_ERR_NO_DEVICE.
u32 FileExistsFileDevice(const char* filename, s32 device) {
  s32 stream = FileOpenFileDevice(filename, device);
  if (stream < 0) return SysSetLastErrorFunc(FILE_ERR_OPEN);
  FileClose(stream);
  return SysSetLastErrorFunc(0);
}

// Moves only nextposition, the place where the next submitted transfer will begin; requests
// already queued carry their own positions. A target outside the file is clamped and still
// applied, along with FILE_ERR_SEEK. In a file of 100 bytes, FILE_SEEK_END with 30 gives 70, while
// -10 gives 110 and is clamped to 100.
u32 FileSeek(s32 stream, s32 offset, s32 origin) {
  if (!FileStreamValid(stream)) return SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
  FileStreamInfo_t& s = File_StreamInfo[stream];
  // 64 bits keep the sums below from overflowing before the range test.
  s64 pos = s.nextposition;
  switch (origin) {
    case FILE_SEEK_START: pos = offset; break;
    case FILE_SEEK_CURRENT: pos += offset; break;
    // A positive offset moves back from the end.
    case FILE_SEEK_END: pos = s64(s.size) - offset; break;
    // An unknown origin leaves the position where it was and reports success.
    default: break;
  }
  u32 code = 0;
  if (pos < 0) {
    pos = 0;
    code = FILE_ERR_SEEK;
  } else if (pos > s.size) {
    pos = s.size;
    code = FILE_ERR_SEEK;
  }
  s.nextposition = s32(pos);
  return SysSetLastErrorFunc(code);
}

// The size already includes writes that are queued but not yet performed, because Submit raises it
// when it accepts them.
s32 FileGetLength(s32 stream) {
  if (!FileStreamValid(stream)) {
    SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
    return -1;
  }
  return File_StreamInfo[stream].size;
}

// Reports where the next request would start, past the ranges reserved by queued transfers, not
// how far the device has got.
s32 FileGetPosition(s32 stream) {
  if (!FileStreamValid(stream)) {
    SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
    return -1;
  }
  return File_StreamInfo[stream].nextposition;
}

// ---------------------------------------------------------------------------
// [SECTION] request queue
// ---------------------------------------------------------------------------
namespace {

// One block is in flight at a time across all devices, and Kick uses this test to keep it so. The
// caller must hold the list lock.
bool AnyProcessing() {
  for (FileAsyncRequest_t* n = File_pAsyncRequestList; n; n = n->pNext)
    if (n->state == FILE_ASYNC_REQUEST_PROCESSING) return true;
  return false;
}

// Smaller priority first; among equals after those already queued.
void ListInsert(FileAsyncRequest_t* node) {
  FileAsyncRequest_t* prev = nullptr;
  FileAsyncRequest_t* cur = File_pAsyncRequestList;
  // Passing equal priorities keeps requests first come, first served: into 1, 3, 3 a new 3 goes
  // last and a new 2 goes after the 1.
  while (cur && cur->priority <= node->priority) {
    prev = cur;
    cur = cur->pNext;
  }
  node->pPrev = prev;
  node->pNext = cur;
  if (cur) cur->pPrev = node;
  if (prev) prev->pNext = node;
  else File_pAsyncRequestList = node;
}

// The node must be linked. A null pPrev is taken to mean the head, so calling this on an unlinked
// node would replace the list's head with null.
void ListRemove(FileAsyncRequest_t* node) {
  if (node->pPrev) node->pPrev->pNext = node->pNext;
  else File_pAsyncRequestList = node->pNext;
  if (node->pNext) node->pNext->pPrev = node->pPrev;
  node->pNext = node->pPrev = nullptr;
}

// Once inUse is 0, Submit may claim the node again, so it has to be off the list by then. The
// caller holds the list lock.
void NodeFree(FileAsyncRequest_t* node) {
  if (_pFile_CurRequest == node) _pFile_CurRequest = nullptr;
  node->state = FILE_ASYNC_REQUEST_DONE;
  node->inUse = 0;
}

void TransferFree(FileRequest_t* req) {
  SysEnterCriticalSectionFunc(&File_RequestListCS);
  // Clearing both fields makes FileRePrioritizeAsync ignore a handle whose transfer has ended.
  req->pAsyncRequest = nullptr;
  req->inUse = 0;
  SysExitCriticalSectionFunc(&File_RequestListCS);
}

u32 FinishNode(FileAsyncRequest_t* node, s32 bytes, u32 error);

// Starts one block. Returns true when it is in flight; false when it ended at
// once (nothing left before the file's end, or the back-end refused it).
bool StartAsyncRequest(FileAsyncRequest_t* node) {
  FileStreamInfo_t& s = File_StreamInfo[node->stream];
  s.position = node->position;
  const bool read = node->type == FILE_ASYNC_REQUEST_TYPE_READ;
  if (read) {
    // The last block is cut at the file's end; nothing past it is asked for.
    if (node->size > s.size - node->position) node->size = s.size - node->position;
    // With a size of 100 and a position of 80, a block of 64 was cut to 20 above. At position 100
    // nothing is left, and the transfer ends with no error and no bytes for this block.
    if (node->size <= 0) {
      node->size = 0;
      FinishNode(node, 0, 0);
      return false;
    }
  }
  // Both are set before the back-end is called, because a completion is accepted only for a node
  // in the PROCESSING state and _FileCDVDCallback looks the node up in _pFile_CurRequest.
  node->state = FILE_ASYNC_REQUEST_PROCESSING;
  _pFile_CurRequest = node;
  s32 r = read ? FilePerformRead(node->stream, node->position, node->buffer, node->size)
               : FilePerformWrite(node->stream, node->position, node->buffer, node->size);
  // FileDebugProcess reads this as the byte count of a synchronous back-end.
  node->performed = r;
  if (r < 0) {
    u32 code = SysGetLastError();
    u32 fallback = read ? FILE_ERR_READ : FILE_ERR_WRITE;
    // The upper 16 bits of an error code name its module. The last error is passed on only if this
    // module set it; otherwise it may be unrelated, and the general read or write code is used.
    FinishNode(node, 0, (code >> 16) == SYS_MODULE_FILE && code ? code : fallback);
    return false;
  }
  return true;
}

// A negative device matches any. The list is in priority order, so the first match is the most
// urgent.
FileAsyncRequest_t* FirstPending(s32 device) {
  for (FileAsyncRequest_t* n = File_pAsyncRequestList; n; n = n->pNext)
    if (n->state == FILE_ASYNC_REQUEST_PENDING && (device < 0 || StreamDevice(n->stream) == device)) return n;
  return nullptr;
}

// While nothing is in flight, starts the first pending block of the device,
// else the first pending block of any device, so no request is stranded.
void Kick(s32 device) {
  while (!AnyProcessing()) {
    FileAsyncRequest_t* n = FirstPending(device);
    if (!n) n = FirstPending(-1);
    if (!n) return;
    // A false return means the block ended at once. For transfers made by Submit the node has then
    // left the list too, so the loop moves on to another request.
    if (StartAsyncRequest(n)) return;
  }
}

// Block chaining (the node's callback): returns 1 when the transfer is over
// and its record freed, 0 when the node now describes the next block.
u8 _FileReqDoNextBlock(s32 size, s32 error, void* userdata) {
  FileRequest_t* req = static_cast<FileRequest_t*>(userdata);
  FileAsyncRequest_t* node = req->pAsyncRequest;
  if (size > 0) req->BytesDone += size;
  // Runs before node->buffer is advanced, so the callback gets the address of the block just
  // moved. A failed block is reported here as well, with its error.
  if (req->pUserBlockCallback) req->pUserBlockCallback(size, node->buffer, error, req->pUserData);
  FileStreamInfo_t& s = File_StreamInfo[node->stream];
  bool atEnd = node->type == FILE_ASYNC_REQUEST_TYPE_READ && node->position + size >= s.size;
  // BytesSoFar counts bytes assigned to blocks, including the current one, while BytesDone counts
  // bytes moved. Once the former reaches FileSize, the block that just finished was the last.
  if (req->BytesSoFar >= req->FileSize || error || atEnd) {
    // The completion reports the bytes actually moved, not the size asked.
    FileCallbackT cb = req->pCallback;
    void* ud = req->pUserData;
    s32 done = req->BytesDone;
    // The callback, its argument and the byte count were copied out first, because another thread
    // can claim and zero the record as soon as it is freed.
    TransferFree(req);
    if (cb) cb(done, error, ud);
    return 1;
  }
  // A cyclic transfer keeps the same address, so the next block overwrites this one.
  if (!req->bIsCyclicBuffer) node->buffer += size;
  node->position += size;
  // For FileSize 150 and BlockSize 64 the blocks are 64, 64 and 22: after two of them BytesSoFar
  // is 128, 22 remain, and adding those makes 150, which ends the transfer next time.
  s32 left = req->FileSize - req->BytesSoFar;
  s32 next = left < req->BlockSize ? left : req->BlockSize;
  node->size = next;
  s.position = s.position + next;
  if (node->type == FILE_ASYNC_REQUEST_TYPE_WRITE && s.position > s.size) s.size = s.position;
  req->BytesSoFar += next;
  return 0;
}

// Finish step, under the list lock. Returns the device of the node.
u32 FinishNode(FileAsyncRequest_t* node, s32 bytes, u32 error) {
  s32 device = StreamDevice(node->stream);
  // The callback runs with the list lock held and the node still linked. If it returns 0, the node
  // keeps its place with the next block filled in, so a more urgent request queued meanwhile can
  // run between two blocks of a long transfer.
  u8 over = node->callback(bytes, s32(error), node->userdata);
  if (over) {
    ListRemove(node);
    NodeFree(node);
  } else {
    node->state = FILE_ASYNC_REQUEST_PENDING;
    if (_pFile_CurRequest == node) _pFile_CurRequest = nullptr;
  }
  return u32(device);
}

}  // namespace

void _FileProcessRequestFinishError(FileAsyncRequest_t* pRequest, s32 bytes, u32 error) {
  ListLock();
  // A repeated or late completion finds the node free or no longer in flight and is ignored, so a
  // block is not finished twice.
  if (pRequest && pRequest->inUse && pRequest->state == FILE_ASYNC_REQUEST_PROCESSING) {
    s32 device = s32(FinishNode(pRequest, bytes, error));
    Kick(device);
  }
  ListUnlock();
}

// Reports the whole block as moved, without error.
void _FileProcessRequestFinish(FileAsyncRequest_t* pRequest) {
  if (!pRequest) return;
  _FileProcessRequestFinishError(pRequest, pRequest->size, 0);
}

// A zero ok ends the block with no bytes and FILE_ERR_READ. The lock is held from reading the
// current request until it is finished, so the node cannot change hands in between.
void _FileCDVDCallback(s32 ok) {
  ListLock();
  FileAsyncRequest_t* cur = _pFile_CurRequest;
  if (cur) _FileProcessRequestFinishError(cur, ok ? cur->size : 0, ok ? 0u : u32(FILE_ERR_READ));
  ListUnlock();
}

u32 FileQueueAsyncRequest(FileAsyncRequest_t* pRequest) {
  ListLock();
  SysEnterCriticalSectionFunc(&File_AsyncThreadActiveCS);
  ListInsert(pRequest);
  if (!AnyProcessing()) {
    s32 device = StreamDevice(pRequest->stream);
    // Requests for the PC device are not started here; they wait for FileDebugProcess to poll. On
    // other devices an idle queue starts at once, so the request may even be over when this
    // returns.
    if (device != FILE_DEVICE_PC) Kick(device);
  }
  SysExitCriticalSectionFunc(&File_AsyncThreadActiveCS);
  ListUnlock();
  return 0;
}

// One call finishes at most the block found in flight and then starts another. On an idle queue, a
// PC transfer of three blocks takes four calls: the first starts block one, the next two each
// finish a block and start another, and the fourth finishes block three.
void FileDebugProcess() {
  ListLock();
  FileAsyncRequest_t* proc = nullptr;
  for (FileAsyncRequest_t* n = File_pAsyncRequestList; n; n = n->pNext)
    if (n->state == FILE_ASYNC_REQUEST_PROCESSING) {
      proc = n;
      break;
    }
  if (proc) {
    // Synchronous back-ends are done once started.
    if (IsSynchronousDevice(StreamDevice(proc->stream))) {
      // A short read is not an error but a short write is: 40 of 64 bytes read finishes with 40
      // and code 0, whereas 40 of 64 written carries FILE_ERR_WRITE.
      s32 done = proc->performed < proc->size ? proc->performed : proc->size;
      u32 err = done < proc->size ? (proc->type == FILE_ASYNC_REQUEST_TYPE_READ ? 0u : u32(FILE_ERR_WRITE)) : 0u;
      s32 device = s32(FinishNode(proc, done, err));
      Kick(device);
    }
  } else {
    Kick(-1);
  }
  ListUnlock();
}

// Drives the queue itself instead of just sleeping, so it also finishes blocks and runs callbacks
// of other streams. It returns when no request for this stream is left, whichever caller queued
// it.
void FileAsyncWaitStream(s32 stream) {
  if (!FileStreamValid(stream)) return;
  for (;;) {
    SysCheckReset();
    FileAsyncCheckError();
    bool busy = false;
    ListLock();
    for (FileAsyncRequest_t* n = File_pAsyncRequestList; n; n = n->pNext)
      if (n->stream == stream && n->state != FILE_ASYNC_REQUEST_DONE) {
        busy = true;
        break;
      }
    if (busy) FileDebugProcess();
    // Released before yielding, so that a completion on another thread can take the lock.
    ListUnlock();
    if (!busy) return;
    OSYieldThread();
  }
}

// Calls must be paired on the same thread, since the depth is kept per thread. While the lock is
// held, submitting to a full pool fails instead of waiting.
void FileLockAsyncRequestList() { ListLock(); }
void FileUnlockAsyncRequestList() { ListUnlock(); }

FileAsyncRefT FileRePrioritizeAsync(FileAsyncRefT FileAsyncRef, s32 iPriority) {
  if (!FileAsyncRef) return FileAsyncRef;
  ListLock();
  FileAsyncRequest_t* node = FileAsyncRef->pAsyncRequest;
  if (FileAsyncRef->inUse && node) {
    FileAsyncRef->Priority = iPriority;
    node->priority = iPriority;
    // A pending node is moved to its new place, behind others of equal priority. One in flight
    // takes the new number but keeps its position in the list.
    if (node->state == FILE_ASYNC_REQUEST_PENDING) {
      ListRemove(node);
      ListInsert(node);
    }
  }
  ListUnlock();
  return FileAsyncRef;
}

// ---------------------------------------------------------------------------
// [SECTION] submitting transfers
// ---------------------------------------------------------------------------
namespace {

// T must have an inUse field and the pool must hold FILE_REQUEST_POOL_SIZE entries. The entry is
// zeroed and marked within one hold of the lock, so two threads cannot claim the same one. With
// none free it waits and scans again.
template <class T>
T* TakeFromPool(T* pool, SysCriticalSection_t* cs) {
  for (;;) {
    SysEnterCriticalSectionFunc(cs);
    for (s32 i = 0; i < FILE_REQUEST_POOL_SIZE; ++i)
      if (!pool[i].inUse) {
        std::memset(&pool[i], 0, sizeof(T));
        pool[i].inUse = 1;
        SysExitCriticalSectionFunc(cs);
        return &pool[i];
      }
    SysExitCriticalSectionFunc(cs);
    // Nodes are freed under the list lock; a holder of it would wait forever.
    if (tl_ListLockDepth > 0) return nullptr;
    SysReleaseTimeFunc();
  }
}

// Claims a transfer record for the whole request and a queue node for its current block, fills in
// both, reserves the file range and queues the node. The record is the handle returned; null means
// nothing was queued, with the reason in the last error.
FileAsyncRefT Submit(s32 type, s32 stream, void* buffer, s32 size, s32 priority, FileCallbackT cb, void* ud,
                     FileBlockCallbackT blockCb, s32 blockSize, bool cyclic) {
  u32 failCode = type == FILE_ASYNC_REQUEST_TYPE_READ ? u32(FILE_ERR_READ) : u32(FILE_ERR_WRITE);
  if (!FileStreamValid(stream)) {
    SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
    return nullptr;
  }
  // A size of 0 is accepted even without a buffer and still passes through the queue, so its
  // completion callback runs.
  if (size < 0 || (size > 0 && !buffer)) {
    SysSetLastErrorFunc(failCode);
    return nullptr;
  }
  if (blockSize <= 0) blockSize = FILE_DEFAULT_BLOCK_SIZE;

  FileRequest_t* req = TakeFromPool(File_pFileRequestList, &File_RequestListCS);
  if (!req) {
    SysSetLastErrorFunc(failCode);
    return nullptr;
  }
  req->Stream = stream;
  req->pBuffer = static_cast<char*>(buffer);
  req->FileSize = size;
  req->BlockSize = blockSize;
  req->Priority = priority;
  req->pUserBlockCallback = blockCb;
  req->pCallback = cb;
  req->pUserData = ud;
  req->bIsCyclicBuffer = cyclic ? 1 : 0;

  FileAsyncRequest_t* node = nullptr;
  for (;;) {
    ListLock();
    for (s32 i = 0; i < FILE_REQUEST_POOL_SIZE; ++i)
      if (!File_pAsyncRequestPool[i].inUse) {
        node = &File_pAsyncRequestPool[i];
        std::memset(node, 0, sizeof *node);
        node->inUse = 1;
        break;
      }
    ListUnlock();
    // The depth is read after ListUnlock, so a value above zero means an outer hold by this
    // thread. Waiting would then block the very frees it waits for.
    if (node || tl_ListLockDepth > 0) break;
    SysReleaseTimeFunc();
  }
  if (!node) {
    // The record was claimed first and must go back when no node can be had.
    TransferFree(req);
    SysSetLastErrorFunc(failCode);
    return nullptr;
  }
  FileStreamInfo_t& s = File_StreamInfo[stream];
  node->type = type;
  node->state = FILE_ASYNC_REQUEST_PENDING;
  node->callback = _FileReqDoNextBlock;
  node->userdata = req;
  node->stream = stream;
  node->position = s.nextposition;
  node->buffer = req->pBuffer;
  node->size = size < blockSize ? size : blockSize;
  node->priority = priority;
  req->pAsyncRequest = node;
  // The whole range is reserved now, so back-to-back requests read on.
  s.nextposition += size;
  // Raised on acceptance, so that seeks and reads issued after this see the new end: a size of
  // 100, position 90 and a write of 20 give 110 at once.
  if (type == FILE_ASYNC_REQUEST_TYPE_WRITE && s.nextposition > s.size) s.size = s.nextposition;
  req->BytesSoFar = node->size;
  // Node and record must be complete by now, because the transfer can start, and even end, inside
  // this call.
  FileQueueAsyncRequest(node);
  // Success means the request was accepted. Errors from the transfer itself reach the caller
  // through the callback.
  SysSetLastErrorFunc(0);
  return req;
}

}  // namespace

// The buffer must stay valid until userCallback runs, as blocks are written straight into it.
FileAsyncRefT FileReadAsync(s32 stream, void* userBuffer, s32 bytesToRead, s32 priority, FileCallbackT userCallback,
                            void* userData) {
  return Submit(FILE_ASYNC_REQUEST_TYPE_READ, stream, userBuffer, bytesToRead, priority, userCallback, userData,
                nullptr, FILE_DEFAULT_BLOCK_SIZE, false);
}

// The data is not copied, so the buffer must stay unchanged until userCallback runs.
FileAsyncRefT FileWriteAsync(s32 stream, void* userBuffer, s32 bytesToWrite, s32 priority,
                             FileCallbackT userCallback, void* userData) {
  return Submit(FILE_ASYNC_REQUEST_TYPE_WRITE, stream, userBuffer, bytesToWrite, priority, userCallback, userData,
                nullptr, FILE_DEFAULT_BLOCK_SIZE, false);
}

// Blocks land at the start of userBuffer in turn, so it needs room for one block, not the whole
// range. pUserBlockCallback must use or copy the data before it returns, since the next block
// starts after that. A BlockSize of 0 or less becomes FILE_DEFAULT_BLOCK_SIZE, and the buffer has
// to fit that.
FileAsyncRefT FileReadAsyncCyclic(s32 stream, void* userBuffer, s32 bytesToRead, s32 priority,
                                  FileCallbackT userCallback, void* userData, FileBlockCallbackT pUserBlockCallback,
                                  s32 BlockSize) {
  return Submit(FILE_ASYNC_REQUEST_TYPE_READ, stream, userBuffer, bytesToRead, priority, userCallback, userData,
                pUserBlockCallback, BlockSize, true);
}

// ---------------------------------------------------------------------------
// [SECTION] synchronous calls
// ---------------------------------------------------------------------------
namespace {

// userData points to a local of the synchronous caller, which therefore must wait for the stream
// before it returns.
void SyncDone(s32 totalBytes, s32 error, void* userData) {
  auto* p = static_cast<FileAsyncParm_t*>(userData);
  p->NumBytes = p->NumBytes + totalBytes;
  p->Error = error;
  p->Done = 1;
}

}  // namespace

s32 FileReadCallback(s32 stream, void* buffer, s32 size, FileSyncCallbackT callback) {
  FileAsyncParm_t parm{0, 0, 0};
  FileAsyncRefT ref = Submit(FILE_ASYNC_REQUEST_TYPE_READ, stream, buffer, size, FILE_SYNC_PRIORITY, SyncDone,
                             &parm, nullptr, FILE_DEFAULT_BLOCK_SIZE, false);
  if (!ref) {
    u32 code = SysGetLastError();
    if (callback) callback(-1, s32(code), nullptr);
    return -1;
  }
  FileAsyncWaitStream(stream);
  s32 result = parm.NumBytes;
  u32 code = 0;
  if (parm.Error) {
    result = -1;
    code = u32(parm.Error);
  } else if (result != size) {
    // A short read gives back its count together with an error code: asking for 100 with 60 left
    // returns 60 and sets FILE_ERR_READ. Only a reported error turns the result into -1.
    code = FILE_ERR_READ;
  }
  SysSetLastErrorFunc(code);
  if (callback) callback(result, s32(code), nullptr);
  return result;
}

s32 FileWriteCallback(s32 stream, const void* buffer, s32 size, FileSyncCallbackT callback) {
  FileAsyncParm_t parm{0, 0, 0};
  FileAsyncRefT ref = Submit(FILE_ASYNC_REQUEST_TYPE_WRITE, stream, const_cast<void*>(buffer), size,
                             FILE_SYNC_PRIORITY, SyncDone, &parm, nullptr, FILE_DEFAULT_BLOCK_SIZE, false);
  if (!ref) {
    u32 code = SysGetLastError();
    if (callback) callback(-1, s32(code), nullptr);
    return -1;
  }
  FileAsyncWaitStream(stream);
  s32 result = parm.NumBytes;
  u32 code = 0;
  // Unlike a read, a short write returns -1, not the partial count.
  if (parm.Error || result != size) {
    code = parm.Error ? u32(parm.Error) : FILE_ERR_WRITE;
    result = -1;
  }
  SysSetLastErrorFunc(code);
  if (callback) callback(result, s32(code), nullptr);
  return result;
}

// filebuf must have room for the whole file, as the length is taken from the opened stream and no
// capacity is passed. filesize is stored before the read, so it is set even if that fails.
u32 FileReadFileDeviceToBuf(const char* filename, s32 device, void* filebuf, s32* filesize) {
  s32 stream = FileOpenFileDevice(filename, device);
  if (stream < 0) return SysGetLastError();
  s32 len = File_StreamInfo[stream].size;
  if (filesize) *filesize = len;
  FileAsyncParm_t parm{0, 0, 0};
  FileAsyncRefT ref = Submit(FILE_ASYNC_REQUEST_TYPE_READ, stream, filebuf, len, FILE_SYNC_PRIORITY, SyncDone,
                             &parm, nullptr, FILE_DEFAULT_BLOCK_SIZE, false);
  // Fetched before FileClose, which sets the last error itself.
  u32 code = ref ? 0 : SysGetLastError();
  FileClose(stream);  // waits for the read
  // parm is final here because the close has drained the stream. A count that differs from the
  // length is an error even when the transfer reported none.
  if (!code && (parm.Error || parm.NumBytes != len)) code = parm.Error ? u32(parm.Error) : FILE_ERR_READ;
  return SysSetLastErrorFunc(code);
}
