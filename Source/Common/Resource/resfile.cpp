// Resource file format: the name hashes, the readers (from a stream and from
// an image in memory) and the writer that appends resources and finishes the
// tables on close.
//
// [SECTION] name hashes
// [SECTION] reading from a stream
// [SECTION] reading from memory
// [SECTION] directory
// [SECTION] writing
#include <algorithm>
#include <cstring>
#include <new>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res_local.h"
#include "Source/Common/Resource/resqkl.h"
#include "Source/Common/fileio/file.h"
#include "platform/byteorder.h"

using plat::be32;

namespace {

// Reads and writes a resource file as a chain of blocks, each opening with a 4-byte id and a
// 4-byte length that counts the 8-byte header. The stream reader copies the tables to the heap and
// the memory reader points into the image, but both fill the same fields of ResFileT and finish
// with the same directory check. Writing needs a fixed order: _ResCreateLayout reserves room for
// the tables, ResWriteResource appends the data, and _ResCloseWrite fills the reserved tables.
// Until then pDir and pComp are big-endian working copies, so _ResGetDirInfo reads them alike in
// every mode. _ResFreeTables releases what any of these paths allocated.
u32 PadTo(u32 size, u32 align) {
  if (!align) return 0;
  u32 r = size % align;
  return r ? align - r : 0;
}

// Bytes after the block header that the reader takes and the writer sizes.
u32 BasePayload(u32 id, u32 n) {
  if (id == RES_ID_DIR1 || id == RES_ID_COMP) return 8 * n;
  // A hash payload starts with three words: type, info length and bytes per value. HSH1 adds a
  // 4-byte radix and 4 bytes per name, HSH2 only 2 bytes per name, so three names take 28 and 18
  // bytes.
  if (id == RES_ID_HSH1) return 4 * n + 16;
  if (id == RES_ID_HSH2) return 2 * n + 12;
  if (id == RES_ID_TERF) return 8;
  return 0;
}

// The padding counts as part of the block's length, so the next block starts right at the end of
// this one. A DIR1 of 5 entries at alignment 32 takes 40 + 8 = 48 bytes and is written as 64.
u32 WrittenBlockLength(u32 id, u32 n, u32 align) {
  u32 len = BasePayload(id, n) + 8;
  return len + PadTo(len, align);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] name hashes
// ---------------------------------------------------------------------------
u32 HashString(const char* hash_str, u32 radix_base) {
  u32 h = 0;
  if (!hash_str) return 0;
  for (const char* p = hash_str; *p; ++p) {
    // The cast fixes the sign of bytes from 0x80 up, which would otherwise depend on the
    // compiler's plain char and change the hash. Only a to z are folded to upper case.
    s32 c = s32(static_cast<signed char>(*p));
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    // The sum wraps modulo 2^32. With radix 10, "AB" gives 65 * 10 + 66 = 716.
    h = h * radix_base + u32(c);
  }
  return h;
}

// HashData is the 4-byte big-endian radix that ProcBuildHashTable produced; without it the radix
// is 10. The length is ignored, so the input must end in a zero byte.
u32 ProcHashHSH1(const void* input, u32 /*length*/, const void* HashData) {
  u32 radix = HashData ? be32(HashData) : 10;
  return HashString(static_cast<const char*>(input), radix);
}

// Three running sums modulo 256 make the result depend on the order of the bytes, and case counts
// here, unlike in HashString. "ab" leaves P = 36 and Q = 133, giving 133 * 256 + 36 = 34084. The
// result never exceeds 65535, so it fits the two bytes stored per value.
u32 ProcHashHSH2(const void* input, u32 length, const void* /*HashData*/) {
  const u8* s = static_cast<const u8*>(input);
  u8 P = 0, Q = 0, R = 0;
  for (u32 i = 0; s && i < length; ++i) {
    P = u8(s[i] + P + R);
    Q = u8(Q + P);
    R = u8(R + Q);
  }
  return u32(Q) * 256u + P;
}

namespace {
bool AllDistinct(const u32* v, u32 n) {
  for (u32 i = 0; i < n; ++i)
    for (u32 j = i + 1; j < n; ++j)
      if (v[i] == v[j]) return false;
  return true;
}
}  // namespace

// Returns 1 only when all names hash to different values. HashValues must have room for NumValues
// entries. For HSH1 the radix block handed out through HashData belongs to the caller, even when
// the search for a radix fails.
u32 ProcBuildHashTable(u32 HashType, u32 NumValues, const char* const* InputStrings, u32* HashValues,
                       void** HashData, u32* DataSize) {
  if (HashData) *HashData = nullptr;
  if (DataSize) *DataSize = 0;
  if (HashType != RES_HASHTYPE_HSH1 && HashType != RES_HASHTYPE_HSH2) return 0;
  // One missing name fails the whole table, so a file with hashes needs a label for every
  // resource.
  for (u32 i = 0; i < NumValues; ++i)
    if (!InputStrings || !InputStrings[i]) return 0;
  if (HashType == RES_HASHTYPE_HSH2) {
    for (u32 i = 0; i < NumValues; ++i)
      HashValues[i] = ProcHashHSH2(InputStrings[i], u32(std::strlen(InputStrings[i])), nullptr);
    // HSH2 has no parameter to vary, so a collision is final, whereas HSH1 can try another radix.
    return AllDistinct(HashValues, NumValues) ? 1 : 0;
  }
  u8* info = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 4, 0, 0));
  if (!info) return 0;
  if (HashData) *HashData = info;
  if (DataSize) *DataSize = 4;
  // Takes the smallest radix that separates all names. "AK" and "BA" both hash to 725 at radix 10,
  // but to 790 and 791 at radix 11, so 11 is kept. The radix is stored on each try because a later
  // lookup must hash with the same one.
  for (u32 radix = 10; radix <= 127; ++radix) {
    plat::put_be32(info, radix);
    for (u32 i = 0; i < NumValues; ++i) HashValues[i] = HashString(InputStrings[i], radix);
    if (NumValues < 2 || AllDistinct(HashValues, NumValues)) return 1;
  }
  if (!HashData) MemFree(info);
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] reading from a stream
// ---------------------------------------------------------------------------
namespace {

u32 ReadAt(s32 stream, u32 pos, void* buf, u32 size) { return _ResReadSync(stream, pos, buf, size); }

// The caller owns the returned buffer. An empty table still gets 4 bytes, so null always means
// failure and a file without resources still has a non-null pDir.
u8* ReadTable(s32 stream, u32 pos, u32 size, u32* code) {
  u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, size ? size : 4, _Res_uMemAllocFlags, 0));
  if (!p) {
    *code = RES_ERR_BAD_FILE;
    return nullptr;
  }
  *code = ReadAt(stream, pos, p, size);
  if (*code) {
    MemFree(p);
    return nullptr;
  }
  return p;
}

