// Playback: opcode-stream sequences, weight functions, channels, the state
// machine and the weight list.
#include <cstring>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Anim/anim_local.h"
#include "Source/Common/Memory/mem.h"
#include "platform/byteorder.h"

namespace {
// ---- user callbacks and their contexts ---------------------------------------------
AnimUserOpcodeFuncT g_pProcess;
// Used in place of g_pProcess while a scan measures an animation, and then called with a null user
// and state 0.
AnimUserOpcodeFuncT g_pSkip;
constexpr u32 kCtxDepth = 3;
// The top entry is what user opcodes receive. Pushes stop at kCtxDepth, so a fourth nested scope
// leaves the third one's user and state in force.
void* g_aCtxUser[kCtxDepth + 1];
u32 g_aCtxState[kCtxDepth + 1];
u32 g_uCtxDepth;
AnimSeqAnimInfo_t* g_pCurSeq;  // the sequence whose opcodes are being read

// Makes user and state the current context for as long as the scope lives. The pushed flag keeps
// the destructor balanced when the stack was full and nothing was added.
struct CtxScope {
  bool pushed;
  CtxScope(void* user, u32 state) : pushed(g_uCtxDepth < kCtxDepth) {
    if (pushed) {
      g_aCtxUser[g_uCtxDepth] = user;
      g_aCtxState[g_uCtxDepth] = state;
      ++g_uCtxDepth;
    }
  }
  ~CtxScope() {
    if (pushed) --g_uCtxDepth;
  }
};

// A stream word; words past the animation's count read as its end.
u16 Word(const AnimSeqFrameList_t* a, u32 i) {
  if (!a || i >= AnimSeqNumWords(a)) return ANIMSEQ_LIBOPCODE_ENDANIM;
  // The words are big-endian and start after a 4-byte header.
  return plat::be16(reinterpret_cast<const u8*>(a) + 4 + i * 2);
}

// Reads one parameter at the sequence's index and steps over it.
u32 ReadParam(AnimSeqAnimInfo_t* s) {
  // The low 12 bits hold the value, sign-extended to 16 bits through bit 0x800. Bit 0x1000 says
  // that a second word supplies the low half: 0x1001, 0x0002 gives 0x00010002, and 0x1FFF, 0xFFF0
  // gives 0xFFFFFFF0, which is -16 as an s32. At the end of the stream the result is 0 and the
  // index stays put.
  const u32 n = s->pAnimation ? AnimSeqNumWords(s->pAnimation) : 0;
  if (s->AnimIndex >= n) return 0;
  const u16 w = Word(s->pAnimation, s->AnimIndex++);
  u32 v = w & 0xFFF;
  if (w & 0x800) v |= 0xF000;
  if (w & 0x1000) {
    const u16 lo = s->AnimIndex < n ? Word(s->pAnimation, s->AnimIndex++) : 0;
    v = (v << 16) + lo;
  }
  return v;
}

constexpr u8 kSeqEnded = 0x80;  // sequence flag: the animation has ended
constexpr u32 kReadBudget = 1u << 20;  // words the life of an animation may step through
constexpr u32 kGrowBudget = 1u << 16;  // frames one advance may read

// One advance (a start or a grow, with whatever its opcodes start or grow in
// turn) steps through at most kAdvanceBudget words in all its reads: however
// a damaged animation combines waits, counted loops and loop words, it is
// stopped within that.
constexpr u32 kAdvanceBudget = 1u << 20;
u32 g_uWorkLeft;
u32 g_uWorkDepth;
// Only the outermost scope refills the budget. An opcode callback that starts or grows another
// animation therefore draws on the same allowance instead of getting a new one.
struct WorkScope {
  WorkScope() {
    if (g_uWorkDepth++ == 0) g_uWorkLeft = kAdvanceBudget;
  }
  ~WorkScope() { --g_uWorkDepth; }
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;
};

// Reads opcodes until a frame or the end; the frame or ANIMSEQ_NOFRAME.
u16 ReadFrame(AnimSeqAnimInfo_t* s, f32 pending, bool scanning) {
  // Opcode callbacks fetch parameters through g_pCurSeq and may start other sequences, which read
  // in turn. Saving and restoring it keeps the outer callback reading from its own stream
  // afterwards.
  AnimSeqAnimInfo_t* saved = g_pCurSeq;
  g_pCurSeq = s;
  u16 result = ANIMSEQ_NOFRAME;
  u32 loopAnims = 0;
  // Out of the advance's budget: no frame, the sequence ends.
  while (g_uWorkLeft) {
    --g_uWorkLeft;
    const u16 w = Word(s->pAnimation, s->AnimIndex++);
    // Words below 0x8000 are frame numbers and end the read. Those from 0xC000 up are user
    // opcodes, and the library's own opcodes lie between.
    if (w < 0x8000) {
      ++s->CurFrameCount;
      result = w;
      break;
    }
    if (w >= 0xC000) {
      AnimUserOpcodeFuncT h = scanning ? g_pSkip : g_pProcess;
      void* user = !scanning && g_uCtxDepth ? g_aCtxUser[g_uCtxDepth - 1] : nullptr;
      const u32 state = !scanning && g_uCtxDepth ? g_aCtxState[g_uCtxDepth - 1] : 0;
      const u32 handled = h ? h(user, w, state) : 0;
      // A handler that returns nonzero must have stepped over its own parameter, by way of
      // AnimSeqGetOpcodeParameter. Otherwise the parameter word flagged by 0x1000 is skipped here,
      // so that it isn't taken for a frame or an opcode.
      if (!handled && (w & 0x1000)) ++s->AnimIndex;
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_ENDANIM) {
      // 0xFFFF means the length isn't known yet. The first time the end or the loop word is
      // reached, the frames read so far become the count, and later passes leave it alone.
      if (s->FrameCount == 0xFFFF) s->FrameCount = s->CurFrameCount;
      --s->AnimIndex;  // stays at the end
      break;
    }
    if (w == ANIMSEQ_LIBOPCODE_LOOPANIM) {
      // A loop that holds no frame would read for ever: it ends instead.
      if (++loopAnims > 1) break;
      s->AnimIndex = 0;
      if (s->FrameCount == 0xFFFF) s->FrameCount = s->CurFrameCount;
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_LOOPSTART) {
      // The entry keeps the index after this word and the life at this point, with pending already
      // added, so that LOOPTIMES can go back to both. When all ANIMSEQ_MAX_LOOPS entries are taken
      // the word is passed over.
      if (s->NumLoops < ANIMSEQ_MAX_LOOPS) s->LoopInfo[s->NumLoops++] = {s->AnimIndex, 0, s->AnimLife + pending};
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_LOOPTIMES) {
      // The parameter is read even if no loop is open, because the index has to move past it.
      const u32 n = ReadParam(s);
      if (!s->NumLoops) continue;  // no loop open: nothing to close
      AnimSeqLoopInfo_t& l = s->LoopInfo[s->NumLoops - 1];
      // A LoopCount of 0 means the end of the loop is reached for the first time. With n = 2 the
      // first arrival stores 2 and jumps back, the second lowers it to 1 and jumps back, and the
      // third reaches 0 and closes the loop, so the body plays three times. With n = 0 it plays
      // once.
      if (l.LoopCount == 0) l.LoopCount = u16(n);
      else --l.LoopCount;
      if (l.LoopCount == 0) {
        --s->NumLoops;
      } else {
        s->AnimIndex = l.LoopStart;
        // Life goes back to its value at the loop's start, so repeats don't add up. Pending is
        // cleared because otherwise it would be added on top of the restored value when the read
        // finishes.
        s->AnimLife = l.StartAnimLife;
        pending = 0.0f;
      }
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_WAITRAND) {
      const s32 v = s32(ReadParam(s));
      // The wait is in sixteenths: a parameter of 24 puts the next frame off by 1.5.
      s->AnimTimeToNext += f32(v) / 16.0f;
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_SETMOVEBEFORE) {
      s->Flags |= 0x09;
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_SETMOVEAFTER) {
      s->Flags |= 0x24;
      continue;
    }
    // The remaining library opcodes from 0xB000 up carry one parameter word, which is stepped
    // over. Those below have none.
    if (w >= 0xB000) ++s->AnimIndex;
  }
  // Pending is the time that was still to run before this frame. It is added after the opcodes,
  // since a loop jump may have cancelled it.
  s->AnimLife += pending;
  g_pCurSeq = saved;
  return result;
}

// Resets the sequence and reads two frames, the pair that Tween later blends between. Returns 1
// when the animation is already over: no data, no frame, or a single frame, which then stands as
// both previous and next.
u32 SeqStart(AnimSeqAnimInfo_t* s, const AnimSeqFrameList_t* a, bool scanning) {
  WorkScope work;
  std::memset(s, 0, sizeof *s);
  s->pAnimation = a;
  // FrameTime is in sixteenths, so 32 gives 2.0. A missing animation or a zero time gives 1.0,
  // which keeps AnimTime above zero for the loop in AnimSeqGrow.
  s->AnimTime = a && a->FrameTime ? f32(a->FrameTime) / 16.0f : 1.0f;
  s->FrameCount = 0xFFFF;
  // Set before the first read, because a wait opcode ahead of the first two frames adds to it.
  s->AnimTimeToNext = s->AnimTime;
  s->AnimPrevFrame = s->AnimNextFrame = ANIMSEQ_NOFRAME;
  if (!a) {
    s->Flags |= kSeqEnded;
    return 1;
  }
  s->AnimPrevFrame = ReadFrame(s, 0.0f, scanning);
  if (s->AnimPrevFrame == ANIMSEQ_NOFRAME) {
    s->Flags |= kSeqEnded;
    return 1;
  }
  const u16 next = ReadFrame(s, 0.0f, scanning);
  s->Tween = 0.0f;
  if (next == ANIMSEQ_NOFRAME) {
    s->AnimNextFrame = s->AnimPrevFrame;
    s->Flags |= kSeqEnded;
    return 1;
  }
  s->AnimNextFrame = next;
  return 0;
}

// ---- weights --------------------------------------------------------------------
constexpr u32 kWgtDataSize[4] = {0, 8, 4, 12};
u32 g_uWgtMax;
u8 g_bWgtUp;

// Moves by a constant slope, worked out from the stored start weight and not from the present one:
// 0 to 1 over 10 frames with t = 1 adds 0.1 a call. The sign of the step tells which side of the
// destination counts as overshoot, and an overshoot is cut back to the destination.
void WgtLinear(AnimWgtInfo_t* w, f32 t) {
  AnimWgtLinear_t d;
  std::memcpy(&d, w->Data, sizeof d);
  if (w->Weight == w->DestWeight) return;
  if (d.TransFrames == 0) {  // no frames: the destination at once
    w->Weight = w->DestWeight;
    return;
  }
  const f32 step = (w->DestWeight - d.StartWeight) / f32(d.TransFrames) * t;
  w->Weight += step;
  if ((step >= 0.0f && w->Weight > w->DestWeight) || (step < 0.0f && w->Weight < w->DestWeight))
    w->Weight = w->DestWeight;
}
// Holds the weight until the ticks run out, then drops it to 0. AnimChanProcess or AnimStProcess
// takes that zero as the sign to finish the channel or the state.
void WgtWait(AnimWgtInfo_t* w, f32 t) {
  AnimWgtWait_t d;
  std::memcpy(&d, w->Data, sizeof d);
  d.Ticks -= t;
  if (d.Ticks <= 0.0f) w->Weight = 0.0f;
  std::memcpy(w->Data, &d, sizeof d);
}
// Phase 0 ramps from the start weight to the destination, phase 1 holds, phase 2 ramps back, and 3
// means finished. FrameCount is what remains of the phase. With start 0, destination 1, outside 2,
// inside 3 and t = 1, the weight after each call is 0.5, 1, 1, 1, 1, 0.5, 0.
void WgtInOut(AnimWgtInfo_t* w, f32 t) {
  AnimWgtLinearInOut_t d;
  std::memcpy(&d, w->Data, sizeof d);
  // At most three phases end in one call, so the walk is bounded.
  while (d.TransStatus >= 0 && d.TransStatus < 3) {
    const f32 span = d.TransStatus == 1 ? f32(d.TransFramesInside) : f32(d.TransFramesOutside);
    const f32 from = d.TransStatus == 2 ? w->DestWeight : d.StartWeight;
    const f32 to = d.TransStatus == 2 ? d.StartWeight : w->DestWeight;
    if (d.FrameCount > t) {
      if (d.TransStatus != 1 && span > 0.0f) w->Weight += (to - from) / span * t;
      d.FrameCount -= t;
      break;
    }
    // Time left over when a phase ends is spent in the next one, so a large t can't stretch the
    // total length.
    if (d.FrameCount > 0.0f) t -= d.FrameCount;
    if (d.TransStatus != 1) w->Weight = to;
    ++d.TransStatus;
    d.FrameCount = d.TransStatus == 1 ? f32(d.TransFramesInside) : f32(d.TransFramesOutside);
    // With no time left the walk stops, unless the next phase has zero length. That one is
    // finished at once so that its end weight still takes effect.
    if (!(t > 0.0f) && d.FrameCount > 0.0f) break;
  }
  std::memcpy(w->Data, &d, sizeof d);
}
// Indexed by FunctionIndex, in the same order as the parameter sizes in kWgtDataSize. The null
// entry leaves the weight unchanged.
AnimWgtFuncT const kWgtFuncs[4] = {nullptr, WgtLinear, WgtWait, WgtInOut};

// ---- states ----------------------------------------------------------------------
AnimStObjectTypeStateDef_t* g_pStTypes;
u32 g_uStNumTypes;
// One shared list, refilled for each select function that is called. A select function that
// triggers another state callback finds its own list overwritten.
AnimFileStateAnimList_t g_StCandidates;
// Filled by AnimStStartState and read by Transition and FindPlugin later in the same call.
AnimTranTransListArray_t g_StTrans;
// The single result buffer of AnimMotCreateWeightList. The next call overwrites it.
AnimMotFrameList_t g_MotList;

// Hands the event to the select function registered for this object type and state, after
// collecting the animations that belong to the state. Ids from 0x8000 up have no select function,
// so renamed states get no events. Without a function the result is 0.
u32 StCallback(AnimObjHdr_t* h, AnimChannel_t* ch, u32 state, void* user, u32 type) {
  if (state >= 0x8000 || !h || !g_pStTypes || h->ObjectTypeIndex >= g_uStNumTypes) return 0;
  const AnimStObjectTypeStateDef_t& def = g_pStTypes[h->ObjectTypeIndex];
  if (state >= def.NumStates || !def.pSelectAnimFuncs || !def.pSelectAnimFuncs[state]) return 0;
  AnimFileGetStateAnimList(h->ObjectTypeIndex, state, &g_StCandidates);
  return def.pSelectAnimFuncs[state](&g_StCandidates, state, h, ch, user, type);
}

bool RunningOf(const AnimObjHdr_t* h, const AnimChannel_t* ch, u32 state) {
  for (u32 i = 0; i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_RUNNING && ch[i].State == state) return true;
  return false;
}
// Channels are tied to a state by its number alone, so they must be renamed together with their
// slot or they would lose their weight.
void MoveChannels(const AnimObjHdr_t* h, AnimChannel_t* ch, u32 from, u32 to) {
  for (u32 i = 0; i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_RUNNING && ch[i].State == from) ch[i].State = u16(to);
}
// Gives an id for an old instance of a state, so that it can fade out while the same state number
// is in use again. It searches down from 0xFFFE, and the few slots can't hold enough ids to
// exhaust the range.
u16 FreshId(const AnimStInfo_t* st) {
  for (u32 id = 0xFFFE; id >= 0x8000; --id) {
    bool used = false;
    for (const AnimStStatus_t& s : st->States)
      if (s.Status != ANIMST_STATESTATUS_INACTIVE && s.State == id) used = true;
    if (!used) return u16(id);
  }
  return 0x8000;
}
// Moves active slots to the front and keeps their order, which is the order they were started in.
// Slots are copied, so a pointer into States taken before this call may afterwards refer to
// another state or an empty slot.
void Pack(AnimStInfo_t* st) {
  u32 n = 0;
  for (u32 i = 0; i < ANIMST_MAX_STATES; ++i)
    if (st->States[i].Status != ANIMST_STATESTATUS_INACTIVE) {
      if (i != n) st->States[n] = st->States[i];
      ++n;
    }
  for (u32 i = n; i < ANIMST_MAX_STATES; ++i) {
    st->States[i].Status = ANIMST_STATESTATUS_INACTIVE;
    st->States[i].State = 0;
  }
  st->NumCurrentStates = u16(n);
}
// The callback runs first, while the state's channels can still be looked at, and then they are
// stopped. The slot is just marked inactive and nothing moves, so callers can go on looping and
// pack later.
void EndSlot(AnimStInfo_t*, AnimStStatus_t* s, AnimObjHdr_t* h, AnimChannel_t* ch, void* user) {
  StCallback(h, ch, s->State, user, ANIMST_CALLBACKTYPE_ENDOFSTATE);
  AnimChanStopByStateIndex(h, ch, s->State);
  s->Status = ANIMST_STATESTATUS_INACTIVE;
}
bool IsInternal(u32 id) { return id >= 0x8000 && id <= 0xFFFE; }

// Returns an inactive slot, ending a state if all are in use. The choice goes first to a state
// still waiting on its delay, then to faded internal ones with nothing running, then to any
// outgoing one with nothing running, then to the lightest outgoing one. The caller must run
// InitSlot, since old contents remain.
AnimStStatus_t* TakeSlot(AnimStInfo_t* st, AnimObjHdr_t* h, AnimChannel_t* ch, void* user) {
  Pack(st);
  for (AnimStStatus_t& s : st->States)
    if (s.Status == ANIMST_STATESTATUS_INACTIVE) return &s;
  AnimStStatus_t* victim = nullptr;
  for (AnimStStatus_t& s : st->States)
    if (!victim && s.DelayTime > 0.0f) victim = &s;
  for (AnimStStatus_t& s : st->States)
    if (!victim && s.Status == ANIMST_STATESTATUS_TRANSOUT && IsInternal(s.State) && s.WeightInfo.Weight <= 1e-7f &&
        !RunningOf(h, ch, s.State))
      victim = &s;
  for (AnimStStatus_t& s : st->States)
    if (!victim && s.Status == ANIMST_STATESTATUS_TRANSOUT && s.State != ANIMST_PLACEHOLDER && !RunningOf(h, ch, s.State))
      victim = &s;
  if (!victim) {
    // Starts above 1 so that an outgoing state at full weight 1.0 can still be picked.
    f32 best = 1.1f;
    for (AnimStStatus_t& s : st->States)
      if (s.Status == ANIMST_STATESTATUS_TRANSOUT && s.State != ANIMST_PLACEHOLDER && s.WeightInfo.Weight < best) {
        best = s.WeightInfo.Weight;
        victim = &s;
      }
  }
  if (!victim) {
    // No outgoing state could be given up, so the first slot goes, which is the longest-standing
    // one because Pack keeps the starting order. After packing, the free slot is the last.
    EndSlot(st, &st->States[0], h, ch, user);
    Pack(st);
    return &st->States[ANIMST_MAX_STATES - 1];
  }
  EndSlot(st, victim, h, ch, user);
  Pack(st);
  for (AnimStStatus_t& s : st->States)
    if (s.Status == ANIMST_STATESTATUS_INACTIVE) return &s;
  return &st->States[ANIMST_MAX_STATES - 1];
}
void InitSlot(AnimStStatus_t* s, u32 state, u16 status) {
  std::memset(s, 0, sizeof *s);
  s->State = u16(state);
  s->Status = status;
  s->uSavedStateIndex = 0xFFFF;
}

// The running channel of a state with the highest weight above 0 (first on ties); -1 none.
s32 StrongestChannel(const AnimObjHdr_t* h, const AnimChannel_t* ch, u32 state) {
  s32 best = -1;
  for (u32 i = 0; i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_RUNNING && ch[i].State == state && ch[i].WeightInfo.Weight > 0.0f &&
        (best < 0 || ch[i].WeightInfo.Weight > ch[best].WeightInfo.Weight))
      best = s32(i);
  return best;
}

// Searches four times, from the most specific rule to the least: this animation to that animation,
// this animation to the new state, any source to that animation, any source to the new state.
// Within one search a later match replaces an earlier one. Returns null when nothing matches.
const AnimTranStdPlugin_t* FindPlugin(const AnimChannel_t& from, const AnimChannel_t& to, u32 newState) {
  for (u32 search = 0; search < 4; ++search) {
    const AnimTransTransition_t* found = nullptr;
    for (u32 l = 0; l < g_StTrans.NumLists && l < ANIMTRAN_MAX_LISTS; ++l) {
      const AnimTranTransitionList_t* tl = g_StTrans.Lists[l].pTransList;
      for (u32 k = 0; tl && k < tl->NumTrans; ++k) {
        const AnimTransTransition_t& r = tl->Trans[k];
        const bool anySource = r.FromAnim == 0xFFFF;
        // The start and end limits are compared with AnimIndex, the read position in the word
        // stream, and not with a frame number.
        const bool fromAnim = r.FromAnim == u16(from.AnimNum) && from.AnimSeqInfo.AnimIndex >= r.FromAnimFrameStart &&
                              from.AnimSeqInfo.AnimIndex <= r.FromAnimFrameEnd;
        // Bit 0x8000 in ToFileState marks a rule for a certain file, so file 5 is written as
        // 0x8005 and ToAnim is an animation in it. Without the bit ToAnim is a state number.
        const bool toAnim = r.ToFileState == (to.AnimFileNum | 0x8000) && r.ToAnim == u16(to.AnimNum);
        const bool toState = r.ToFileState < 0x8000 && r.ToAnim == newState;
        const bool src = search < 2 ? fromAnim : anySource;
        const bool dst = (search % 2 == 0) ? toAnim : toState;
        if (src && dst) found = &r;
      }
    }
    if (found) return found->pTransPlugInData;
  }
  return nullptr;
}

// Turns the previous state into an outgoing one and picks how it fades against the new one. It
// relies on the new state's channels having been started, because the rules are looked up from the
// strongest running channel on each side.
void Transition(AnimStInfo_t* st, AnimObjHdr_t* h, AnimChannel_t* ch, u32 newState, void* user) {
  AnimStStatus_t* cur = nullptr;
  AnimStStatus_t* holder = nullptr;
  for (AnimStStatus_t& s : st->States) {
    if (s.Status == ANIMST_STATESTATUS_CURRENT) cur = &s;
    if (s.Status != ANIMST_STATESTATUS_INACTIVE && s.State == ANIMST_PLACEHOLDER) holder = &s;
  }
  for (AnimStStatus_t& s : st->States) {
    if (s.Status == ANIMST_STATESTATUS_INACTIVE) continue;
    if (s.State == ANIMST_PLACEHOLDER) s.uSavedStateIndex = u16(AnimFileGetTransitionStateFromObjType(h->ObjectTypeIndex));
    if (s.Status != ANIMST_STATESTATUS_PREVIOUS) continue;
    s.Status = ANIMST_STATESTATUS_TRANSOUT;
    const AnimTranStdPlugin_t* p = nullptr;
    s32 from = -1, to = -1;
    if (g_StTrans.NumLists && cur) {
      from = StrongestChannel(h, ch, s.State);
      to = StrongestChannel(h, ch, newState);
      if (from >= 0 && to >= 0) p = FindPlugin(ch[from], ch[to], newState);
    }
    const u16 type = p ? p->Type : 0xFFFF;
    if (type == ANIMTRAN_PLUGIN_BLEND) {
      const f32 w = p->Weight;
      // The length is the frame count times a mix of both animations' frame times. With 10 frames,
      // times 2 and 1, and a weight of 0.5, this is 10 + 5 = 15.
      const u32 n = u32(f32(p->Frames) * ch[from].AnimSeqInfo.AnimTime * (1.0f - w) +
                        f32(p->Frames) * ch[to].AnimSeqInfo.AnimTime * w);
      const u16 mine = s.State;
      for (AnimStStatus_t& o : st->States)
        if (o.Status != ANIMST_STATESTATUS_INACTIVE && (o.State == mine || IsInternal(o.State)))
          AnimWgtSetLinear(&o.WeightInfo, -1.0f, 0.0f, n);
      AnimWgtSetLinear(&cur->WeightInfo, 0.0f, cur->WeightInfo.DestWeight, n);
      continue;
    }
    if (type == ANIMTRAN_PLUGIN_CUT || type == ANIMTRAN_PLUGIN_CUTFRAMES) {
      // At weight 0 the next AnimStProcess that gets past the slot's delay ends it.
      AnimWgtSet(&s.WeightInfo, 0.0f, 0.0f, ANIMWGT_FUNC_CONSTANT, nullptr);
      continue;
    }
    if (type == ANIMTRAN_PLUGIN_BLENDFRAMES && holder) {
      const u32 transState = AnimFileGetTransitionStateFromObjType(h->ObjectTypeIndex);
      s.uSavedStateIndex = u16(transState);
      const u32 slot = AnimFileGetSlotFromFileNum(h->ObjectTypeIndex, p->TransAnimFileID);
      const AnimEmotAnimation_t* anim = slot != 0xFFFFFF
                                            ? AnimFileGetAnimation(AnimFileGetPtrFromSlot(slot), p->TransAnimIndex)
                                            : nullptr;
      // The bridging animation runs under the placeholder's state number, so the placeholder's
      // slot sets its weight. The -1 for a missing file or animation leads to the plain fade
      // below.
      const s32 c = anim ? AnimChanStartAnimPerState(h, ch, slot, p->TransAnimIndex, 1.0f, ANIMST_PLACEHOLDER, user,
                                                     transState)
                         : -1;
      if (c >= 0) {
        const f32 life = AnimSeqGetLife(anim);
        // Splits the life into fade, hold and fade. A life of 30 with weight 0.5 gives n = 7 and
        // hold = 16: the old state fades over 7, the placeholder rises over 7, holds 16 and falls
        // over 7, and the new state waits 23 and then rises over 7.
        const s32 n = s32(life * (1.0f - p->Weight) * 0.5f);
        const s32 hold = s32(life) - 2 * n;
        AnimWgtSetLinear(&s.WeightInfo, -1.0f, 0.0f, u32(n));
        AnimWgtSetLinearInAndOut(&holder->WeightInfo, -1.0f, 1.0f, u8(n), u8(hold));
        AnimWgtSetLinear(&cur->WeightInfo, 0.0f, cur->WeightInfo.DestWeight, u32(n));
        cur->DelayTime = f32(hold + n);
        // The slot and its channels get the same delay, so the new animation doesn't play on
        // unseen while its state waits.
        AnimChanSetDelayByState(h, ch, cur->State, f32(hold + n));
        continue;
      }
    }
    // The default, also used when the bridging animation couldn't be started. It takes 10 frames,
    // like the rise AnimStStartState gives the new state.
    AnimWgtSetLinear(&s.WeightInfo, -1.0f, 0.0f, 10);
  }
}
}  // namespace

