// Resource backends of database images: an image held as one entry of a
// resource file, read through the resource manager or written into the
// entry's place, and an image appended to a resource file being written.
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/system/sys.h"

namespace {
struct ResState {
  QDbIOResSpecT Loc;
  u32 nMaxSize;
  u8* pWriteBuffer;
  u8* pReadBuffer;
  u32 Cursor;
  u32 State;
};
static_assert(sizeof(ResState) <= 128);

struct ResWriteState {
  QDbIOResWriteSpecT Loc;
  u32 nMaxSize;
  u8* pWriteBuffer;
  u32 Cursor;
  u32 State;
};
static_assert(sizeof(ResWriteState) <= 128);

// A transfer of length bytes at the cursor stays inside the image; the seek
// leaves the cursor unchecked, so a cursor past the end is caught here.
bool InBounds(u32 cursor, u32 length, u32 size) { return cursor <= size && length <= size - cursor; }

u8* ZeroedBuffer(u32 size) {
  void* p = MemHAllocMem(MEM_HEAP_MAIN, size, 0, 0);
  if (p) std::memset(p, 0, size);
  return static_cast<u8*>(p);
}

// ---- resource entry ---------------------------------------------------------
QDbErrorE _IO_Open(void* state, u32 size, void* location, u8 read) {
  auto* s = static_cast<ResState*>(state);
  auto* where = static_cast<const QDbIOResSpecT*>(location);
  if (!s || !where) return QDB_ERROR_BADARGUMENT;
  SysSetLastErrorFunc(0);
  const u32 entry = ResGetSize(where->ResFile, where->ResIndex);
  if (SysGetLastError() != 0) return QDB_ERROR_IO_FAILED;
  if (!read && entry != size) return QDB_ERROR_IO_FAILED;
  *s = {*where, entry, nullptr, nullptr, 0, RESIO_READY};
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Read(void* state, void* buffer, u32 length, u32* done) {
  auto* s = static_cast<ResState*>(state);
  if (done) *done = 0;
  if (!s || !buffer || !done) return QDB_ERROR_BADARGUMENT;
  if (s->State == RESIO_READY) {
    s->pReadBuffer = static_cast<u8*>(ResLoad(s->Loc.ResFile, s->Loc.ResIndex, MEM_HEAP_MAIN));
    s->State = s->pReadBuffer ? RESIO_READING : RESIO_ERROR;
  } else if (s->State == RESIO_WRITING) {
    s->State = RESIO_ERROR;
  }
  if (s->State == RESIO_ERROR) return QDB_ERROR_IO_FAILED;
  if (!InBounds(s->Cursor, length, s->nMaxSize)) return QDB_ERROR_BADARGUMENT;
  std::memcpy(buffer, s->pReadBuffer + s->Cursor, length);
  s->Cursor += length;
  *done = length;
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Write(void* state, void* buffer, u32 length, u32* done) {
  auto* s = static_cast<ResState*>(state);
  if (done) *done = 0;
  if (!s || !buffer || !done) return QDB_ERROR_BADARGUMENT;
  if (s->State == RESIO_READY) {
    s->pWriteBuffer = ZeroedBuffer(s->nMaxSize);
    s->State = s->pWriteBuffer ? RESIO_WRITING : RESIO_ERROR;
  } else if (s->State == RESIO_READING) {
    s->State = RESIO_ERROR;
  }
  if (s->State == RESIO_ERROR) return QDB_ERROR_IO_FAILED;
  if (!InBounds(s->Cursor, length, s->nMaxSize)) return QDB_ERROR_BADARGUMENT;
  std::memcpy(s->pWriteBuffer + s->Cursor, buffer, length);
  s->Cursor += length;
  *done = length;
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Seek(void* state, int offset) {
  auto* s = static_cast<ResState*>(state);
  if (!s) return QDB_ERROR_BADARGUMENT;
  s->Cursor += u32(offset);
  return QDB_ERROR_NONE;
}

// Unloads what was read and writes back a finished image. An image that did
// not fill the entry (a save that failed part-way) is not written, so the
// stored entry stays whole.
QDbErrorE _IO_Close(void* state) {
  auto* s = static_cast<ResState*>(state);
  if (!s) return QDB_ERROR_BADARGUMENT;
  QDbErrorE result = QDB_ERROR_NONE;
  if (s->pReadBuffer) ResUnLoad(s->Loc.ResFile, s->Loc.ResIndex);
  if (s->pWriteBuffer) {
    if (s->State != RESIO_WRITING || s->Cursor != s->nMaxSize ||
        ResWriteFromBuffer(s->Loc.ResFile, s->Loc.ResIndex, s->pWriteBuffer) != 0)
      result = QDB_ERROR_IO_FAILED;
    MemFree(s->pWriteBuffer);
  }
  s->pReadBuffer = s->pWriteBuffer = nullptr;
  s->State = RESIO_ERROR;
  return result;
}

u32 _IO_CalcPadding(u32) { return 0; }

// ---- appended resource --------------------------------------------------------
QDbErrorE _IOWrite_Open(void* state, u32 size, void* location, u8 read) {
  auto* s = static_cast<ResWriteState*>(state);
  auto* where = static_cast<const QDbIOResWriteSpecT*>(location);
  if (!s || !where || read) return QDB_ERROR_BADARGUMENT;
  *s = {*where, size, ZeroedBuffer(size), 0, RESIO_WRITING};
  if (!s->pWriteBuffer) {
    s->State = RESIO_ERROR;
    return QDB_ERROR_IO_FAILED;
  }
  return QDB_ERROR_NONE;
}

QDbErrorE _IOWrite_Write(void* state, void* buffer, u32 length, u32* done) {
  auto* s = static_cast<ResWriteState*>(state);
  if (done) *done = 0;
  if (!s || !buffer || !done) return QDB_ERROR_BADARGUMENT;
  if (s->State == RESIO_ERROR) return QDB_ERROR_IO_FAILED;
  if (!InBounds(s->Cursor, length, s->nMaxSize)) return QDB_ERROR_BADARGUMENT;
  std::memcpy(s->pWriteBuffer + s->Cursor, buffer, length);
  s->Cursor += length;
  *done = length;
  return QDB_ERROR_NONE;
}

QDbErrorE _IOWrite_Read(void*, void*, u32, u32* done) {
  if (done) *done = 0;
  return QDB_ERROR_IO_FAILED;
}

QDbErrorE _IOWrite_Seek(void* state, int offset) {
  auto* s = static_cast<ResWriteState*>(state);
  if (!s) return QDB_ERROR_BADARGUMENT;
  s->Cursor += u32(offset);
  return QDB_ERROR_NONE;
}

// Appends the image as the file's next resource; a half-written image is
// dropped rather than stored.
QDbErrorE _IOWrite_Close(void* state) {
  auto* s = static_cast<ResWriteState*>(state);
  if (!s) return QDB_ERROR_BADARGUMENT;
  if (!s->pWriteBuffer || s->State != RESIO_WRITING) return QDB_ERROR_BADARGUMENT;
  QDbErrorE result = QDB_ERROR_NONE;
  if (s->Cursor != s->nMaxSize)
    result = QDB_ERROR_IO_FAILED;
  else if (ResWriteResource(s->Loc.ResFile, s->Loc.ResLabel, s->pWriteBuffer, s->nMaxSize, s->Loc.CompType) == 0 &&
           s->nMaxSize != 0)
    result = QDB_ERROR_IO_FAILED;
  MemFree(s->pWriteBuffer);
  s->pWriteBuffer = nullptr;
  s->State = RESIO_ERROR;
  return result;
}
}  // namespace

const QDbIOCallback_t qdbioresCallback = {_IO_Open, _IO_Close, _IO_Read, _IO_Write,
                                          _IO_Seek, _IO_CalcPadding, sizeof(ResState)};
const QDbIOCallback_t qdbioreswriteCallback = {_IOWrite_Open, _IOWrite_Close, _IOWrite_Read, _IOWrite_Write,
                                               _IOWrite_Seek, _IO_CalcPadding, sizeof(ResWriteState)};
