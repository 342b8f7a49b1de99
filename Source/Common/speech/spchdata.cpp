/*
 * Parses packed event databases and sample banks in place and keeps the two tables through which
 * they are looked up. The validators check offsets and counts up front, and later lookups read
 * without a block size, so a block has to pass validation before it is bound or added.
 * SPCH_InitBankMem must supply the bank table before SPCH_AddBank can succeed. Both tables hold
 * pointers to the callers' blocks and write into them (global parameters, cycle bits, the
 * recent-sample ring), so a block must stay in memory and writable while it is registered.
 */
#include "Source/Common/speech/spchdata.h"

#include "platform/byteorder.h"

using plat::be16;

s32 gGameNum = 0;

namespace {

constexpr u32 Pad4(u32 n) { return (n + 3u) & ~3u; }

struct Binding {
  u8* db;
  s32 channel;
};
// A null db marks a free slot; test it before channel, which is 0 at startup but -1 after
// iSPCH_UnbindAll.
Binding gEventDats[kSPCH_NumBindings];

// The caller's memory, sorted by (id, sub-id); the first gBankCount of gNumBanks entries are live.
SPCHBankEntry* gVoxBanks = nullptr;
u32 gNumBanks = 0;
u32 gBankCount = 0;
// Handles count upward and are not reused after SPCH_FreeBank; only iSPCH_ForgetBanks restarts
// them at 0.
s32 gUniqueBankHandle = 0;

// The global bytes follow the 24-byte header and a 2-byte offset per event, rounded up to 4: three
// events give 24 + 6 = 30, so 32.
u32 GlobalsAt(const u8* db) { return Pad4(24u + 2u * be16(db + 16)); }

// Counts of one sentence (offsets from its start).
struct SentenceView {
  u8 numPhrases, numSlots, numWords;
  u32 wordsAt, slotsAt, end;
};
// Reads the sentence's first five bytes unchecked, so the caller makes sure they exist. With 5
// phrases, 2 words and 1 slot, the words start at 8 + 8 = 16, the slots at 24 and the end is 28.
SentenceView ViewSentence(const u8* s) {
  SentenceView v{};
  v.numPhrases = u8(s[2] >> 2);
  v.numSlots = s[3];
  v.numWords = s[4];
  v.wordsAt = 8u + Pad4(v.numPhrases);
  v.slotsAt = v.wordsAt + 4u * v.numWords;
  v.end = v.slotsAt + 4u * v.numSlots;
  return v;
}

}  // namespace

// Works out each section's offset from the event's start by adding up the padded sizes before it.
// With 3 sentences, 9 rules and 2 contexts: rules at 12 + 8 = 20, rows at 20 + 28 = 48 with 2
// bytes per row, contexts at 48 + 12 = 60, and the next section at 68. On false the view may be
// partly filled.
bool SPCH_EventView(const u8* ev, u32 avail, SPCHEventView& v) {
  if (avail < 12) return false;
  v = SPCHEventView{};
  v.ev = ev;
  v.id = be16(ev);
  v.expiry = be16(ev + 2);
  v.priority = be16(ev + 4);
  v.numSentences = ev[6];
  v.numRules = ev[7];
  v.numContexts = u8(ev[8] >> 4);
  v.rowLimit = u8(ev[8] & 15);
  v.probability = s8(ev[9]);
  v.flags = ev[10];
  v.numParms = s8(ev[11]);
  const u32 s = v.numSentences;
  v.rulesAt = 12u + Pad4(2u * s);
  v.rowBytes = (u32(v.numRules) + 7u) / 8u;
  v.rowsAt = v.rulesAt + Pad4(3u * v.numRules);
  v.contextsAt = v.rowsAt + Pad4(2u * s * v.rowBytes);
  u32 at = v.contextsAt + Pad4(3u * v.numContexts);
  if (v.flags & kSPCH_EvExactMatch) {
    v.exactAt = at;
    at += Pad4(4u + 2u * s);
  }
  if (v.flags & kSPCH_EvFollowGroup) {
    v.followAt = at;
    // This section's length depends on its own first byte, so that byte must be in range before it
    // is read; a count of 3 makes the section 8 bytes long.
    if (at + 2u > avail) return false;
    at += 2u + 2u * ev[at];
  }
  v.end = at;
  return at <= avail;
}

