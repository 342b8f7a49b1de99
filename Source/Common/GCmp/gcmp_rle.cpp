// Stored ("NONE") and run-length ("RLE1") codecs.
//
// Run-length items: a byte other than 0x21 stands for itself; 0x21 value
// count stands for count copies of value. Runs of 4 to 255 and every run of
// 0x21 itself become items.
#include <cstring>

#include "Source/Common/GCmp/gcmp_local.h"

namespace {
constexpr u8 kMarker = 0x21;
constexpr u32 kMaxRun = 255;

// Neither codec keeps state.
void* _NONECoStart(GCmpBlock_t*, GCmpBlock_t*) { return nullptr; }
void* _NONEDecStart(GCmpBlock_t*, GCmpBlock_t*) { return nullptr; }
void* _RLECoStart(GCmpBlock_t*, GCmpBlock_t*) { return nullptr; }
void* _RLEDecStart(GCmpBlock_t*, GCmpBlock_t*) { return nullptr; }
void _NONECoStop(GCmpBlock_t*, GCmpBlock_t*, void*) {}
void _NONEDecStop(GCmpBlock_t*, GCmpBlock_t*, void*) {}
void _RLECoStop(GCmpBlock_t*, GCmpBlock_t*, void*) {}
void _RLEDecStop(GCmpBlock_t*, GCmpBlock_t*, void*) {}

// One byte per call: the front end's loop drives the copy.
GCmpState_t _NONECoProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void*) {
  u8 b;
  if (!GCmpRead(pIn, &b, 1)) return GCMP_STATE_FINISHED;
  if (!GCmpWrite(pOut, &b, 1)) {
    pIn->Cursor -= 1;
    return GCMP_STATE_ERROR;
  }
  return GCMP_STATE_CONTINUE;
}
GCmpState_t _NONEDecProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo) {
  return _NONECoProcess(pIn, pOut, pUserInfo);
}

GCmpState_t _RLECoProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void*) {
  const u8* in = pIn->pData;
  u32 n = pIn->Size;
  u32 i = pIn->Cursor;
  while (i < n) {
    u8 cur = in[i++];
    u32 count = 1;
    while (i < n && in[i] == cur && count <= kMaxRun - 1) {
      ++i;
      ++count;
    }
    if (count > 3 || cur == kMarker) {
      u8 item[3] = {kMarker, cur, u8(count)};
      if (!GCmpWrite(pOut, item, 3)) return GCMP_STATE_ERROR;
    } else {
      u8 item[3] = {cur, cur, cur};
      if (!GCmpWrite(pOut, item, count)) return GCMP_STATE_ERROR;
    }
    pIn->Cursor = i;
  }
  pIn->Cursor = n;
  return GCMP_STATE_FINISHED;
}

GCmpState_t _RLEDecProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void*) {
  const u8* in = pIn->pData;
  u32 n = pIn->Size;
  u32 i = pIn->Cursor;
  while (i < n) {
    u8 value = in[i];
    u32 count = 1;
    u32 used = 1;
    if (value == kMarker) {
      // A marker without its two bytes is a truncated item.
      if (n - i < 3) return GCmpFail(GCMP_ERR_BAD_DATA);
      value = in[i + 1];
      count = in[i + 2];
      used = 3;
    }
    if (!GCmpGrowOutput(pOut, count)) return GCmpFail(GCMP_ERR_NO_ROOM);
    std::memset(pOut->pData + pOut->Cursor, value, count);
    pOut->Cursor += count;
    i += used;
    pIn->Cursor = i;
  }
  return GCMP_STATE_FINISHED;
}
}  // namespace

const GCmpType_t GCmpTypeNONE = {
    0x4E4F4E45,  // "NONE"
    GCMP_TYPE_FLAG_BUILTIN, _NONECoStart, _NONECoProcess, _NONECoStop, _NONEDecStart, _NONEDecProcess, _NONEDecStop,
    nullptr, nullptr,
};

const GCmpType_t GCmpTypeRLE = {
    0x524C4531,  // "RLE1"
    GCMP_TYPE_FLAG_BUILTIN, _RLECoStart, _RLECoProcess, _RLECoStop, _RLEDecStart, _RLEDecProcess, _RLEDecStop,
    nullptr, nullptr,
};
