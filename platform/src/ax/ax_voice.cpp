// Voice library calls: start and stop, modes, the auxiliary callback, voice
// acquisition with priority drops, and the voice setters. Every call runs
// with interrupts disabled, so a frame sees a call whole or not at all.
#include <cmath>
#include <cstring>

#include "ax_local.h"
#include "platform/axsink.h"
#include "platform/os.h"

namespace plat::ax {

namespace {
// Hands out voices from a fixed table and changes their settings for the caller. State holds two
// arrays in step: vpb, whose entries callers point into, and run, the record kept beside each
// voice. AXAcquireVoice fills a free entry or takes one from a lower priority, and AXFreeVoice
// clears it again. Each voice setter disables interrupts first, then ignores a pointer that is not
// an acquired entry of the table. AXInit and AXQuit clear every voice, so pointers from before
// them are ignored until their entry is acquired again.
struct IntrGuard {
  OSIntrState s = OSDisableInterrupts();
  ~IntrGuard() { OSRestoreInterrupts(s); }
};

// The assignment wipes index too, so it is put back at once: Valid and the setters use it to find
// the matching run entry.
void ClearVoice(u32 i) {
  State& st = S();
  st.vpb[i] = AXVPB{};
  st.vpb[i].index = i;
  st.run[i] = VoiceRun{};
}

bool Valid(const AXVPB* vpb) {
  State& st = S();
  // The range test comes before index is read, because only an entry of the table has an index
  // that can be trusted to address run.
  if (!vpb || vpb < st.vpb || vpb >= st.vpb + AX_MAX_VOICES) return false;
  return st.run[vpb->index].acquired;
}
}  // namespace

// Built on the first call, so the indexes are right even if a setter runs before AXInit.
State& S() {
  static State s = [] {
    State init;
    for (u32 i = 0; i < AX_MAX_VOICES; ++i) init.vpb[i].index = i;
    return init;
  }();
  return s;
}

void ResetVoices() {
  State& st = S();
  for (u32 i = 0; i < AX_MAX_VOICES; ++i) ClearVoice(i);
  st.auxA = nullptr;
  st.auxAContext = nullptr;
  // Numbering can restart because no cleared voice still holds an older number.
  st.seq = 0;
}

}  // namespace plat::ax

using namespace plat::ax;

void AIInit(u8*) { PlatAudioStartClock(); }

void AXInit() {
  IntrGuard g;
  ResetVoices();
  S().mode = AX_MODE_STEREO;
  S().compressor = 0;
  S().inited = true;
}

void AXQuit() {
  IntrGuard g;
  ResetVoices();
  S().inited = false;
}

void AXSetCompressor(u32 on) {
  IntrGuard g;
  S().compressor = on;
}

void AXSetMode(u32 mode) {
  if (mode != AX_MODE_STEREO && mode != AX_MODE_SURROUND) return;
  IntrGuard g;
  S().mode = mode;
  SinkModeSet();
}

u32 AXGetMode() {
  IntrGuard g;
  return S().mode;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context) {
  IntrGuard g;
  S().auxA = callback;
  S().auxAContext = context;
}

AXVPB* AXAcquireVoice(u32 priority, AXVoiceCallback callback, u32 userContext) {
  if (priority < AX_PRIORITY_LOWEST || priority > AX_PRIORITY_NODROP) return nullptr;
  IntrGuard g;
  State& st = S();
  s32 pick = -1;
  for (u32 i = 0; i < AX_MAX_VOICES && pick < 0; ++i)
    if (!st.run[i].acquired) pick = s32(i);
  if (pick < 0) {
    // Lowest priority below the request, oldest among equals.
    for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
      const AXVPB& v = st.vpb[i];
      // The request must be strictly higher, so an equal priority never gives way.
      if (v.priority >= priority || v.priority >= AX_PRIORITY_NODROP) continue;
      if (pick < 0) {
        pick = s32(i);
        continue;
      }
      const AXVPB& best = st.vpb[pick];
      if (v.priority < best.priority ||
          (v.priority == best.priority && st.run[i].acquiredSeq < st.run[pick].acquiredSeq))
        pick = s32(i);
    }
    if (pick < 0) return nullptr;
    AXVPB* victim = &st.vpb[pick];
    victim->pb.state = AX_PB_STATE_STOP;
    // The owner is told while its fields are still in place; ClearVoice then discards whatever the
    // callback changed.
    if (victim->callback) victim->callback(victim);
  }
  ClearVoice(u32(pick));
  AXVPB* v = &st.vpb[pick];
  v->priority = priority;
  v->callback = callback;
  v->userContext = userContext;
  st.run[pick].acquired = true;
  st.run[pick].acquiredSeq = ++st.seq;
  return v;
}

void AXFreeVoice(AXVPB* vpb) {
  IntrGuard g;
  if (!Valid(vpb)) return;
  ClearVoice(vpb->index);
}

void AXSetVoiceSrcType(AXVPB* vpb, u32 type) {
  IntrGuard g;
  if (!Valid(vpb)) return;
  vpb->pb.srcType = u16(type);
}

void AXSetVoiceAdpcm(AXVPB* vpb, const AXPBADPCM* adpcm) {
  IntrGuard g;
  if (!Valid(vpb) || !adpcm) return;
  vpb->pb.adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* vpb, const AXPBADPCMLOOP* loop) {
  IntrGuard g;
  if (!Valid(vpb) || !loop) return;
  vpb->pb.adpcmLoop = *loop;
}

void AXSetVoiceAddr(AXVPB* vpb, const AXPBADDR* addr) {
  IntrGuard g;
  if (!Valid(vpb) || !addr) return;
  vpb->pb.addr = *addr;
  VoiceRun& r = S().run[vpb->index];
  r.frac = 0;
  r.h0 = r.h1 = 0;
  r.drain = false;
}

void AXSetVoiceState(AXVPB* vpb, u16 state) {
  IntrGuard g;
  if (!Valid(vpb)) return;
  vpb->pb.state = state == AX_PB_STATE_RUN ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
  S().run[vpb->index].drain = false;  // a stop by the caller is at once
}

void AXSetVoiceSrcRatio(AXVPB* vpb, f32 ratio) {
  IntrGuard g;
  if (!Valid(vpb)) return;
  // Written as a negated test because every comparison with a NaN is false.
  if (!(ratio > 0.0f)) ratio = 0.0f;  // negative and not-a-number
  if (ratio > 4.0f) ratio = 4.0f;
  // Fixed point with 16 fraction bits: 1.5 becomes 98304, and the limit 4.0 becomes 262144.
  vpb->pb.ratio = u32(ratio * 65536.0f);
}

s16 AXDecodeAdpcmNibble(s32 nibble, u8 header, const s16 coefs[16], s16 yn1, s16 yn2) {
  return DecodeAdpcm(nibble, header, coefs, yn1, yn2);
}
