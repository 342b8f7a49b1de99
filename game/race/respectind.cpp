// Respect indicators over the cars just ahead of each local player, and the
// HUD portraits of AI drivers whose behaviour toward the player mattered.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/race/respectind_local.h"
#include "game/race/sharedraft.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/track.h"
#include "ui/host/vui.h"

namespace {
constexpr Vec4_t kRivalRed = {0.45f, 0.0f, 0.0f, 1.0f};
constexpr Vec4_t kAllyGreen = {0.0f, 0.45f, 0.0f, 1.0f};
constexpr Vec4_t kPlayerYellow = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr Vec4_t kShareDraftGreen = {0.45f, 1.0f, 0.45f, 1.0f};
constexpr Vec4_t kApplyPressureRed = {1.0f, 0.45f, 0.45f, 1.0f};
constexpr s32 kNumberTextureBase = 100;

// A driver whose maneuver is being timed before its portrait is shown. A null car means the slot
// is idle; done stops the portrait from being requested again while the same maneuver lasts.
struct PortraitCar {
  Car_t* car;
  u32 startTick;
  u8 done;
};
PortraitCar g_moveAside = {nullptr, 0, 0};
PortraitCar g_blocking = {nullptr, 0, 0};

// Returns -1 for a car without AI data.
s32 Maneuver(const Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  return d ? d->CurManeuver.eManeuver : -1;
}
// Portrait requests go through this test, so only events concerning car 0 can raise one.
bool IsCarZero(const Car_t* car) { return car && CarGetIndex(car) == 0; }
void Portrait(Car_t* car) { GaugesMgr_RADriverPortrait(car, 0); }

// Reads the car without a null check, so callers must test the pointer first.
bool IsComputer(const Car_t* car) { return car->cPlayerIndex == -1 || car->cPlayerIndex == -2; }

// Opacity comes from alpha alone; the fourth component of c is ignored. Colour components must lie
// in 0..1 to fit a byte: 0.45 becomes 114. Only the width is corrected for the aspect ratio.
void Quad(s32 texture, Vec4_t c, f32 alpha, f32 x, f32 y, f32 w, f32 h, f32 aspectInv) {
  const u8 rgba[4] = {u8(c.vx * 255.0f), u8(c.vy * 255.0f), u8(c.vz * 255.0f), u8(alpha * 255.0f)};
  LLRespectIndDrawQuad(texture, rgba, x, y, w * aspectInv, h);
}
}  // namespace

RespectIndPlayerT* _RespectInd_pInfo = nullptr;

// ============================================================================
// [SECTION] placement
// ============================================================================

f32 _RespectIndCalcAlpha(f32 d) {
  if (d < 0.0f) return 0.0f;
  if (d <= 155.0f) return 1.0f;
  if (d <= 200.0f) return 1.0f - (d - 155.0f) / 45.0f;
  return 0.0f;
}

// Shrinks linearly from 1.0 at 0 ft to 0.3 at 200 ft, so 100 ft gives 0.65. Distances outside that
// range get the smallest size.
f32 _RespectIndCalcScale(f32 d) {
  if (d < 0.0f || d > 200.0f) return 0.3f;
  return 1.0f - 0.7f * d / 200.0f;
}

bool _RespectIndClipToScreen(const Vec4_t& clip, Vec2_t* out) {
  // This must come before the division: it drops points in front of the near plane and a zero w.
  // On false, out is left untouched.
  if (-clip.vw > clip.vz || clip.vw == 0.0f) return false;
  const f32 x = clip.vx / clip.vw, y = clip.vy / clip.vw;
  if (x < -0.9f || x > 0.9f || y < -1.0f || y > 0.7f) return false;
  *out = Vec2_t{x, y};
  return true;
}

// Two players split the screen into top and bottom, three or four into quarters with even players
// on the left. For player 3 of 4, (0.2, 0.4) becomes (0.6, -0.3). A single player's position is
// unchanged.
void _RespectIndAdjustPosition(s32 player, s32 localPlayers, Vec2_t* pos) {
  if (localPlayers == 2) {
    pos->vy = pos->vy * 0.5f + (player == 0 ? 0.5f : -0.5f);
  } else if (localPlayers >= 3) {
    pos->vx = pos->vx * 0.5f + (player % 2 == 0 ? -0.5f : 0.5f);
    pos->vy = pos->vy * 0.5f + (player < 2 ? 0.5f : -0.5f);
  }
}

