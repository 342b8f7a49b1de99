// The car records the AI reads, shared by the AI tests and the AI bench:
// 44 cars with every sub-record, wired and placed on the track's lines.
#pragma once
#include "game/ai/aicore.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

struct AITestRecords {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  PhysBB_t box[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarPlayerInfo_t player[CAR_MAX];
  CarPhysics_t phys[CAR_MAX];
  CarSetup_t setup[CAR_MAX];
  CarInput_t input[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  CarTire_t tires[CAR_MAX][4];
  CarTrackLoc_t loc[CAR_MAX];
  CarModMom_t modMom[CAR_MAX];
};

// Car i as a computer car with its sub-records linked, a whole engine and
// radiator, and no draft leader.
inline void AIWireCar(AITestRecords& r, s32 i) {
  Car_t& c = r.car[i];
  c.iCarIndex = i;
  c.cPlayerIndex = CAR_PLAYER_AI;
  c.pPhysObj = &r.body[i];
  c.pBB = &r.box[i];
  c.pInfo = &r.info[i];
  c.pPlayerInfo = &r.player[i];
  c.pPhysics = &r.phys[i];
  c.pSetup = &r.setup[i];
  c.pInput = &r.input[i];
  c.pDamage = &r.damage[i];
  c.pTires = r.tires[i];
  c.pTrackLoc = &r.loc[i];
  c.pModMom = &r.modMom[i];
  c.ai.iLineType = AI_LINE_NONE;
  c.ai.iSoundSection = c.ai.iPrevSoundSection = -1;
  r.body[i].uType = PHYSOBJ_TYPE_CAR;
  r.damage[i].fEngine = r.damage[i].fRadiator = 1.0f;
  r.damage[i].uFuelCell = 1;
  r.phys[i].uDraftLeader = 255;
}

// Puts car i on a line at (segment, t), sideways by offset, facing along it,
// and finds its nearest points on its own line and the reference line.
inline void AIPlaceOnLine(AITestRecords& r, s32 i, s32 type, u32 index, u32 segment, f32 t, f32 offset) {
  LineLocId_t loc{LineId_t{type, u8(index)}, u8(segment), t};
  Vec3_t p;
  LineGetPos(&loc, &p);
  Vec2_t fwd{}, side{};
  s32 yaw = 0;
  LineGetYawAndVectors(&loc, &yaw, &fwd, &side);
  const Vec3_t at{p.vx + fwd.vy * offset, p.vy - fwd.vx * offset, p.vz};
  const Orient3_t o{0, 0, yaw};
  PhysSetPositionAndOrientation(&r.body[i], &at, &o);
  const Vec4_t q = r.body[i].vPosition;
  AILineCalcNearestPoint(i, type, s32(index), r.car[i].ai.pCurLine, &q);
  AILineCalcNearestPoint(i, 0, 0, r.car[i].ai.pRefLine, &q);
}
