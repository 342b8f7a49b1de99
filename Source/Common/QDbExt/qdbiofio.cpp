// File backend of database images: the file layer, sequential transfers.
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/fileio/file.h"

namespace {
// Moves a database image to or from a named file through one callback table. Open stores the file
// handle in the caller's state block; reads, writes and seeks then advance the file's own
// position, with Cursor counting along. Close sets the handle to -1, so later transfers, seeks and
// closes return QDB_ERROR_BADARGUMENT.
struct FioState {
  int Handle;
  u32 Cursor;
  u32 nMaxSize;
};
static_assert(sizeof(FioState) <= 128);

FioState* S(void* state) { return static_cast<FioState*>(state); }

QDbErrorE _IO_Open(void* state, u32 size, void* location, u8 read) {
  if (!state || !location) return QDB_ERROR_IO_FAILED;
  const char* name = static_cast<const char*>(location);
  s32 h = FileOpenFileDevice(name, read ? FILE_DEVICE_DEFAULT : FILE_DEVICE_MEMORYCARD_1C_WRITE);
  *S(state) = {h, 0, size};
  // A failed open still leaves its negative handle in the state, so later calls are refused before
  // they reach the file layer.
  return h < 0 ? QDB_ERROR_IO_FAILED : QDB_ERROR_NONE;
}

QDbErrorE _IO_Close(void* state) {
  FioState* s = S(state);
  if (s->Handle < 0) return QDB_ERROR_BADARGUMENT;
  u32 r = FileClose(s->Handle);
  s->Handle = -1;
  return r != 0 ? QDB_ERROR_IO_FAILED : QDB_ERROR_NONE;
}

QDbErrorE _IO_Write(void* state, void* buffer, u32 length, u32* done) {
  FioState* s = S(state);
  *done = 0;
  if (s->Handle < 0) return QDB_ERROR_BADARGUMENT;
  s32 n = FileWriteCallback(s->Handle, buffer, s32(length), nullptr);
  // A short transfer still succeeds: if 60 of 100 bytes move, *done is 60 and the result is
  // QDB_ERROR_NONE.
  if (n < 0) return QDB_ERROR_IO_FAILED;
  *done = u32(n);
  s->Cursor += u32(n);
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Read(void* state, void* buffer, u32 length, u32* done) {
  FioState* s = S(state);
  *done = 0;
  if (s->Handle < 0) return QDB_ERROR_BADARGUMENT;
  s32 n = FileReadCallback(s->Handle, buffer, s32(length), nullptr);
  if (n < 0) return QDB_ERROR_IO_FAILED;
  *done = u32(n);
  s->Cursor += u32(n);
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Seek(void* state, int offset) {
  FioState* s = S(state);
  if (s->Handle < 0) return QDB_ERROR_BADARGUMENT;
  if (FileSeek(s->Handle, offset, FILE_SEEK_CURRENT) != 0) return QDB_ERROR_IO_FAILED;
  // Unsigned wraparound makes backward seeks work: 100 plus u32(-20) gives 80.
  s->Cursor += u32(offset);
  return QDB_ERROR_NONE;
}

u32 _IO_CalcPadding(u32) { return 0; }
}  // namespace

const QDbIOCallback_t qdbiofioCallback = {_IO_Open, _IO_Close, _IO_Read, _IO_Write,
                                          _IO_Seek, _IO_CalcPadding, sizeof(FioState)};