// Call this only when no sequence is being started or grown: a CtxScope still open would lower the
// depth below zero on its way out.
void AnimSeqResetContexts() {
  g_uCtxDepth = 0;
  g_pCurSeq = nullptr;
}

void AnimSetUserOpcodeCallbacks(AnimUserOpcodeFuncT pProcessFunction, AnimUserOpcodeFuncT pSkipFunction) {
  g_pProcess = pProcessFunction;
  g_pSkip = pSkipFunction;
}
// Meant for use inside an opcode callback. It advances the sequence being read, so one call takes
// one parameter, and outside a read it returns 0.
u32 AnimSeqGetOpcodeParameter() { return g_pCurSeq ? ReadParam(g_pCurSeq) : 0; }

u32 AnimSeqStart(AnimSeqAnimInfo_t* s, const AnimSeqFrameList_t* a) { return s ? SeqStart(s, a, false) : 1; }

// Advances by t and returns 1 once the animation has ended. With AnimTime 2, 0.5 left and t = 1,
// one frame is read, 1.5 is left, life grows by 0.5 + 0.5 and Tween becomes 0.25.
u32 AnimSeqGrow(AnimSeqAnimInfo_t* s, f32 t) {
  if (!s) return 1;
  WorkScope work;
  const f32 t0 = s->AnimTimeToNext;
  s->AnimTimeToNext -= t;
  if (s->AnimTimeToNext >= 0.0f) {
    s->AnimLife += t;
  } else {
    bool first = true;
    u32 reads = 0;
    while (s->AnimTimeToNext < 0.0f && !(s->Flags & kSeqEnded)) {
      if (++reads > kGrowBudget) {
        s->AnimTimeToNext = 0.0f;
        break;
      }
      const u16 prev = s->AnimNextFrame;
      // The first frame crossed accounts for the time that was left to it, and later ones for a
      // whole AnimTime.
      const u16 f = ReadFrame(s, first ? t0 : s->AnimTime, false);
      first = false;
      // At the end the next frame is kept and also becomes the previous one. With Tween at 1
      // below, the last frame is held.
      s->AnimPrevFrame = prev;
      if (f == ANIMSEQ_NOFRAME) s->Flags |= kSeqEnded;
      else s->AnimNextFrame = f;
      s->AnimTimeToNext += s->AnimTime;
    }
    s->AnimLife += s->AnimTime - s->AnimTimeToNext;
  }
  if (s->Flags & kSeqEnded) s->Tween = 1.0f;
  else s->Tween = s->AnimTime != 0.0f ? (s->AnimTime - s->AnimTimeToNext) / s->AnimTime : 0.0f;
  return (s->Flags & kSeqEnded) ? 1 : 0;
}

