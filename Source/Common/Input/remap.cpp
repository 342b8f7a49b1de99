// Remap tables.
#include "Source/Common/Input/remap.h"

#include <cstring>

#include "Source/Common/Input/periph.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

namespace {
// Stores rows of 16-bit input codes in one flat array, indexed by table, then entry, then input,
// and evaluates a row against packet data. RemapInit must come first, and PerInit before any
// evaluation, since button bytes are found through Per_MaxAxis.
u8 _Remap_ModuleActive = 0;
SysCriticalSection_t _Remap_CS;
u32 _Remap_NumTables = 0;
u32 _Remap_NumEntries = 0;
u32 _Remap_NumInputs = 0;
u32 _Remap_BytesPerTable = 0;
u32 _Remap_ArraySize = 0;
RemapEntryT* _pRemap_TableArray = nullptr;

u32 Err(u32 code) { return SysSetLastErrorFunc(code); }

f32 InputValue(u16 code, const u8* data) {
  const u32 index = code & REMAP_INDEX;
  f32 v;
  if (code & REMAP_SIGNED) {
    // 127 gives 1.0, while -128 gives slightly less than -1.
    v = f32(s8(data[index])) * 0.007874016f;
  } else if (code & REMAP_UNSIGNED) {
    // Shifts the signed byte up first: -128 gives 0, 0 gives about 0.502 and 127 gives 1.
    v = f32(s32(s8(data[index])) + 128) * 0.003921569f;
  } else {
    // Button 10 is bit 2 of the second byte after the axes.
    v = (data[Per_MaxAxis + index / 8] & Per_BtnMask[index % 8]) ? 1.0f : 0.0f;
  }
  // The order matters: a released button with both REMAP_INVERT and REMAP_NEGATE goes 0, 1, -1,
  // and only then meets the sign limits.
  if (code & REMAP_INVERT) v = v != 0.0f ? 0.0f : 1.0f;
  if (code & REMAP_NEGATE) v = -v;
  if ((code & REMAP_NONNEGATIVE) && v < 0.0f) v = 0.0f;
  if ((code & REMAP_NONPOSITIVE) && v > 0.0f) v = 0.0f;
  return v;
}
}  // namespace

u32 RemapInit(u32 numTables, u32 entriesPerTable, u32 inputsPerEntry) {
  if (_Remap_ModuleActive) return Err(PER_ERR_ACTIVE);
  SysInitCriticalSectionFunc(&_Remap_CS);
  SysEnterCriticalSectionFunc(&_Remap_CS);
  _Remap_NumTables = numTables;
  _Remap_NumEntries = entriesPerTable;
  _Remap_NumInputs = inputsPerEntry;
  _Remap_BytesPerTable = entriesPerTable * inputsPerEntry * 2;
  _Remap_ArraySize = numTables * _Remap_BytesPerTable;
  _pRemap_TableArray = nullptr;
  // A zero size is valid and leaves the module active without an array.
  if (_Remap_ArraySize) {
    _pRemap_TableArray = static_cast<RemapEntryT*>(MemHAllocMem(MEM_HEAP_MAIN, _Remap_ArraySize, 0, 0));
    if (!_pRemap_TableArray) {
      const u32 e = SysGetLastError();
      SysExitCriticalSectionFunc(&_Remap_CS);
      SysShutdownCriticalSectionFunc(&_Remap_CS);
      return Err(e ? e : PER_ERR_NULL);
    }
    std::memset(_pRemap_TableArray, 0, _Remap_ArraySize);
  }
  _Remap_ModuleActive = 1;
  SysExitCriticalSectionFunc(&_Remap_CS);
  return Err(0);
}

u32 RemapShutdown() {
  if (!_Remap_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  SysEnterCriticalSectionFunc(&_Remap_CS);
  if (_pRemap_TableArray) MemFree(_pRemap_TableArray);
  _pRemap_TableArray = nullptr;
  _Remap_ModuleActive = 0;
  SysExitCriticalSectionFunc(&_Remap_CS);
  SysShutdownCriticalSectionFunc(&_Remap_CS);
  return Err(0);
}

u32 RemapSetupEntries(u32 table, u32 firstEntry, u32 count, const RemapEntryT* codes) {
  if (!_Remap_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  if (table >= _Remap_NumTables || count == 0 || firstEntry + count > _Remap_NumEntries || !codes)
    return Err(PER_ERR_REMAP_RANGE);
  // The source holds full rows too: _Remap_NumInputs codes per entry, with unused places at the
  // end set to 0.
  std::memcpy(_pRemap_TableArray + (table * _Remap_NumEntries + firstEntry) * _Remap_NumInputs, codes,
              count * _Remap_NumInputs * sizeof(RemapEntryT));
  return Err(0);
}

f32 RemapCheckEntry(u32 table, u32 entry, const void* data) {
  if (!_Remap_ModuleActive || table >= _Remap_NumTables || entry >= _Remap_NumEntries || !data) {
    Err(PER_ERR_REMAP_RANGE);
    return 0.0f;
  }
  const RemapEntryT* codes = _pRemap_TableArray + (table * _Remap_NumEntries + entry) * _Remap_NumInputs;
  const u8* bytes = static_cast<const u8*>(data);
  f32 result = 0.0f;
  // A zero code ends the row, so plain button 0 needs another bit, such as REMAP_PRESENT, to be
  // seen.
  for (u32 i = 0; i < _Remap_NumInputs && codes[i]; ++i) {
    f32 v = InputValue(codes[i], bytes);
    if (i == 0) {
      result = v;
    } else if (codes[i] & REMAP_EITHER) {
      // Works as "or", left to right: a zero input keeps the result, a nonzero one replaces a zero
      // result, and two nonzero values multiply, so 0.5 and 0.5 give 0.25.
      if (v == 0.0f) v = 1.0f;
      else if (result == 0.0f) result = 1.0f;
      result *= v;
    } else {
      // Works as "and": one zero input clears the result, so a held button can gate an axis.
      result *= v;
    }
  }
  return result;
}
