// DSP mix channels: the voice layers set targets; once per serve the changes
// go into the AX voices, the volume at once and the mix paths as ramps over
// 320 samples.
#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"

SndMixChannel sndmix[kSndMixChannels];

namespace {

// SNDDRV_DSPMixerInit keeps a count of 1 or 2 and turns anything higher into 4, so testing for 4
// is enough to find the surround case.
s32 g_outputs = 2;

enum Path { kL, kR, kS, kAL, kAR, kAS, kBL, kBR, kBS };

// The entry points that take a voice go through here, so a null voice or an index past the table
// is ignored.
SndMixChannel* Of(AXVPB* vpb) { return vpb && vpb->index < kSndMixChannels ? &sndmix[vpb->index] : nullptr; }

u16 Level(f32 g) {
  const s32 v = s32(g * 32767.0f);
  return u16(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

// The two layouts read different inputs. With four outputs the high byte of azimuth picks a
// balance row (0x4000 picks row 64) and gains is not read; otherwise only gains counts, with the
// right level first.
void SetPanTargets(SndMixChannel& m, const f32* gains, u16 azimuth, bool nopan) {
  if (g_outputs == 4) {
    if (nopan) {
      m.target[kL] = m.target[kR] = m.target[kBL] = m.target[kBR] = 0;
    } else {
      const u16* row = SNDDRV_surroundbalances[azimuth / 256];
      m.target[kL] = row[0];
      m.target[kR] = row[1];
      m.target[kBL] = row[2];
      m.target[kBR] = row[3];
    }
  } else {
    m.target[kR] = Level(gains[0]);
    m.target[kL] = Level(gains[1]);
  }
}

void SetAuxTargets(SndMixChannel& m, u16 level, s32 bus) {
  if (bus == 1) {
    m.target[kAL] = m.target[kAR] = level;
    if (g_outputs == 4) m.target[kAS] = m.target[kBS] = level;
  } else if (bus == 2) {
    m.target[kBL] = m.target[kBR] = level;
  }
}

u32 PathBits(const SndMixChannel& m, bool ramps) {
  u32 bits = 0;
  for (u32 p = 0; p < AX_MIX_PATHS; ++p) {
    // A path stays on while either end is non-zero, so a fade to silence is still mixed during its
    // ramp.
    if (m.cur[p] || m.target[p]) bits |= AX_MIXCTRL_PATH(p);
    if (ramps && m.cur[p] != m.target[p]) bits |= AX_MIXCTRL_RAMP(p);
  }
  if (g_outputs == 4) bits |= AX_MIXCTRL_SURROUND;
  return bits;
}

}  // namespace

void SNDDRV_DSPMixerInit(s32 channels) {
  g_outputs = channels > 2 ? 4 : channels;
  for (s32 i = 0; i < kSndMixChannels; ++i) SNDDRV_DSPMixerResetChannel(i);
}

void SNDDRV_DSPMixerResetChannel(s32 channel) {
  SndMixChannel& m = sndmix[channel];
  m = SndMixChannel{};
  m.flags = kMixVolChanged | kMixMixChanged;
}

void SNDDRV_DSPMixerInitChannel(AXVPB* vpb, u32 flags, s32 volume, u16 auxA, u16 auxB, const f32* gains,
                                u16 azimuth, bool nopan) {
  SndMixChannel* m = Of(vpb);
  if (!m) return;
  *m = SndMixChannel{};
  m->vpb = vpb;
  m->flags = flags & kMixNoDry;
  m->volume = volume;
  SetAuxTargets(*m, auxA, 1);
  // Current levels start equal to their targets, so a new voice begins at its levels with zero
  // deltas instead of ramping up from silence.
  m->cur[kAL] = m->target[kAL];
  m->cur[kAR] = m->target[kAR];
  m->cur[kAS] = m->target[kAS];
  m->cur[kBS] = m->target[kBS];
  (void)auxB;
  SetPanTargets(*m, gains, azimuth, nopan);
  for (u32 p : {kL, kR, kS, kBL, kBR}) m->cur[p] = m->target[p];
  m->curvolume = (m->flags & kMixNoDry) ? 0 : volume;
  // With interrupts off, no interrupt handler can see new levels without the matching mixerCtrl
  // and sync bits.
  const OSIntrState s = OSDisableInterrupts();
  const s32 v = m->curvolume < 0 ? 0 : m->curvolume > 0xFFFF ? 0xFFFF : m->curvolume;
  vpb->pb.ve = AXPBVE{u16(v), 0};
  for (u32 p = 0; p < AX_MIX_PATHS; ++p) {
    vpb->pb.mix.level[p] = m->cur[p];
    vpb->pb.mix.delta[p] = 0;
  }
  vpb->pb.mixerCtrl = PathBits(*m, false);
  vpb->sync |= AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL | AX_SYNC_USER_VE;
  OSRestoreInterrupts(s);
}

void SNDDRV_DSPMixerSetVol(AXVPB* vpb, s32 volume) {
  if (SndMixChannel* m = Of(vpb)) {
    m->volume = volume;
    m->flags |= kMixVolChanged;
  }
}

void SNDDRV_DSPMixerSetPan(AXVPB* vpb, const f32* gains, u16 azimuth, bool nopan) {
  if (SndMixChannel* m = Of(vpb)) {
    SetPanTargets(*m, gains, azimuth, nopan);
    m->flags |= kMixMixChanged;
  }
}

void SNDDRV_DSPMixerSetAuxBus(AXVPB* vpb, u16 level, s32 bus) {
  if (SndMixChannel* m = Of(vpb)) {
    SetAuxTargets(*m, level, bus);
    m->flags |= kMixMixChanged;
  }
}

void SNDDRV_DSPMixerReleaseChannel(AXVPB* vpb) {
  // Only the link is dropped and the AX voice is not touched; the update skips the channel until
  // it is initialised again.
  if (SndMixChannel* m = Of(vpb)) m->vpb = nullptr;
}

void SNDDRV_DSPMixerUpdate() {
  for (SndMixChannel& m : sndmix) {
    if (!m.vpb) continue;
    bool volWrite = false, mixWrite = false;
    if (m.flags & kMixVolSettling) {
      m.flags &= ~kMixVolSettling;
    }
    if (m.flags & kMixVolChanged) {
      // A channel marked kMixNoDry keeps its envelope volume at 0 whatever volume was set.
      m.curvolume = (m.flags & kMixNoDry) ? 0 : m.volume;
      m.flags = (m.flags & ~kMixVolChanged) | kMixVolSettling;
      volWrite = true;
    }
    if (m.flags & kMixMixSettling) {
      std::memcpy(m.cur, m.target, sizeof m.cur);
      m.flags &= ~kMixMixSettling;
    }
    if (m.flags & kMixMixChanged) {
      // The changed flag is traded for a settling flag, which makes the next call copy the targets
      // into cur. Settling is handled above this step so that a newly set flag waits for that next
      // call.
      m.flags = (m.flags & ~kMixMixChanged) | kMixMixSettling;
      mixWrite = true;
    }
    if (!volWrite && !mixWrite) continue;
    AXVPB* vpb = m.vpb;
    const OSIntrState s = OSDisableInterrupts();
    if (volWrite) {
      const s32 v = m.curvolume < 0 ? 0 : m.curvolume > 0xFFFF ? 0xFFFF : m.curvolume;
      vpb->pb.ve = AXPBVE{u16(v), 0};
      vpb->sync |= AX_SYNC_USER_VE;
    }
    if (mixWrite) {
      for (u32 p = 0; p < AX_MIX_PATHS; ++p) {
        vpb->pb.mix.level[p] = m.cur[p];
        // The levels are widened to signed before subtracting, so a fall gives a negative step.
        // From 0 to 3200 over 320 samples the step is 10, and the largest possible step, 204, fits
        // in s16.
        vpb->pb.mix.delta[p] = s16((s32(m.target[p]) - s32(m.cur[p])) / s32(AX_RAMP_SAMPLES));
      }
      vpb->pb.mixerCtrl = PathBits(m, true);
      vpb->sync |= AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL;
    }
    OSRestoreInterrupts(s);
  }
}