// Another human is always yellow. Ratings up to 30 are red and from 70 green; those between get no
// badge unless the car is the draft partner, where 49 is still red and 50 is green.
bool _RespectIndBadgeColour(const RespectIndT& m, bool otherHuman, Vec4_t* out) {
  const bool partner = m.draftPartner & 1;
  if (otherHuman) *out = kPlayerYellow;
  else if (m.rating <= 30 || (partner && m.rating <= 49)) *out = kRivalRed;
  else if (m.rating >= 70 || (partner && m.rating >= 50)) *out = kAllyGreen;
  else return false;
  return true;
}

bool RespectIndCameraClipPoint(s32 player, const Vec4_t* world, Vec4_t* clip) {
  const s32 type = VptManagerGetDefaultVptForPlayerId(player);
  VptManagerStack_t* list[8];
  const u32 n = VptManagerGetList(list, 8);
  const VptManagerStack_t* r = nullptr;
  for (u32 i = 0; i < n && !r; ++i)
    if (list[i] && list[i]->type == type) r = list[i];
  // Without a matching viewport the caller gets false and clip is not written.
  if (!r || !world || !clip) return false;
  // The view matrix's second row is the camera's up axis in world terms.
  const Mat_t& view = r->aSaved[VPT_SLOT_CAMERA - 1];
  // Saved matrices are indexed by slot number minus one.
  const Mat_t& m = r->aSaved[VPT_SLOT_PROJ_CAMERA - 1];
  // The 1.0 in the fourth place lets the matrix's translation column apply to the raised point.
  const f32 p[4] = {world->vx + 2.5f * view.m[4], world->vy + 2.5f * view.m[5], world->vz + 2.5f * view.m[6], 1.0f};
  f32 out[4];
  for (u32 row = 0; row < 4; ++row)
    out[row] = m.m[4 * row] * p[0] + m.m[4 * row + 1] * p[1] + m.m[4 * row + 2] * p[2] + m.m[4 * row + 3] * p[3];
  *clip = Vec4_t{out[0], out[1], out[2], out[3]};
  return true;
}

void _RespectIndUpdateFront(s32 p) {
  RespectIndPlayerT& info = _RespectInd_pInfo[p];
  // Cleared before the early return, so markers from the previous frame cannot be drawn again.
  info.count = 0;
  if (!cars) return;
  Car_t* player = &cars[p];
  const s32 pi = CarGetIndex(player);
  Car_t* partner = ShareDraftGetActiveCar(p);
  // Converts a distance in laps to feet: on a 2.5-mile track a lap is 13200 ft, so 0.01 lap is 132
  // ft.
  const f32 feetPerLap = 5280.0f * TrackGetTrackLength();
  s32 rejected = 0;
  Car_t* car = RMOTrafficGetCarAhead(pi);
  // Walks forward car by car until it comes back to the player, has four markers, or has rejected
  // eleven cars. The CAR_MAX guard ends the walk if the chain never returns to the player.
  for (s32 guard = 0; car && car != player && info.count < 4 && rejected <= 10 && guard < CAR_MAX; ++guard,
           car = RMOTrafficGetCarAhead(CarGetIndex(car))) {
    const s32 ci = CarGetIndex(car);
    // Pace cars and cars that are not visible are passed over without adding to the rejection
    // count, as are those off screen below.
    if ((car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE) || !CarObjGetVisibility(car)) continue;
    Vec4_t clip{};
    Vec2_t pos{};
    const Vec4_t world = car->pPhysObj ? car->pPhysObj->vPosition : Vec4_t{0.0f, 0.0f, 0.0f, 1.0f};
    if (!RespectIndCameraClipPoint(p, &world, &clip) || !_RespectIndClipToScreen(clip, &pos)) continue;
    const u8 rating = AIRPGetRating(car, player);
    const bool isPartner = car == partner;
    const f32 alpha = _RespectIndCalcAlpha(RMOTrafficGetRelativeDist(u8(pi), u8(ci)) * feetPerLap);
    // Computer drivers rated 31 to 69 would get no badge, so they get no marker either unless they
    // are the draft partner. The alpha test drops cars too far ahead to be seen.
    if ((IsComputer(car) && rating >= 31 && rating <= 69 && !isPartner) || AICarIsOutOfRace(ci) ||
        RMOGetCarIsInPits(ci) || alpha <= 0.01f) {
      ++rejected;
      continue;
    }
    // Done only after the clip test, whose limits apply to full-screen coordinates, not to a
    // split-screen part.
    _RespectIndAdjustPosition(p, GameGetNumPlayersLocal(), &pos);
    // The loop condition keeps count below 4 here, which keeps the index inside the markers array.
    RespectIndT& m = info.markers[info.count++];
    const u8* c = car->pInfo ? car->pInfo->aColors : nullptr;
    // Colour bytes are scaled to 0..1, with white when the car has no info; the fourth component
    // carries the fade used by all four drawing passes.
    m.colour = Vec4_t{c ? f32(c[0]) / 255.0f : 1.0f, c ? f32(c[1]) / 255.0f : 1.0f, c ? f32(c[2]) / 255.0f : 1.0f, alpha};
    m.position = pos;
    m.carIndex = ci;
    m.rating = rating;
    m.draftPartner = isPartner ? 1 : 0;
  }
}