// Measures by walking the words with a private sequence and the skip callback, so no playing
// sequence changes. Counted loops and waits met in the walk are stepped over, so a loop body there
// counts once.
f32 AnimSeqGetLife(const AnimSeqFrameList_t* a) {
  if (!a) return 0.0f;
  AnimSeqAnimInfo_t s;
  if (SeqStart(&s, a, true)) return 0.0f;  // fewer than two frames
  const f32 t = s.AnimTimeToNext;
  // The two frames read by SeqStart are counted up front. With t = 2, five frames make 4 + 6 = 10.
  // An animation that ends loses the interval after its last frame and gives 8, while a looping
  // one keeps it for the way back to the first.
  f32 life = 2.0f * t;
  AnimSeqAnimInfo_t* saved = g_pCurSeq;
  // Lets the skip callback read parameters from this private sequence.
  g_pCurSeq = &s;
  for (u32 steps = 0; steps < kReadBudget; ++steps) {
    const u16 w = Word(a, s.AnimIndex++);
    if (w < 0x8000) {
      life += t;
      continue;
    }
    if (w >= 0xC000) {
      const u32 handled = g_pSkip ? g_pSkip(nullptr, w, 0) : 0;
      if (!handled && (w & 0x1000)) ++s.AnimIndex;
      if (w == 0xFFFF) break;
      continue;
    }
    if (w == ANIMSEQ_LIBOPCODE_ENDANIM) {
      life -= t;
      break;
    }
    if (w == ANIMSEQ_LIBOPCODE_LOOPANIM) break;
    if (w == ANIMSEQ_LIBOPCODE_LOOPTIMES || w == ANIMSEQ_LIBOPCODE_WAITRAND) {
      ReadParam(&s);
      continue;
    }
    if (w >= 0xB000) ++s.AnimIndex;
  }
  g_pCurSeq = saved;
  return life;
}

