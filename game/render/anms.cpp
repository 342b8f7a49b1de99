// The animation sequence player.
//
// Sequencer files are copied into the player's own buffers (the resource is
// never made to live there), so "releasing" the one a buffer held is only
// forgetting its id.
#include "game/render/anms.h"

#include <cstring>

#include "Source/Common/Curve/curve.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/system/sys.h"
#include "game/flow/gsflow.h"
#include "game/render/animintf.h"
#include "game/render/motobj.h"
#include "game/world/car.h"
#include "game/world/track.h"
#include "platform/os.h"

// Loads a sequence as two resources, the sequencer file at id N and its motions at N+1, and plays
// it on a list of objects. AnmsInit must come first, since calls that name a buffer look it up in
// the table it builds. AnmsLoadAnimFile starts both loads and puts the play record in the loading
// state; AnmsPlayScript can be called until both have landed, and then begins the objects. The
// buffer's status and id are shared with the disc completion, hence atomic, while the play
// record's own state is changed here by the caller's thread.
AnmsPlayInfo_t PAAnms = {};
// Set by AnmsPlayScript and read by AnmsScriptStateSel, which is handed no play record and so has
// no other way to know the buffer.
u16 _Anms_uActiveSeqBuffer = 0;

namespace {
AnmsSeqInfo_t* _Anms_pAnmsSeqInfo = nullptr;
u32 _Anms_uTotalNumSeqBuffers = 0;
// Whether the player holds shared buffer 0 (its unlock frees whoever holds it).
u8 _Anms_bSharedHeld = 0;

// One sequence pair kept in memory so that it can be loaded without the disc. The cache owns both
// blocks.
struct AnmsSeqCache_t {
  u8* pSeq;
  u8* pAnim;
  u32 SeqSize;
  u32 AnimSize;
  u32 SeqId;
  u32 AnimId;
  // Set last, once both files are copied, so a half-filled cache is never used.
  u8 bCached;
};
AnmsSeqCache_t _Anms_SeqCache = {};

// Turns a buffer number into its record; null before AnmsInit, after AnmsShutdown or for a number
// outside the table. Callers rely on that null as their range check.
AnmsSeqInfo_t* Rec(u32 buffer) {
  return _Anms_pAnmsSeqInfo && buffer < _Anms_uTotalNumSeqBuffers ? &_Anms_pAnmsSeqInfo[buffer] : nullptr;
}

bool InVictoryLane() { return flowManager.GetActiveStage(FG_RACE) == FS_RACE_VICTORYLANE; }

void FreeCache() {
  if (_Anms_SeqCache.pSeq) MemFree(_Anms_SeqCache.pSeq);
  if (_Anms_SeqCache.pAnim) MemFree(_Anms_SeqCache.pAnim);
  _Anms_SeqCache = {};
}

// One call of a function on every object, whatever the list's rate.
void CallAll(ObjListHdr_t* list, u32 func) {
  // The rate and last tick count are saved and put back around the call, so this extra pass leaves
  // the list's regular schedule as it was.
  if (!list) return;
  const s32 rate = list->ProcRate;
  const u32 last = list->LastTicks;
  list->ProcRate = -1;
  ObjProcessListFunc(list, 0, func);
  list->ProcRate = rate;
  list->LastTicks = last;
}

// Relocates the sequencer file in a buffer; its status 2, or 0 when refused.
void Relocated(AnmsSeqInfo_t* r, u32 size) {
  if (AnimSeqncrRelocateSeqFile(reinterpret_cast<SeqFileFormat_t*>(r->pBuffer), size) != 0) {
    GSLog("sequences: sequence %u refused (it points outside itself)", unsigned(r->SeqId));
    // The id is cleared before the status is stored, so whoever has seen the status leave the
    // loading state finds no id for a refused file.
    r->SeqId = ANMS_NO_SEQ;
    r->Status.store(ANMS_BUF_EMPTY);
    return;
  }
  r->Status.store(ANMS_BUF_LOADED);
}

// Completion of the sequencer file's read; pUser is the buffer record, which must therefore
// outlive the request. A failed read ends as an empty buffer with no id, so the next load of the
// same sequence reads it again.
void AnmsResCallback(ResFileT* f, u32 index, void* pBuffer, u32 error, void* pUser) {
  AnmsSeqInfo_t* r = static_cast<AnmsSeqInfo_t*>(pUser);
  if (error || !pBuffer) {
    GSLog("sequences: sequence %u could not be read", unsigned(index));
    r->SeqId = ANMS_NO_SEQ;
    r->Status.store(ANMS_BUF_EMPTY);
    return;
  }
  // The size given is the resource's own, not the buffer's, so the file's offsets are checked
  // against the bytes really read.
  Relocated(r, f ? ResGetSize(f, index) : 0);
}

// The player uses the first sequence of a file.
SeqncrSequence_t* ActiveSequence(u32 buffer) { return AnimSeqGetSequencePtr(0, AnmsGetSeqFile(buffer)); }
}  // namespace