void FreeP(void* p) {
  if (p) MemFree(p);
}

// Checks a hash payload's own fields against what was read.
bool HashPayloadFits(const u8* payload, u32 payloadSize, u32 n) {
  // The smallest hash payload is 12 bytes even with no names, so these fields lie inside what was
  // read.
  u32 infoLen = be32(payload + 4);
  u32 bpv = be32(payload + 8);
  if (bpv != 1 && bpv != 2 && bpv != 4) return false;
  // The sum is made in 64 bits so that a huge info length cannot wrap round to a small one. HSH1
  // with three names needs 12 + 4 + 12 = 28 bytes, exactly what BasePayload gives.
  u64 need = 12 + u64(infoLen) + u64(n) * bpv;
  return need <= payloadSize;
}

// Every entry must lie inside the data block, and a stored entry of a
// compressed file must keep its size. The first entry that does not is named.
bool DirectoryFits(const ResFileT* f) {
  for (u32 i = 0; i < f->FileInfo.NumResources; ++i) {
    ResDirInfo_t d;
    _ResGetDirInfo(f, i, &d);
    // Offsets count from the start of the data block, so one below 8 would fall in its header and
    // is allowed only for an empty entry. An uncompressed entry must have equal sizes, and a
    // compressed one may not be stored larger than its full size.
    const bool fits = u64(d.Offset) + d.StoredSize <= f->Load.DataSize && (d.Offset >= 8 || !d.StoredSize) &&
                      (d.CompressType != GCMP_NONE || d.FullSize == d.StoredSize) &&
                      (d.CompressType == GCMP_NONE || d.StoredSize <= d.FullSize);
    if (!fits) {
      _ResRefuse(f, i, RES_ERR_BAD_FILE);
      return false;
    }
  }
  return true;
}

u32 AllocArrays(ResFileT* f) {
  u32 n = f->FileInfo.NumResources;
  f->ResourceData = static_cast<void**>(MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * sizeof(void*), _Res_uMemAllocFlags, 0));
  f->ResourceFlags = static_cast<std::atomic<u8>*>(
      MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * sizeof(std::atomic<u8>), _Res_uMemAllocFlags, 0));
  // If just one allocation worked it stays on f, and both readers release it through
  // _ResFreeTables.
  if (!f->ResourceData || !f->ResourceFlags) return RES_ERR_BAD_FILE;
  std::memset(f->ResourceData, 0, (n ? n : 1) * sizeof(void*));
  // The memory comes raw from the heap, so each atomic has to be constructed before its first load
  // or store.
  for (u32 i = 0; i < (n ? n : 1); ++i) new (&f->ResourceFlags[i]) std::atomic<u8>(0);
  return 0;
}

