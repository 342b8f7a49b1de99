// Start and stop of the animation system for a scene, the compression-table
// fix-up run on every animation file, and the primitives of compressed motion.
//
// Moving motion frames to auxiliary RAM is never done: nothing here reads
// frames back from there, so the file flag that asks for it is ignored.
#include "game/render/animintf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "game/flow/gsflow.h"
#include "platform/byteorder.h"

// Brings the animation library up and down around one resource file, makes loaded animation files
// usable, and unpacks compressed motion. The relocation pass checks a file's frames and
// compression tables while they are still big-endian, and only then turns the tables into
// host-order structures with real pointers. The bit reader and the channel arithmetic at the end
// work on such data: widths select the bits, bias and scale restore the values. The open resource
// and the started flag are shared by setup and shutdown, so one scene's setup is live at a time.
ResFileT* AnimIntf_Resource = nullptr;
u8 _bAnimIntfInited = 0;

namespace {
void* const _AnimIntf_pCPFrameCache = nullptr;
const u32 _AnimtIntf_uResidentAnimList[] = {769, 770, 771, 772, 773};
constexpr s32 kAnimIntfDevice = 44;

void _AnimIntfSetupFrameCache() {}
void _AnimIntfShutdownFrameCache() {}
}  // namespace

// A resource that cannot be opened is only logged: setup goes on with a null file, and the return
// value is that of AnimStInit alone.
u32 AnimIntfSetupForGame(const char* pResFile, AnimFileSetup_t* pSetup, AnimUserOpcodeFuncT pProcess,
                         AnimUserOpcodeFuncT pSkip, AnimFileRelocateFuncT pRelocate) {
  // A second setup first ends the running one, so the resource still open is closed before its
  // pointer is replaced.
  if (_bAnimIntfInited) AnimIntfShutdownAfterGame();
  _bAnimIntfInited = 1;
  AnimIntf_Resource = pResFile ? ResOpenDevice(pResFile, kAnimIntfDevice) : nullptr;
  if (!AnimIntf_Resource) GSLog("animation: cannot open %s", pResFile ? pResFile : "(none)");
  // Must be stored before AnimFileStart below, which is handed this setup.
  if (pSetup) pSetup->ResFile = AnimIntf_Resource;
  AnimInit(ANIMFILE_SEQVERSION_2_CAMINSEQ);
  AnimSetUserOpcodeCallbacks(pProcess, pSkip);
  AnimFileSetCustomRelocateFunc(pRelocate);
  _AnimIntfSetupFrameCache();
  AnimWgtInit(4);
  AnimFileStart(pSetup);
  return AnimStInit(8);
}

// Undoes setup in reverse order and closes the resource last, after the file system that was given
// it has stopped. Calling it when nothing is started does nothing.
void AnimIntfShutdownAfterGame() {
  if (!_bAnimIntfInited) return;
  _AnimIntfShutdownFrameCache();
  AnimStShutdown();
  AnimFileStop();
  AnimWgtShutdown();
  AnimShutdown();
  if (AnimIntf_Resource) ResClose(AnimIntf_Resource);
  AnimIntf_Resource = nullptr;
  _bAnimIntfInited = 0;
}

u32 AnimIntfLoadResident(u32 id) { return AnimFileLoadResident(id, _AnimIntf_pCPFrameCache); }

void AnimIntfLoadStandard() {
  for (u32 id : {771u, 770u, 769u, 772u}) AnimIntfLoadResident(id);
}

// Covers 773 too, which AnimIntfLoadStandard does not load. Files in any state other than loaded
// are passed over.
void AnimIntfUnloadAll() {
  for (u32 id : _AnimtIntf_uResidentAnimList)
    if (AnimFileGetResidentLoadStatus(id) == ANIMFILE_STATUS_LOADED) AnimFileUnloadFile(id);
}

