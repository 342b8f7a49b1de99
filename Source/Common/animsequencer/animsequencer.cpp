// Sequence files: relocation and lookups.
#include "Source/Common/animsequencer/animsequencer.h"

#include <cstring>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Anim/animreloc.h"
#include "Source/Common/system/sys.h"

namespace {
// Turns a loaded sequence file into records that can be used directly, then finds players, statics
// and cameras in it. RelocFile walks the sequence table, RelocSequence the lists of one sequence,
// and RelocPlayer and RelocCamera single records. The same walk either relocates the file or, in
// check-only mode, tests one already relocated. The lookups read counts and pointers as they
// stand, so relocation must succeed first; AnimSeqncrAttachCameras follows it where cameras come
// from a separate block.
u8 g_bActive;
u32 g_uTicksPerSecond;

bool Valid(u32 off) { return off != AnimRelocatorC::kNull && off != AnimRelocatorC::kFail; }

void SwapRange32(AnimRelocatorC& r, u32 at, u32 n) {
  for (u32 i = 0; i < n && r.Ok(); ++i) r.Swap32(at + i * 4);
}

// A camera record at `cam`: pivot, then fifteen curve lists.
void RelocCamera(AnimRelocatorC& r, u32 cam) {
  SwapRange32(r, cam, 3);
  for (u32 c = 0; c < SEQ_CAMERA_CURVES && r.Ok(); ++c) {
    // Each curve list takes 16 bytes after the 12-byte pivot, so list 14 starts at 12 + 224 = 236
    // and the record ends at 252.
    const u32 l = cam + 12 + c * 16;
    r.Swap16(l);
    r.Swap16(l + 2);
    r.Swap32(l + 4);
    r.Swap32(l + 8);
    const u16 type = r.U16(l);
    const u32 n = r.U16(l + 2);
    const u32 size = type == CURVE_TYPE_BEZIER ? 48 : 28;
    const u32 curves = r.Ptr(l + 12, u64(n) * size, 4, true);
    if (!Valid(curves)) continue;
    for (u32 k = 0; k < n && r.Ok(); ++k) {
      const u32 rec = curves + k * size;
      r.Keep(rec, 2);
      r.Swap16(rec + 2);
      SwapRange32(r, rec + 4, (size - 4) / 4);
    }
  }
}

// Relocates one 48-byte player record and its attach list. Statics and the first 48 bytes of the
// key player go through the same offsets, so a layout change in one struct has to be matched in
// the others.
void RelocPlayer(AnimRelocatorC& r, u32 p, bool zeroY) {
  SwapRange32(r, p, 3);
  r.Swap16(p + 12);
  r.Swap16(p + 14);
  r.Swap16(p + 16);
  r.Keep(p + 18, 2);
  SwapRange32(r, p + 20, 5);
  r.Swap16(p + 40);
  r.Swap16(p + 42);
  const u32 n = r.U16(p + 40);
  const u32 list = r.Ptr(p + 44, u64(n) * 8, 4, true);
  if (Valid(list))
    for (u32 k = 0; k < n && r.Ok(); ++k) {
      r.Swap32(list + k * 8);
      r.Swap16(list + k * 8 + 4);
      r.Swap16(list + k * 8 + 6);
    }
  // Offset 32 is PosY, cleared only for players of the list. A check pass must leave the bytes
  // alone.
  if (zeroY && r.Ok() && !r.CheckOnly()) {
    const f32 zero = 0.0f;
    std::memcpy(r.Base() + p + 32, &zero, 4);
  }
}

// The counts are swapped and read first, since they size the lists. A file count of 3 with a key
// player means 3 list entries plus the key; relocation makes it 4, and a later check subtracts 1
// to get the 3 entries back.
void RelocSequence(AnimRelocatorC& r, u32 s) {
  for (u32 k : {0u, 2u, 4u, 6u}) r.Swap16(s + k);
  r.Swap32(s + 8);
  r.Keep(s + 12, 2);
  r.Swap16(s + 14);
  u8* b = r.Base();
  const u32 nPlayersStored = r.U16(s + 4);
  const u32 nStatics = r.U16(s + 6);
  const u32 nLoc = b[s + 12], nGroups = b[s + 13];
  const u32 nAI = r.U16(s + 14);
  // Relocated, the count holds the key player too, and "no players" is 0.
  const bool relocated = r.CheckOnly();
  const bool hasKey = relocated && r.U32(s + 24) != 0;
  // A key player with a count of 0 would wrap the list length below 0.
  if (hasKey && nPlayersStored == 0) r.Fail();
  const bool noPlayers = !relocated && nPlayersStored == 0xFFFF;
  const u32 nPlayers = noPlayers ? 0 : nPlayersStored - (hasKey ? 1 : 0);
  const u32 ai = r.Ptr(s + 20, u64(nAI) * 16, 4, true);
  const u32 key = r.Ptr(s + 24, noPlayers ? 0 : 64, 4, true);
  const u32 players = r.Ptr(s + 28, u64(nPlayers) * 48, 4, true);
  const u32 statics = r.Ptr(s + 32, u64(nStatics) * 48, 4, true);
  const u32 groups = r.Ptr(s + 16, u64(nGroups) * 8, 4, true);
  const u32 locs = r.Ptr(s + 36, u64(nLoc) * 20, 4, true);
  if (!r.Ok()) return;
  if (Valid(ai))
    for (u32 k = 0; k < nAI && r.Ok(); ++k) {
      for (u32 o = 0; o < 8; o += 2) r.Swap16(ai + k * 16 + o);
      r.Swap32(ai + k * 16 + 8);
      r.Swap32(ai + k * 16 + 12);
    }
  auto* seq = reinterpret_cast<SeqncrSequence_t*>(b + s);
  // The file marks "no players" with 0xFFFF. Once that is rewritten as 0 with a null key, the
  // lookups need no special case.
  if (noPlayers && !relocated) {
    seq->NumPlayers = 0;
    seq->pKeyPlayer = nullptr;
  }
  if (Valid(groups))
    for (u32 g = 0; g < nGroups && r.Ok(); ++g) {
      const u32 rec = groups + g * 8;
      r.Swap16(rec);
      r.Swap16(rec + 2);
      const u32 nSub = r.U16(rec + 2);
      const u32 subs = r.Ptr(rec + 4, u64(nSub) * 8, 4, true);
      if (!Valid(subs)) continue;
      for (u32 k = 0; k < nSub && r.Ok(); ++k) {
        const u32 sub = subs + k * 8;
        r.Swap16(sub);
        r.Swap16(sub + 2);
        // The camera layout depends on the version Anim reports at this moment, so that version
        // must be set before the file is relocated.
        if (AnimGetSeqVersion() != ANIMFILE_SEQVERSION_2_CAMINSEQ) {
          r.Clear(sub + 4);  // attached from the big file's camera block
          continue;
        }
        const u32 nCam = r.U16(sub + 2);
        const u32 cams = r.Ptr(sub + 4, u64(nCam) * 252, 4, true);
        if (Valid(cams))
          for (u32 c = 0; c < nCam && r.Ok(); ++c) RelocCamera(r, cams + c * 252);
      }
    }
  if (Valid(players))
    for (u32 k = 0; k < nPlayers && r.Ok(); ++k) RelocPlayer(r, players + k * 48, true);
  if (!noPlayers && Valid(key)) {
    RelocPlayer(r, key, false);
    SwapRange32(r, key + 48, 4);
    // Cannot overflow, since a stored 0xFFFF took the no-players path: the largest count here is
    // 0xFFFE, giving 0xFFFF.
    if (r.Ok() && !relocated) seq->NumPlayers = u16(seq->NumPlayers + 1);
  }
  if (Valid(statics))
    for (u32 k = 0; k < nStatics && r.Ok(); ++k) RelocPlayer(r, statics + k * 48, false);
  if (Valid(locs))
    for (u32 k = 0; k < nLoc && r.Ok(); ++k) {
      const u32 l = locs + k * 20;
      r.Swap16(l);
      r.Swap16(l + 2);
      SwapRange32(r, l + 4, 3);
      const u32 n = r.U16(l + 2);
      const u32 data = r.Ptr(l + 16, u64(n) * 4, 4, true);
      if (Valid(data)) SwapRange32(r, data, n);
    }
}
}  // namespace