// Expects the 8 bytes after the TERF block header. The platform byte, hdr8[3], is not taken from
// the file: Platform is set to this build's value. The resource count must be recorded before the
// other blocks are sized.
void RecordHeader(ResFileT* f, const u8* hdr8) {
  f->FileInfo.Version[0] = hdr8[0];
  f->FileInfo.Version[1] = hdr8[1];
  f->FileInfo.Endian = hdr8[2];
  f->FileInfo.Platform = RES_PLATFORM;
  f->FileInfo.Align = plat::be16(hdr8 + 4);
  f->FileInfo.NumResources = plat::be16(hdr8 + 6);
}

}  // namespace

void _ResFreeTables(ResFileT* f) {
  // Tables of a memory image lie inside that image and must not be freed one by one. pHashInfo and
  // pHashData point into pHash in both cases, so they are only cleared.
  if (f->bOwnTables) {
    FreeP(f->pDir);
    FreeP(f->pComp);
    FreeP(f->pHash);
  }
  f->pDir = f->pComp = f->pHash = f->pHashInfo = f->pHashData = nullptr;
  FreeP(f->ResourceData);
  FreeP(f->ResourceFlags);
  f->ResourceData = nullptr;
  f->ResourceFlags = nullptr;
  if (f->pHashLabels) {
    // The loop depends on NumResources still being the count the label array was made with. Unused
    // slots are null, which FreeP skips.
    for (u32 i = 0; i < f->FileInfo.NumResources; ++i) FreeP(f->pHashLabels[i]);
    MemFree(f->pHashLabels);
    f->pHashLabels = nullptr;
  }
}