// ---- relocation ----------------------------------------------------------------------
namespace {
// One list of frames with the table that packs it. A plain file yields one of these, a per-state
// file one for each state record.
struct FrameListT {
  Ptr32<u8>* pFrames;
  u32 NumFrames;
  u32* pCmpField;  // the list's stored table offset (big-endian), or null
  u32 CmpOff;
  u32 TotalBits;
  bool Compressed;
};
struct RangeT {
  u32 Off, Len;
};
// What a span of the file holds. Tables and their bias and scale arrays are
// rewritten in place, as are the lists' table fields; the rest is only read.
enum class SpanKind : u8 { Table, Array, Field, Bits, Frame, FrameList };
struct SpanT {
  u32 Off, Len;
  SpanKind Kind;
};
bool Rewritten(SpanKind k) { return k == SpanKind::Table || k == SpanKind::Array || k == SpanKind::Field; }

// The checks above hold only while nothing they read is rewritten: a span that
// is rewritten may meet no other span, save an identical one of its own kind
// (a table or array shared by several lists, turned once).
bool SpansApart(std::vector<SpanT>& spans) {
  std::vector<SpanT> written;
  for (const SpanT& s : spans)
    if (Rewritten(s.Kind)) written.push_back(s);
  // Sorting by offset, length and kind puts identical spans side by side, so comparing with the
  // last span kept is enough to find both duplicates and overlaps.
  std::sort(written.begin(), written.end(), [](const SpanT& a, const SpanT& b) {
    return a.Off != b.Off ? a.Off < b.Off : a.Len != b.Len ? a.Len < b.Len : a.Kind < b.Kind;
  });
  std::vector<SpanT> apart;
  for (const SpanT& s : written) {
    if (!apart.empty()) {
      const SpanT& p = apart.back();
      // Fields are excluded from sharing: each list has its own, so the same field seen twice
      // falls through to the overlap test and fails.
      if (p.Off == s.Off && p.Len == s.Len && p.Kind == s.Kind && s.Kind != SpanKind::Field) continue;
      if (s.Off < u64(p.Off) + p.Len) return false;
    }
    apart.push_back(s);
  }
  // The rewritten spans are now disjoint and sorted by end as well as start.
  for (const SpanT& s : spans) {
    if (Rewritten(s.Kind)) continue;
    // Finds the first rewritten span that ends after this one starts; earlier ones cannot touch
    // it. With rewritten spans 100-124 and 200-224, a read span at 124 of length 50 ends at 174
    // and passes, while length 80 ends at 204 and is refused.
    auto it = std::upper_bound(apart.begin(), apart.end(), u64(s.Off),
                               [](u64 off, const SpanT& w) { return off < u64(w.Off) + w.Len; });
    if (it != apart.end() && it->Off < u64(s.Off) + s.Len) return false;
  }
  return true;
}

// The offset is tested first so that size - off cannot wrap below zero.
bool Inside(u32 off, u64 len, u32 size) { return off <= size && len <= size - off; }

// A table's stored words checked against the file; false refuses the file.
bool CheckTable(const u8* b, u32 size, u32 off, u32* pTotalBits) {
  // A table is six words: channel count, bias offset, scale offset, two optional offsets and the
  // bits offset. It may not lie in the file header.
  if (off < sizeof(AnimFileFormat_t) || off % 4 || !Inside(off, 24, size)) return false;
  const u32 n = plat::be32(b + off);
  if (n == 0 || n > ANIMCMP_MAX_CHANNELS) return false;
  // Bias, scale and bits each take two bytes a channel.
  for (u32 w : {1u, 2u, 5u}) {
    const u32 t = plat::be32(b + off + w * 4);
    if (t < sizeof(AnimFileFormat_t) || t % 2 || !Inside(t, u64(n) * 2, size)) return false;
  }
  // Zero means the optional block is absent. Its length is unknown here, so only its start is
  // checked.
  for (u32 w : {3u, 4u}) {
    const u32 t = plat::be32(b + off + w * 4);
    if (t != 0 && (t < sizeof(AnimFileFormat_t) || t >= size)) return false;
  }
  const u8* bits = b + plat::be32(b + off + 20);
  u32 total = 0;
  for (u32 i = 0; i < n; ++i) {
    // The second byte of each pair is the channel's width in bits. Widths past 16 would not fit
    // the 16-bit channel values.
    const u32 width = bits[i * 2 + 1];
    if (width < 1 || width > 16) return false;
    total += width;
  }
  *pTotalBits = total;
  return true;
}

// True means a partial overlap. An exact match returns false and sets pSame, so the caller can
// skip work already done: with 100+24 recorded, 100+24 is the same and 110+24 overlaps.
bool Overlaps(const std::vector<RangeT>& done, RangeT r, bool* pSame) {
  *pSame = false;
  for (const RangeT& d : done) {
    if (d.Off == r.Off && d.Len == r.Len) {
      *pSame = true;
      return false;
    }
    if (r.Off < d.Off + d.Len && d.Off < r.Off + r.Len) return true;
  }
  return false;
}
}  // namespace