const AnmsSeqInfo_t* AnmsGetSeqInfo(u32 buffer) { return Rec(buffer); }

SeqFileFormat_t* AnmsGetSeqFile(u32 buffer) {
  const AnmsSeqInfo_t* r = Rec(buffer);
  if (!r || !r->pBuffer || r->SeqId == ANMS_NO_SEQ) return nullptr;
  // A buffer keeps an id only while it holds that file relocated (a script
  // shut down leaves both).
  if (r->Status.load() == ANMS_BUF_LOADING) return nullptr;
  return reinterpret_cast<SeqFileFormat_t*>(r->pBuffer);
}

SeqncrSequence_t* AnimSeqGetSequencePtr(u32 n, SeqFileFormat_t* f) {
  // A missing file and an index past the list both give null, so a lookup in an empty buffer falls
  // through without a separate test.
  if (!f || n >= f->NumSequences) return nullptr;
  return f->pSequenceList[n].get();
}

void AnmsInit(u32 n, const u32* sizes) {
  // A second start first releases the buffers of the one before, after waiting for their loads.
  if (_Anms_pAnmsSeqInfo) AnmsShutdown();
  _Anms_pAnmsSeqInfo = n ? new AnmsSeqInfo_t[n] : nullptr;
  _Anms_uTotalNumSeqBuffers = n;
  for (u32 i = 0; i < n; ++i) {
    AnmsSeqInfo_t& r = _Anms_pAnmsSeqInfo[i];
    r.Status.store(ANMS_BUF_EMPTY);
    r.Size = sizes ? sizes[i] : 0;
    // A size of 0, also used when no sizes are given, leaves the buffer null, and AnmsLoadAnimFile
    // then finds each sequencer file larger than the buffer.
    r.pBuffer = r.Size ? static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, r.Size, MEM_FLAG_ALIGN32, 0)) : nullptr;
    if (r.pBuffer) std::memset(r.pBuffer, 0, r.Size);
    r.SeqId = ANMS_NO_SEQ;
  }
  _Anms_SeqCache = {};
  _Anms_uActiveSeqBuffer = 0;
  AnimSequencerInit(u32(ANMS_TICKS_PER_SECOND));
  CurveInit();
}

void AnmsShutdown() {
  if (!_Anms_pAnmsSeqInfo && !_Anms_uTotalNumSeqBuffers) return;
  // A completion must not land in a freed record.
  bool loading = false;
  for (u32 i = 0; i < _Anms_uTotalNumSeqBuffers; ++i)
    loading |= _Anms_pAnmsSeqInfo[i].Status.load() == ANMS_BUF_LOADING;
  if (loading) ResSync(0);
  for (u32 i = 0; i < _Anms_uTotalNumSeqBuffers; ++i) {
    AnmsSeqInfo_t& r = _Anms_pAnmsSeqInfo[i];
    r.SeqId = ANMS_NO_SEQ;
    if (r.pBuffer) MemFree(r.pBuffer);
    r.pBuffer = nullptr;
  }
  delete[] _Anms_pAnmsSeqInfo;
  _Anms_pAnmsSeqInfo = nullptr;
  _Anms_uTotalNumSeqBuffers = 0;
  // AnmsUnloadAnimFile skips its unlock in victory lane, so the hold can last until here. The flag
  // keeps the unlock paired with a lock that succeeded.
  if (_Anms_bSharedHeld) SharedMemUnlockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_ANIM);
  _Anms_bSharedHeld = 0;
  CurveShutdown();
  AnimSequencerShutdown();
  FreeCache();
}

