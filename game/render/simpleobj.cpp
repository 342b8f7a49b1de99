// Simple objects, game side: counts and launches the flyers on their lines
// and the tower tops on their objects, and moves them every frame.
#include "game/render/simpleobj.h"

#include <algorithm>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/ai.h"
#include "game/race/racestate.h"
#include "game/render/presrand.h"
#include "game/render/propmat.h"
#include "game/world/line.h"
#include "game/world/ptrack.h"

namespace {

// Owns its array. The count is 0 whenever obj is null, so loops over count need no null test.
struct Objects {
  SimpleObj_t* obj = nullptr;
  u32 count = 0;
};
Objects s_obj[SIMPLEOBJ_NUM_TYPES];
bool s_started = false;
u32 s_towerTopBase = 0;
u32 s_bannerBase = 0;
// Only the first s_numChosen entries count, so clearing that number is enough to forget them all.
s32 s_chosen[kSimpleObjMaxBanners];
u32 s_numChosen = 0;

// select 'KCRT'.'BTTS' and 'KCRT'.'OBNB' of the current track
constexpr char kSqlBases[] =
    "\x91 'KCRT'.'BTTS' \x97 \x84 \xB8 'KCRT'.'OBNB' \x97 \x84 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = "
    "'FNIG'.'DIRT'";

// The mask wraps each angle into one turn of 2^24, negatives included: -1 becomes 0xFFFFFF. The
// matrix is rebuilt from unit each time, so rounding does not pile up.
void SetOrient(SimpleObj_t* o, s32 x, s32 y, s32 z) {
  o->orient = {x & 0xFFFFFF, y & 0xFFFFFF, z & 0xFFFFFF};
  MatMakeUnitMatrix(&o->orientMat);
  PropMatRotZYX(&o->orientMat, o->orient.vz, o->orient.vy, o->orient.vx);
}

f32 LineSpeed(const SimpleObj_t* o) {
  return AISpeedsGet(o->line.line.type, o->line.line.index, o->line.segment, o->line.t) * kSimpleObjMphToFps;
}

// Overwrites the whole object, so it serves both the first launch and a reset. Types below
// SIMPLEOBJ_TOWERTOP are placed on line i, the rest on the i-th matching track object.
void Launch(SimpleObj_t* o, u32 type, u32 i) {
  std::memset(o, 0, sizeof *o);
  o->active = 1;
  o->extra = 0.0f;
  o->type = type;
  MatMakeUnitMatrix(&o->orientMat);
  MatMakeUnitMatrix(&o->world);
  if (type < SIMPLEOBJ_TOWERTOP) {
    const s32 lt = kSimpleObjLineTypes[type];
    const Vec3_t* start = PtkGetFirstCV(lt, i);
    u8 seg = 0;
    f32 t = 0.0f;
    // Turns the line's first point into the segment and t that LineTravel continues from. Without
    // a point both stay 0.
    if (start) LineNearestPoint(lt, i, start, &seg, &t);
    o->line = {{lt, u8(i)}, seg, t};
    Vec3_t p{};
    LineGetPos(&o->line, &p);
    o->pos = {p.vx, p.vy, p.vz, 0.0f};
    SetOrient(o, 0, 0, LineGetYaw(&o->line));
    o->speed = LineSpeed(o);
    o->motion = 0;
    if (type == SIMPLEOBJ_BLIMP) o->speed *= kSimpleObjBlimpSpeed;
    // The second flyer and the banner planes fly in the race itself only.
    if (type != SIMPLEOBJ_BLIMP && RSGetRaceType() != 3) o->active = 0;
    return;
  }
  u32 k = 0;
  for (const PtkTrackObj_t& t : PTrack_pHdr->objects) {
    if (t.type != kSimpleObjTowerTopObject) continue;
    // k counts tower tops only, in track order, by the same test SimpleObjInit counts with, so
    // each i below the count finds its object.
    if (k++ != i) continue;
    o->pos = {t.pos.vx, t.pos.vy, t.pos.vz, 0.0f};
    // Degrees to 24-bit angle units: 90 becomes 4194304, a quarter turn.
    o->orient = {s32(t.rot[0] * kSimpleObjDegToAngle), s32(t.rot[1] * kSimpleObjDegToAngle),
                 s32(t.rot[2] * kSimpleObjDegToAngle)};
    o->speed = t.value;
    break;
  }
  // The stored angles take effect with the first rotation step.
  MatMakeUnitMatrix(&o->orientMat);
  o->motion = 1;
}

void LaunchAll() {
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t)
    for (u32 i = 0; i < s_obj[t].count; ++i) Launch(&s_obj[t].obj[i], t, i);
}

}  // namespace

