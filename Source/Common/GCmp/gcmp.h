// Compression module: the engine's single door to its data codecs.
//
// A registry of codecs indexed by a small id, run three ways: whole buffer
// (GCmpCompress / GCmpDecompress), stepwise (GCmpStart / GCmpProcess /
// GCmpStop) and, for block codecs, with the input fed in pieces
// (GCmpBlockStart / GCmpBlockProcess / GCmpBlockStop).
#pragma once
#include "platform/types.h"

enum GCmpTypeID_t : u32 {
  GCMP_NONE = 0,
  GCMP_RLE = 1,
  GCMP_HUFFMAN = 2,
  GCMP_LZM = 3,
  GCMP_IPU = 4,
  GCMP_LZH = 5,
  GCMP_USER_START = 6,
};

enum GCmpDirection_t : u32 {
  GCMP_COMPRESS = 0,
  GCMP_DECOMPRESS = 1,
};

// Result of one processing step. GCMP_STATE_ERROR ends an operation whose
// data is damaged or whose output could not be grown; its result is unusable.
enum GCmpState_t : u32 {
  GCMP_STATE_CONTINUE = 0,
  GCMP_STATE_FINISHED = 1,
  GCMP_STATE_NEEDINPUT = 2,
  GCMP_STATE_FLUSHOUTPUT = 3,
  GCMP_STATE_ERROR = 4,
};

// Error codes (module 0x15).
enum : u32 {
  GCMP_ERR_ACTIVE = 0x150001,
  GCMP_ERR_NOT_ACTIVE = 0x150002,
  GCMP_ERR_BAD_DATA = 0x150003,    // damaged or truncated stream
  GCMP_ERR_NO_ROOM = 0x150004,     // the output is full and may not grow
  GCMP_ERR_NO_CODEC = 0x150005,    // no codec in that slot
};

enum : u32 {
  GCMP_TYPE_FLAG_BUILTIN = 1,
  GCMP_TYPE_FLAG_BLOCK = 2,
};

// A buffer descriptor. Size: valid input bytes, or output capacity.
// Cursor: bytes consumed or produced. IsLast: on input, the last piece; on
// output, pData is the complete destination and stays put.
struct GCmpBlock_t {
  u8* pData;
  u32 Size;
  u32 Cursor;
  u16 Width;
  u16 Height;
  u32 Quantize;
  u16 Alpha;
  u16 BitDepth;
  u8 IsLast;
};

// One codec: a table of operations.
struct GCmpType_t {
  u32 ID;  // four characters, first in the high byte
  u32 Flags;
  void* (*CoStart)(GCmpBlock_t* pIn, GCmpBlock_t* pOut);
  GCmpState_t (*CoProcess)(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo);
  void (*CoStop)(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo);
  void* (*DecStart)(GCmpBlock_t* pIn, GCmpBlock_t* pOut);
  GCmpState_t (*DecProcess)(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo);
  void (*DecStop)(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo);
  u32 (*CodecInit)();
  u32 (*CodecShutdown)();
};

// One running operation.
struct GCmpInfo_t {
  GCmpBlock_t* pIn;
  GCmpBlock_t* pOut;
  void* pUserInfo;
  GCmpDirection_t Direction;
  GCmpTypeID_t TypeID;
  GCmpState_t State;
  u8 ResizeBuffer;
};

// The built-in codecs.
extern const GCmpType_t GCmpTypeNONE;
extern const GCmpType_t GCmpTypeRLE;
extern const GCmpType_t GCmpTypeHuffman;
extern const GCmpType_t GCmpTypeLZM;
extern const GCmpType_t GCmpTypeLZH;

// Creates the registry with NumUserTypes free slots after the built-in ones
// and initialises the codecs. 0x150001 when already active, else the first
// codec init error (the module is active either way).
u32 GCmpInit(u32 NumUserTypes);
// Shuts the codecs down and frees the registry; 0x150002 when not active.
u32 GCmpShutdown();
u8 GCmpIsActive();
// Stores a codec in a slot (null empties it). Returns 0; an id beyond the
// registry records and returns 0x150005.
u32 GCmpRegisterType(u32 TypeID, const GCmpType_t* pGCmpType);

// Whole-buffer operations. The outcome is pOut->pData and pOut->Size (the
// produced length). An empty descriptor gets a heap-1 block trimmed to the
// result. On damaged input or an output that cannot grow, pOut->Size is 0.
// An empty or unknown codec slot leaves the output untouched.
void GCmpCompress(u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut);
void GCmpDecompress(u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut);

// Stepwise operations. GCmpStart returns null when the record cannot be
// allocated or the slot holds no codec.
GCmpInfo_t* GCmpStart(u32 Direction, u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut);
void GCmpProcess(GCmpInfo_t* pInfo);
void GCmpStop(GCmpInfo_t* pInfo);

u8 GCmpIsBlockCodec(u32 TypeID);
// Block operations: the caller feeds input pieces and owns the output; the
// produced length is pOut->Cursor.
GCmpInfo_t* GCmpBlockStart(u32 TypeID, u32 Direction, GCmpBlock_t* pIn, GCmpBlock_t* pOut);
GCmpState_t GCmpBlockProcess(GCmpInfo_t* pInfo);
void GCmpBlockStop(GCmpInfo_t* pInfo);

// For codecs: copies Size bytes from the input at its cursor; 0 (nothing
// copied) when fewer remain.
u8 GCmpRead(GCmpBlock_t* pIn, void* pData, u32 Size);
// For codecs: appends Size bytes, doubling the output when it may grow.
// Returns 0 (nothing written) when the output is full and may not grow.
u8 GCmpWrite(GCmpBlock_t* pOut, const void* pData, u32 Size);

// Diagnostics label, at most 31 characters; null restores "GCMP.LIB".
void GCmpSetLabel(const char* strLabel);
