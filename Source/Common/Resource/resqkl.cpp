// Quick-load index.
//
// [SECTION] state
// [SECTION] start-up and shutdown
// [SECTION] opening and closing
// [SECTION] lookup
#include "Source/Common/Resource/resqkl.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file.h"
#include "platform/byteorder.h"

// ---------------------------------------------------------------------------
// [SECTION] state
// ---------------------------------------------------------------------------
namespace {

constexpr u32 kFILS = 0x46494C53u;  // "FILS"
constexpr u32 kDTLS = 0x44544C53u;  // "DTLS"

ResQuickloadFile_t* g_aNodes = nullptr;  // the free and used list nodes
u32 g_uNumNodes = 0;

}  // namespace

ResQuickloadFile_t* _ResQuickload_pFileList = nullptr;
const ResQuickloadRemap_t* _aFilenameRemappings = nullptr;

void ResQuickloadSetRemappings(const ResQuickloadRemap_t* pList) { _aFilenameRemappings = pList; }

// ---------------------------------------------------------------------------
// [SECTION] start-up and shutdown
// ---------------------------------------------------------------------------
u32 ResQuickloadInit(u32 maxIndexes) {
  if (g_aNodes) return 0;
  if (maxIndexes == 0) maxIndexes = 1;
  g_aNodes = static_cast<ResQuickloadFile_t*>(MemAllocMem(u32(sizeof(ResQuickloadFile_t)) * maxIndexes, 0, 0));
  if (!g_aNodes) return 0;
  std::memset(g_aNodes, 0, sizeof(ResQuickloadFile_t) * maxIndexes);
  g_uNumNodes = maxIndexes;
  _ResQuickload_pFileList = nullptr;
  return 1;
}

u32 ResQuickloadShutdown() {
  while (_ResQuickload_pFileList) ResQuickloadClose(_ResQuickload_pFileList->strFilename);
  if (g_aNodes) MemFree(g_aNodes);
  g_aNodes = nullptr;
  g_uNumNodes = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] opening and closing
// ---------------------------------------------------------------------------
namespace {

// Keeps "FILS" and "DTLS" whose entry counts fit their chunk. The walk stops
// at a chunk too short for its own header or running past the index area, so
// a zero length can never hold it in place.
void WalkIndex(ResQuickloadFile_t* q, u32 size) {
  const u8* base = q->pMainHeader;
  u32 p = 0;
  while (size - p >= 8) {
    u32 id = plat::be32(base + p);
    u32 len = plat::be32(base + p + 4);
    if (len < 8 || len > size - p) break;
    if (len >= 12) {
      u32 n = plat::be32(base + p + 8);
      if (id == kFILS && !q->pFiles && u64(n) * RES_QUICKLOAD_FILE_SIZE <= len - 12) q->pFiles = base + p;
      if (id == kDTLS && !q->pDataList && u64(n) * RES_QUICKLOAD_ENTRY_SIZE <= len - 12) q->pDataList = base + p;
    }
    p += len;
  }
}

}  // namespace

u32 ResQuickloadOpenDevice(const char* pName, s32 device) {
  if (!g_aNodes || !pName) return 0;
  s32 fid = FileOpenFileDevice(pName, device);
  if (fid < 0) return 0;
  ResQuickloadFile_t* q = nullptr;
  for (u32 i = 0; i < g_uNumNodes; ++i)
    if (!g_aNodes[i].bInUse) {
      q = &g_aNodes[i];
      break;
    }
  if (!q) {
    FileClose(fid);
    return 0;
  }
  // A read that comes up short, or an index size the file cannot hold, makes
  // the index absent rather than trusting whatever the memory held.
  u8 head[RES_QUICKLOAD_MAIN_HEADER_SIZE];
  FileSeek(fid, 0, FILE_SEEK_START);
  if (FileReadCallback(fid, head, s32(sizeof head), nullptr) != s32(sizeof head)) {
    FileClose(fid);
    return 0;
  }
  u32 indexSize = plat::be32(head + 8);
  s32 length = FileGetLength(fid);
  if (indexSize < RES_QUICKLOAD_MAIN_HEADER_SIZE || length < 0 || indexSize > u32(length)) {
    FileClose(fid);
    return 0;
  }
  u8* mem = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, indexSize, ResGetMemAllocFlags(), 0));
  if (!mem) {
    FileClose(fid);
    return 0;
  }
  FileSeek(fid, 0, FILE_SEEK_START);
  if (FileReadCallback(fid, mem, s32(indexSize), nullptr) != s32(indexSize)) {
    MemFree(mem);
    FileClose(fid);
    return 0;
  }
  std::memset(q, 0, sizeof *q);
  q->bInUse = 1;
  q->FileID = fid;
  q->strFilename = pName;
  q->pMainHeader = mem;
  WalkIndex(q, indexSize);
  q->uDataOffset = indexSize;
  q->uLastReadOffset = indexSize;
  ResQuickloadFile_t** tail = &_ResQuickload_pFileList;
  while (*tail) tail = &(*tail)->pNext;
  *tail = q;
  return 1;
}