SimpleObj_t* SimpleObjGetObjects(u32 type, u32* count) {
  if (count) *count = type < SIMPLEOBJ_NUM_TYPES ? s_obj[type].count : 0;
  return type < SIMPLEOBJ_NUM_TYPES ? s_obj[type].obj : nullptr;
}

void SimpleObjInit() {
  if (s_started || !PTrack_pHdr) return;
  u16 top = 0, banner = 0;
  // A failed query zeroes both, in case one was already written.
  if (QDbCompilePerformOp(nullptr, kSqlBases, &top, &banner) != QDB_ERROR_NONE) top = banner = 0;
  s_towerTopBase = top;
  s_bannerBase = banner;
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t) {
    u32 n = 0;
    if (t < SIMPLEOBJ_TOWERTOP) {
      n = PtkGetNumLines(kSimpleObjLineTypes[t]);
    } else {
      for (const PtkTrackObj_t& o : PTrack_pHdr->objects) n += o.type == kSimpleObjTowerTopObject;
    }
    s_obj[t].count = n;
    s_obj[t].obj = n ? static_cast<SimpleObj_t*>(MemHAllocMem(MEM_HEAP_MAIN, n * u32(sizeof(SimpleObj_t)), MEM_FLAG_ALIGN32, 0))
                     : nullptr;
    // After a failed allocation the type simply has no objects.
    if (!s_obj[t].obj) s_obj[t].count = 0;
  }
  s_started = true;
  LaunchAll();
  LLSimpleObjInit();
}

void SimpleObjShutdown() {
  if (!s_started) return;
  // Comes first, while the objects still exist.
  LLSimpleObjShutdown();
  for (Objects& o : s_obj) {
    if (o.obj) MemFree(o.obj);
    o = {};
  }
  s_started = false;
}

void SimpleObjReset() {
  if (s_started) LaunchAll();
}

// Line speed is per second at 60 ticks a second, but rotation speed is per tick. At 88 feet per
// second one tick moves a flyer about 1.47 feet; a tower top of speed 1 turns one degree.
void SimpleObjUpdate(u32 ticks) {
  for (u32 t = 0; t < SIMPLEOBJ_NUM_TYPES; ++t)
    for (u32 i = 0; i < s_obj[t].count; ++i) {
      SimpleObj_t* o = &s_obj[t].obj[i];
      if (!o->active) continue;
      if (o->motion == 0) {
        // A flyer with no speed stays put until it is launched again, since speed is read anew
        // only after a move.
        if (!(o->speed > 0.0f)) continue;
        f32 travelled = 0.0f;
        LineTravel(&o->line, o->speed * f32(ticks) / 60.0f, &o->line, &travelled);
        Vec3_t p{};
        LineGetPos(&o->line, &p);
        o->pos = {p.vx, p.vy, p.vz, 0.0f};
        SetOrient(o, 0, 0, LineGetYaw(&o->line));
        o->speed = LineSpeed(o);
      } else {
        // May carry the angle past a full turn; SetOrient wraps it.
        const s32 step = s32(o->speed * f32(ticks) * kSimpleObjDegToAngle);
        SetOrient(o, o->orient.vx, o->orient.vy, o->orient.vz + step);
      }
    }
}

void SimpleObjClearBanners() { s_numChosen = 0; }

s32 SimpleObjRandomlySelectBannerID() {
  // Five banners: a sixth plane would draw for ever; it tows none.
  if (s_numChosen >= kSimpleObjMaxBanners) return -1;
  // Draws again until the id is new. This ends because the check above leaves at least one of the
  // five ids free.
  for (;;) {
    const s32 id = s32(s_bannerBase + kSimpleObjBannerBase) + PresRand32(s32(kSimpleObjMaxBanners));
    if (std::find(s_chosen, s_chosen + s_numChosen, id) == s_chosen + s_numChosen) {
      s_chosen[s_numChosen++] = id;
      return id;
    }
  }
}

u32 SimpleObjGetScoringTopTowerResID() { return s_towerTopBase; }
u8 SimpleObjGetDraw() { return 1; }