// Reads the header, then walks the blocks until the end, a zero header or an error, keeping the
// tables on the heap. Returns 0 or an error code; once the arrays exist, every failure goes
// through _ResFreeTables.
u32 _ResInitResourceFile(ResFileT* f) {
  s32 stream = f->FileID;
  s32 len = FileGetLength(stream);
  // The current position marks where the resource file begins, so it may start part way into the
  // stream.
  const s32 start = FileGetPosition(stream);
  if (len < 0 || start < 0) return RES_ERR_BAD_FILE;
  f->HeaderOffset = u32(start);
  // When reading, this field holds the length of the real file. The walk needs it below, after len
  // has been replaced by the index's length.
  f->FileInfo.MaxWriteSize = u32(len);
  // The header blocks may come from the quick-load index instead.
  u32 readBase = f->HeaderOffset;
  s32 qklStream = -1;
  u32 qklOffset = 0;
  const bool quick = f->Filename && ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, f->Filename, 0, &qklStream, &qklOffset);
  if (quick) {
    // Only the local stream changes to the index; f->FileID goes on naming the real file.
    stream = qklStream;
    readBase = qklOffset;
    len = FileGetLength(stream);
    if (len < 0) return RES_ERR_BAD_FILE;
  }
  const u32 fileLen = u32(len);
  f->bOwnTables = 1;
  u8 hdr[16];
  u32 code = 0;
  // The first test keeps the subtraction from wrapping when the start lies past the end.
  if (fileLen < readBase || fileLen - readBase < 16) return RES_ERR_BAD_FILE;
  if ((code = ReadAt(stream, readBase, hdr, 16))) return code;
  const u32 terfLen = be32(hdr + 4);
  if (be32(hdr) != RES_ID_TERF || terfLen < 16 || terfLen > fileLen - readBase) return RES_ERR_BAD_FILE;
  RecordHeader(f, hdr + 8);
  const u32 n = f->FileInfo.NumResources;
  if ((code = AllocArrays(f))) {
    _ResFreeTables(f);
    return code;
  }
  bool haveData = false;
  u32 p = readBase + terfLen;
  while (p < fileLen && !code) {
    u8 bh[8];
    if (fileLen - p < 8) {
      code = RES_ERR_BAD_FILE;
      break;
    }
    if ((code = ReadAt(stream, p, bh, 8))) break;
    const u32 id = be32(bh);
    const u32 blen = be32(bh + 4);
    // The writer fills zeros after the data block up to its size limit.
    if (id == 0 && blen == 0) break;
    // Through the index the "DATA" block's bytes lie in the real file only.
    const bool realData = quick && id == RES_ID_DATA;
    // Translates a position in the index to one in the real file: with readBase 4096, HeaderOffset
    // 0 and p 4224, the block is at 128. Clamping to the file's length makes the room 0 instead of
    // a wrapped, huge number.
    const u32 realPos = std::min(f->FileInfo.MaxWriteSize, f->HeaderOffset + (p - readBase));
    const u32 room = realData ? f->FileInfo.MaxWriteSize - realPos : fileLen - p;
    if (blen < 8 || blen > room) {
      code = RES_ERR_BAD_FILE;
      break;
    }
    // The size the tables need comes from the resource count in TERF. The block may be longer,
    // because of its padding, but never shorter.
    const u32 base = BasePayload(id, n);
    if ((id == RES_ID_DIR1 || id == RES_ID_COMP || id == RES_ID_HSH1 || id == RES_ID_HSH2) && base > blen - 8) {
      code = RES_ERR_BAD_FILE;
      break;
    }
    if (id == RES_ID_DIR1) {
      // The first DIR1 wins and later ones are stepped over. The first hash block and the first
      // DATA block win in the same way.
      if (!f->FileInfo.TerfDirType) {
        f->FileInfo.TerfDirType = id;
        f->FileInfo.DirOffset = p;
        f->FileInfo.DirSize = blen;
        f->pDir = ReadTable(stream, p + 8, base, &code);
      }
    } else if (id == RES_ID_COMP) {
      // A repeated COMP replaces the earlier one, so the old table is released first.
      FreeP(f->pComp);
      f->FileInfo.bAllowCompression = 1;
      f->FileInfo.CompOffset = p;
      f->FileInfo.CompSize = blen;
      f->pComp = ReadTable(stream, p + 8, base, &code);
    } else if (id == RES_ID_HSH1 || id == RES_ID_HSH2) {
      if (!f->FileInfo.TerfHashType) {
        f->FileInfo.TerfHashType = id;
        f->FileInfo.HashOffset = p;
        f->FileInfo.HashSize = blen;
        f->pHash = ReadTable(stream, p + 8, base, &code);
        if (f->pHash && !HashPayloadFits(f->pHash, base, n)) code = RES_ERR_BAD_FILE;
        if (f->pHash) {
          f->pHashInfo = f->pHash + 12;
          f->pHashData = f->pHashInfo + be32(f->pHash + 4);
        }
      }
    } else if (id == RES_ID_DATA) {
      if (!haveData) {
        haveData = true;
        f->FileInfo.DataOffset = p;
        f->Load.BlockSize = blen;
        f->Load.DataSize = blen;
      }
      // The index holds the blocks up to this header: "DATA" lies in the real
      // file after the lengths of those before it.
      if (quick) {
        f->FileInfo.DataOffset = f->HeaderOffset + (p - readBase);
        break;
      }
    } else if (id != RES_ID_TERF) {
      // An unknown id refuses the file, while a repeated TERF is skipped.
      code = RES_ERR_BAD_FILE;
    }
    // Every block is at least 8 bytes long and ends within the file, so the walk always moves
    // forward and p cannot pass fileLen.
    p += blen;
  }
  // A directory and a data block are required; a hash block is optional. This test must come
  // first, because DirectoryFits reads through pDir.
  if (!code && (!f->pDir || !haveData || (f->FileInfo.bAllowCompression && !f->pComp))) code = RES_ERR_BAD_FILE;
  if (!code && !DirectoryFits(f)) code = RES_ERR_BAD_FILE;
  if (code) _ResFreeTables(f);
  return code;
}