// ---- weights --------------------------------------------------------------------
u32 AnimWgtInit(u32 MaxFunctions) {
  g_uWgtMax = MaxFunctions;
  g_bWgtUp = 1;
  return 0;
}
u32 AnimWgtShutdown() {
  g_bWgtUp = 0;
  g_uWgtMax = 0;
  return 0;
}
void AnimWgtSet(AnimWgtInfo_t* w, f32 start, f32 dest, u32 func, const void* data) {
  if (!w) return;
  // -1 for start or dest means keep the present value, so -1 itself can't be set as a weight.
  if (start != -1.0f) w->Weight = start;
  if (dest != -1.0f) w->DestWeight = dest;
  w->FunctionIndex = func;
  std::memset(w->Data, 0, sizeof w->Data);
  if (func < 4 && data) std::memcpy(w->Data, data, kWgtDataSize[func]);
}
void AnimWgtSetLinear(AnimWgtInfo_t* w, f32 start, f32 dest, u32 frames) {
  if (!w) return;
  // Must be resolved here, since the start is also stored in the parameters, where the slope is
  // worked out from it.
  if (start == -1.0f) start = w->Weight;
  const AnimWgtLinear_t d{start, frames};
  AnimWgtSet(w, start, dest, ANIMWGT_FUNC_LINEAR, &d);
}
void AnimWgtSetLinearInAndOut(AnimWgtInfo_t* w, f32 start, f32 dest, u8 outside, u16 inside) {
  if (!w) return;
  if (start == -1.0f) start = w->Weight;
  // Begins in phase 0 with the whole outside ramp still to run.
  const AnimWgtLinearInOut_t d{start, f32(outside), outside, 0, inside};
  AnimWgtSet(w, start, dest, ANIMWGT_FUNC_LINEARINOUT, &d);
}
void AnimWgtClrTypeStruct(u32 func, void* data) {
  if (data && func < 4) std::memset(data, 0, kWgtDataSize[func]);
}
void AnimWgtProcess(AnimWgtInfo_t* w, f32 t) {
  if (w && w->FunctionIndex < 4 && kWgtFuncs[w->FunctionIndex]) kWgtFuncs[w->FunctionIndex](w, t);
}