// Returns 0 or a negative code naming the failed stage. Checks run from the outside in, since each
// level's reads depend on the bounds proved by the one before.
s32 SPCH_ValidateEventDB(const u8* db, u32 size) {
  if (!db || size < 24) return -1;
  if (be16(db) != kSPCH_DbVersion) return -2;
  if (db[11] != 0) return -3;  // already bound: a used block
  const u32 numEvents = be16(db + 16);
  const u32 numGlobals = db[18];
  const u32 globalsAt = GlobalsAt(db);
  // This also proves that the event offset table, which lies before the globals, is inside the
  // block.
  if (globalsAt + numGlobals > size) return -4;
  const u32 reg = plat::be32(db + 4);
  if (reg != 0) {
    // Entries, then NUL-terminated names counted from the table's end.
    if (reg % 4 != 0 || reg > size || (size - reg) / 32u < numEvents) return -5;
    const u32 namesAt = reg + 32u * numEvents;
    for (u32 e = 0; e < numEvents; ++e) {
      const u32 name = plat::be32(db + reg + 32u * e);
      // Compared by subtraction because namesAt + name could wrap around for a large 32-bit name
      // offset.
      if (name >= size - namesAt) return -5;
      u32 i = namesAt + name;
      while (i < size && db[i] != 0) ++i;
      if (i >= size) return -5;
    }
  }
  for (u32 e = 0; e < numEvents; ++e) {
    // Offsets are stored in units of 4 bytes, so 16 bits reach up to 262140.
    const u32 evAt = 4u * be16(db + 24 + 2 * e);
    if (evAt < globalsAt + numGlobals || evAt >= size) return -6;
    SPCHEventView v;
    if (!SPCH_EventView(db + evAt, size - evAt, v)) return -6;
    if (v.numSentences > kSPCH_MaxSentences) return -7;
    if (v.numParms < 0) return -7;
    for (u32 r = 0; r < v.numRules; ++r)
      if (v.ev[v.rulesAt + 3 * r + 2] > 3) return -7;
    for (u32 si = 0; si < v.numSentences; ++si) {
      // Counted from the event's start, not the database's, and not allowed to overlap the event's
      // own tables.
      const u32 sAt = 4u * be16(v.ev + 12 + 2 * si);
      if (sAt < v.end || sAt + 8u > size - evAt) return -8;
      const u8* s = v.ev + sAt;
      const u32 sAvail = size - evAt - sAt;
      const SentenceView sv = ViewSentence(s);
      if (sv.end > sAvail) return -8;
      if (sv.numWords > v.numContexts) return -8;  // one word per event context
      for (u32 p = 0; p < sv.numPhrases; ++p) {
        const u32 pAt = 4u * s[8 + p];
        if (pAt < sv.end || pAt + 8u > sAvail) return -9;
        const u8* ph = s + pAt;
        if (ph[3] > 2) return -9;
        // The count is read as signed, so a byte of 128 or more is negative and rejected.
        const s32 q = s8(ph[4]);
        if (q < 0 || pAt + 8u + 8u * u32(q) > sAvail) return -9;
        for (s32 j = 0; j < q; ++j) {
          const u8 slot = ph[8 + 8 * j + 6];
          if (slot & 0x80) {
            if ((slot & 0x7F) >= sv.numSlots) return -10;
          } else {
            const u8 src = ph[8 + 8 * j + 4];
            // A global index is used by inputs and outputs only.
            if ((src == 254 || src == 255) && slot >= numGlobals) return -10;
          }
        }
      }
    }
  }
  return 0;
}

// Needs just the 12 header bytes; the rest is arithmetic. With 10 samples of 3 parameters, the
// samples end at 62, masks start at 64, cycle data at 76, a recent ring of length 4 at 79, the
// array at 84, and 5 array rows of 10 bits take 7 bytes, for a size of 91.
void SPCH_BankView(const u8* b, SPCHBankView& v) {
  v = SPCHBankView{};
  v.id = be16(b);
  v.subId = be16(b + 2);
  v.cycle = (b[4] & 0x80) != 0;
  v.numParms = u8(b[4] & 0x7F);
  v.numSamples = b[5];
  v.recentLen = b[6];
  v.unitSize = (u32(b[7]) + 1u) * 256u;
  v.end = be16(b + 8);
  v.arrayCount = be16(b + 10);
  u32 at = Pad4(12u + u32(v.numSamples) * (v.numParms + 2u));
  v.masksAt = at;
  at += 4u * v.numParms;
  if (v.cycle) {
    v.cycleAt = at;
    at += 1u + (v.numSamples + 7u) / 8u;
  }
  if (v.recentLen) {
    v.recentAt = at;
    at += 1u + v.recentLen;
  }
  v.arrayAt = at;
  // A count of 0xFFFF means the bank has no array.
  if (v.arrayCount != 0xFFFF) at += (u32(v.arrayCount) * v.numSamples + 7u) / 8u;
  v.size = at;
}