// ---------------------------------------------------------------------------
// [SECTION] reading from memory
// ---------------------------------------------------------------------------
u32 _ResInitRamResourceFile(ResFileT* f, u8* image, u32 Size, u32 AuxRamHeap) {
  // Nothing is copied here: the tables point into the image, which must stay in place for as long
  // as f uses them. The caller keeps ownership of it.
  f->bOwnTables = 0;
  if (!image || Size < 16 || be32(image) != RES_ID_TERF) return RES_ERR_BAD_FILE;
  const u32 terfLen = be32(image + 4);
  if (terfLen < 16 || terfLen > Size) return RES_ERR_BAD_FILE;
  RecordHeader(f, image + 8);
  const u32 n = f->FileInfo.NumResources;
  u32 code = AllocArrays(f);
  bool haveData = false;
  u32 tablesEnd = 0;  // end of the last table used
  for (u32 p = terfLen; !code && p < Size;) {
    if (Size - p < 8) {
      code = RES_ERR_BAD_FILE;
      break;
    }
    const u32 id = be32(image + p);
    const u32 blen = be32(image + p + 4);
    if (id == 0 && blen == 0) break;
    if (blen < 8 || blen > Size - p) {
      code = RES_ERR_BAD_FILE;
      break;
    }
    const u32 base = BasePayload(id, n);
    // The first DIR1 and the first hash block count as tables, and so does every COMP. Only these
    // are checked for size and can raise tablesEnd.
    bool table = id == RES_ID_DIR1 || id == RES_ID_COMP || ((id == RES_ID_HSH1 || id == RES_ID_HSH2) && !f->pHash);
    if (id == RES_ID_DIR1 && f->pDir) table = false;
    if (table && base > blen - 8) {
      code = RES_ERR_BAD_FILE;
      break;
    }
    if (table) tablesEnd = p + 8 + base > tablesEnd ? p + 8 + base : tablesEnd;
    if (id == RES_ID_DIR1 && table) {
      f->FileInfo.TerfDirType = id;
      f->FileInfo.DirOffset = p;
      f->FileInfo.DirSize = blen;
      f->pDir = image + p + 8;
    } else if (id == RES_ID_COMP) {
      f->FileInfo.bAllowCompression = 1;
      f->FileInfo.CompOffset = p;
      f->FileInfo.CompSize = blen;
      f->pComp = image + p + 8;
    } else if (table) {
      f->FileInfo.TerfHashType = id;
      f->FileInfo.HashOffset = p;
      f->FileInfo.HashSize = blen;
      f->pHash = image + p + 8;
      if (!HashPayloadFits(f->pHash, base, n)) code = RES_ERR_BAD_FILE;
      f->pHashInfo = f->pHash + 12;
      f->pHashData = f->pHashInfo + be32(f->pHash + 4);
    } else if (id == RES_ID_DATA && !haveData) {
      haveData = true;
      f->FileInfo.DataOffset = p;
      f->Load.DataSize = blen;
      f->Load.BlockSize = blen;
    }
    p += blen;
  }
  if (!code && (!f->pDir || !haveData)) code = RES_ERR_BAD_FILE;
  if (!code && !DirectoryFits(f)) code = RES_ERR_BAD_FILE;
  if (!code && AuxRamHeap != MEM_HEAP_MAIN) {
    const u32 dataOff = f->FileInfo.DataOffset;
    const u32 dataLen = f->Load.DataSize;
    void* aux = MemHAllocMem(AuxRamHeap, dataLen, MEM_FLAG_ALIGN32, 0);
    if (!aux) {
      code = RES_ERR_BAD_FILE;
    } else {
      f->Load.AuxAddr = u32(reinterpret_cast<uintptr_t>(aux));
      // The copy begins with the DATA header itself, because directory offsets are counted from
      // there and so stay valid in auxiliary memory.
      AuxRamUpload(f->Load.AuxAddr, image + dataOff, dataLen);
      // The image keeps only what lies before the data block; tables placed
      // after it keep the image whole.
      ResFileT* parent = f->Load.ResFile;
      const u8 pflags = parent ? parent->ResourceFlags[f->Load.ResID].load() : u8(0);
      // The image may be resized only when the parent file owns it as an allocation of its own,
      // neither part of a larger block nor supplied from outside.
      const bool ownImage = (pflags & RES_STATE_OWNED) && !(pflags & (RES_STATE_IN_BLOCK | RES_STATE_EXTERNAL));
      if (tablesEnd <= dataOff && ownImage) {
        u8* shrunk = static_cast<u8*>(MemHReallocMem(f->Load.Heap, image, dataOff, 0, 0));
        if (shrunk && shrunk != image) {
          // If the shrunken image moved, each table pointer keeps its distance from the start of
          // the image. Tables that are absent stay null.
          auto move = [&](u8*& q) {
            if (q) q = shrunk + (q - image);
          };
          move(f->pDir);
          move(f->pComp);
          move(f->pHash);
          move(f->pHashInfo);
          move(f->pHashData);
        }
        if (shrunk) {
          // The parent holds the image as one of its resources, so its entry has to follow the
          // move or it would go on pointing at the old address.
          parent->ResourceData[f->Load.ResID] = shrunk;
          image = shrunk;
          Size = dataOff;
        }
      }
      // From here on DataOffset is an address in auxiliary memory, no longer an offset into the
      // image.
      f->FileInfo.DataOffset = f->Load.AuxAddr;
    }
  }
  f->Load.BlockData = image;
  f->Load.Size = Size;
  if (code) _ResFreeTables(f);
  return code;
}

