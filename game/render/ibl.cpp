// The driving-line assist: builds the ribbon along the fast line, keeps the
// players' flags and colours, and hands each frame's stretch to the ribbon
// renderer.
#include "game/render/ibl.h"

#include <cmath>
#include <vector>

#include "Source/Common/tmrender/tmrender.h"
#include "game/ai/ai.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"
#include "ui/host/vui.h"

namespace {
constexpr s32 kPlayers = 4;
constexpr s32 kFastLine = 1;
// Look-ahead per ft/s of speed, mph to ft/s, the recorded speed's margin
// (ft/s) and the ramp per ft/s (1 per 10 mph).
constexpr f32 kLookAhead = 0.85f;
constexpr f32 kMphToFps = 1.4666667f;
constexpr f32 kMargin = 5.0f;
constexpr f32 kRampPerFps = 0.06818182f;
constexpr f32 kSmoothNew = 0.075f, kSmoothOld = 0.925f;
constexpr u8 kAlpha = 64;
// Segments drawn each side: fewer on long lines.
constexpr f32 kLongLineFt = 7000.0f;
constexpr u32 kHalfLong = 4, kHalfShort = 6;

std::vector<IBLVertexPairT> _IBL_pVertexPairs;
u32 _IBL_iNumVertexPairs = 0;
u32 _IBL_iNumSegs = 0;
IBLPlayerDataT _IBL_aPlayerData[kPlayers];
// Each player's last stretch (segments, first and end), for the mirror's
// view.
u32 _IBL_aFirst[kPlayers], _IBL_aEnd[kPlayers];

bool ValidPlayer(s32 p) { return p >= 0 && p < kPlayers; }

u32 FastSegs() {
  if (!PTrack_pHdr || PTrack_pHdr->numLines[kFastLine] == 0) return 0;
  return PtkGetNumFastLineBezierSegments();
}

Vec3_t Normalised(Vec3_t v) {
  const f32 len = std::sqrt(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz);
  if (len > 0.0f) v.vx /= len, v.vy /= len, v.vz /= len;
  return v;
}

void BuildRibbon() {
  const u32 n = FastSegs();
  _IBL_iNumSegs = n;
  _IBL_pVertexPairs.assign(size_t(n) * kIBLPairsPerSeg, IBLVertexPairT{});
  _IBL_iNumVertexPairs = n * kIBLPairsPerSeg;
  const Vec3_t* cv = n ? PtkGetFastLineControlPointArray() : nullptr;
  for (u32 s = 0; s < n; ++s) {
    const Vec3_t& p0 = cv[2 * s];
    const Vec3_t& p1 = cv[2 * s + 1];
    const Vec3_t& p2 = cv[2 * s + 2];
    for (u32 i = 0; i < kIBLPairsPerSeg; ++i) {
      const f32 t = 0.1f * f32(i), u = 1.0f - t;
      const f32 a = u * u, b = 2.0f * t * u, c = t * t;
      Vec4_t pos{a * p0.vx + b * p1.vx + c * p2.vx, a * p0.vy + b * p1.vy + c * p2.vy,
                 a * p0.vz + b * p1.vz + c * p2.vz, 1.0f};
      PTrackLoc_t loc{};
      loc.kind = 3;
      PtkBrutePointLoc(&pos, &loc);
      Vec3_t normal{0.0f, 0.0f, 1.0f};
      // Off the model the line's own height stands in for the ground.
      if (loc.kind != 3) {
        pos.vz = PtkGetAlt(&loc, &pos);
        PtkGetNormal(&loc, &normal);
      }
      pos.vz += kIBLLift;
      const f32 d0 = 2.0f * t - 2.0f, d1 = 2.0f - 4.0f * t, d2 = 2.0f * t;
      const Vec3_t tan = Normalised({p0.vx * d0 + p1.vx * d1 + p2.vx * d2, p0.vy * d0 + p1.vy * d1 + p2.vy * d2,
                                     p0.vz * d0 + p1.vz * d1 + p2.vz * d2});
      Vec3_t side = Normalised({normal.vy * tan.vz - normal.vz * tan.vy, normal.vz * tan.vx - normal.vx * tan.vz,
                                normal.vx * tan.vy - normal.vy * tan.vx});
      side.vx *= kIBLHalfWidth, side.vy *= kIBLHalfWidth, side.vz *= kIBLHalfWidth;
      IBLVertexPairT& pair = _IBL_pVertexPairs[s * kIBLPairsPerSeg + i];
      pair.left = {pos.vx + side.vx, pos.vy + side.vy, pos.vz + side.vz};
      pair.right = {pos.vx - side.vx, pos.vy - side.vy, pos.vz - side.vz};
    }
  }
  LLIBLSetRing(_IBL_iNumVertexPairs ? _IBL_pVertexPairs.data() : nullptr, _IBL_iNumVertexPairs);
}

Car_t* PlayerCar(s32 player) { return ValidPlayer(player) ? gPlayerCars[player] : nullptr; }

// The car's place on the fast line: its own AI record when it drives the
// fast line's first lane, else the nearest point (without the AI's cache,
// which the race's own searches use).
void UpdatePlace(s32 player) {
  IBLPlayerDataT& d = _IBL_aPlayerData[player];
  Car_t* car = PlayerCar(player);
  if (!car || !_IBL_iNumSegs) return;
  const AILine_t* cur = car->ai.pCurLine;
  if (cur && cur->loc.line.type == kFastLine && cur->loc.line.index == 0) {
    d.uSeg = cur->loc.segment;
    d.fT = cur->loc.t;
  } else {
    f32 p[3];
    if (!CarGetPosition(car, p)) return;
    const Vec4_t point{p[0], p[1], p[2], 1.0f};
    AILine_t rec{};
    rec.loc.segment = u8(d.uSeg);
    AILineCalcNearestPoint(-1, kFastLine, 0, &rec, &point);
    d.uSeg = rec.loc.segment;
    d.fT = rec.loc.t;
  }
  if (d.uSeg >= _IBL_iNumSegs) d.uSeg = 0;
}

f32 RampAt(f32 speed, u32 seg, f32 t) { return _IBLRampColorFor(speed, AISpeedsGet(kFastLine, 0, s32(seg), t)); }
}  // namespace

