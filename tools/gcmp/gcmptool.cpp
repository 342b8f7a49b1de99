// Compression tool library: whole-buffer and piecewise helpers, the LZM
// stream-type writer, sample inputs and fuzz seeds.
#include "gcmp/gcmptool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "platform/memmap.h"

namespace gcmptool {

// ---------------------------------------------------------------- Set-up
namespace {
// Runs the GCmp codecs over byte vectors, rewrites LZM streams into other stream types, lists the
// tokens of LZH streams and makes sample data and seed files. The codecs need a live main heap and
// an initialised GCmp, which SetUp or Reset provides before any compress or decompress helper is
// called. Whole-buffer calls report through the system's last-error value, piecewise ones through
// the state that each processing step returns. The LZM writer and the LZH lister work on plain
// vectors without the codecs.
void InitHeap() {
  MemHeapDef_t def{};
  std::memcpy(def.HeapName, "MAIN", 5);
  def.HeapID = MEM_HEAP_MAIN;
  def.HeapAddr = plat::kMainRamBase;
  def.HeapSize = plat::kMainRamSize;
  def.BlockAlign = 16;
  MemInitParms_t parms{};
  parms.pMainHeapDef = &def;
  MemInit(&parms);
}
}  // namespace

// Can be called repeatedly: each half is started only when it is not active yet.
void SetUp() {
  if (!MemHeapActive(MEM_HEAP_MAIN)) InitHeap();
  if (!GCmpIsActive()) GCmpInit(0);
}

// Unlike SetUp this always ends with a fresh heap and codec state. GCmp goes down before the
// memory it was started on, and comes up after it.
void Reset() {
  if (GCmpIsActive()) GCmpShutdown();
  MemShutdown();
  InitHeap();
  GCmpInit(0);
}

int CodecByName(const std::string& name) {
  // The index is the codec number, so the empty name holds place 4 open and keeps "lzh" at 5.
  static const char* const kNames[] = {"none", "rle", "huff", "lzm", "", "lzh"};
  for (int i = 0; i < 6; ++i)
    if (kNames[i][0] && name == kNames[i]) return i;
  char* end = nullptr;
  long v = std::strtol(name.c_str(), &end, 10);
  // Accepts a plain number when the whole string was consumed: "3" gives 3, while "3x", "4" and
  // "6" give -1.
  if (!name.empty() && end && *end == 0 && v >= 0 && v < 6 && v != 4) return int(v);
  return -1;
}

// ---------------------------------------------------------------- Whole-buffer helpers
namespace {
// Leaves ob.pData null, in contrast to WholeToHost, which supplies the buffer. What the codec puts
// there is copied to out and released with MemFree.
bool Whole(bool compress, u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out, u32 expected) {
  GCmpBlock_t ib{};
  GCmpBlock_t ob{};
  ib.pData = const_cast<u8*>(in.data());
  ib.Size = u32(in.size());
  ob.Size = expected;
  // The last error is the only status read after the call, so an older one must be cleared or it
  // would pass for a failure.
  SysSetLastErrorFunc(0);
  if (compress)
    GCmpCompress(TypeID, &ib, &ob);
  else
    GCmpDecompress(TypeID, &ib, &ob);
  bool ok = SysGetLastError() == 0 && (ob.pData || ob.Size == 0);
  out.assign(ob.pData, ob.pData + (ob.pData ? ob.Size : 0));
  MemFree(ob.pData);
  return ok;
}
}  // namespace

bool Compress(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out) { return Whole(true, TypeID, in, out, 0); }
bool Decompress(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out, u32 ExpectedSize) {
  return Whole(false, TypeID, in, out, ExpectedSize);
}

namespace {
// The whole-buffer calls into a caller-owned buffer, retried twice as large
// while the codec runs out of room.
bool WholeToHost(bool compress, u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out, u32 expected) {
  constexpr u64 kMax = 0xFFFFFFF0u;
  // A known size is used as it is. Otherwise the first guess is four times the input, at least
  // 65536: 1000 bytes start at 65536, 20000 bytes at 80000.
  u64 cap = expected ? expected : std::min<u64>(kMax, std::max<u64>(65536, u64(in.size()) * 4));
  for (;;) {
    out.assign(size_t(cap), 0);
    GCmpBlock_t ib{};
    GCmpBlock_t ob{};
    ib.pData = const_cast<u8*>(in.data());
    ib.Size = u32(in.size());
    ob.pData = out.data();
    ob.Size = u32(cap);
    SysSetLastErrorFunc(0);
    if (compress)
      GCmpCompress(TypeID, &ib, &ob);
    else
      GCmpDecompress(TypeID, &ib, &ob);
    const u32 err = SysGetLastError();
    if (err == 0) {
      out.resize(ob.Size);
      return true;
    }
    out.clear();
    // Only a lack of room with an unknown size is worth another try. An exact size that proves too
    // small fails at once, as does every other error.
    if (err != GCMP_ERR_NO_ROOM || expected || cap >= kMax) return false;
    cap = std::min<u64>(kMax, cap * 2);
  }
}
}  // namespace

bool CompressToHost(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out) {
  return WholeToHost(true, TypeID, in, out, 0);
}
bool DecompressToHost(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out, u32 ExpectedSize) {
  return WholeToHost(false, TypeID, in, out, ExpectedSize);
}

// ---------------------------------------------------------------- Piecewise helpers
namespace {
bool Pieces(u32 Direction, const std::vector<u8>& in, u32 InPiece, bool complete, u32 size, std::vector<u8>& out) {
  if (!InPiece) InPiece = 1;
  // At least one byte, because the later doubling could never grow an empty vector.
  out.assign(size ? size : 1, 0);
  GCmpBlock_t ib{};
  GCmpBlock_t ob{};
  size_t offset = 0;
  // Points the input block at the next slice. Ten bytes in pieces of 4 arrive as 4, 4 and 2, with
  // IsLast set on the third only; empty input is one empty last piece.
  auto setPiece = [&] {
    ib.pData = const_cast<u8*>(in.data()) + offset;
    ib.Size = u32(std::min<size_t>(InPiece, in.size() - offset));
    ib.Cursor = 0;
    ib.IsLast = offset + ib.Size == in.size();
  };
  setPiece();
  ob.pData = out.data();
  ob.Size = size;
  ob.IsLast = complete;
  GCmpInfo_t* info = GCmpBlockStart(GCMP_LZH, Direction, &ib, &ob);
  if (!info) return false;
  bool ok = false;
  for (int guard = 0; guard < 100000000; ++guard) {
    GCmpState_t st = GCmpBlockProcess(info);
    if (st == GCMP_STATE_FINISHED) {
      ok = true;
      break;
    }
    if (st == GCMP_STATE_NEEDINPUT) {
      // Asking for more after the last piece means the stream is cut short, so ok stays false.
      if (ib.IsLast) break;
      offset += ib.Size;
      setPiece();
    } else if (st == GCMP_STATE_FLUSHOUTPUT) {
      if (complete) break;
      // The output is not drained but doubled, 64 to 128 and so on, with the cursor kept so that
      // writing continues where it stopped. The pointer is set again because resize may move the
      // data.
      u32 cursor = ob.Cursor;
      out.resize(out.size() * 2);
      ob.pData = out.data();
      ob.Size = u32(out.size());
      ob.Cursor = cursor;
    } else if (st != GCMP_STATE_CONTINUE) {
      break;
    }
  }
  // The count is taken before the stop call, then out is trimmed to it, on failure as well.
  u32 produced = ob.Cursor;
  GCmpBlockStop(info);
  out.resize(produced);
  return ok;
}
}  // namespace

bool LZHDecodePieces(const std::vector<u8>& in, u32 InPiece, bool CompleteOut, u32 Size, std::vector<u8>& out) {
  return Pieces(GCMP_DECOMPRESS, in, InPiece, CompleteOut, Size, out);
}
bool LZHEncodePieces(const std::vector<u8>& in, u32 InPiece, std::vector<u8>& out) {
  return Pieces(GCMP_COMPRESS, in, InPiece, false, 64, out);
}

// ---------------------------------------------------------------- LZM stream types
namespace {
// Collects bits from the top of each 32-bit word down, while Bytes writes the words low byte
// first. The first 8 bits of the stream therefore end up in byte 3: Put(8, 2) alone yields 0, 0,
// 0, 2.
struct BitOut {
  std::vector<u32> words;
  u64 pos = 0;
  void Put(u32 count, u32 value) {
    for (u32 k = count; k-- > 0; ++pos) {
      if ((pos >> 5) >= words.size()) words.push_back(0);
      if ((value >> k) & 1) words[pos >> 5] |= 1u << (31 - (pos & 31));
    }
  }
  std::vector<u8> Bytes() const {
    std::vector<u8> b(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
      for (int k = 0; k < 4; ++k) b[i * 4 + k] = u8(words[i] >> (8 * k));
    return b;
  }
};

// For a literal, bytes points into the parsed stream, which must outlive the token and stay
// unchanged.
struct Token {
  bool literal;
  u32 len;
  u32 dist;
  const u8* bytes;
};

// A control byte of 0x80 or more announces that many literals less 0x80, so 0x83 is followed by
// three bytes. A smaller one is a match length with a two-byte distance, low byte first. Only a
// zero control byte ends the stream successfully; running out of input, even between tokens,
// fails.
bool ParseType0(const std::vector<u8>& s, std::vector<Token>& tokens) {
  if (s.empty() || s[0] != 0) return false;
  size_t i = 1;
  while (i < s.size()) {
    u32 t = s[i++];
    if (t == 0) return true;
    if (t >= 0x80) {
      if (s.size() - i < t - 0x80) return false;
      tokens.push_back({true, t - 0x80, 0, s.data() + i});
      i += t - 0x80;
    } else {
      if (s.size() - i < 2) return false;
      tokens.push_back({false, t, u32(s[i] | (s[i + 1] << 8)), nullptr});
      i += 2;
    }
  }
  return false;
}
}  // namespace

bool LZMWriteType(const std::vector<u8>& type0, u32 Type, u32 ChunkSize, std::vector<u8>& out) {
  std::vector<Token> tokens;
  if (!ParseType0(type0, tokens)) return false;
  out.clear();
  if (Type == 1) {
    // A chunk must hold the 5-byte header and the longest token, one control byte with 127
    // literals. With less, place could loop without end.
    if (ChunkSize < 5 + 128) return false;
    out = {1, u8(ChunkSize >> 24), u8(ChunkSize >> 16), u8(ChunkSize >> 8), u8(ChunkSize)};
    // With chunks of 200, a 3-byte token at offset 198 gets two filler bytes and starts at 200.
    auto place = [&](u32 size) {
      // Tokens are not split at a chunk end: fill the end with empty runs.
      while (out.size() % ChunkSize + size > ChunkSize) out.push_back(0x80);
    };
    for (const Token& t : tokens) {
      if (t.literal) {
        place(1 + t.len);
        out.push_back(u8(0x80 + t.len));
        out.insert(out.end(), t.bytes, t.bytes + t.len);
      } else {
        place(3);
        out.push_back(u8(t.len));
        out.push_back(u8(t.dist));
        out.push_back(u8(t.dist >> 8));
      }
    }
    place(1);
    out.push_back(0);
    return true;
  }
  if (Type != 2 && Type != 3) return false;
  bool chunked = Type == 3;
  // The low byte of the chunk size is also read as a token, so it has to be the empty run 0x80.
  // The smallest size that passes is 0x180.
  if (chunked && ((ChunkSize & 0xFF) != 0x80 || ChunkSize < 256)) return false;
  BitOut w;
  u64 chunkBits = u64(ChunkSize) * 8, chunkStart = 0;
  // Keeps at least 8 bits free in the current chunk, the size of an empty run. A shorter rest is
  // zeroed and the next chunk begins, which fit relies on when it adds filler.
  auto afterToken = [&] {
    if (!chunked) return;
    u64 end = chunkStart + chunkBits;
    if (end - w.pos < 8) {
      while (w.pos < end) w.Put(1, 0);
      chunkStart = end;
    }
  };
  // Fills the chunk with empty runs until the whole token fits, so that no token crosses a chunk
  // end.
  auto fit = [&](u64 bits) {
    if (!chunked) return;
    while (chunkStart + chunkBits - w.pos < bits) {
      w.Put(8, 0x80);
      afterToken();
    }
  };
  if (chunked) {
    u8 h[4] = {3, u8(ChunkSize >> 24), u8(ChunkSize >> 16), u8(ChunkSize >> 8)};
    // The bytes go in last first because Bytes reverses each word; the output then starts with 3
    // and the chunk size's upper bytes.
    w.Put(32, u32(h[0]) | (u32(h[1]) << 8) | (u32(h[2]) << 16) | (u32(h[3]) << 24));
    w.Put(8, 0);
    // These three empty runs are read from bytes 6, 5 and 4; byte 4 is the
    // chunk size's low byte, 0x80.
    for (int k = 0; k < 3; ++k) {
      w.Put(8, 0x80);
      afterToken();
    }
  } else {
    w.Put(8, 2);
  }
  // Counts the bytes the tokens so far decode to, which sets the range of possible distances and
  // so their bit width.
  u32 p = 0;
  for (const Token& t : tokens) {
    if (t.literal) {
      fit(8 + 8 * u64(t.len));
      w.Put(1, 1);
      w.Put(7, t.len);
      for (u32 k = 0; k < t.len; ++k) w.Put(8, t.bytes[k]);
      p += t.len;
    } else {
      // The length less 2 is written as z zeros, a one, then its low z bits. Length 9 gives L = 7
      // and z = 2: after the match flag 0 come 00, 1 and 11.
      u32 L = t.len - 2;
      u32 z = 0;
      while ((2u << z) <= L) ++z;
      // Distance: truncated binary over the values 0 .. min(p, 65536).
      u32 n = p < 65536 ? p : 65536;
      u32 k = 1;
      while (k < 16 && p >= (1u << k)) ++k;
      // The first u values take one bit less than the rest. With p = 5, k is 3 and u is 2:
      // distances 0 and 1 become 00 and 01, while 2 to 5 become 100 to 111. From p = 65536 on u is
      // -1, and each distance takes 16 plain bits.
      s32 u = s32((1u << k) - 1) - s32(n);
      u32 dbits;
      u32 dval;
      if (u < 0) {
        dbits = 16;
        dval = t.dist;
      } else if (s32(t.dist) < u) {
        dbits = k - 1;
        dval = t.dist;
      } else {
        dbits = k;
        dval = t.dist + u32(u);
      }
      fit(2 + 2 * u64(z) + dbits);
      w.Put(1, 0);
      w.Put(z, 0);
      w.Put(1, 1);
      w.Put(z, L - (1u << z));
      w.Put(dbits, dval);
      p += t.len;
    }
    afterToken();
  }
  // The end mark is 9 zero bits and must fit in one chunk like any token.
  fit(9);
  w.Put(8, 0);
  w.Put(1, 0);
  out = w.Bytes();
  // A short stream is padded to 8 bytes, so byte 4 exists for the check below.
  if (out.size() < 8) out.resize(8, 0);
  if (chunked) return out[4] == (ChunkSize & 0xFF);
  // Byte 0 is the low byte of the first word, bits 24 to 31 of the stream, not the type written
  // first. It depends on the data, so many inputs give false here.
  return out[0] == 2;
}

// ---------------------------------------------------------------- LZH token lister
bool LZHListTokens(const std::vector<u8>& s, std::vector<LZHToken>& tokens, u32* Blocks) {
  static const u16 kLLBase[28] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23,
                                  27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
  static const u8 kLLExtra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 0};
  u64 pos = 0;
  // Takes bits from the top of each byte down and reports the end of input as false.
  auto bit = [&](u32& b) {
    if (pos >= s.size() * 8) return false;
    b = (s[pos >> 3] >> (7 - (pos & 7))) & 1;
    ++pos;
    return true;
  };
  auto bits = [&](u32 n, u32& v) {
    v = 0;
    for (u32 k = 0; k < n; ++k) {
      u32 b;
      if (!bit(b)) return false;
      v = (v << 1) | b;
    }
    return true;
  };
  // Canonical decode by length: the first code and the symbols of each length.
  struct Code {
    std::vector<u8> lens;
    u32 first[16] = {};
    std::vector<u32> byLen[16];
    void Prepare() {
      u32 c = 0;
      for (size_t sIdx = 0; sIdx < lens.size(); ++sIdx)
        if (lens[sIdx]) byLen[lens[sIdx]].push_back(u32(sIdx));
      for (u32 l = 1; l <= 15; ++l) {
        // Each length's first code is the previous first plus the number of codes there, doubled.
        // Lengths 2, 1, 3, 3 give first codes 0, 10 and 110 in binary, so the two 3-bit symbols
        // get 110 and 111.
        c = (c + (l > 1 ? u32(byLen[l - 1].size()) : 0)) << (l > 1 ? 1 : 0);
        first[l] = c;
      }
    }
    bool Decode(decltype(bits)& rd, u32& sym) const {
      u32 code = 0;
      for (u32 len = 1; len <= 15; ++len) {
        u32 b;
        if (!rd(1, b)) return false;
        code = (code << 1) | b;
        // The first comparison must come before the subtraction, which would wrap for a smaller
        // code.
        if (code >= first[len] && code - first[len] < byLen[len].size()) {
          sym = byLen[len][code - first[len]];
          return true;
        }
      }
      return false;
    }
  };
  tokens.clear();
  u32 blocks = 0;
  for (;;) {
    u32 flag;
    if (!bit(flag)) return false;
    if (flag) {
      u32 sum;
      if (Blocks) *Blocks = blocks;
      // The 32 bits after the end flag must be present, but their value is not compared with
      // anything.
      return bits(32, sum);
    }
    ++blocks;
    Code ll, pc;
    ll.lens.assign(285, 0);
    pc.lens.assign(30, 0);
    for (auto& l : ll.lens) {
      // Four bits limit a code length to 15, which is why Code has 16 slots; length 0 means the
      // symbol is unused.
      u32 v;
      if (!bits(4, v)) return false;
      l = u8(v);
    }
    for (auto& l : pc.lens) {
      u32 v;
      if (!bits(4, v)) return false;
      l = u8(v);
    }
    ll.Prepare();
    pc.Prepare();
    for (;;) {
      u32 sym;
      if (!ll.Decode(bits, sym)) return false;
      if (sym < 256) {
        tokens.push_back({sym, 0});
        continue;
      }
      if (sym == 256) break;
      u32 c = sym - 257, extra, d;
      if (c >= 28 || !bits(kLLExtra[c], extra)) return false;
      u32 len = kLLBase[c] + extra;
      if (!pc.Decode(bits, d)) return false;
      u32 dExtra = d < 4 ? 0 : d / 2 - 1;
      // Codes below 4 are distances 1 to 4. Above that each pair of codes gains an extra bit: d =
      // 7 has 2 extra bits and base 8 + 4 + 1 = 13, covering 13 to 16.
      u32 base = d < 4 ? d + 1 : (1u << (d / 2)) + (d % 2) * (1u << (d / 2 - 1)) + 1;
      if (!bits(dExtra, extra)) return false;
      tokens.push_back({len, base + extra});
    }
  }
}

// ---------------------------------------------------------------- Samples and seeds
namespace {
struct Rng {
  u32 s;
  u32 Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};
}  // namespace

std::vector<u8> Sample(int Kind, size_t Size, u32 Seed) {
  // Zero would stay zero through all the shifts and xors, so seed 0 is replaced by 1. Equal
  // arguments give equal bytes.
  Rng r{Seed ? Seed : 1u};
  std::vector<u8> v;
  v.reserve(Size);
  if (Kind == 0) {
    static const char* const kWords[] = {"the",   "car",    "driver", "lap",   "pit",  "race",  "track",
                                         "speed", "caution", "flag",  "green", "fuel", "tire",  "wall",
                                         "draft", "leader", "points", "season", "of",  "and",   "in"};
    while (v.size() < Size) {
      const char* w = kWords[r.Next() % (sizeof kWords / sizeof *kWords)];
      for (const char* c = w; *c && v.size() < Size; ++c) v.push_back(u8(*c));
      u32 k = r.Next() % 16;
      if (v.size() < Size) v.push_back(k == 0 ? '\n' : k == 1 ? ',' : ' ');
    }
  } else if (Kind == 1) {
    // Records of a small id, smooth 16-bit values and a float.
    u32 id = 0;
    float x = 0.f;
    while (v.size() < Size) {
      u8 rec[16];
      u32 a = id++;
      u16 b = u16(1000 + (r.Next() % 64));
      x += 0.25f;
      std::memcpy(rec, &a, 4);
      std::memcpy(rec + 4, &b, 2);
      // Clears the gap between the 16-bit value and the float, so no undefined bytes reach the
      // sample.
      rec[6] = rec[7] = 0;
      std::memcpy(rec + 8, &x, 4);
      u32 flags = (r.Next() % 4 == 0) ? 1u : 0u;
      std::memcpy(rec + 12, &flags, 4);
      for (u8 c : rec)
        if (v.size() < Size) v.push_back(c);
    }
  } else {
    while (v.size() < Size) v.push_back(u8(r.Next() >> 7));
  }
  return v;
}

bool WriteSeeds(const std::string& Dir) {
  SetUp();
  std::vector<std::vector<u8>> inputs = {{}, {'a'}, std::vector<u8>(10, 'a'), Sample(0, 300, 7), Sample(1, 2048, 8),
                                         Sample(2, 512, 9), Sample(0, 40000, 10)};
  const struct {
    const char* name;
    u32 type;
  } codecs[] = {{"none", GCMP_NONE}, {"rle", GCMP_RLE}, {"huff", GCMP_HUFFMAN}, {"lzm", GCMP_LZM}, {"lzh", GCMP_LZH}};
  for (const auto& c : codecs) {
    std::filesystem::path dir = std::filesystem::path(Dir) / (std::string("fuzz_gcmp_") + c.name);
    std::filesystem::create_directories(dir);
    int n = 0;
    auto save = [&](const std::vector<u8>& bytes) {
      std::string file = (dir / ("seed_" + std::to_string(n++))).string();
      FILE* f = std::fopen(file.c_str(), "wb");
      if (!f) return false;
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      return true;
    };
    for (const auto& in : inputs) {
      std::vector<u8> packed;
      if (!Compress(c.type, in, packed) || !save(packed)) return false;
      if (c.type == GCMP_LZM) {
        std::vector<u8> alt;
        // The rewritten LZM streams are extras: a refused conversion is skipped, while a failed
        // compression or a failed save of the plain stream ends the run.
        if (LZMWriteType(packed, 1, 200, alt)) save(alt);
        if (LZMWriteType(packed, 3, 0x180, alt)) save(alt);
      }
    }
    if (c.type == GCMP_LZM) {
      std::vector<u8> in = Sample(0, 500, 11), packed, alt;
      // LZMWriteType accepts type 2 only when byte 0 of its output is 2. If the stream opens with
      // a literal run of two or more bytes, the second data byte lands there, after the type and
      // the control byte.
      in[1] = 2;
      if (Compress(GCMP_LZM, in, packed) && LZMWriteType(packed, 2, 0, alt)) save(alt);
    }
  }
  return true;
}

}  // namespace gcmptool