s32 SPCH_ValidateBank(const u8* b, u32 size) {
  if (!b || size < 12) return -1;
  SPCHBankView v;
  SPCH_BankView(b, v);
  // Must come before the loop, which relies on the sample table being inside the block.
  if (v.size > size) return -2;
  u32 prev = 0;
  for (u32 i = 0; i < v.numSamples; ++i) {
    const u8* smp = b + 12 + i * (v.numParms + 2u);
    const u32 start = be16(smp);
    if (start < prev || start > v.end) return -3;  // sizes never negative
    prev = start;
    for (u32 k = 0; k < v.numParms; ++k)
      if (smp[2 + k] > 31) return -4;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Bindings

namespace {

void ResetChannelGlobals(s32 channel) {
  for (const Binding& b : gEventDats) {
    if (!b.db || b.channel != channel) continue;
    u8* g = b.db + GlobalsAt(b.db);
    for (u32 i = 0; i < b.db[18]; ++i) g[i] = 255;
  }
}

// Returns 1 when bound, 0 for a wrong version, a project and dat id pair already bound on any
// channel, or a full table.
s32 iSPCH_BindData(u8* db, s32 channel) {
  if (!db || be16(db) != kSPCH_DbVersion) return 0;
  for (const Binding& b : gEventDats)
    if (b.db && b.db[8] == db[8] && b.db[9] == db[9]) return 0;
  s32 result = 0;
  for (Binding& b : gEventDats) {
    if (b.db) continue;
    b = {db, channel};
    result = 1;
    break;
  }
  // Runs after the slot is filled so the new database is covered too; the other databases on the
  // channel also go back to 255.
  ResetChannelGlobals(channel);
  // Only a bound database is subscribed: its subscriptions are withdrawn
  // when it is unbound, before its owner may free it.
  if (result) iSPCH_InitVorm(db);
  return result;
}

}  // namespace

s32 SPCH_AddEventDB(u8* db, s32 channel) {
  if (channel < 0 || channel > 7) return 0;
  return iSPCH_BindData(db, channel);
}

void SPCH_GetEventDatInfo(const u8* db, s32* projectId, s32* datId) {
  if (projectId) *projectId = db ? db[8] : 0;
  if (datId) *datId = db ? db[9] : 0;
}

void SPCH_ClearMatchParmSettings(s32 channel) { ResetChannelGlobals(channel); }

void iSPCH_UnbindAll() {
  for (Binding& b : gEventDats) {
    // Released while the slot still holds the pointer, which the next line drops.
    if (b.db) iSPCH_ReleaseVorm(b.db);
    b = {nullptr, -1};
  }
}

u8* iSPCH_FindEventDat(u8 projectId, u8 datId, s32* channel) {
  for (const Binding& b : gEventDats) {
    if (b.db && b.db[8] == projectId && b.db[9] == datId) {
      if (channel) *channel = b.channel;
      return b.db;
    }
  }
  return nullptr;
}

u8* iSPCH_FindEvent(u8* db, u16 eventId) {
  if (!db) return nullptr;
  const u32 n = be16(db + 16);
  for (u32 e = 0; e < n; ++e) {
    u8* ev = db + 4u * be16(db + 24 + 2 * e);
    if (be16(ev) == eventId) return ev;
  }
  return nullptr;
}

u8* iSPCH_GlobalMatchParms(u8* db) { return db + GlobalsAt(db); }
u8 iSPCH_NumGlobalMatchParms(const u8* db) { return db[18]; }

// ---------------------------------------------------------------------------
// Bank table

u32 SPCH_GetBankPtrMemSize(u32 capacity) { return u32(sizeof(SPCHBankEntry)) * capacity; }

void SPCH_InitBankMem(u32 capacity, void* table) {
  gVoxBanks = static_cast<SPCHBankEntry*>(table);
  gNumBanks = table ? capacity : 0;
  gBankCount = 0;
  for (u32 i = 0; i < gNumBanks; ++i) gVoxBanks[i] = {-1, nullptr};
}

// Lets go of the table without freeing it. Handles restart at 0, so ones kept from before may
// match new banks.
void iSPCH_ForgetBanks() {
  gVoxBanks = nullptr;
  gNumBanks = 0;
  gBankCount = 0;
  gUniqueBankHandle = 0;
}

namespace {
s32 ComparePair(const u8* h, u16 id, u16 sub) {
  const u32 a = (u32(be16(h)) << 16) | be16(h + 2), b = (u32(id) << 16) | sub;
  return a < b ? -1 : (a > b ? 1 : 0);
}
}  // namespace

// Inserts in sorted order and returns a new handle, or -1 for no table, a null header, a duplicate
// pair or a full table. The search leaves lo at the insertion point.
s32 SPCH_AddBank(u8* header) {
  if (!gVoxBanks || !header) return -1;
  const u16 id = be16(header), sub = be16(header + 2);
  u32 lo = 0, hi = gBankCount;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    const s32 c = ComparePair(gVoxBanks[mid].header, id, sub);
    if (c == 0) return -1;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= gNumBanks || gBankCount >= gNumBanks) return -1;
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (v.cycle) {
    const u32 groups = header[v.cycleAt];
    // Zero groups would divide by zero below.
    if (groups != 0) {
      const u32 n = v.numSamples, q = n / groups, r = n - q * groups;
      const u32 g = u32(gGameNum) % groups;
      // Splits the samples into near-equal runs, the first r of them one longer. For 10 samples in
      // 3 groups, q = 3 and r = 1; game number 4 gives g = 1, from = 4 and to = 7, so bits 4 to 6
      // are set.
      const u32 from = g * q + (g < r ? g : r);
      const u32 to = (g + 1) * q + (g + 1 < r ? g + 1 : r);
      for (u32 i = from; i < to && i < n; ++i) header[v.cycleAt + 1 + i / 8] |= u8(1u << (i % 8));
    }
  }
  // Moves from the end backward so that no entry is overwritten before it is copied.
  for (u32 i = gBankCount; i > lo; --i) gVoxBanks[i] = gVoxBanks[i - 1];
  gVoxBanks[lo] = {gUniqueBankHandle, header};
  ++gBankCount;
  return gUniqueBankHandle++;
}

// Closing the gap keeps the table sorted but shifts later indices, so hold on to handles rather
// than indices. An unknown handle is ignored.
void SPCH_FreeBank(s32 handle) {
  if (!gVoxBanks) return;
  const s32 at = iSPCH_FindBankIndexFromHandle(handle);
  if (at < 0) return;
  for (u32 i = u32(at); i + 1 < gBankCount; ++i) gVoxBanks[i] = gVoxBanks[i + 1];
  --gBankCount;
  gVoxBanks[gBankCount] = {-1, nullptr};
}

// Matches on the id alone. When several sub-banks share it, the result is whichever one the search
// hits first, not necessarily the lowest.
s32 iSPCH_FindBank(u16 bankId, s32* handle) {
  if (!gVoxBanks || gBankCount == 0) return -1;
  s32 lo = 0, hi = s32(gBankCount) - 1;
  while (lo <= hi) {
    const s32 mid = (lo + hi) / 2;
    const u16 id = be16(gVoxBanks[mid].header);
    if (id == bankId) {
      if (handle) *handle = gVoxBanks[mid].handle;
      return mid;
    }
    if (id < bankId) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

s32 iSPCH_FindSubBank(u16 bankId, u16 subId, s32* handle) {
  if (!gVoxBanks || gBankCount == 0) return -1;
  s32 lo = 0, hi = s32(gBankCount) - 1;
  while (lo <= hi) {
    const s32 mid = (lo + hi) / 2;
    const s32 c = ComparePair(gVoxBanks[mid].header, bankId, subId);
    if (c == 0) {
      if (handle) *handle = gVoxBanks[mid].handle;
      return mid;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

bool iSPCH_TestSubBankBounds(s32 index, s32 value) {
  if (index < 0 || !gVoxBanks || u32(index) >= gBankCount) return false;
  const u16 count = be16(gVoxBanks[index].header + 10);
  if (count == 0xFFFF) return false;
  // The cast turns a negative value into a huge one, which fails the test.
  return u32(value) < count;
}

// A linear scan, because the table is ordered by id and not by handle.
s32 iSPCH_FindBankIndexFromHandle(s32 handle) {
  if (!gVoxBanks) return -1;
  for (u32 i = 0; i < gBankCount; ++i)
    if (gVoxBanks[i].handle == handle) return s32(i);
  return -1;
}

u8* iSPCH_BankHeader(s32 index) {
  return gVoxBanks && index >= 0 && u32(index) < gBankCount ? gVoxBanks[index].header : nullptr;
}
s32 iSPCH_BankHandle(s32 index) {
  return gVoxBanks && index >= 0 && u32(index) < gBankCount ? gVoxBanks[index].handle : -1;
}
u32 iSPCH_BankCount() { return gBankCount; }

// The ring's first byte is the next write position. With length 4, a write at 3 wraps it to 0; a
// stored position past the end writes nothing and is reset to 0.
void iSPCHBank_AddToQueue(u8* header, s32 sample) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (v.recentLen == 0) return;
  u8& pos = header[v.recentAt];
  if (pos < v.recentLen) header[v.recentAt + 1 + pos] = u8(sample);
  ++pos;
  if (pos >= v.recentLen) pos = 0;
}

// Walks backward from the write position, so 1 means the latest sample and 0 means not found or no
// ring. With length 4 and position 1, it looks at 0, 3, 2, then 1.
s32 iSPCHBank_GetSampleTimeInQueue(const u8* header, s32 sample) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  const s32 len = v.recentLen;
  if (len == 0) return 0;
  s32 at = s32(header[v.recentAt] % len);
  for (s32 t = 1; t <= len; ++t) {
    at = at == 0 ? len - 1 : at - 1;
    if (header[v.recentAt + 1 + at] == sample) return t;
  }
  return 0;
}

bool iSPCH_GetSampleSizeData(const u8* header, s32 sample, u32* offset, u32* size) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (sample < 0 || sample >= v.numSamples) return false;
  const u32 stride = v.numParms + 2u;
  const u32 start = be16(header + 12 + u32(sample) * stride);
  // A sample ends where the next one starts, and the last ends at v.end. Starts of 4 and 7 with
  // 512-byte units give offset 2048 and size 1536.
  const u32 next = u32(sample) + 1 < v.numSamples ? be16(header + 12 + (u32(sample) + 1) * stride) : v.end;
  if (offset) *offset = start * v.unitSize;
  if (size) *size = next > start ? (next - start) * v.unitSize : 0;
  return true;
}

const u8* iSPCH_GetSampleParmAddr(const u8* header, s32 sample) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (sample < 0 || sample >= v.numSamples) return nullptr;
  return header + 12 + u32(sample) * (v.numParms + 2u) + 2;
}

// False also covers a bank without cycle data and a sample out of range.
bool iSPCH_CycleBit(const u8* header, s32 sample) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (!v.cycle || sample < 0 || sample >= v.numSamples) return false;
  return (header[v.cycleAt + 1 + sample / 8] >> (sample % 8)) & 1;
}

void iSPCH_ClearCycleBit(u8* header, s32 sample) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (!v.cycle || sample < 0 || sample >= v.numSamples) return;
  header[v.cycleAt + 1 + sample / 8] &= u8(~(1u << (sample % 8)));
}

bool iSPCH_ArrayBit(const u8* header, s32 sample, s32 sub) {
  SPCHBankView v;
  SPCH_BankView(header, v);
  if (v.arrayCount == 0xFFFF || sample < 0 || sample >= v.numSamples || sub < 0 || sub >= v.arrayCount)
    return false;
  // Bits are stored row by row, one row of samples per sub: with 10 samples, sample 3 of sub 2 is
  // bit 23, found in byte 2, bit 7.
  const u32 k = u32(sample) + u32(v.numSamples) * u32(sub);
  return (header[v.arrayAt + k / 8] >> (k % 8)) & 1;
}