void IBLInit() {
  // Only the flags: the colour set at game reset carries into the race.
  for (IBLPlayerDataT& d : _IBL_aPlayerData) d.bEnabled = 0;
  BuildRibbon();
  if (!_IBL_iNumSegs) GSLog("driving line: the track has no fast line; no ribbon");
}

void IBLShutdown() {
  LLIBLSetRing(nullptr, 0);
  _IBL_pVertexPairs.clear();
  _IBL_pVertexPairs.shrink_to_fit();
  _IBL_iNumVertexPairs = 0;
  _IBL_iNumSegs = 0;
}

void IBLSetEnable(s32 player, u8 on) {
  if (!ValidPlayer(player)) return;
  _IBL_aPlayerData[player].bEnabled = on ? 1 : 0;
  if (on) _IBL_aPlayerData[player].fColor = -1.0f;
}

void IBLSetEnableInGame(s32 player, u8 on) {
  if (!ValidPlayer(player)) return;
  _IBL_aPlayerData[player].bEnabled = on ? 1 : 0;
  if (on) {
    u8 rgba[4];
    IBLCalcColor(player, rgba);
  }
}

void IBLRefreshShowStatusBasedOnDB() {
  s32 local = GameGetNumPlayersLocal();
  if (local > kPlayers) local = kPlayers;
  for (s32 p = 0; p < local; ++p) {
    u8 line = 0, level = 0;
    if (GameAllowAssists()) GameManagerGetAssists(p, &line, &level);
    _IBL_aPlayerData[p].bEnabled = GameAllowAssists() && line == 1 ? 1 : 0;
  }
}

void IBLDrawRangeFor(u32 seg, u32 n, f32 lengthFt, u32* first, u32* end) {
  *first = *end = 0;
  if (!n) return;
  if (seg >= n) seg = 0;
  u32 h = lengthFt > kLongLineFt ? kHalfLong : kHalfShort;
  if (n <= 2 * h) h = (n - 1) / 2;
  const s64 f = s64(seg) - s64(h);
  *first = u32(f < 0 ? f + s64(n) : f);
  u32 e = seg + h + 1;
  if (e >= n) e -= n;
  *end = e;
}

void _IBLCalcDrawRange(u32* first, u32* end, s32 player) {
  *first = *end = 0;
  if (!ValidPlayer(player)) return;
  UpdatePlace(player);
  IBLDrawRangeFor(_IBL_aPlayerData[player].uSeg, _IBL_iNumSegs, _IBL_iNumSegs ? PtkGetLength(kFastLine, 0) : 0.0f,
                  first, end);
}

f32 _IBLRampColorFor(f32 speed, f32 recordedMph) {
  const f32 target = recordedMph * kMphToFps + kMargin;
  f32 v = (speed - target) * kRampPerFps;
  if (v < -1.0f) v = -1.0f;
  if (v > 1.0f) v = 1.0f;
  return v;
}

void _IBLConvertColor(s32 player, f32 value, u8 rgba[4]) {
  f32 s = value;
  if (ValidPlayer(player)) {
    IBLPlayerDataT& d = _IBL_aPlayerData[player];
    d.fColor = kSmoothNew * value + kSmoothOld * d.fColor;
    s = d.fColor;
  }
  if (s >= 0.0f) {
    rgba[0] = 255;
    rgba[1] = u8(s32(255.0f - 255.0f * s));
  } else {
    rgba[0] = u8(s32(255.0f + 255.0f * s));
    rgba[1] = 255;
  }
  rgba[2] = 0;
  rgba[3] = kAlpha;
}