// Returns 0 when the file is usable and 1 when it is refused. The frame pointers must already be
// relocated, while the table offsets must still be as stored. The checks on tables, frames and
// spans run before the first write, because they read the big-endian words that the last loop
// replaces.
u32 AnimExtnRelocateFile(AnimFileFormat_t* f, u32 size) {
  if (!f || size < sizeof(AnimFileFormat_t)) return 1;
  u8* b = reinterpret_cast<u8*>(f);
  const u16 fmt = f->FileFormat;
  const bool compressed = fmt & ANIMFILE_FMT_COMPRESSED;
  // Only flag 4 with flag 8 is the per-state layout; flag 4 alone has no lists.
  const bool perState = (fmt & ANIMFILE_FMT_PERSTATE) && (fmt & ANIMFILE_FMT_STATEGROUPS);
  std::vector<FrameListT> lists;
  if (!(fmt & ANIMFILE_FMT_PERSTATE)) {
    lists.push_back({f->pGlobalFrameList.get(), f->pGlobalFrameList ? f->NumFrames : 0u, &f->pCompressInfo,
                     plat::be32(b + 20), 0, false});
  } else if (perState && f->pNumGlobalFramesList && f->pCompressPerStateList) {
    const u32 n = *f->pNumGlobalFramesList.get();
    AnimFileCompressPerStateFrames_t* recs = f->pCompressPerStateList.get();
    for (u32 g = 0; g < n; ++g)
      lists.push_back({recs[g].pGlobalFrameList.get(), recs[g].pGlobalFrameList ? recs[g].uNumFrames : 0u,
                       &recs[g].pCompressInfo, plat::be32(reinterpret_cast<u8*>(&recs[g].pCompressInfo)), 0,
                       false});
  }
  if (compressed)
    for (FrameListT& l : lists) {
      // A zero offset marks a list without a table, even in a compressed file; its frames are then
      // measured as plain ones.
      if (l.CmpOff == 0) continue;
      if (!CheckTable(b, size, l.CmpOff, &l.TotalBits)) {
        GSLog("animation: file %u refused: compression table at %u is unsound", unsigned(f->FileNum),
              unsigned(l.CmpOff));
        return 1;
      }
      l.Compressed = true;
    }
  // Every frame's joint data must end inside the file.
  const uintptr_t base = reinterpret_cast<uintptr_t>(b);
  std::vector<SpanT> spans;
  for (const FrameListT& l : lists) {
    if (l.pFrames) {
      const uintptr_t p = reinterpret_cast<uintptr_t>(l.pFrames);
      if (p < base || !Inside(u32(p - base), u64(l.NumFrames) * 4, size)) return 1;
      if (l.NumFrames) spans.push_back({u32(p - base), l.NumFrames * 4, SpanKind::FrameList});
    }
    if (l.pCmpField) {
      const uintptr_t p = reinterpret_cast<uintptr_t>(l.pCmpField);
      if (p >= base && p - base < size) spans.push_back({u32(p - base), 4, SpanKind::Field});
    }
    for (u32 i = 0; i < l.NumFrames; ++i) {
      if (!l.pFrames[i]) continue;
      const uintptr_t p = reinterpret_cast<uintptr_t>(l.pFrames[i].get());
      if (p < base || p - base >= size) return 1;
      const u32 off = u32(p - base);
      // A compressed frame's size follows from the sum of its table's widths; a plain frame takes
      // six bytes a joint after the header, so 20 joints need 120 bytes more.
      const u64 need = l.Compressed ? ANIMFRAME_HEADER + AnimCmpFrameBytes(l.TotalBits)
                                    : ANIMFRAME_HEADER + u64(MotionFrameJoints(reinterpret_cast<const MotionFrame_t*>(b + off))) * 6;
      if (!Inside(off, need, size)) {
        GSLog("animation: file %u refused: frame %u runs past its end", unsigned(f->FileNum), unsigned(i));
        return 1;
      }
      spans.push_back({off, u32(need), SpanKind::Frame});
    }
    if (!l.Compressed) continue;
    const u32 n = plat::be32(b + l.CmpOff);
    spans.push_back({l.CmpOff, 24, SpanKind::Table});
    spans.push_back({plat::be32(b + l.CmpOff + 4), n * 2, SpanKind::Array});
    spans.push_back({plat::be32(b + l.CmpOff + 8), n * 2, SpanKind::Array});
    // The bits array is read byte by byte and needs no turning, so it counts as read-only and may
    // be shared freely.
    spans.push_back({plat::be32(b + l.CmpOff + 20), n * 2, SpanKind::Bits});
  }
  if (!compressed) return 0;  // the stored offsets stay as they are
  if (!SpansApart(spans)) {
    GSLog("animation: file %u refused: compression tables overlap each other or the frames", unsigned(f->FileNum));
    return 1;
  }
  // Turn each table once (lists may share one), and its arrays to host order.
  std::vector<RangeT> tables, arrays;
  for (FrameListT& l : lists) {
    if (!l.Compressed) {
      if (l.pCmpField) *l.pCmpField = 0;
      continue;
    }
    bool same = false;
    if (Overlaps(tables, {l.CmpOff, 24}, &same)) return 1;
    AnimCmpInfo_t* t = reinterpret_cast<AnimCmpInfo_t*>(b + l.CmpOff);
    if (!same) {
      // The count and offsets are copied out first, since the structure written below lies over
      // the same 24 bytes.
      const u32 n = plat::be32(b + l.CmpOff);
      u32 offs[6];
      for (u32 w = 1; w < 6; ++w) offs[w] = plat::be32(b + l.CmpOff + w * 4);
      for (u32 w : {1u, 2u}) {
        bool dup = false;
        if (Overlaps(arrays, {offs[w], n * 2}, &dup)) return 1;
        // An array already turned must not be turned again, or its bytes would be swapped back on
        // a little-endian host. The pointers below still refer to it.
        if (dup) continue;
        for (u32 i = 0; i < n; ++i) {
          const s16 v = s16(plat::be16(b + offs[w] + i * 2));
          std::memcpy(b + offs[w] + i * 2, &v, 2);
        }
        arrays.push_back({offs[w], n * 2});
      }
      t->NumChannels = n;
      t->pBias = reinterpret_cast<s16*>(b + offs[1]);
      t->pScale = reinterpret_cast<s16*>(b + offs[2]);
      t->pUnused3 = offs[3] ? b + offs[3] : nullptr;
      t->pUnused4 = offs[4] ? b + offs[4] : nullptr;
      t->pBits = b + offs[5];
      tables.push_back({l.CmpOff, 24});
    }
    *l.pCmpField = u32(reinterpret_cast<uintptr_t>(t));
  }
  // In the per-state layout each record holds its own table pointer, so the header's field is
  // cleared.
  if (perState) f->pCompressInfo = 0;
  return 0;
}