u32 AnimSequencerInit(u32 TicksPerSecond) {
  if (g_bActive) return SysSetLastErrorFunc(ANIMSEQ_ERROR_ACTIVE);
  g_uTicksPerSecond = TicksPerSecond;
  g_bActive = 1;
  return SysSetLastErrorFunc(0);
}
u32 AnimSequencerShutdown() {
  if (!g_bActive) return SysSetLastErrorFunc(ANIMSEQ_ERROR_INACTIVE);
  g_bActive = 0;
  return SysSetLastErrorFunc(0);
}
u32 AnimSequencerGetTicksPerSecond() { return g_uTicksPerSecond; }

namespace {
// The whole file: header, sequence table and every sequence.
bool RelocFile(AnimRelocatorC& r) {
  r.Swap32(0);
  r.Swap32(4);
  const u32 n = r.U32(4);
  if (!r.Has(8, u64(n) * 4)) r.Fail();
  for (u32 i = 0; i < n && r.Ok(); ++i) {
    const u32 s = r.Ptr(8 + i * 4, 40, 4, false);
    if (Valid(s)) RelocSequence(r, s);
  }
  return r.Ok();
}
}  // namespace

u32 AnimSeqncrRelocateSeqFile(SeqFileFormat_t* f, u32 Size) {
  if (!f || Size < 8 || reinterpret_cast<uintptr_t>(f) % 4) return SysSetLastErrorFunc(ANIMSEQ_ERROR_BADFILE);
  // Relocated entries are 32-bit addresses. For a file at 0x10000 of 0x200 bytes, a first entry of
  // 0x10040 lies inside and selects the check, while 0x10200 is already outside.
  const u32 self = u32(reinterpret_cast<uintptr_t>(f));
  // Looks relocated here already (the first entry, read as an address, lies
  // inside): accepted only when every pointer passes the relocation's checks.
  if (Size >= 12 && f->NumSequences && f->NumSequences <= (Size - 8) / 4 && f->pSequenceList[0].raw >= self &&
      f->pSequenceList[0].raw - self < Size) {
    AnimRelocatorC check(f, Size, AnimRelocatorC::kCheckOnly);
    // Never relocated twice: one that fails is refused as it is.
    return SysSetLastErrorFunc(RelocFile(check) ? 0u : u32(ANIMSEQ_ERROR_BADFILE));
  }
  AnimRelocatorC r(f, Size);
  return SysSetLastErrorFunc(RelocFile(r) ? 0u : u32(ANIMSEQ_ERROR_BADFILE));
}