// Replaces whatever was cached with sequence seqId and its motions, read before returning: for
// seqId 4 these are resources 4 and 5. On failure the cache is left empty and AnmsLoadAnimFile
// goes to the disc.
void AnmsCacheAnimFile(u32 seqId) {
  FreeCache();
  ResFileT* f = AnimIntf_Resource;
  const u32 seqSize = f ? ResGetSize(f, seqId) : 0;
  const u32 animSize = f ? ResGetSize(f, seqId + 1) : 0;
  if (!seqSize || !animSize) {
    GSLog("sequences: sequence %u cannot be cached (missing)", unsigned(seqId));
    return;
  }
  _Anms_SeqCache.pSeq = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, seqSize, MEM_FLAG_ALIGN32, 0));
  _Anms_SeqCache.pAnim = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, animSize, MEM_FLAG_ALIGN32, 0));
  // The tests run left to right, so nothing is copied unless both blocks were allocated; one
  // failure gives up both files.
  if (!_Anms_SeqCache.pSeq || !_Anms_SeqCache.pAnim || ResCopyToBuffer(f, seqId, _Anms_SeqCache.pSeq) != 0 ||
      ResCopyToBuffer(f, seqId + 1, _Anms_SeqCache.pAnim) != 0) {
    GSLog("sequences: sequence %u cannot be cached", unsigned(seqId));
    FreeCache();
    return;
  }
  _Anms_SeqCache.SeqSize = seqSize;
  _Anms_SeqCache.AnimSize = animSize;
  _Anms_SeqCache.SeqId = seqId;
  _Anms_SeqCache.AnimId = seqId + 1;
  _Anms_SeqCache.bCached = 1;
}

// Starts the load of both files into p->Buffer and returns the request of the motion file, or 0
// without a valid buffer. A sequencer file that fails still returns that request and leaves the
// record loading with an empty buffer, so the result alone doesn't tell whether the sequence can
// be played.
u32 AnmsLoadAnimFile(AnmsPlayInfo_t* p) {
  AnmsSeqInfo_t* r = p ? Rec(p->Buffer) : nullptr;
  if (!r) return 0;
  // The buffer's load in flight must land first: its completion relocates the
  // buffer and would do so over the copy started here.
  if (r->Status.load() == ANMS_BUF_LOADING) ResSync(0);
  // Ends the objects of the previous script while its sequence is still in the buffer. This
  // empties the status but keeps the id, which the reuse test further down depends on.
  if (p->State != ANMS_IDLE) AnmsShutdownScript(p);
  // Buffer 0 needs the memory shared with sound, except in victory lane. An existing hold isn't
  // locked again, and a refused lock leaves the flag at 0 while the load goes on.
  if (p->Buffer == 0 && !InVictoryLane() && !_Anms_bSharedHeld)
    _Anms_bSharedHeld = SharedMemLockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_ANIM) != 0;
  // The 16-bit id is widened here, so it is at most 65535 and can't match ANMS_NO_SEQ in the
  // comparison below.
  const u32 seq = p->SeqId;
  const bool cached = _Anms_SeqCache.bCached && _Anms_SeqCache.SeqId == seq;
  u32 request;
  if (cached)
    request = AnimFileCopySeqDynamic(p->Buffer, _Anms_SeqCache.pAnim, _Anms_SeqCache.AnimSize, r->pBuffer);
  else
    request = AnimFileLoadSeqDynamicAsync(p->Buffer, seq + 1, r->pBuffer);
  p->State = ANMS_LOADING;
  // The sequencer file is reused when the buffer still has it. Replaying sequence 4, for example,
  // the shutdown above set the status to 0 but left the id at 4, so the status goes back to 2 with
  // no read or second relocation; the motions are still requested anew.
  if (r->SeqId == seq && r->Status.load() != ANMS_BUF_LOADING) {
    r->Status.store(ANMS_BUF_LOADED);
    return request;
  }
  r->SeqId = seq;
  if (cached) {
    // The copy below has no bound of its own, so the size must be checked first.
    if (_Anms_SeqCache.SeqSize > r->Size) {
      GSLog("sequences: sequence %u (%u bytes) is larger than buffer %u", unsigned(seq),
            unsigned(_Anms_SeqCache.SeqSize), unsigned(p->Buffer));
      r->SeqId = ANMS_NO_SEQ;
      r->Status.store(ANMS_BUF_EMPTY);
      return request;
    }
    // The cache keeps the file as read, and relocation is done on the buffer's copy, so the cached
    // bytes can be used again for a later load.
    std::memcpy(r->pBuffer, _Anms_SeqCache.pSeq, _Anms_SeqCache.SeqSize);
    Relocated(r, _Anms_SeqCache.SeqSize);
    return request;
  }
  ResFileT* f = AnimIntf_Resource;
  const u32 size = f ? ResGetSize(f, seq) : 0;
  if (size == 0 || size > r->Size || !r->pBuffer) {
    GSLog("sequences: sequence %u %s", unsigned(seq), size == 0 ? "is missing" : "is larger than its buffer");
    r->SeqId = ANMS_NO_SEQ;
    r->Status.store(ANMS_BUF_EMPTY);
    return request;
  }
  // The status must be set before the request starts: the completion may run on the disc thread
  // before the call returns, and storing this afterwards would overwrite its result and leave the
  // buffer loading for good.
  r->Status.store(ANMS_BUF_LOADING);
  if (!ResCopyAsyncToBuffer(f, seq, 1, r->pBuffer, 2, AnmsResCallback, r)) {
    GSLog("sequences: sequence %u could not be started", unsigned(seq));
    r->SeqId = ANMS_NO_SEQ;
    r->Status.store(ANMS_BUF_EMPTY);
  }
  return request;
}