// ============================================================================
// [SECTION] drawing
// ============================================================================

void _RespectIndRender(f32 lift, f32 badgeLift, f32 yScale) {
  if (!_RespectInd_pInfo || !GaugesMgr_IsEnabled()) return;
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_DEMO || type == RS_RACETYPE_QUALIFY || type == 6) return;
  // Clamped to 0..4 because the player array holds four records.
  const s32 local = GameGetNumPlayersLocal() < 0 ? 0 : GameGetNumPlayersLocal() > 4 ? 4 : GameGetNumPlayersLocal();
  bool any = false;
  for (s32 p = 0; p < local; ++p) any = any || _RespectInd_pInfo[p].count > 0;
  if (!any) return;
  // Each pass draws one layer for every player: highlight, badge, colour tile, then number. Quads
  // write no depth, so this order is what puts the smaller layers on top of the larger ones.
  for (s32 pass = 0; pass < 4; ++pass) {
    for (s32 p = 0; p < local; ++p) {
      const RespectIndPlayerT& info = _RespectInd_pInfo[p];
      const f32 aspectInv = VptManagerGetAspectRatioInv(p);
      // Markers were stored walking forward from the player, so going backwards draws the nearest
      // car last, over those farther ahead.
      for (s32 k = info.count - 1; k >= 0; --k) {
        const RespectIndT& m = info.markers[k];
        const Car_t* car = CarGetByIndex(m.carIndex);
        const f32 scale = _RespectIndCalcScale(
            RMOTrafficGetRelativeDist(u8(p), u8(m.carIndex)) * 5280.0f * TrackGetTrackLength());
        const f32 x = m.position.vx;
        const f32 a = m.colour.vw;
        switch (pass) {
          case 0:
            // Only the active draft partner gets a highlight: red in intimidate mode (2), green
            // otherwise.
            if (m.draftPartner & 1)
              Quad(RESPECTIND_BATCH_HIGHLIGHT, ShareDraftMode(s8(p)) == 2 ? kApplyPressureRed : kShareDraftGreen, a, x,
                   m.position.vy + (lift + badgeLift) * yScale, 0.13f * scale, 0.11f * scale * yScale, aspectInv);
            break;
          case 1: {
            Vec4_t badge;
            const bool otherHuman = car && !IsComputer(car) && m.carIndex != p;
            if (_RespectIndBadgeColour(m, otherHuman, &badge))
              Quad(RESPECTIND_BATCH_BADGE, badge, a, x, m.position.vy + (lift + badgeLift) * yScale, 0.09f * scale,
                   0.08f * scale * yScale, aspectInv);
            break;
          }
          case 2:
            Quad(RESPECTIND_BATCH_TILE, m.colour, a, x, m.position.vy + lift * yScale, 0.072f * scale,
                 0.0528f * scale * yScale, aspectInv);
            break;
          default:
            Quad(kNumberTextureBase + m.carIndex, Vec4_t{1.0f, 1.0f, 1.0f, 1.0f}, a, x, m.position.vy + lift * yScale,
                 0.072f * scale, 0.0528f * scale * yScale, aspectInv);
            break;
        }
      }
    }
  }
}

void RespectIndInit() {
  // A repeated call keeps the existing records. If the allocation fails the pointer stays null and
  // the render functions return early.
  if (!_RespectInd_pInfo) {
    _RespectInd_pInfo = static_cast<RespectIndPlayerT*>(MemAllocMem(sizeof(RespectIndPlayerT) * 4, 0, 0));
    if (_RespectInd_pInfo) std::memset(static_cast<void*>(_RespectInd_pInfo), 0, sizeof(RespectIndPlayerT) * 4);
  }
  LLRespectIndInit();
}

void RespectIndShutdown() {
  LLRespectIndShutdown();
  if (_RespectInd_pInfo) MemFree(_RespectInd_pInfo);
  // Cleared so that rendering stops and a later RespectIndInit allocates again.
  _RespectInd_pInfo = nullptr;
}

