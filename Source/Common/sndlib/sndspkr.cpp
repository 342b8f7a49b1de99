// Speaker layout and panning: directions to speaker gains for the output
// layout, default channel directions, pan positions to directions.
#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"

// Turns the output channel count into speaker angles and default channel directions, then
// tabulates how loud each speaker is for 256 directions around the circle. SNDI_spkrconfig has to
// run before SNDI_precalcaztospkrvol, which reads the angles it stores. After that
// SNDI_aztospkrvol is a plain lookup until SNDI_freespkrtable clears the pointers. Directions are
// 16-bit azimuths in which 65536 is a full turn, while speaker positions are in degrees.
u8* sndaztospkr[4] = {};
void* sndaztospkr_buf = nullptr;

namespace Snd {

s32 gFoldDownTarget = 1;
s32 gSpeakerPositions[4] = {90, 270, 0, 0};

// By fold-down target, channel count - 1, channel: azimuth / 256.
const u8 gAzimuthFoldDownLut[3][6][6] = {
    {{0}, {0, 0}, {}, {0, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 0}},
    {{0}, {192, 64}, {}, {192, 64, 192, 64}, {}, {192, 0, 64, 192, 64, 0}},
    {{0}, {224, 32}, {}, {224, 32, 160, 96}, {}, {224, 0, 32, 160, 96, 0}},
};

const s8 gChannelToVoiceIndexLut[6][6] = {
    {0, -128, -128, -128, -128, -128}, {0, 1, -128, -128, -128, -128}, {0, 1, 2, -128, -128, -128},
    {0, 1, 2, 3, -128, -128},          {0, 1, 2, 3, 4, -128},          {1, 0, 2, 3, 4, 5},
};
// Equal to the table above because swapping the first two entries, the only change in the
// six-channel row, is its own inverse.
const s8 gVoiceIndexToChannelLut[6][6] = {
    {0, -128, -128, -128, -128, -128}, {0, 1, -128, -128, -128, -128}, {0, 1, 2, -128, -128, -128},
    {0, 1, 2, 3, -128, -128},          {0, 1, 2, 3, 4, -128},          {1, 0, 2, 3, 4, 5},
};

}  // namespace Snd

namespace {
constexpr f32 kPi = 3.14159265358979f;
}

void SNDI_spkrconfig() {
  const s32 n = Snd::gTotalOutputChannels;
  std::memset(Snd::gSpeakerPositions, 0, sizeof Snd::gSpeakerPositions);
  if (n <= 1) {
    Snd::gFoldDownTarget = 0;
  } else if (n == 2) {
    Snd::gFoldDownTarget = 1;
    Snd::gSpeakerPositions[0] = 90;
    Snd::gSpeakerPositions[1] = 270;
  } else {
    Snd::gFoldDownTarget = 2;
    const s32 quad[4] = {45, 135, 225, 315};
    std::memcpy(Snd::gSpeakerPositions, quad, sizeof quad);
  }
  const bool stereo = Snd::gFoldDownTarget == 1;
  const u16 rows[6][6] = {
      {0},
      {u16(stereo ? 49152 : 57344), u16(stereo ? 16384 : 8192)},
      {0, 0, 0},
      {57344, 8192, 40960, 24576},
      {57344, 0, 8192, 40960, 24576},
      {57344, 0, 8192, 40960, 24576, 0},
  };
  std::memcpy(sndgs.attrazimuth, rows, sizeof rows);
}

u16 SNDI_attrazimuth(s32 channels, s32 channel) {
  if (channels < 1 || channels > 6 || channel < 0 || channel > 5) return 0;
  return sndgs.attrazimuth[channels - 1][channel];
}

// Sine and cosine of one angle keep the summed power constant. At angle = a the pair is 1, 0 and
// at angle = b it is 0, 1. a and b must differ.
void SNDI_equalpower(f32* pair, f32 a, f32 b, f32 angle) {
  const f32 p = (angle - b) / (a - b) * (kPi / 2.0f);
  pair[0] = SNDI_sin(p);
  pair[1] = SNDI_cos(p);
}