void AnmsLoadInitSeq() {
  const Car_t* car = CarGetPlayerCar(0);
  // Without a player car the choice falls to 2. The ids are two apart because each sequence is
  // followed by its motions: 0 goes with 1, and 2 with 3.
  PAAnms.SeqId = u16(car && TrackPitRowHasInsidePits(u32(car->iPitRow)) ? 0 : 2);
  // Forcing the idle state keeps AnmsLoadAnimFile from running the end function on the record's
  // objects.
  PAAnms.State = ANMS_IDLE;
  PAAnms.Buffer = ANMS_INIT_SEQ_BUFFER;
  AnmsLoadAnimFile(&PAAnms);
}

void AnmsUnloadAnimFile(AnmsPlayInfo_t* p) {
  if (!p || !Rec(p->Buffer)) return;
  // This gives up the motions. The sequencer file and its id stay in the buffer, so loading the
  // same sequence again reuses them.
  AnimFileUnloadSlotDynamic(p->Buffer);
  if (p->Buffer == 0 && !InVictoryLane() && _Anms_bSharedHeld) {
    SharedMemUnlockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_ANIM);
    _Anms_bSharedHeld = 0;
  }
}

// Begins the script once the motions and the sequencer file are both loaded, and otherwise does
// nothing, so it can be called repeatedly while waiting. A record that is already playing isn't
// begun twice.
void AnmsPlayScript(AnmsPlayInfo_t* p) {
  AnmsSeqInfo_t* r = p ? Rec(p->Buffer) : nullptr;
  if (!r || p->State != ANMS_LOADING) return;
  if (AnimFileGetDynamicLoadStatus(p->Buffer) != ANIMFILE_STATUS_LOADED || r->Status.load() != ANMS_BUF_LOADED) return;
  p->State = ANMS_PLAYING;
  // Set before the objects begin, so that a state selector run from those calls looks in this
  // buffer.
  _Anms_uActiveSeqBuffer = p->Buffer;
  CallAll(p->pObjList, ANMS_FUNC_BEGIN);
  p->Time = 0.0f;
}

void AnmsProcess(AnmsPlayInfo_t* p, u32 ticks) {
  if (!p) return;
  // State 2 is ANMS_PLAYING; idle and loading records give their objects no ticks.
  if (p->State == 2 || p->State == 3 || p->State == 5)
    if (p->pObjList) ObjProcessListFunc(p->pObjList, ticks, ANMS_FUNC_PROCESS);
}

void AnmsShutdownScript(AnmsPlayInfo_t* p) {
  if (!p) return;
  p->State = ANMS_IDLE;
  // A buffer still loading keeps its status, because the completion has yet to store the final one
  // and others wait on it. The id isn't touched either way.
  if (AnmsSeqInfo_t* r = Rec(p->Buffer); r && r->Status.load() != ANMS_BUF_LOADING) r->Status.store(ANMS_BUF_EMPTY);
  CallAll(p->pObjList, ANMS_FUNC_END);
}

// Unlike AnmsShutdownScript, leaves the buffer marked as loaded.
void AnmsStopScript(AnmsPlayInfo_t* p) {
  if (!p) return;
  p->State = ANMS_IDLE;
  CallAll(p->pObjList, ANMS_FUNC_END);
}

// Tells of the sequencer file alone; the motions may still be on their way. It is 0 again once the
// script plays.
u8 AnmsIsCurSeqLoaded(const AnmsPlayInfo_t* p) {
  const AnmsSeqInfo_t* r = p ? Rec(p->Buffer) : nullptr;
  return r && p->State == ANMS_LOADING && r->Status.load() == ANMS_BUF_LOADED;
}