// ---------------------------------------------------------------------------
// [SECTION] directory
// ---------------------------------------------------------------------------
void _ResGetDirInfo(const ResFileT* f, u32 index, ResDirInfo_t* out) {
  // The index is not checked here, so callers must keep it below NumResources.
  const u8* e = f->pDir + 8 * index;
  out->Offset = f->FileInfo.TerfDirType == RES_ID_DIR1 ? be32(e) : 0;
  out->StoredSize = be32(e + 4);
  if (f->pComp) {
    out->CompressType = be32(f->pComp + 8 * index);
    out->FullSize = be32(f->pComp + 8 * index + 4);
  } else {
    // Without a COMP table every resource counts as stored plain, with equal sizes.
    out->CompressType = GCMP_NONE;
    out->FullSize = out->StoredSize;
  }
}

u32 ResGetHashType(ResFileT* f) {
  if (_ResCheck(f)) return RES_HASHTYPE_NONE;
  if (!f->pHash) return RES_HASHTYPE_NONE;
  return be32(f->pHash);
}

// Returns 0 for a refused file or index and for a file without hashes. An empty name also hashes
// to 0, so 0 alone does not prove an error.
u32 ResGetHashValue(ResFileT* f, u32 index) {
  if (_ResCheckIndex(f, index) || !f->pHash) return 0;
  u32 bpv = be32(f->pHash + 8);
  const u8* v = f->pHashData + bpv * index;
  // HashPayloadFits has already limited the width to 1, 2 or 4 bytes, so the last case is the
  // single byte.
  return bpv == 4 ? be32(v) : bpv == 2 ? plat::be16(v) : v[0];
}

// ---------------------------------------------------------------------------
// [SECTION] writing
// ---------------------------------------------------------------------------
namespace {

void PutWord(const ResFileT* f, u8* p, u32 v) {
  if (f->FileInfo.Endian == 1) plat::put_be32(p, v);
  else plat::put_le32(p, v);
}
void PutHalf(const ResFileT* f, u8* p, u16 v) {
  if (f->FileInfo.Endian == 1) plat::put_be16(p, v);
  else plat::put_le16(p, v);
}
// Block ids go out in reading order whatever the field order.
void PutBlockHeader(const ResFileT* f, u8* p, u32 id, u32 len) {
  plat::put_be32(p, id);
  PutWord(f, p + 4, len);
}

}  // namespace

// Lays out the header and reserves the tables: TERF, DIR1, COMP, the hash
// block, then DATA, each padded to the alignment; the first resource starts
// at the data block's header rounded up to the alignment.
u32 _ResCreateLayout(ResFileT* f, u16 NumResources, u16 Align, u32 HashType, u8 bAllowCompression) {
  const u32 n = NumResources;
  ResInfoT& fi = f->FileInfo;
  fi.NumResources = NumResources;
  fi.Align = Align;
  // Value 1 makes PutWord and PutHalf write big-endian, the only order the readers here take.
  fi.Endian = 1;
  fi.Platform = RES_PLATFORM;
  fi.bCreatedFile = 1;
  fi.bAllowCompression = bAllowCompression;
  // For three resources, alignment 32, HSH1 and no compression, TERF takes 0 to 32, DIR1 32 to 64,
  // HSH1 64 to 128, and DATA starts at 128. Its header is padded to 32 bytes, so the first
  // resource goes to 160.
  u32 pos = WrittenBlockLength(RES_ID_TERF, n, Align);
  fi.TerfDirType = RES_ID_DIR1;
  fi.DirOffset = pos;
  fi.DirSize = WrittenBlockLength(RES_ID_DIR1, n, Align);
  pos += fi.DirSize;
  if (bAllowCompression) {
    fi.CompOffset = pos;
    fi.CompSize = WrittenBlockLength(RES_ID_COMP, n, Align);
    pos += fi.CompSize;
  }
  if (HashType == RES_HASHTYPE_HSH1 || HashType == RES_HASHTYPE_HSH2) {
    fi.TerfHashType = HashType == RES_HASHTYPE_HSH1 ? RES_ID_HSH1 : RES_ID_HSH2;
    fi.HashOffset = pos;
    fi.HashSize = WrittenBlockLength(fi.TerfHashType, n, Align);
    f->HashValueBytes = HashType == RES_HASHTYPE_HSH1 ? 4 : 2;
    pos += fi.HashSize;
  }
  fi.DataOffset = pos;
  const u32 first = pos + 8 + PadTo(8, Align);
  // Checked before the buffer is touched. pWriteBuffer and MaxWriteSize must be set before this
  // call.
  if (first > fi.MaxWriteSize) return RES_ERR_BAD_FILE;
  std::memset(f->pWriteBuffer, 0, first);
  u8* b = f->pWriteBuffer;
  PutBlockHeader(f, b, RES_ID_TERF, WrittenBlockLength(RES_ID_TERF, n, Align));
  b[8] = 1;
  b[9] = 0;
  b[10] = fi.Endian;
  b[11] = u8(RES_PLATFORM);
  PutHalf(f, b + 12, Align);
  PutHalf(f, b + 14, NumResources);
  // Working copies that collect the entries until _ResCloseWrite converts them to the file's byte
  // order.
  f->pDir = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, n ? 8 * n : 4, 0, 0));
  if (bAllowCompression) f->pComp = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, n ? 8 * n : 4, 0, 0));
  if (fi.TerfHashType) {
    f->pHashLabels = static_cast<char**>(MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * sizeof(char*), 0, 0));
    if (f->pHashLabels) std::memset(f->pHashLabels, 0, (n ? n : 1) * sizeof(char*));
  }
  // Set before the allocations are checked, so that _ResFreeTables also releases the ones that
  // worked when another failed.
  f->bOwnTables = 1;
  if (!f->pDir || (bAllowCompression && !f->pComp) || (fi.TerfHashType && !f->pHashLabels)) return RES_ERR_BAD_FILE;
  std::memset(f->pDir, 0, n ? 8 * n : 4);
  if (f->pComp) std::memset(f->pComp, 0, n ? 8 * n : 4);
  f->WritePos = first;
  fi.BytesWritten = first;
  return 0;
}