// ---- channels --------------------------------------------------------------------
void AnimInitHeader(AnimObjHdr_t* h, u16 type, u16 typeIndex, u16 n) {
  if (!h) return;
  h->ObjectType = type;
  h->ObjectTypeIndex = typeIndex;
  h->NumChannels = n;
  h->ObjectRot = 0;
}
// The header must be set up first, as the channel count and type come from it. AnimNum -1 and
// uAltState 0xFFFF mean none.
void AnimChanInitChannels(const AnimObjHdr_t* h, AnimChannel_t* ch) {
  for (u32 i = 0; h && ch && i < h->NumChannels; ++i) {
    std::memset(&ch[i], 0, sizeof ch[i]);
    ch[i].ChannelType = h->ObjectType == 0 ? ANIM_CHANNELTYPE_MOTION : ANIM_CHANNELTYPE_SPRITEFRAME;
    ch[i].AnimNum = -1;
    ch[i].uAltState = 0xFFFF;
  }
}
// Starts an animation on a free channel and returns its index, or -1 if the animation or a channel
// can't be had. altState, unless 0xFFFF, replaces state when looking up the file's per-state data.
s32 AnimChanStartAnimPerState(const AnimObjHdr_t* h, AnimChannel_t* ch, u32 slot, u32 animNum, f32 weight, u32 state,
                              void* user, u32 altState) {
  if (!h || !ch) return -1;
  AnimFileFormat_t* f = AnimFileGetPtrFromSlot(slot);
  const AnimEmotAnimation_t* a = AnimFileGetAnimation(f, animNum);
  if (!a) return -1;
  s32 c = -1;
  for (u32 i = 0; c < 0 && i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_INACTIVE) c = s32(i);
  for (u32 i = 0; c < 0 && i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_ANIMDONE) c = s32(i);
  if (c < 0) {
    // With no idle or finished channel, the lightest one of a state numbered 0x8000 or above is
    // taken, the later one on a tie. Channels of ordinary states are left alone.
    for (u32 i = 0; i < h->NumChannels; ++i)
      if (ch[i].State >= 0x8000 && ch[i].WeightInfo.Weight <= 1.0f &&
          (c < 0 || ch[i].WeightInfo.Weight <= ch[c].WeightInfo.Weight))
        c = s32(i);
    if (c < 0) return -1;
    AnimChanStopAnim(h, ch, u32(c));
  }
  AnimChannel_t& k = ch[c];
  AnimWgtSet(&k.WeightInfo, weight, weight, ANIMWGT_FUNC_CONSTANT, nullptr);
  k.AnimFileNum = f->FileNum;
  k.AnimSlotNum = u8(slot);
  k.AnimNum = s16(animNum);
  k.State = u16(state);
  s32 ref = -1;
  if (altState != 0xFFFF) ref = AnimFileGetStateRef(f, altState);
  else if (state < 0x8000) ref = AnimFileGetStateRef(f, state);
  k.uAltState = ref < 0 ? 0xFFFF : u16(ref);
  k.ObjStartDir = h->ObjectRot;
  k.CurOrient = {};
  k.LastRot = 0;
  k.RotScale = 0x1000000;
  k.PosScale = 1.0f;
  k.DelayTime = 0.0f;
  k.LastPos = {0.0f, 0.0f};
  // State must be set by now: the opcodes ahead of the first two frames run inside this call and
  // are handed it as context.
  const u32 ended = AnimChanStart(&k, a, user);
  k.Flags = a->Flags;
  // Needs at least two frames. With fewer, the channel keeps its earlier status, though its index
  // is still returned.
  if (!ended) k.Status = ANIM_CHANNELSTATUS_RUNNING;
  return c;
}
s32 AnimChanStartAnim(const AnimObjHdr_t* h, AnimChannel_t* ch, u32 slot, u32 animNum, f32 weight, u32 state,
                      void* user) {
  return AnimChanStartAnimPerState(h, ch, slot, animNum, weight, state, user, 0xFFFF);
}
void AnimChanStopAnim(const AnimObjHdr_t* h, AnimChannel_t* ch, u32 c) {
  if (h && ch && c < h->NumChannels) ch[c].Status = ANIM_CHANNELSTATUS_INACTIVE;
}
void AnimChanStopByStateIndex(const AnimObjHdr_t* h, AnimChannel_t* ch, u32 state) {
  for (u32 i = 0; h && ch && i < h->NumChannels; ++i)
    if (ch[i].State == state) ch[i].Status = ANIM_CHANNELSTATUS_INACTIVE;
}
u32 AnimChanGetNumActiveByState(const AnimObjHdr_t* h, const AnimChannel_t* ch, u32 state) {
  u32 n = 0;
  for (u32 i = 0; h && ch && i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_RUNNING && ch[i].State == state) ++n;
  return n;
}
u32 AnimChanGetStateChannelByIndex(const AnimObjHdr_t* h, const AnimChannel_t* ch, u32 state, u32 index) {
  // The index drops only on a matching channel. With index 1 and the state running on channels 2
  // and 5, the result is 5. 0xFFFF means there is no such channel.
  for (u32 i = 0; h && ch && i < h->NumChannels; ++i)
    if (ch[i].Status == ANIM_CHANNELSTATUS_RUNNING && ch[i].State == state && index-- == 0) return i;
  return 0xFFFF;
}
void AnimChanSetDelayByState(const AnimObjHdr_t* h, AnimChannel_t* ch, u32 state, f32 delay) {
  for (u32 i = 0; h && ch && i < h->NumChannels; ++i)
    if (ch[i].State == state && ch[i].Status != ANIM_CHANNELSTATUS_INACTIVE) ch[i].DelayTime = delay;
}
void AnimChanSetWeightFunction(AnimChannel_t* ch, f32 start, f32 dest, u32 func, const void* data) {
  if (ch) AnimWgtSet(&ch->WeightInfo, start, dest, func, data);
}
u32 AnimChanStart(AnimChannel_t* ch, const AnimSeqFrameList_t* a, void* user) {
  if (!ch) return 1;
  CtxScope ctx(user, ch->State);
  return SeqStart(&ch->AnimSeqInfo, a, false);
}
u32 AnimChanGrow(AnimChannel_t* ch, f32 t, void* user) {
  if (!ch) return 1;
  CtxScope ctx(user, ch->State);
  return AnimSeqGrow(&ch->AnimSeqInfo, t);
}
void AnimChanProcess(const AnimObjHdr_t* h, AnimChannel_t* ch, f32 t, void* user) {
  for (u32 i = 0; h && ch && i < h->NumChannels; ++i) {
    AnimChannel_t& k = ch[i];
    if (k.Status == ANIM_CHANNELSTATUS_ANIMDONE) {
      // A finished channel stays for one more round, so its last frame can still enter the weight
      // list, and is freed here.
      k.Status = ANIM_CHANNELSTATUS_INACTIVE;
      continue;
    }
    if (k.Status == ANIM_CHANNELSTATUS_INACTIVE) continue;
    k.DelayTime -= t;
    // The delay must fall below zero before anything moves: a delay of 2 with t = 1 holds for two
    // calls and plays on the third. A call with t = 0 changes nothing on a channel without delay.
    if (!(k.DelayTime < 0.0f)) continue;
    k.DelayTime = 0.0f;
    AnimWgtProcess(&k.WeightInfo, t);
    // A constant weight of 0 doesn't finish the channel. Only one that a weight function has
    // brought to zero is done.
    if (k.WeightInfo.Weight < 1e-7f && k.WeightInfo.FunctionIndex != ANIMWGT_FUNC_CONSTANT)
      k.Status = ANIM_CHANNELSTATUS_ANIMDONE;
    if (AnimChanGrow(&k, t, user)) k.Status = ANIM_CHANNELSTATUS_ANIMDONE;
  }
}

