// Character animation: the state machine of a motion object and the choice
// of animation by its selection keys.
#include "game/render/motobj.h"

#include <cstring>

namespace {
// Above the starting best of -1, so a candidate with no state data or no matching key can still be
// chosen.
constexpr s32 kBaseScore = 5;
// Earlier keys weigh more, but two later matches outweigh one early one: keys 2 and 3 add 150, key
// 0 alone 100.
constexpr s32 kKeyScores[4] = {100, 90, 80, 70};
}  // namespace

void CharAnimInitVars(Character_t* c, u16 objTypeIndex) {
  if (!c) return;
  AnimInitHeader(&c->AnimHdr, 0, objTypeIndex, 2);
  AnimChanInitChannels(&c->AnimHdr, c->Channels);
  AnimStInitStructure(&c->StInfo);
  c->EventBits = 0;
}

// The order matters: the state machine may start animations on the channels, the channels then
// advance by dt, and the weight list is built from the result.
AnimMotFrameList_t* CharAnimProcess(Character_t* c, f32 dt) {
  if (!c) return nullptr;
  AnimStProcess(&c->StInfo, &c->AnimHdr, c->Channels, c, dt);
  AnimChanProcess(&c->AnimHdr, c->Channels, dt, c);
  return AnimMotCreateWeightList(&c->AnimHdr, c->Channels, &c->StInfo);
}

void CharAnimStartState(Character_t* c, u32 state) {
  if (c) AnimStStartState(&c->StInfo, &c->AnimHdr, c->Channels, state, 1.0f, c);
}

void CharAnimInitStateSel(AnimStSelectFuncT* f, u32 n) {
  for (u32 i = 0; f && i < n; ++i) f[i] = _CharAnimStdStateSel;
}

// Scores each candidate and returns the index of the best, or -1 for an empty list. With keys {1,
// 2, 3, 4}, parameter bytes {1, 9, 3, 9} score 5 + 100 + 80 = 185.
s32 CharAnimChooseAnim(const AnimFileStateAnimList_t* l, const s32* keys) {
  if (!l || !keys) return -1;
  s32 best = -1, bestScore = -1;
  const u32 n = l->NumAnims < ANIMFILE_MAX_STATEANIMS ? l->NumAnims : ANIMFILE_MAX_STATEANIMS;
  for (u32 k = 0; k < n; ++k) {
    s32 score = kBaseScore;
    if (const u8* d = l->Anims[k].pStateData) {
      // The plug-in's header, then its parameter bytes (as many as it holds).
      u16 size;
      // Copied bytewise, so the data needs no alignment.
      std::memcpy(&size, d + 2, 2);
      for (u32 j = 0; j < 4 && j < size; ++j)
        if (keys[j] == s32(d[4 + j])) score += kKeyScores[j];
    }
    // The strict comparison lets the earlier candidate win a tie.
    if (score > bestScore) {
      bestScore = score;
      best = s32(k);
    }
  }
  return best;
}

void _CharAnimStdStart(AnimFileStateAnimList_t* cands, u32 State, AnimObjHdr_t* h, AnimChannel_t* ch,
                       Character_t* c) {
  if (!cands || !c) return;
  const s32 k = CharAnimChooseAnim(cands, c->Keys);
  if (k < 0) return;
  AnimChanStartAnim(h, ch, cands->Anims[k].Slot, cands->Anims[k].AnimNum, 1.0f, State, c);
}

u32 _CharAnimStdStateSel(AnimFileStateAnimList_t* cands, u32 State, AnimObjHdr_t* h, AnimChannel_t* ch,
                         void* pUser, u32 phase) {
  // Later phases start nothing.
  if (phase <= 1) _CharAnimStdStart(cands, State, h, ch, static_cast<Character_t*>(pUser));
  return 0;
}