u32 ResWriteResource(ResFileT* ResFile, const char* Label, const void* pData, u32 Size, u32 CompressType) {
  return ResWriteResourceIgnoreCompression(ResFile, Label, pData, Size, CompressType, 0, 0);
}

// Returns the number of bytes stored. 0 means a refusal, but is also the result for an empty
// resource. With bIgnoreComp set, pData is already compressed: CompSize is its length and Size the
// length once unpacked.
u32 ResWriteResourceIgnoreCompression(ResFileT* f, const char* Label, const void* pData, u32 Size,
                                      u32 CompressType, u8 bIgnoreComp, u32 CompSize) {
  if (!_Res_ModuleActive) {
    SysSetLastErrorFunc(RES_ERR_NOT_ACTIVE);
    return 0;
  }
  SysEnterCriticalSectionFunc(&_Res_CS);
  // The destructor leaves the critical section on every return below.
  struct Leave {
    ~Leave() { SysExitCriticalSectionFunc(&_Res_CS); }
  } leave;
  if (_ResCheck(f) || !f->FileInfo.bCreatedFile || !f->pWriteBuffer) return 0;
  ResInfoT& fi = f->FileInfo;
  const u32 index = fi.NumResourcesWritten;
  if (index >= fi.NumResources) return 0;
  if (CompressType != GCMP_NONE && !f->pComp) return 0;
  if (Size && !pData) return 0;
  if (f->pComp) {
    // Starts the entry as uncompressed; the real type replaces it only once the data is known to
    // fit.
    plat::put_be32(f->pComp + 8 * index, GCMP_NONE);
    plat::put_be32(f->pComp + 8 * index + 4, Size);
  }
  const u8* src = static_cast<const u8*>(pData);
  u32 stored = Size;
  u32 type = GCMP_NONE;
  GCmpBlock_t out{};
  if (CompressType != GCMP_NONE && Size) {
    if (!bIgnoreComp) {
      GCmpBlock_t in{};
      in.pData = const_cast<u8*>(src);
      in.Size = Size;
      in.IsLast = 1;
      GCmpCompress(CompressType, &in, &out);
      // The compressed form is kept only if it is smaller; otherwise the plain bytes are stored
      // with type GCMP_NONE.
      if (out.pData && out.Size && out.Size < Size) {
        src = out.pData;
        stored = out.Size;
        type = CompressType;
      }
    } else if (CompSize < Size) {
      stored = CompSize;
      type = CompressType;
    }
  }
  // An empty resource still takes one full alignment step, so the next one gets a different
  // offset. At alignment 32, 100 bytes are padded by 28 and 0 bytes by 32.
  const u32 pad = stored ? PadTo(stored, fi.Align) : fi.Align;
  const u64 end = u64(f->WritePos) + stored + pad;
  u32 result = 0;
  if (end <= fi.MaxWriteSize) {
    if (stored) std::memcpy(f->pWriteBuffer + f->WritePos, src, stored);
    std::memset(f->pWriteBuffer + f->WritePos + stored, 0, pad);
    // Relative to the DATA header: a resource at 160 with DATA at 128 is entered as 32.
    plat::put_be32(f->pDir + 8 * index, f->WritePos - fi.DataOffset);
    plat::put_be32(f->pDir + 8 * index + 4, stored);
    if (f->pComp) plat::put_be32(f->pComp + 8 * index, type);
    f->WritePos = u32(end);
    fi.BytesWritten = u32(end);
    fi.NumResourcesWritten = u16(index + 1);
    if (f->pHashLabels && Label) {
      size_t len = std::strlen(Label) + 1;
      char* copy = static_cast<char*>(MemHAllocMem(MEM_HEAP_MAIN, u32(len), 0, 0));
      if (copy) std::memcpy(copy, Label, len);
      // The file owns this copy until _ResFreeTables. It stays null when the allocation fails,
      // which makes building the hash table fail on close.
      f->pHashLabels[index] = copy;
    }
    result = stored;
  } else if (f->pComp) {
    // The resource did not fit. The write position and count are unchanged, so the next call uses
    // the same entry again.
    plat::put_be32(f->pComp + 8 * index + 4, 0);
  }
  // Freed only now, because src may point into this buffer until the copy is done. It is also
  // freed when the plain data was stored instead.
  if (out.pData) MemFree(out.pData);
  return result;
}

