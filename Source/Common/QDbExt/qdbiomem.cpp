// Memory backend of database images: a caller's buffer, bounds-checked.
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"

namespace {
// Serves a database image from a caller's buffer, which it neither allocates nor frees. Open turns
// the location into a start pointer, a size and a zero cursor; transfers copy at the cursor, and
// close checks that it ended exactly at the size.
struct MemState {
  u8* pMem;
  u32 Cursor;
  u32 nMaxSize;
};
static_assert(sizeof(MemState) <= 128);

MemState* S(void* state) { return static_cast<MemState*>(state); }

QDbErrorE _IO_Open(void* state, u32, void* location, u8) {
  auto* where = static_cast<QDbIOMemSpecT*>(location);
  if (!state || !where) return QDB_ERROR_IO_FAILED;
  *S(state) = {where->pData ? static_cast<u8*>(where->pData) + where->uReserved : nullptr, 0, where->uSize};
  // A null pData still opens; the null pMem then makes transfers, seeks and the close fail.
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Close(void* state) {
  MemState* s = S(state);
  if (!s || !s->pMem) return QDB_ERROR_BADARGUMENT;
  return s->Cursor == s->nMaxSize ? QDB_ERROR_NONE : QDB_ERROR_IO_FAILED;
}

QDbErrorE _IO_Write(void* state, void* buffer, u32 length, u32* done) {
  MemState* s = S(state);
  *done = 0;
  if (!s || !s->pMem) return QDB_ERROR_BADARGUMENT;
  // Cursor never passes nMaxSize, so this subtraction cannot wrap, whereas Cursor + length could.
  // At 90 of 100, a length of 11 is refused and nothing is copied.
  if (length > s->nMaxSize - s->Cursor) return QDB_ERROR_BADARGUMENT;
  std::memcpy(s->pMem + s->Cursor, buffer, length);
  s->Cursor += length;
  *done = length;
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Read(void* state, void* buffer, u32 length, u32* done) {
  MemState* s = S(state);
  *done = 0;
  if (!s || !s->pMem) return QDB_ERROR_BADARGUMENT;
  if (length > s->nMaxSize - s->Cursor) return QDB_ERROR_BADARGUMENT;
  std::memcpy(buffer, s->pMem + s->Cursor, length);
  s->Cursor += length;
  *done = length;
  return QDB_ERROR_NONE;
}

QDbErrorE _IO_Seek(void* state, int offset) {
  MemState* s = S(state);
  if (!s || !s->pMem) return QDB_ERROR_BADARGUMENT;
  // Signed 64-bit arithmetic keeps a step before the start visible: 10 - 11 gives -1 and is
  // refused.
  s64 to = s64(s->Cursor) + offset;
  if (to < 0 || to > s64(s->nMaxSize)) return QDB_ERROR_BADARGUMENT;
  s->Cursor = u32(to);
  return QDB_ERROR_NONE;
}

u32 _IO_CalcPadding(u32) { return 0; }
}  // namespace

const QDbIOCallback_t qdbiomemCallback = {_IO_Open, _IO_Close, _IO_Read, _IO_Write,
                                          _IO_Seek, _IO_CalcPadding, sizeof(MemState)};