// ---- states -----------------------------------------------------------------------
u32 AnimStInit(u32 n) {
  AnimStShutdown();
  g_pStTypes = static_cast<AnimStObjectTypeStateDef_t*>(
      MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * sizeof(AnimStObjectTypeStateDef_t), 0, 0));
  if (!g_pStTypes) return ANIM_ERROR_ANIMINACTIVE;
  std::memset(g_pStTypes, 0, (n ? n : 1) * sizeof(AnimStObjectTypeStateDef_t));
  g_uStNumTypes = n;
  return 0;
}
u32 AnimStShutdown() {
  if (g_pStTypes) MemFree(g_pStTypes);
  g_pStTypes = nullptr;
  g_uStNumTypes = 0;
  return 0;
}
void AnimStSetUpObjectType(u32 i, const AnimStObjectTypeStateDef_t* info) {
  // The structure is copied, but the function table it points to is not, so that table has to
  // outlive its use here.
  if (g_pStTypes && info && i < g_uStNumTypes) g_pStTypes[i] = *info;
}
void AnimStInitStructure(AnimStInfo_t* st) {
  if (!st) return;
  std::memset(st, 0, sizeof *st);
  for (AnimStStatus_t& s : st->States) s.uSavedStateIndex = 0xFFF0;
}
// The pointer holds until the slots are next packed, for example by AnimStStartState or
// AnimStProcess.
AnimStStatus_t* AnimStGetStateStatus(AnimStInfo_t* st, u32 state) {
  for (u32 i = 0; st && i < ANIMST_MAX_STATES; ++i)
    if (st->States[i].Status != ANIMST_STATESTATUS_INACTIVE && st->States[i].State == state) return &st->States[i];
  return nullptr;
}
u32 AnimStGetCurrentState(const AnimStInfo_t* st) {
  for (u32 i = 0; st && i < ANIMST_MAX_STATES; ++i)
    if (st->States[i].Status == ANIMST_STATESTATUS_CURRENT) return st->States[i].State;
  return 0xFFFF;
}
void AnimStSetStateDelay(AnimStInfo_t* st, u32 state, f32 delay) {
  if (AnimStStatus_t* s = AnimStGetStateStatus(st, state)) s->DelayTime = delay;
}