// Works on a relocated table, whose count is in host order; a null table gives 0. Widths of 12, 10
// and 10 give 32.
u32 AnimCmpTotalBits(const AnimCmpInfo_t* p) {
  u32 total = 0;
  for (u32 i = 0; p && i < p->NumChannels; ++i) total += p->pBits.get()[i * 2 + 1];
  return total;
}

// ---- bit streams -------------------------------------------------------------
namespace {
// Streams are read as big-endian 64-bit words. Words past the end read as zero, so ReadBitStream
// needs no bounds test of its own.
u64 Word(const BitStream_t* s, u32 index) {
  if (index >= s->NumWords) return 0;
  const u8* p = s->pData + u64(index) * 8;
  return (u64(plat::be32(p)) << 32) | plat::be32(p + 4);
}
}  // namespace

void OpenBitStream(BitStream_t* s, const void* pData, s32 mode, u32 numBytes) {
  s->pData = static_cast<const u8*>(pData);
  s->Mode = mode;
  s->WordIndex = 0;
  // Bits are taken from the top down: BitPos is the next bit to read, 63 being the highest.
  s->BitPos = 63;
  // All ones means no limit. Otherwise only whole words count, so 20 bytes give two.
  s->NumWords = numBytes == 0xFFFFFFFFu ? 0xFFFFFFFFu : numBytes / 8;
}