u32 ResQuickloadClose(const char* pName) {
  if (!pName) return 0;
  for (ResQuickloadFile_t** pp = &_ResQuickload_pFileList; *pp; pp = &(*pp)->pNext) {
    ResQuickloadFile_t* q = *pp;
    if (std::strcmp(q->strFilename, pName) != 0) continue;
    *pp = q->pNext;
    FileClose(q->FileID);
    MemFree(q->pMainHeader);
    std::memset(q, 0, sizeof *q);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] lookup
// ---------------------------------------------------------------------------
namespace {

// Position of name in "FILS", or -1.
s32 FindFile(const ResQuickloadFile_t* q, const char* name) {
  if (!q->pFiles) return -1;
  u32 n = plat::be32(q->pFiles + 8);
  const u8* files = q->pFiles + 12;
  u32 lo = 0, hi = n;
  while (lo < hi) {
    u32 mid = lo + (hi - lo) / 2;
    int c = std::strncmp(reinterpret_cast<const char*>(files + mid * RES_QUICKLOAD_FILE_SIZE), name,
                         RES_QUICKLOAD_NAME_LEN);
    if (c == 0) return s32(mid);
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

struct Key {
  u32 type, file, res;
};
Key EntryKey(const u8* e) { return {plat::be16(e), plat::be16(e + 2), plat::be32(e + 4)}; }
int Compare(const Key& a, const Key& b) {
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  if (a.file != b.file) return a.file < b.file ? -1 : 1;
  if (a.res != b.res) return a.res < b.res ? -1 : 1;
  return 0;
}

}  // namespace

u32 ResQuickloadIsInFile(u32 uDataType, const char* strFilename, u32 uResIndex, s32* pFileID, u32* pOffset) {
  if (!_ResQuickload_pFileList || !strFilename) return 0;
  if (_aFilenameRemappings)
    for (const ResQuickloadRemap_t* r = _aFilenameRemappings; r->pFrom; ++r)
      if (std::strcmp(r->pFrom, strFilename) == 0) {
        strFilename = r->pTo;
        break;
      }

  ResQuickloadFile_t* q = _ResQuickload_pFileList;
  s32 fileIndex = -1;
  for (; q; q = q->pNext)
    if ((fileIndex = FindFile(q, strFilename)) >= 0) break;
  if (!q || !q->pDataList) return 0;

  u32 n = plat::be32(q->pDataList + 8);
  const u8* entries = q->pDataList + 12;
  Key key = {uDataType, u32(fileIndex), uResIndex};
  u32 lo = 0, hi = n;
  s64 found = -1;
  while (lo < hi) {
    u32 mid = lo + (hi - lo) / 2;
    int c = Compare(EntryKey(entries + mid * RES_QUICKLOAD_ENTRY_SIZE), key);
    if (c == 0) {
      found = mid;
      break;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  if (found < 0) return 0;

  // Among copies of the same data, the one nearest the stream's next read.
  s64 pos = s64(FileGetPosition(q->FileID)) - s64(q->uDataOffset);
  auto dist = [&](s64 i) {
    s64 d = s64(plat::be32(entries + i * RES_QUICKLOAD_ENTRY_SIZE + 8)) - pos;
    return d < 0 ? -d : d;
  };
  auto same = [&](s64 i) { return Compare(EntryKey(entries + i * RES_QUICKLOAD_ENTRY_SIZE), key) == 0; };
  s64 i = found;
  while (i > 0 && same(i - 1) && dist(i - 1) < dist(i)) --i;
  while (i + 1 < s64(n) && same(i + 1) && dist(i + 1) < dist(i)) ++i;

  // A damaged entry placed past the index file's end must not wrap round to
  // a place inside it: the data is read from the resource file instead.
  const u64 at = u64(q->uDataOffset) + plat::be32(entries + i * RES_QUICKLOAD_ENTRY_SIZE + 8);
  const s32 length = FileGetLength(q->FileID);
  if (length < 0 || at > u64(length)) return 0;
  const u32 offset = u32(at);
  q->uLastReadOffset = offset;
  if (pFileID) *pFileID = q->FileID;
  if (pOffset) *pOffset = offset;
  return 1;
}