// Restarting the running state is allowed: its old instance is renamed and fades out beside the
// new one.
void AnimStStartState(AnimStInfo_t* st, AnimObjHdr_t* h, AnimChannel_t* ch, u32 state, f32 startWeight, void* user) {
  if (!st || !h || !ch) return;
  // Taken before step 1, which leaves no slot marked as current. Steps 1 and 3 still need the
  // number.
  const u32 c = AnimStGetCurrentState(st);
  // 1. The current state becomes the previous one.
  for (u32 i = 0; i < ANIMST_MAX_STATES; ++i) {
    AnimStStatus_t& s = st->States[i];
    if (s.Status != ANIMST_STATESTATUS_CURRENT) continue;
    s.Status = ANIMST_STATESTATUS_PREVIOUS;
    StCallback(h, ch, c, user, ANIMST_CALLBACKTYPE_DEACTIVATE);
    // A state still on its delay was waiting behind a bridging animation, so it is dropped
    // outright. Its placeholder sits in the slot just before, because steps 3 and 4 take slots in
    // that order, and it fades out under a new id.
    if (s.DelayTime > 0.0f && i > 0) {
      EndSlot(st, &s, h, ch, user);
      AnimStStatus_t& before = st->States[i - 1];
      if (before.Status != ANIMST_STATESTATUS_INACTIVE && before.State == ANIMST_PLACEHOLDER) {
        const u16 id = FreshId(st);
        before.State = id;
        AnimWgtSetLinear(&before.WeightInfo, -1.0f, 0.0f, 10);
        MoveChannels(h, ch, ANIMST_PLACEHOLDER, id);
      }
    }
    break;
  }
  // 2. Old instances of the new state and placeholders go internal.
  for (AnimStStatus_t& s : st->States) {
    if (s.Status == ANIMST_STATESTATUS_INACTIVE || (s.State != state && s.State != ANIMST_PLACEHOLDER)) continue;
    const u16 old = s.State;
    const u16 id = FreshId(st);
    s.State = id;
    // Bit 0 asks AnimStProcess for recurring callbacks, which an outgoing instance no longer gets.
    s.Flags &= u16(~1u);
    MoveChannels(h, ch, old, id);
  }
  // 3. A placeholder when the old state has transitions.
  g_StTrans.NumLists = 0;
  // The count was cleared first, so without an old state Transition finds no lists and uses the
  // plain fade.
  if (c != 0xFFFF) AnimFileGetTransList(h->ObjectTypeIndex, c, &g_StTrans);
  if (g_StTrans.NumLists) {
    AnimStStatus_t* p = TakeSlot(st, h, ch, user);
    InitSlot(p, ANIMST_PLACEHOLDER, ANIMST_STATESTATUS_TRANSOUT);
    AnimWgtSet(&p->WeightInfo, 0.0f, 0.0f, ANIMWGT_FUNC_CONSTANT, nullptr);
    // The slot is counted and in place before the next TakeSlot, which may move or end slots. The
    // pointer p must not be used after this.
    Pack(st);
  }
  // 4. The new state.
  AnimStStatus_t* n = TakeSlot(st, h, ch, user);
  InitSlot(n, state, ANIMST_STATESTATUS_CURRENT);
  AnimWgtSetLinear(&n->WeightInfo, 0.0f, startWeight, 10);
  Pack(st);
  // This has to come before Transition, since the select function is where the new state's
  // channels can be started, and the rules are matched against them.
  StCallback(h, ch, state, user, ANIMST_CALLBACKTYPE_START);
  // 5. The transition out of the old state.
  Transition(st, h, ch, state, user);
}

