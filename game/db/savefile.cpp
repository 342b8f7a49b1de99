// Save-file format and save layer.
//
// [SECTION] State, names and sizes
// [SECTION] Building and checking the file
// [SECTION] Listing
#include "game/db/savefile.h"
#include "game/db/savefile_local.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/NGC/main/platform_main.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "game/db/userfile.h"
#include "game/db/userfile_outside.h"
#include "platform/byteorder.h"

// ---- [SECTION] State, names and sizes ----------------------------------------------
MemCardData_t _MemCardData;

namespace {
// Each id is four ASCII letters with the first in the top byte, so 0x43445646 spells CDVF.
constexpr u32 kCDVF = 0x43445646u, kDIRD = 0x44495244u, kCLES = 0x434C4553u;
// The open "icons.dat", its loaded resource 0 and, inside it, the texels of
// the first texture when they make a usable icon.
ResFileT* _LLmc_pIconFile = nullptr;
const u8* _LLmc_pIconMatTypeHdr = nullptr;
// Points into the loaded resource rather than at a copy, so it is valid only until
// LLmcCloseIconResource unloads that resource.
const u8* _LLmc_pIconTexels = nullptr;

// Integer division after adding 8,191 rounds up: 8,192 stays 8,192 and 8,193 becomes 16,384. A
// multiple is left alone, and so is zero.
u32 _MemCardRoundUp(u32 n) { return (n + MEMCARD_BLOCK_SIZE - 1) / MEMCARD_BLOCK_SIZE * MEMCARD_BLOCK_SIZE; }

// The CRC-32 of a range as its 4 result bytes, through the checksum type.
bool _MemCardChecksum(const u8* data, u32 length, u8 out[4]) {
  const ChecksumType_t* t = _MemCardData.pChecksum;
  if (!t) return false;
  ChecksumResult_t* r = nullptr;
  u32 size = 0;
  bool ok = t->Init(0) == CHECKSUM_ERROR_NONE;
  ok = ok && t->GetSize(&size) == CHECKSUM_ERROR_NONE && size == 4;
  ok = ok && t->Start() == CHECKSUM_ERROR_NONE && t->Calculate(data, length) == CHECKSUM_ERROR_NONE &&
       t->Stop(&r) == CHECKSUM_ERROR_NONE;
  // The result is reached through the checksum type's own pointer, so its bytes are copied out
  // before Shutdown. On failure out is left untouched.
  if (ok) std::memcpy(out, r->pChecksum, 4);
  t->Shutdown();
  return ok;
}

// Gives 0 when the row cannot be read and 0xFFFFFFFF when its CLES column is zero; otherwise the
// DIRD value is returned.
u32 _MemCardFavouriteDriver() {
  QDbColLiteral_t lits[3] = {};
  lits[0].tableRef = kCDVF;
  lits[0].colRef = kDIRD;
  lits[1].tableRef = kCDVF;
  lits[1].colRef = kCLES;
  lits[2].colRef = QDB_REF_END;
  QDbJoinExpr_t joins[2] = {{kCDVF, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  if (QDbQryGetSingleRow(DB_USERFILE_DB, joins, nullptr, lits) != QDB_ERROR_NONE) return 0;
  return lits[1].uData.uintData ? lits[0].uData.uintData : 0xFFFFFFFFu;
}
}  // namespace

// One formula for the written file and the size a listed file must have.
u32 MemCardFileSizeForImage(u32 n) { return _MemCardRoundUp(MEMCARD_RESERVED_SIZE + n + 4); }

// Measures the database again on each call and stores the result in Buffer.uSize as a side effect.
// An image of 6,060 bytes gives 2128 + 6060 + 4 = 8,192, exactly one block; one byte more takes
// two blocks.
u32 MemCardGetFileSize() {
  _MemCardData.Buffer.uSize = DbUserFileGetSize();
  return MemCardFileSizeForImage(_MemCardData.Buffer.uSize);
}

// Same result as MemCardGetFileSize but leaves Buffer alone, so listing and space checks can call
// it while a buffer is in use.
u32 LLmcGetFileSize() { return MemCardFileSizeForImage(DbUserFileGetSize()); }

void MemCardGetRequiredSpaceAndEntries(u32* bytes, u32* entries) {
  // The size is already in whole blocks, so rounding again does not change it.
  if (bytes) *bytes = _MemCardRoundUp(LLmcGetFileSize());
  if (entries) *entries = MemCardGetFileEntries();
}

u32 MemCardGetFileEntries() { return 1; }

bool MemCardEnoughSpace(u32 freeEntries, u32 freeBytes) {
  u32 bytes = 0, entries = 0;
  MemCardGetRequiredSpaceAndEntries(&bytes, &entries);
  if (freeEntries < entries) return false;
  return freeBytes >= bytes;
}

bool MemCardEnoughBootSpace(u32 freeEntries, u32 freeBytes) { return MemCardEnoughSpace(freeEntries, freeBytes); }

// The range test relies on the enum keeping the NGC4 to NGC128 values together and in order. Types
// matched by none of the tests give 0.
int MemCardGetGenericType(MemCTypeE type) {
  if (type >= MEMC_TYPE_NGC4 && type <= MEMC_TYPE_NGC128) return 1;
  if (type == MEMC_TYPE_NGCNON8) return -3;
  if (type == MEMC_TYPE_OTHER) return -2;
  return 0;
}

// Slots count from 0 but names from 1, so slot 0 becomes "GVLT-9ZVeltra1". MemCardSlotFromName
// reverses this, and the two must change together.
void MemCardGenerateUniqueName(char*, int slot, char* name, int size) {
  if (name && size > 0) std::snprintf(name, size_t(size), "%sVeltra%d", kMemCardGameCode, slot + 1);
}

// The number must be 1 to 99 written in plain decimal digits and end the
// name; anything else is not a save of this game.
int MemCardSlotFromName(const char* name) {
  if (!name || std::strncmp(name, kMemCardGameCode, 7) != 0 || std::strncmp(name + 7, "Veltra", 6) != 0) return -1;
  // 13 is the 7 characters of the game code plus the 6 of "Veltra".
  const char* p = name + 13;
  int value = 0, digits = 0;
  // Stopping after three digits keeps value small however long the name is: "1000" leaves a digit
  // unread and fails the end test, while "100" is read whole and fails the range test.
  for (; *p >= '0' && *p <= '9' && digits < 3; ++p, ++digits) value = value * 10 + (*p - '0');
  // Refusing a leading zero gives each slot one spelling, so "01" cannot stand for the same slot
  // as "1".
  if (digits == 0 || *p != '\0' || name[13] == '0') return -1;
  if (value < 1 || value > int(MEMCARD_MAX_FILES)) return -1;
  return value - 1;
}

// ---- [SECTION] Set-up ------------------------------------------------------------------
void MemCardInit(const ChecksumType_t* type) {
  // Only the pointer is kept, so the checksum type must outlive its use here. Until it is set,
  // each checksum calculation fails.
  _MemCardData.pChecksum = type;
  MemCardWipeLookupTable();
}

// Releases the I/O buffer but not the icon resource, which has its own close call.
void MemCardShutdown() {
  if (_MemCardData.Buffer.pData) MemCardFreeIOBuffer();
  _MemCardData.pChecksum = nullptr;
}

namespace {
// The 40-byte minimum covers the header reads below, the last of which ends at byte 28; the
// 16-byte minimum covers the whole texture record.
constexpr u32 kTexHdrSize = 40, kTexRecordSize = 16;
constexpr u16 kTexStorageRGB5A3 = 5;
}  // namespace

// The texels of the first texture of a material texture file, read from its
// stored offsets (the file is left as loaded). The icon area of a save holds
// exactly one uncompressed 32 x 32 RGB5A3 icon, so any other first texture,
// or one reaching past the resource, is refused with null.
const u8* _LLmcIconTexels(const u8* file, u32 size) {
  if (!file || size < kTexHdrSize) return nullptr;
  const bool mmap = std::memcmp(file, "MMAP", 4) == 0, cmmp = std::memcmp(file, "CMMP", 4) == 0;
  if (!(mmap && plat::be16(file + 4) == 2) && !cmmp) return nullptr;
  if ((plat::be16(file + 6) & 1) != 0 || plat::be16(file + 14) == 0) return nullptr;
  const u32 records = plat::be32(file + 24);
  // The offset is compared with size first, so the unsigned subtraction cannot wrap. The texel
  // offset below is tested in the same way.
  if (records > size || size - records < kTexRecordSize) return nullptr;
  const u8* t = file + records;
  const u32 dataSize = plat::be32(t + 8), data = plat::be32(t + 12);
  if (plat::be16(t) != 32 || plat::be16(t + 2) != 32 || plat::be16(t + 4) != kTexStorageRGB5A3) return nullptr;
  // 32 x 32 texels at 2 bytes each make 2,048, the size of the icon area that MemCardSaveToBuffer
  // fills.
  if (plat::be16(t + 6) != 0 || dataSize != MEMCARD_ICON_SIZE) return nullptr;
  if (data > size || size - data < MEMCARD_ICON_SIZE) return nullptr;
  return file + data;
}

namespace {
void _LLmcIconMissing(const char* why, u32 error) {
  SysSetLastErrorFunc(error);
  std::fprintf(stderr, "veltra: icons.dat: %s; saves get a blank icon\n", why);
}
}  // namespace

// Without a usable icon the saves still work, with a blank icon area.
void LLmcOpenIconResource() {
  // A second call while the file is open does nothing. After a failure the file is closed again,
  // so a later call makes a new attempt.
  if (_LLmc_pIconFile) return;
  _LLmc_pIconFile = ResOpenDevice("icons.dat", FILE_DEVICE_DEFAULT);
  if (!_LLmc_pIconFile) return _LLmcIconMissing("cannot be opened", SysGetLastError());
  _LLmc_pIconMatTypeHdr = static_cast<const u8*>(ResLoad(_LLmc_pIconFile, 0, MEM_HEAP_MAIN));
  if (!_LLmc_pIconMatTypeHdr) {
    // The error is read before closing, because the close calls may replace the last error.
    const u32 error = SysGetLastError();
    LLmcCloseIconResource();
    return _LLmcIconMissing("resource 0 cannot be loaded", error);
  }
  _LLmc_pIconTexels = _LLmcIconTexels(_LLmc_pIconMatTypeHdr, ResGetSize(_LLmc_pIconFile, 0));
  if (!_LLmc_pIconTexels) {
    LLmcCloseIconResource();
    _LLmcIconMissing("resource 0 holds no 32 x 32 RGB5A3 icon", RES_ERR_BAD_FILE);
  }
}

// Clearing the texel pointer along with the file makes MemCardSaveToBuffer write a blank icon from
// then on, instead of reading unloaded memory.
void LLmcCloseIconResource() {
  if (_LLmc_pIconFile) {
    ResUnLoadAll(_LLmc_pIconFile);
    ResClose(_LLmc_pIconFile);
  }
  _LLmc_pIconFile = nullptr;
  _LLmc_pIconMatTypeHdr = nullptr;
  _LLmc_pIconTexels = nullptr;
}

// ---- [SECTION] Building and checking the file --------------------------------------
bool MemCardAllocateIOBuffer(u8 headerOnly) {
  QDbIOMemSpecT& b = _MemCardData.Buffer;
  // A buffer left from an earlier operation is released first, otherwise its memory would be lost
  // when pData is replaced.
  if (b.pData) MemCardFreeIOBuffer();
  u32 total = MEMCARD_RESERVED_SIZE;
  if (!headerOnly) {
    b.uSize = DbUserFileGetSize();
    u32 crcSize = 4;
    if (_MemCardData.pChecksum && _MemCardData.pChecksum->Init(0) == CHECKSUM_ERROR_NONE) {
      _MemCardData.pChecksum->GetSize(&crcSize);
      _MemCardData.pChecksum->Shutdown();
    }
    total = MemCardFileSizeForImage(b.uSize);
    // The padding count includes the 4 CRC bytes. For a 10,000-byte image the total is 16,384, so
    // uPad is 16384 - 2128 - 10000 = 4,256, and the CRC takes its first 4 bytes.
    b.uPad = total - MEMCARD_RESERVED_SIZE - b.uSize;
    (void)crcSize;
  } else {
    b.uSize = 0;
    b.uPad = 0;
  }
  b.uReserved = MEMCARD_RESERVED_SIZE;
  b.pData = MemAllocMem(total, MEM_FLAG_ALIGN32, 0);
  if (!b.pData) {
    // Resetting the whole descriptor keeps the sizes set above from describing a buffer that does
    // not exist.
    b = QDbIOMemSpecT{};
    return false;
  }
  // The padding after the CRC is never written separately, so its zeros come from here.
  std::memset(b.pData, 0, total);
  return true;
}

void MemCardFreeIOBuffer() {
  if (_MemCardData.Buffer.pData) MemFree(_MemCardData.Buffer.pData);
  _MemCardData.Buffer = QDbIOMemSpecT{};
}

// Fills the reserved block from front to back, then appends the database image. It needs a full
// buffer, since a header-only one has no room for the image. The image's CRC is not written here:
// MemCardCalculateChecksum must follow before the buffer goes to the card.
bool MemCardSaveToBuffer(char* description) {
  u8* p = static_cast<u8*>(_MemCardData.Buffer.pData);
  if (!p) return false;
  // Title and description take 32 bytes each, cut to 31 characters and a terminator, and together
  // fill the 64 bytes before the icon.
  std::snprintf(reinterpret_cast<char*>(p), 32, "%s", kVeltraGameTitle);
  std::snprintf(reinterpret_cast<char*>(p + 32), 32, "%s %d", description ? description : "",
                MemoryCardGetFileSlot() + 1);
  if (_LLmc_pIconTexels) std::memcpy(p + MEMCARD_ICON_OFFSET, _LLmc_pIconTexels, MEMCARD_ICON_SIZE);
  else std::memset(p + MEMCARD_ICON_OFFSET, 0, MEMCARD_ICON_SIZE);
  // h is the place of the header CRC. The three header words follow it at 4, 8 and 12, and end at
  // byte 2,128 where the reserved block ends.
  u8* h = p + MEMCARD_HEADER_CRC_OFFSET;
  const int prestige = CareerPlayerRatingsGetPrestige();
  plat::put_be32(h + 4, _MemCardFavouriteDriver());
  plat::put_be32(h + 8, MsgGameStatusGetGameProgress());
  plat::put_be32(h + 12, u32(prestige));
  // Must come after the three words are stored, as it covers exactly those 12 bytes.
  // MemCardValidateHdr repeats the calculation when listing.
  if (!_MemCardChecksum(h + 4, 12, h)) return false;
  return DbUserFileSave(&_MemCardData.Buffer, &qdbiomemCallback) == QDB_ERROR_NONE;
}

// Puts the CRC directly after the image, with no alignment, where MemCardValidateChecksum looks
// for it. The reserved block is not covered.
void MemCardCalculateChecksum() {
  u8* p = static_cast<u8*>(_MemCardData.Buffer.pData);
  if (!p) return;
  const u32 n = _MemCardData.Buffer.uSize;
  _MemCardChecksum(p + MEMCARD_RESERVED_SIZE, n, p + MEMCARD_RESERVED_SIZE + n);
}

u8 MemCardValidateChecksum(int bytesRead) {
  const QDbIOMemSpecT& b = _MemCardData.Buffer;
  const u8* p = static_cast<const u8*>(b.pData);
  // The read must have returned the complete file. Negative counts are refused before the cast,
  // which would turn them into large unsigned values.
  if (!p || bytesRead < 0 || u32(bytesRead) != MEMCARD_RESERVED_SIZE + b.uSize + b.uPad) return 1;
  u8 crc[4];
  if (!_MemCardChecksum(p + MEMCARD_RESERVED_SIZE, b.uSize, crc)) return 1;
  if (std::memcmp(crc, p + MEMCARD_RESERVED_SIZE + b.uSize, 4) != 0) return 1;
  if (plat::be32(crc) == 0) return 1;  // an all-zero checksum is never accepted
  return 0;
}

bool MemCardLoadFromBuffer() { return MemCardLoadFromBufferResult() == QDB_ERROR_NONE; }

// Does not check the CRC, so MemCardValidateChecksum should have passed first. The steps that
// follow a load are left to DbUserFilePostLoad.
QDbErrorE MemCardLoadFromBufferResult() {
  if (!_MemCardData.Buffer.pData) return QDB_ERROR_BADARGUMENT;
  return DbUserFileLoad(&_MemCardData.Buffer, &qdbiomemCallback);
}

// The length is measured again here, so the database must keep the size it had when the buffer was
// allocated. The buffer must stay allocated until the write has finished.
void MemCardSaveWrite(int handle, char*) { MemCAsyncWrite(handle, _MemCardData.Buffer.pData, MemCardGetFileSize()); }
void MemCardLoadRead(int handle) { MemCAsyncRead(handle, _MemCardData.Buffer.pData, MemCardGetFileSize()); }
// Reads into the fixed HdrBuffer, so listing needs no I/O buffer. Its 2,560 bytes are the first
// multiple of 512 that holds the whole reserved block.
void MemCardReadHdr(int handle) { MemCAsyncRead(handle, _MemCardData.HdrBuffer, MEMCARD_HDR_READ_SIZE); }
void MemCardCreateSys(char*, int) {}

// ---- [SECTION] Listing -------------------------------------------------------------------
void MemCardAsyncGetDir(MemCPortE port, char*) {
  // Entries from an earlier listing still point into Dir, so they mean nothing until
  // MemCardSortFileList has run on the new result.
  std::memset(_MemCardData.Dir, 0, sizeof _MemCardData.Dir);
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%s*", kMemCardGameCode);
  MemCAsyncGetDir(port, pattern, _MemCardData.Dir, MEMCARD_MAX_FILES);
}

// Names outside 1 to 99 and a second file of a slot already taken are left
// out, so the arrays are indexed only by valid slots and nothing counts twice.
void MemCardSortFileList(int count) {
  MemCardData_t& d = _MemCardData;
  d.numFiles = 0;
  std::memset(d.Files, 0, sizeof d.Files);
  MemCardWipeLookupTable();
  // Zero is a valid directory index, so clearing the memory is not enough to mark a slot as empty.
  for (auto& f : d.Files) f.dirIndex = -1;
  if (count > int(MEMCARD_MAX_FILES)) count = int(MEMCARD_MAX_FILES);
  // Saves first; then the spare copy of an overwrite that stopped after
  // removing its old file stands for a slot that has no save.
  auto take = [&](bool spares) {
    for (int i = 0; i < count; ++i) {
      char name[33];
      // A 32-character name fills EntryName with no terminator, so it is copied into a buffer one
      // byte larger.
      std::memcpy(name, d.Dir[i].EntryName, 32);
      name[32] = 0;
      const size_t len = std::strlen(name);
      const bool spare = len > 0 && name[len - 1] == '~';
      if (spare != spares) continue;
      // Dropping the mark lets a spare resolve to its slot: "GVLT-9ZVeltra3~" becomes slot 2. The
      // directory entry keeps its full name.
      if (spare) name[len - 1] = 0;
      const int slot = MemCardSlotFromName(name);
      if (slot < 0 || d.Files[slot].used) continue;
      _MemCardEntry_t& f = d.Files[slot];
      f.used = 1;
      // Counts as corrupt until MemCardValidateSys finds the right file size.
      f.corrupt = 1;
      f.dirIndex = i;
      f.pEntry = &d.Dir[i];
      // Display is indexed by slot at this stage; the loop after both passes closes the gaps.
      d.Display[slot] = &f;
      ++d.numFiles;
    }
  };
  take(false);
  take(true);
  // Ascending slots without gaps.
  u32 out = 0;
  // out never passes i, so moving entries down in place overwrites nothing still to be read. Slots
  // 1 and 4 end up at positions 0 and 1.
  for (u32 i = 0; i < MEMCARD_MAX_FILES; ++i)
    if (d.Display[i]) d.Display[out++] = d.Display[i];
  // Clears the stale tail and the extra last element, so a null ends the list even with 99 saves.
  for (u32 i = out; i <= MEMCARD_MAX_FILES; ++i) d.Display[i] = nullptr;
}

namespace {
_MemCardEntry_t* _MemCardFindByDirIndex(s8 dirIndex) {
  if (dirIndex < 0) return nullptr;
  for (auto& f : _MemCardData.Files)
    if (f.used && f.dirIndex == dirIndex) return &f;
  return nullptr;
}
// The slot is the entry's position in Files, so f must point into that array.
int _MemCardSlotOf(const _MemCardEntry_t* f) { return int(f - _MemCardData.Files); }
}  // namespace

void MemCardValidateSys(s8 dirIndex, int) {
  _MemCardEntry_t* f = _MemCardFindByDirIndex(dirIndex);
  if (!f) return;
  // This is the one place that clears the corrupt mark, so it must run before MemCardValidateHdr,
  // which skips entries still marked.
  f->corrupt = f->pEntry->uFileSize != LLmcGetFileSize() ? 1 : 0;
}

// HdrBuffer must hold the header of this same file, so one MemCardReadHdr has to finish before
// each call. It checks the header's CRC only; the image is checked after a full read.
void MemCardValidateHdr(s8 dirIndex, int) {
  _MemCardEntry_t* f = _MemCardFindByDirIndex(dirIndex);
  if (!f || f->corrupt) return;
  u8 crc[4];
  const u8* h = _MemCardData.HdrBuffer;
  if (!_MemCardChecksum(h + MEMCARD_HEADER_OFFSET, 12, crc) ||
      std::memcmp(crc, h + MEMCARD_HEADER_CRC_OFFSET, 4) != 0) {
    f->corrupt = 1;
    return;
  }
  MemCardHeaderT& out = _MemCardData.Headers[_MemCardSlotOf(f)];
  out.favouriteDriver = plat::be32(h + MEMCARD_HEADER_OFFSET);
  out.gameProgress = plat::be32(h + MEMCARD_HEADER_OFFSET + 4);
  out.prestige = plat::be32(h + MEMCARD_HEADER_OFFSET + 8);
}

// A new listing does not clear the headers, so a slot's values count only once MemCardValidateHdr
// has accepted its file.
MemCardHeaderT* MemCardGetHdr(int slot) {
  if (slot < 0 || slot >= int(MEMCARD_MAX_FILES)) return nullptr;
  return &_MemCardData.Headers[slot];
}

int MemCardGetNumFiles() { return _MemCardData.numFiles; }

int MemCardGetFileIndexByDisplayIndex(int displayIndex) {
  // "No file" is reported as 99, one past the last slot, and not as -1.
  if (displayIndex < 0 || displayIndex >= int(MEMCARD_MAX_FILES)) return int(MEMCARD_MAX_FILES);
  const _MemCardEntry_t* f = _MemCardData.Display[displayIndex];
  return f ? _MemCardSlotOf(f) : int(MEMCARD_MAX_FILES);
}

// Walks the sorted list until a slot differs from its position: slots 0, 1 and 3 give 2. With all
// 99 taken it returns 99, which is not a usable slot.
int MemCardGetFirstAvailableSlot() {
  int slot = 0;
  for (u32 i = 0; i < MEMCARD_MAX_FILES && _MemCardData.Display[i]; ++i) {
    if (_MemCardSlotOf(_MemCardData.Display[i]) != slot) break;
    ++slot;
  }
  return slot;
}

void MemCardWipeLookupTable() { std::memset(_MemCardData.Display, 0, sizeof _MemCardData.Display); }

u8 MemCardGetFileInfo(s8 slot, char* description, int descSize, char* date, int dateSize, char* time, int timeSize,
                      int* size, s8* slotOut, u8* corrupt) {
  if (slot < 0 || slot >= s8(MEMCARD_MAX_FILES)) return 0;
  const _MemCardEntry_t& f = _MemCardData.Files[slot];
  if (!f.used || !f.pEntry) return 0;
  const auto& t = f.pEntry->ModifyTime;
  if (description && descSize > 0) {
    // text holds 14 bytes with no promised terminator, so the format limits how many are read.
    if (f.corrupt) MemCardStringFormatCorrupted(description, u32(descSize));
    else std::snprintf(description, size_t(descSize), "%.14s", f.text);
  }
  if (date && dateSize > 0) std::snprintf(date, size_t(dateSize), "%d/%d/%d", t.Month, t.Day, t.Year);
  if (time && timeSize > 0) {
    // Hours 0 and 12 both show as 12: 0:05 is "12:05 AM" and 13:05 is "1:05 PM".
    const int h12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
    std::snprintf(time, size_t(timeSize), t.Hour >= 12 ? "%d:%02d PM" : "%d:%02d AM", h12, t.Min);
  }
  if (size) *size = int(MemCardGetFileSize());
  // The slot is worked out from the name on the card, so a spare copy, whose name still ends in
  // "~", gives -1 here.
  if (slotOut) {
    char name[33];
    std::memcpy(name, f.pEntry->EntryName, 32);
    name[32] = 0;
    *slotOut = s8(MemCardSlotFromName(name));
  }
  if (corrupt) *corrupt = f.corrupt;
  return f.used;
}

void MemCardGetFileLLInfo(s8 slot, char* name, int size) {
  if (!name || size <= 0 || slot < 0 || slot >= s8(MEMCARD_MAX_FILES) || !_MemCardData.Files[slot].pEntry) return;
  std::snprintf(name, size_t(size), "%.32s", _MemCardData.Files[slot].pEntry->EntryName);
}

// Takes a directory index, not a slot as MemCardGetFileLLInfo does, and so also reaches entries
// the sorting left out.
void MemCardGetUniqueNameFromEntry(s8 dirIndex, char* name, int size) {
  if (!name || size <= 0 || dirIndex < 0 || dirIndex >= s8(MEMCARD_MAX_FILES)) return;
  std::snprintf(name, size_t(size), "%.32s", _MemCardData.Dir[dirIndex].EntryName);
}

void MemCardStringFormatCorrupted(char* text, u32 size) {
  if (text && size) std::snprintf(text, size, "%s", "CORRUPT");
}