u32 _ResCloseWrite(ResFileT* f) {
  ResInfoT& fi = f->FileInfo;
  const u32 n = fi.NumResources;
  // Leaves the buffer untouched until every announced resource has been written.
  if (fi.NumResourcesWritten < n) return RES_ERR_MISSING;
  const u32 end = f->WritePos;
  // The zeros after the data end the readers' walk, since they stop at a block header of zero id
  // and zero length.
  if (end < fi.MaxWriteSize && fi.MaxWriteSize != 0xFFFFFFFFu) std::memset(f->pWriteBuffer + end, 0, fi.MaxWriteSize - end);
  u8* b = f->pWriteBuffer;
  PutBlockHeader(f, b + fi.DataOffset, RES_ID_DATA, end - fi.DataOffset);
  u32 code = 0;
  if (fi.TerfHashType) {
    u32* values = static_cast<u32*>(MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * 4, 0, 0));
    void* info = nullptr;
    u32 infoLen = 0;
    const u32 type = fi.TerfHashType == RES_ID_HSH1 ? RES_HASHTYPE_HSH1 : RES_HASHTYPE_HSH2;
    // A failure here is returned only at the end, after the directory and compression tables have
    // been written.
    if (!values || !ProcBuildHashTable(type, n, f->pHashLabels, values, &info, &infoLen)) {
      code = RES_ERR_HASH;
    } else {
      u8* h = b + fi.HashOffset;
      std::memset(h, 0, fi.HashSize);
      PutBlockHeader(f, h, fi.TerfHashType, fi.HashSize);
      PutWord(f, h + 8, type);
      PutWord(f, h + 12, infoLen);
      PutWord(f, h + 16, f->HashValueBytes);
      u8* v = h + 20;
      // Only HSH1 has info, its radix. For HSH2 the values follow the three header words directly.
      if (infoLen) {
        PutWord(f, v, be32(info));
        v += 4;
      }
      for (u32 i = 0; i < n; ++i, v += f->HashValueBytes) {
        if (f->HashValueBytes == 4) PutWord(f, v, values[i]);
        else PutHalf(f, v, u16(values[i]));
      }
    }
    FreeP(info);
    FreeP(values);
  }
  u8* d = b + fi.DirOffset;
  std::memset(d, 0, fi.DirSize);
  PutBlockHeader(f, d, RES_ID_DIR1, fi.DirSize);
  for (u32 i = 0; i < n; ++i) {
    PutWord(f, d + 8 + 8 * i, be32(f->pDir + 8 * i));
    PutWord(f, d + 12 + 8 * i, be32(f->pDir + 8 * i + 4));
  }
  if (f->pComp) {
    u8* c = b + fi.CompOffset;
    std::memset(c, 0, fi.CompSize);
    PutBlockHeader(f, c, RES_ID_COMP, fi.CompSize);
    for (u32 i = 0; i < n; ++i) {
      PutWord(f, c + 8 + 8 * i, be32(f->pComp + 8 * i));
      PutWord(f, c + 12 + 8 * i, be32(f->pComp + 8 * i + 4));
    }
  }
  return code;
}