// Runs the weight of each state past its delay and ends those that reach zero. An outgoing state
// also ends when it has no running channel, while the current one is told ENDOFANIM in each such
// step until it starts something or is replaced.
void AnimStProcess(AnimStInfo_t* st, AnimObjHdr_t* h, AnimChannel_t* ch, void* user, f32 t) {
  if (!st || !h || !ch) return;
  for (AnimStStatus_t& s : st->States) {
    if (s.Status == ANIMST_STATESTATUS_INACTIVE) continue;
    s.DelayTime -= t;
    if (!(s.DelayTime < 0.0f)) continue;
    s.DelayTime = 0.0f;
    AnimWgtProcess(&s.WeightInfo, t);
    // Checked after the weight function has run, because a new state starts at 0 and needs its
    // first step up to survive.
    if (s.WeightInfo.Weight <= 1e-7f) {
      EndSlot(st, &s, h, ch, user);
      continue;
    }
    if (s.Flags & 1) StCallback(h, ch, s.State, user, ANIMST_CALLBACKTYPE_RECURRING);
    if (!RunningOf(h, ch, s.State)) {
      if (s.Status != ANIMST_STATESTATUS_CURRENT) EndSlot(st, &s, h, ch, user);
      else StCallback(h, ch, s.State, user, ANIMST_CALLBACKTYPE_ENDOFANIM);
    }
  }
  // Packed after the loop, since moving slots during it would make the loop skip some.
  Pack(st);
}

// ---- weight list -------------------------------------------------------------------
AnimMotFrameList_t* AnimMotCreateWeightList(const AnimObjHdr_t* h, const AnimChannel_t* ch, const AnimStInfo_t* st) {
  AnimMotFrameList_t& L = g_MotList;
  L.NumFrames = 0;
  L.MaxFrames = ANIMMOT_MAX_FRAMES;
  for (u32 i = 0; h && ch && st && i < h->NumChannels && L.NumFrames < ANIMMOT_MAX_FRAMES; ++i) {
    const AnimChannel_t& k = ch[i];
    if (k.Status == ANIM_CHANNELSTATUS_INACTIVE || k.DelayTime != 0.0f) continue;
    const AnimStStatus_t* ss = AnimStGetStateStatus(const_cast<AnimStInfo_t*>(st), k.State);
    if (!ss) continue;
    const f32 w = ss->WeightInfo.Weight * k.WeightInfo.Weight;
    const AnimFileFormat_t* f = AnimFileGetPtrFromSlot(k.AnimSlotNum);
    if (!f) continue;
    u32 group = k.uAltState;
    // The channel's own group comes first. Per-state files fall back on the one saved in the
    // state's slot.
    if (group == 0xFFFF && (f->FileFormat & ANIMFILE_FMT_PERSTATE)) group = ss->uSavedStateIndex;
    const f32 tween = k.AnimSeqInfo.Tween;
    const struct {
      // With w = 0.5 and Tween = 0.25 the next frame gets 0.125 and the previous one 0.375.
      f32 blend;
      u16 frame;
    } parts[2] = {{w * tween, k.AnimSeqInfo.AnimNextFrame}, {w * (1.0f - tween), k.AnimSeqInfo.AnimPrevFrame}};
    for (const auto& p : parts) {
      // The limit is checked again here because one channel can add two entries. Zero shares are
      // left out, so a held last frame takes a single entry.
      if (p.blend == 0.0f || p.frame == ANIMSEQ_NOFRAME || L.NumFrames >= ANIMMOT_MAX_FRAMES) continue;
      AnimMotWeightFrame_t& e = L.Frames[L.NumFrames++];
      e = {};
      e.Weight = w;
      e.BlendPct = p.blend;
      e.AnimFlags = k.Flags;
      e.AnimChannel = u8(i);
      e.PlyrRot = k.CurOrient;
      e.PlyrPos = k.LastPos;
      e.AnimFile = k.AnimSlotNum;
      e.AnimFrame = p.frame;
      e.pFrame = AnimFileGetFramePerState(f, k.Flags, k.AnimSlotNum, p.frame, group);
      if ((f->FileFormat & ANIMFILE_FMT_COMPRESSED) && !AnimFileGetFrameCacheFromSlot(k.AnimSlotNum)) {
        if ((f->FileFormat & ANIMFILE_FMT_PERSTATE) && f->pCompressPerStateList && f->pNumGlobalFramesList &&
            group < *f->pNumGlobalFramesList.get())
          e.pCmpTbl = f->pCompressPerStateList.get()[group].pCompressInfo;
        else if (!(f->FileFormat & ANIMFILE_FMT_PERSTATE))
          e.pCmpTbl = f->pCompressInfo;
      }
    }
  }
  if (L.NumFrames) {
    // Turns the shares into steps for blending one entry after another: each becomes its part of
    // the total so far. Shares 0.2, 0.2 and 0.4 become 1, 0.5 and 0.5, and applying them in order
    // gives 1/4, 1/4 and 1/2. The order of the list must therefore be kept.
    f32 s = L.Frames[0].BlendPct;
    L.Frames[0].BlendPct = 1.0f;
    for (u32 i = 1; i < L.NumFrames; ++i) {
      const f32 v = L.Frames[i].BlendPct;
      s += v;
      L.Frames[i].BlendPct = s != 0.0f ? v / s : 0.0f;
    }
  }
  return &L;
}