// With a key player, index 0 is that player and the list shifts by one: NumPlayers 3 gives the
// key, then list entries 0 and 1. The key record has 64 bytes and a list record 48, so callers
// must not step from one to the next.
void* AnimSeqncrGetPlayerPtr(SeqncrSequence_t* s, u32 i) {
  if (!s || i >= s->NumPlayers) return nullptr;
  if (s->pKeyPlayer) {
    if (i == 0) return s->pKeyPlayer.get();
    return s->pPlayerList ? &s->pPlayerList.get()[i - 1] : nullptr;
  }
  return s->pPlayerList ? &s->pPlayerList.get()[i] : nullptr;
}
SeqStatic_t* AnimSeqncrGetStaticPtr(SeqncrSequence_t* s, u32 i) {
  if (!s || i >= s->NumStatics || !s->pStaticList) return nullptr;
  return &s->pStaticList.get()[i];
}
SeqCamGroup_t* AnimSeqCamFindGroup(SeqncrSequence_t* s, u32 id) {
  for (u32 g = 0; s && s->pCamGroups && g < s->uNumCamGroups; ++g)
    if (s->pCamGroups.get()[g].uGroupID == id) return &s->pCamGroups.get()[g];
  return nullptr;
}
SeqCamSubGroup_t* AnimSeqCamFindSubGroup(SeqncrSequence_t* s, u32 id, u32 sub) {
  SeqCamGroup_t* g = AnimSeqCamFindGroup(s, id);
  for (u32 k = 0; g && g->pCamSubGroups && k < g->uNumSubGroups; ++k)
    if (g->pCamSubGroups.get()[k].uSubGroupID == sub) return &g->pCamSubGroups.get()[k];
  return nullptr;
}
SeqCamera_t* AnimSeqCamFindCamera(SeqncrSequence_t* s, u32 id, u32 sub, u32 i) {
  SeqCamSubGroup_t* g = AnimSeqCamFindSubGroup(s, id, sub);
  if (!g || i >= g->uNumCameras || !g->pSeqCamera) return nullptr;
  return &g->pSeqCamera.get()[i];
}

// Needs a relocated sequence, as it walks host-order counts and addresses. A bad range returns
// with nothing changed. Counts of 2 and 1 give the first subgroup the records at camOff and camOff
// + 252, and the second the one at camOff + 504.
void AnimSeqncrAttachCameras(const SeqncrSequence_t* s, u8* big, u32 size, u32 camOff, u32 camSize) {
  if (!s || !big || u64(camOff) + camSize > size || camOff % 4) return;
  AnimRelocatorC r(big, size);
  u32 next = camOff;
  const u32 end = camOff + camSize;
  for (u32 g = 0; s->pCamGroups && g < s->uNumCamGroups; ++g) {
    const SeqCamGroup_t& grp = s->pCamGroups.get()[g];
    for (u32 k = 0; grp.pCamSubGroups && k < grp.uNumSubGroups; ++k) {
      SeqCamSubGroup_t& sub = grp.pCamSubGroups.get()[k];
      if (u64(next) + u64(sub.uNumCameras) * 252 > end) {
        sub.pSeqCamera = nullptr;  // the block holds too few cameras
        sub.uNumCameras = 0;
        // The position stays put, so a later, smaller subgroup can still take the remaining
        // records.
        continue;
      }
      sub.pSeqCamera = sub.uNumCameras ? reinterpret_cast<SeqCamera_t*>(big + next) : nullptr;
      for (u32 c = 0; c < sub.uNumCameras && r.Ok(); ++c) RelocCamera(r, next + c * 252);
      // A bad curve ends the whole walk: subgroups filled earlier keep their cameras, and later
      // ones are not touched.
      if (!r.Ok()) {
        sub.pSeqCamera = nullptr;
        sub.uNumCameras = 0;
        return;
      }
      next += sub.uNumCameras * 252;
    }
  }
}