namespace {
u8 Gain255(f32 g) {
  const f32 v = g * 255.0f;
  s32 r = s32(v >= 0 ? v + 0.5f : v - 0.5f);
  return u8(r < 0 ? 0 : r > 255 ? 255 : r);
}
}  // namespace

s32 SNDI_precalcaztospkrvol() {
  SNDSYS_entercritical();
  const s32 n = Snd::gTotalOutputChannels < 1 ? 1 : Snd::gTotalOutputChannels > 4 ? 4 : Snd::gTotalOutputChannels;
  sndaztospkr_buf = SNDMEMI_allocz(256 * n);
  if (!sndaztospkr_buf) {
    SNDSYS_leavecritical();
    return SND_ERR_NOVOICE;
  }
  // The speaker tables share one allocation, and unused speakers get null, which the lookup reads
  // as gain 0.
  for (s32 c = 0; c < 4; ++c) sndaztospkr[c] = c < n ? static_cast<u8*>(sndaztospkr_buf) + 256 * c : nullptr;
  const s32* s = Snd::gSpeakerPositions;
  for (s32 i = 0; i < 256; ++i) {
    if (n == 1) {
      sndaztospkr[0][i] = 127;
      continue;
    }
    f32 g[4] = {};
    const f32 angle = f32(i) * 256.0f * 360.0f / 65536.0f;
    f32 pair[2];
    // Directions between the last and the first speaker cross the zero angle, so the last one is
    // moved back a full turn. In stereo, angle 0 lies midway between -90 and 90 and both speakers
    // get 180 of 255.
    if (angle <= f32(s[0])) {
      SNDI_equalpower(pair, f32(s[0]), f32(s[n - 1] - 360), angle);
      g[0] = pair[0];
      g[n - 1] = pair[1];
    } else if (angle >= f32(s[n - 1])) {
      SNDI_equalpower(pair, f32(s[0]), f32(s[n - 1] - 360), angle - 360.0f);
      g[0] = pair[0];
      g[n - 1] = pair[1];
    } else {
      for (s32 k = 0; k + 1 < n; ++k) {
        if (f32(s[k]) <= angle && angle <= f32(s[k + 1])) {
          SNDI_equalpower(pair, f32(s[k]), f32(s[k + 1]), angle);
          g[k] = pair[0];
          g[k + 1] = pair[1];
        }
      }
    }
    // Speaker angles must ascend for the pair search above. A direction exactly on a speaker
    // matches two pairs, and both give that speaker full gain.
    for (s32 c = 0; c < n; ++c) sndaztospkr[c][i] = Gain255(g[c]);
  }
  SNDSYS_leavecritical();
  return 0;
}

void SNDI_aztospkrvol(u16 azimuth, f32* gains) {
  for (s32 c = 0; c < 4; ++c) gains[c] = sndaztospkr[c] ? f32(sndaztospkr[c][azimuth / 256]) / 255.0f : 0.0f;
}

void SNDI_freespkrtable() {
  SNDSYS_entercritical();
  if (sndaztospkr_buf) SNDMEMI_free(sndaztospkr_buf);
  sndaztospkr_buf = nullptr;
  for (u8*& t : sndaztospkr) t = nullptr;
  SNDSYS_leavecritical();
}

u16 SNDI_pantoazimuth(s32 pan) { return sndpantoazimuthtab[pan < 0 ? 0 : pan > 127 ? 127 : pan]; }

// Voices below zero are skipped. The table holds azimuths divided by 256, so 224 becomes 57344, or
// 315 degrees.
void Snd::Util::SetDefaultAzimuths(CHANPUB* master) {
  const s32 n = master->channels;
  if (n < 1 || n > 6) return;
  for (s32 c = 0; c < n; ++c) {
    const s32 v = master->voices[c];
    if (v >= 0) Chan(v).baseazimuth = u16(gAzimuthFoldDownLut[gFoldDownTarget][n - 1][c] * 256);
  }
}