void RespectIndRenderFront() {
  if (!_RespectInd_pInfo) return;
  const s32 local = GameGetNumPlayersLocal() < 0 ? 0 : GameGetNumPlayersLocal() > 4 ? 4 : GameGetNumPlayersLocal();
  // Both conditions must hold to skip the frame; a differing viewport count alone still draws.
  if (VptManagerGetNumVpts() != local && VptManagerGetRearMirrorIdx() == 6) return;
  for (s32 p = 0; p < local; ++p) {
    // Players without an active pass indicator, or in the pits, have their count zeroed so that
    // old markers do not linger.
    if (GaugesMgr_PassIndActive(p) && !RMOGetCarIsInPits(p)) _RespectIndUpdateFront(p);
    else _RespectInd_pInfo[p].count = 0;
  }
  // The badge and highlight sit at 0.1 - 0.016 = 0.084 above the marker position, slightly below
  // the tile and number at 0.1.
  _RespectIndRender(0.1f, -0.016f, 1.0f);
}

// ============================================================================
// [SECTION] portraits
// ============================================================================

void RespectPortraitInit() {
  g_moveAside = PortraitCar{nullptr, 0, 0};
  g_blocking = PortraitCar{nullptr, 0, 0};
}

void RespectPortraitShutdown() {}

// Gives -1 for null, so the register functions can trace a call before checking its pointers.
static s32 TraceIdx(const Car_t* car) { return car ? CarGetIndex(car) : -1; }

// Shows the other driver at once, but only if its current maneuver is a sideswipe, rear-end or
// quarter-panel hit.
void RespectPortraitRegisterCollision(Car_t* car, Car_t* other) {
  RaceEntryTrace("RespectPortraitRegisterCollision", TraceIdx(car), TraceIdx(other), 0.0f);
  const s32 m = other ? Maneuver(other) : -1;
  if (IsCarZero(car) && (m == AIM_SIDESWIPE || m == AIM_REAREND || m == AIM_QUARTERPANEL)) Portrait(other);
}

void RespectPortraitRegisterNoBlock(Car_t* car, Car_t* other) {
  RaceEntryTrace("RespectPortraitRegisterNoBlock", TraceIdx(car), TraceIdx(other), 0.0f);
  if (IsCarZero(car) && other) Portrait(other);
}

void RespectPortraitRegisterMoveAside(Car_t* car, Car_t* other) {
  RaceEntryTrace("RespectPortraitRegisterMoveAside", TraceIdx(car), TraceIdx(other), 0.0f);
  // Repeated reports of the same car must not restart its timer, or the portrait would never come
  // due. A different car takes over the slot and starts from zero.
  if (!IsCarZero(car) || !other || g_moveAside.car == other) return;
  g_moveAside = PortraitCar{other, _RM_uActualTicks, 0};
}

// Works like the move-aside case but in its own slot, so both can be timed at once.
void RespectPortraitRegisterBlocking(Car_t* car, Car_t* other) {
  RaceEntryTrace("RespectPortraitRegisterBlocking", TraceIdx(car), TraceIdx(other), 0.0f);
  if (!IsCarZero(car) || !other || g_blocking.car == other) return;
  g_blocking = PortraitCar{other, _RM_uActualTicks, 0};
}

void RespectPortraitRegisterRespectChange(Car_t* car, Car_t* other, s32 change) {
  if (!IsCarZero(car) || !other) return;
  // Any change by the active draft partner counts; for other drivers it takes at least 5 points
  // either way, so -4 shows nothing.
  if (other == ShareDraftGetActiveCar(0) || change >= 5 || change <= -5) Portrait(other);
}

namespace {
void Watch(PortraitCar* w, s32 maneuver) {
  if (!w->car) return;
  // Once the driver does something else the slot is freed, and a later report of the same car
  // starts a new wait.
  if (Maneuver(w->car) != maneuver) {
    w->car = nullptr;
    return;
  }
  // The maneuver must last more than 180 ticks, so the portrait comes at 181 at the earliest. The
  // unsigned subtraction stays correct when the tick counter wraps.
  if (!w->done && _RM_uActualTicks - w->startTick > 180) {
    w->done = 1;
    Portrait(w->car);
  }
}
}  // namespace

// The register functions only note the car; this per-frame call is what times the maneuvers and
// requests the portraits.
void RespectPortraitProcess() {
  Watch(&g_moveAside, AIM_MOVEASIDE);
  Watch(&g_blocking, AIM_BLOCK);
}