void IBLCalcColor(s32 player, u8 rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = 0;
  rgba[3] = kAlpha;
  if (!ValidPlayer(player)) return;
  IBLPlayerDataT& d = _IBL_aPlayerData[player];
  Car_t* car = PlayerCar(player);
  const u32 n = _IBL_iNumSegs;
  const f32 speed = car && car->pPhysics ? car->pPhysics->fSpeedMag * 60.0f : 0.0f;
  f32 value = -1.0f;
  if (n) {
    const u32 seg = d.uSeg < n ? d.uSeg : 0;
    u32 ahead = seg;
    f32 tAhead = 0.0f;
    IBLLookAhead(seg, d.fT, speed, &ahead, &tAhead);
    if (PtkGetIBLNode(ahead, tAhead) == 2)
      value = PtkGetIBLNode(seg, d.fT) == 2 ? -1.0f : RampAt(speed, seg, d.fT);
    else
      value = RampAt(speed, ahead, tAhead);
  }
  _IBLConvertColor(player, value, rgba);
}

void IBLLookAhead(u32 seg, f32 t, f32 speed, u32* aheadSeg, f32* aheadT) {
  const u32 n = _IBL_iNumSegs;
  *aheadSeg = 0;
  *aheadT = 0.0f;
  if (!n) return;
  if (seg >= n) seg = 0;
  // Walk ahead segment by segment, at most once round the lap (a line of
  // zero-length segments would never use the distance up).
  f32 dist = kLookAhead * speed + PtkGetPartialSegLength(kFastLine, 0, seg, t);
  u32 ahead = seg;
  for (u32 k = 0; k < n; ++k) {
    const f32 len = PtkGetSegLength(kFastLine, 0, ahead);
    if (dist <= len) break;
    dist -= len;
    ahead = ahead + 1 == n ? 0 : ahead + 1;
  }
  f32 tAhead = 0.0f;
  if (ahead <= 255) {
    LineSegId_t at{};
    at.line.type = kFastLine;
    at.line.index = 0;
    at.segment = u8(ahead);
    tAhead = BezTravel(&at, dist);
  } else {
    // The line record holds a byte; past 255 the arc is taken as even.
    const f32 len = PtkGetSegLength(kFastLine, 0, ahead);
    tAhead = len > 0.0f ? dist / len : 0.0f;
  }
  if (!(tAhead >= 0.0f)) tAhead = 0.0f;
  if (tAhead > 1.0f) tAhead = 1.0f;
  *aheadSeg = ahead;
  *aheadT = tAhead;
}

void IBLGetData(u32* count, const IBLVertexPairT** pairs) {
  if (count) *count = _IBL_iNumVertexPairs;
  if (pairs) *pairs = _IBL_iNumVertexPairs ? _IBL_pVertexPairs.data() : nullptr;
}

void IBLRender() {
  if (!_IBL_iNumSegs || VuiIsRaceWeekend() || RSRaceTypeIsDemo()) return;
  const s32 stage = RSGetRaceStage();
  if (!(stage == 2 || stage == 3 || stage == 18 || stage == 19 || (stage == 1 && GameGetGameMode() == 5))) return;
  const s32 type = VptManagerGetVptTypeIdx(VptParmGetVpt());
  const s32 player = VptManagerGetPlayerIdFromVptType(type);
  s32 local = GameGetNumPlayersLocal();
  if (local > kPlayers) local = kPlayers;
  if (!ValidPlayer(player) || player >= local || !_IBL_aPlayerData[player].bEnabled) return;
  // The player's own view steps the colour once a frame; the mirror shows
  // the same stretch.
  if (type != VPT_MIRROR) {
    u32 first = 0, end = 0;
    _IBLCalcDrawRange(&first, &end, player);
    u8 rgba[4];
    IBLCalcColor(player, rgba);
    LLIBLSetColor(player, rgba);
    _IBL_aFirst[player] = first;
    _IBL_aEnd[player] = end;
  }
  // A translucent ribbon whatever the passes before it left.
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  _IBLRenderStretch(player, _IBL_aFirst[player], _IBL_aEnd[player], _IBL_iNumSegs);
}

void _IBLRenderStretch(s32 player, u32 first, u32 end, u32 segs) {
  const u32 n = segs * kIBLPairsPerSeg;
  if (!n || first >= segs || end >= segs) return;
  const u32 a = first * kIBLPairsPerSeg, b = end * kIBLPairsPerSeg;
  if (a != b) {
    LLIBLRender(player, a, b);
    return;
  }
  // The stretch covers the whole lap: every pair, then the quad that closes
  // the ring behind the first.
  const u32 before = a ? a - 1 : n - 1;
  LLIBLRender(player, a, before);
  LLIBLRender(player, before, a);
}

IBLPlayerDataT* IBLGetPlayerData(s32 player) { return ValidPlayer(player) ? &_IBL_aPlayerData[player] : nullptr; }