// True while either file is pending. A failed sequencer file counts as finished.
u8 AnmsIsLoading(const AnmsPlayInfo_t* p) {
  const AnmsSeqInfo_t* r = p ? Rec(p->Buffer) : nullptr;
  return r && p->State == ANMS_LOADING &&
         (r->Status.load() == ANMS_BUF_LOADING || AnimFileGetDynamicLoadStatus(p->Buffer) == ANIMFILE_STATUS_LOADING);
}

// True means that nothing is pending, not that the load succeeded; AnmsPlayScript still checks
// both files.
bool AnmsWaitLoad(const AnmsPlayInfo_t* p, s64 start, s64 seconds) {
  for (;;) {
    if (ResSync(1) == 0) ResSync(0);  // nothing in flight: hand over what is done
    // Tested before the clock, so a finished load is reported even past the deadline, and the load
    // is polled at least once even with a limit of 0 seconds.
    if (!AnmsIsLoading(p)) return true;
    if (OSGetTime() - start >= seconds * s64(OS_TIMER_CLOCK)) return false;
    SysReleaseTimeFunc();
  }
}

namespace {
// Index of the first record with this tag, or -1 when there is none or no sequence is loaded.
s32 FindTag(const AnmsPlayInfo_t* p, u32 tag, bool statics) {
  SeqncrSequence_t* s = p ? ActiveSequence(p->Buffer) : nullptr;
  if (!s) return -1;
  const u32 n = statics ? s->NumStatics : s->NumPlayers;
  for (u32 i = 0; i < n; ++i) {
    const void* rec = statics ? static_cast<const void*>(AnimSeqncrGetStaticPtr(s, i)) : AnimSeqncrGetPlayerPtr(s, i);
    // Both kinds of record start with their 32-bit tag, which lets one loop search either list.
    if (rec && *static_cast<const u32*>(rec) == tag) return s32(i);
  }
  return -1;
}
}  // namespace

s32 AnmsGetPlayerIndex(const AnmsPlayInfo_t* p, u32 tag) { return FindTag(p, tag, false); }
s32 AnmsGetStaticIndex(const AnmsPlayInfo_t* p, u32 tag) { return FindTag(p, tag, true); }

// The sequence id is ignored: the camera comes from whatever file the buffer holds.
SeqCamera_t* AnmsGetSeqCamera(u32, u32 buffer, u32 camera) {
  SeqncrSequence_t* s = ActiveSequence(buffer);
  return s ? AnimSeqCamFindCamera(s, 1, 1, camera) : nullptr;
}

// Starts the motion the active sequence assigns to a character. Keys[1] chooses between statics
// (non-zero) and players, Keys[2] is the index in that list, and Keys[3] is handed to the
// animation start. The result is 0 on every path, whether or not an animation was started.
u32 AnmsScriptStateSel(AnimFileStateAnimList_t*, u32 State, AnimObjHdr_t* h, AnimChannel_t* ch, void* pUser,
                       u32 phase) {
  if (phase != 0 || !h || !ch || !pUser) return 0;
  SeqncrSequence_t* s = ActiveSequence(_Anms_uActiveSeqBuffer);
  if (!s) return 0;
  const Character_t* c = static_cast<const Character_t*>(pUser);
  const s32 index = c->Keys[2];
  // A negative index means no part. It must be turned away before the casts below, where -1 would
  // become 4294967295.
  if (index < 0) return 0;
  u16 fileNum;
  if (c->Keys[1] != 0) {
    if (u32(index) >= s->NumStatics) return 0;
    const SeqStatic_t* st = AnimSeqncrGetStaticPtr(s, u32(index));
    if (!st) return 0;
    fileNum = st->MinorFileIndex;
  } else {
    if (u32(index) >= s->NumPlayers) return 0;
    const SeqPlayer_t* pl = static_cast<const SeqPlayer_t*>(AnimSeqncrGetPlayerPtr(s, u32(index)));
    if (!pl) return 0;
    fileNum = pl->MinorFileIndex;
  }
  // The file number in the sequence is local to its motion file, so it is resolved together with
  // the object type and the buffer that file was loaded into.
  const u32 slot = AnimFileGetVirtualSlotFromFileNum(h->ObjectTypeIndex | ANIMFILE_OBJTYPE_CHARMOTION, fileNum,
                                                     _Anms_uActiveSeqBuffer);
  if (slot == ANIMFILE_NONE16) return 0;
  AnimChanStartAnim(h, ch, slot, u32(c->Keys[3]), 1.0f, State, pUser);
  return 0;
}