u64 ReadBitStream(BitStream_t* s, u32 n) {
  if (n < 1 || n > 64 || s->Mode == BITSTREAM_CLOSED) return 0;
  // Shifting by 64 is undefined in C++, hence the separate case.
  const u64 mask = n == 64 ? ~0ull : (1ull << n) - 1;
  const u32 r = u32(s->BitPos) + 1;
  const u64 w = Word(s, s->WordIndex);
  if (n <= r) {
    const u64 v = (w >> (r - n)) & mask;
    s->BitPos -= s32(n);
    if (s->BitPos < 0) {
      ++s->WordIndex;
      s->BitPos += 64;
    }
    return v;
  }
  // The value straddles two words. With 4 bits left and 10 wanted, rest is 6: the 4 low bits move
  // up by 6, the next word's top 6 fill in below, and BitPos becomes 57.
  const u32 rest = n - r;  // 1-63: r is below 64 here
  const u64 hi = (w & ((1ull << r) - 1)) << rest;
  const u64 lo = Word(s, s->WordIndex + 1) >> (64 - rest);
  ++s->WordIndex;
  s->BitPos = s32(63 - rest);
  return (hi | lo) & mask;
}

// Returns the bytes consumed, rounded up to whole words: 64 bits read give 8, 70 give 16. Later
// reads return 0.
u32 CloseBitStream(BitStream_t* s) {
  s->Mode = BITSTREAM_CLOSED;
  return s->WordIndex * 8 + (s->BitPos < 63 ? 8 : 0);
}

// ---- channel arithmetic ----------------------------------------------------------
void DecompFrame(s16* dst, const s16* src, u32 n, const s16* bias, const s16* scale) {
  // Scale is a fraction of 32768: a value of 1000 with scale 16384 and bias 20 gives 520.
  for (u32 i = 0; i < n; ++i) dst[i] = s16(((s32(src[i]) * s32(scale[i])) >> 15) + bias[i]);
}

void RlerpFrame(s16* dst, const s16* a, const s16* b, s32 t, u32 n) {
  // t runs from 0 for b to 4096 for a. Cutting the difference to 16 bits takes the short way round
  // the wrap: from b = 32700 to a = -32700 it is 136, not -65400, so t = 2048 adds 68.
  for (u32 i = 0; i < n; ++i) dst[i] = s16(b[i] + ((s32(s16(a[i] - b[i])) * t) >> 12));
}

void RlerpCmpFrame(s16* dst, const s16* a, const s16* b, s32 t, u32 n, const s16* bias, const s16* scale) {
  for (u32 i = 0; i < n; ++i) {
    // Only a is still packed; b must already be restored. Unpacking a here gives what DecompFrame
    // followed by RlerpFrame would, without a buffer between them.
    const s16 av = s16(((s32(a[i]) * s32(scale[i])) >> 15) + bias[i]);
    dst[i] = s16(b[i] + ((s32(s16(av - b[i])) * t) >> 12));
  }
}
