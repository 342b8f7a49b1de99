// Pit stop model: how long a service takes for a crew of a given skill, what
// a repair adds, how computer cars' stops are timed, the fumble roll and the
// fumble and crew sequences a stop plays, and the crew's playback speed.
//
// [SECTION] Tables
// [SECTION] Crew skill and service times
// [SECTION] Stop times
// [SECTION] Fumbles and sequences
#include <cmath>

#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/pitmanager_local.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"

// ---- [SECTION] Tables ------------------------------------------------------------------------------
const PitMgrTireTime_t _PitMgrTireTime[7] = {
    {18.12f, 15.341f, 16.507f},  // four tires
    {10.102f, 8.837f, 10.878f},  // left, inside pits
    {11.978f, 10.081f, 10.878f}, // left, no inside pits
    {11.978f, 10.081f, 9.122f},  // right, inside pits
    {10.102f, 8.837f, 9.122f},   // right, no inside pits
    {4.369f, 3.479f, 3.869f},    // no tires, wedge to change
    {0.0f, 0.0f, 0.0f},          // no tires, wedge unchanged
};

// Rows are the groups of _PitMgrGetGasGroup. The service time interpolates between columns 0 and
// 2.
const f32 _PitMgrGasTime[5][3] = {
    {0.0f, 0.0f, 0.0f},
    {7.9f, 7.5f, 7.2f},
    {9.604f, 8.667f, 7.993f},
    {10.5f, 10.0f, 9.7f},
    {11.978f, 10.854f, 10.013f},
};

// Ascending upper bounds, each exclusive: the first bound above the rating wins. A rating of 85
// gives 13.0 s, and exactly 90 already gives 12.5 s. The order must stay ascending for that
// search.
const PitMgrCareerAIPitTime_t _PitMgrCareerAIPitTimes[5] = {
    {60.0f, 14.0f}, {70.0f, 14.0f}, {80.0f, 14.0f}, {90.0f, 13.0f}, {101.0f, 12.5f},
};

// Each service maps to a single bit, tested against the uMask of the fumble groups. With tires,
// gas groups 1 and 2 share a bit, as do 3 and 4; without tires each gas group has its own. So 0x3f
// means four or right-side tires with any fuel, and 0x1c7 four or left-side tires.
const u32 _PitMgr_PitMasksBoth[5] = {0x1, 0x2, 0x2, 0x4, 0x4};
const u32 _PitMgr_PitMasksRight[5] = {0x8, 0x10, 0x10, 0x20, 0x20};
const u32 _PitMgr_PitMasksLeft[5] = {0x40, 0x80, 0x80, 0x100, 0x100};
const u32 _PitMgr_PitMasksGas[5] = {0x200, 0x400, 0x800, 0x1000, 0x2000};

// Fumble groups: the sequences of a pit road without inside pits are each
// the inside one + 1.
const PitMgrFumbSeqGroup_t _PitMgr_FumbGrp[PIT_NUM_FUMBLE_GROUPS] = {
    {2, {}, 0x3f, {58, 60}, {59, 61}},
    {2, {}, 0x3f, {62, 64}, {63, 65}},
    {2, {}, 0x1c7, {66, 68}, {67, 69}},
    {2, {}, 0x1c7, {70, 72}, {71, 73}},
    {3, {}, 0x3f, {74, 76, 78}, {75, 77, 79}},
    {3, {}, 0x3f, {80, 82, 84}, {81, 83, 85}},
    {3, {}, 0x1c7, {86, 88, 90}, {87, 89, 91}},
    {3, {}, 0x1c7, {92, 94, 96}, {93, 95, 97}},
    {1, {}, 0x1c7, {98}, {99}},
    {1, {}, 0x1c7, {100}, {101}},
    {1, {}, 0x3db6, {102}, {103}},  // any service that adds fuel
    {1, {}, 0x4, {104}, {105}},     // four tires, more than 11 gallons
    {1, {}, 0x7, {106}, {107}},     // four tires
    {1, {}, 0x6, {108}, {109}},     // four tires with fuel
    {1, {}, 0x4, {110}, {111}},
    {1, {}, 0x3f, {112}, {113}},
    {1, {}, 0x7, {114}, {115}},
    {1, {}, 0x3f, {116}, {117}},
    {1, {}, 0x3f, {118}, {119}},
};

// Crew sequences by service kind k (left 1, right 2, wedge 4, no inside pits
// 8) and gas group.
const u32 _PitMgrSeq[16][5] = {
    {2, 4, 6, 8, 10},     {12, 14, 14, 16, 16}, {18, 20, 20, 22, 22}, {24, 26, 26, 28, 28},
    {30, 32, 34, 36, 38}, {40, 42, 42, 44, 44}, {46, 48, 48, 50, 50}, {52, 54, 54, 56, 56},
    {3, 5, 7, 9, 11},     {13, 15, 15, 17, 17}, {19, 21, 21, 23, 23}, {25, 27, 27, 29, 29},
    {31, 33, 35, 37, 39}, {41, 43, 43, 45, 45}, {47, 49, 49, 51, 51}, {53, 55, 55, 57, 57},
};

// Sequence i plays resource 2i, except the one-side tire sequences of pit
// roads without inside pits (13..23 and 41..51, odd), which play the other
// side's animation.
const u32 _PitMgrResIndex[PIT_NUM_SEQ_INDICES] = {
    0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22,
    24, 38, 28, 42, 32, 46, 36, 26, 40, 30, 44, 34,
    48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70,
    72, 74, 76, 78, 80, 94, 84, 98, 88, 102, 92, 82,
    96, 86, 100, 90, 104, 106, 108, 110, 112, 114, 116, 118,
    120, 122, 124, 126, 128, 130, 132, 134, 136, 138, 140, 142,
    144, 146, 148, 150, 152, 154, 156, 158, 160, 162, 164, 166,
    168, 170, 172, 174, 176, 178, 180, 182, 184, 186, 188, 190,
    192, 194, 196, 198, 200, 202, 204, 206, 208, 210, 212, 214,
    216, 218, 220, 222, 224, 226, 228, 230, 232, 234, 236, 238,
};

// Seconds lost per fumble sequence resource 116, 118, ... 238.
const f32 _PitMgr_fFumbleTime[PIT_NUM_FUMBLE_TIMES] = {
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
};

// ---- [SECTION] Crew skill and service times ---------------------------------------------------------
namespace {
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool InCareer() { return flowManager.IsGroupStarted(FG_CAREER) != 0; }
bool HumanInCareer(const Car_t* car) { return CarIsHuman(car) && InCareer(); }
bool InsidePits(const Car_t* car) { return TrackPitRowHasInsidePits(u32(car->iPitRow)) != 0; }
// Linear from the slow time at skill 0.5 to the fast time at 0.95.
f32 Interp(f32 slow, f32 fast, f32 skill) { return slow + (fast - slow) * (skill - 0.5f) / 0.45f; }
// A car without a setup counts as zero turns, so any nonzero wedge option is then a change.
f32 CurrentWedge(const Car_t* car) {
  return car->pSetup ? CarPhysConvertWedgeSettingToTurns(car->pSetup->fWedge) : 0.0f;
}
// The number of tires changed: 0, 2 or 4.
u32 TiresOf(const PitManagerOptions_t* o) { return (o->uLeftTires ? 2u : 0u) + (o->uRightTires ? 2u : 0u); }
}  // namespace

void PitManagerTiresOfRequest(u32 flags, u32* left, u32* right) {
  const bool four = (flags & 0x10) || ((flags & 0x4) && (flags & 0x8));
  *left = (four || (flags & 0x4)) ? 1 : 0;
  *right = (four || (flags & 0x8)) ? 1 : 0;
}

f32 _PitMgrCrewSkill(const Car_t* car) {
  // A human's career value of 0..1 is stretched over the whole skill range, so 0.4 becomes 0.68.
  // Other cars use their rating directly, and the clamp below keeps Interp() from running past the
  // slow and fast times.
  const f32 s = HumanInCareer(car) ? 0.5f + 0.45f * Clamp(car->ai.fPitCrewSpeed, 0.0f, 1.0f)
                                   : AICarGetPitCrewRating(car);
  return Clamp(s, 0.5f, 0.95f);
}

// Upper bounds are inclusive and step by half cans of 5.5 gallons: 11.0 is group 2, while 11.1 is
// group 3. The result indexes five-entry table rows, so it must stay within 0..4.
u32 _PitMgrGetGasGroup(const Car_t*, const PitManagerOptions_t* options) {
  const f32 fuel = options->fFuel;
  if (fuel <= 0.0f) return 0;
  if (fuel <= 5.5f) return 1;
  if (fuel <= 11.0f) return 2;
  if (fuel <= 16.5f) return 3;
  return 4;
}

f32 _PitManagerEstTimeForFuelAndTires(const Car_t* car, const PitManagerOptions_t* options) {
  const f32 skill = _PitMgrCrewSkill(car);
  const bool inside = InsidePits(car);
  // Wedge is looked at only when no tire is changed; together with tires it adds no time. The
  // comparison is exact, so an unchanged wedge must hold the very value CurrentWedge() returns.
  PitMgrTireRowE row;
  if (options->uLeftTires && options->uRightTires)
    row = PIT_TIRES_FOUR;
  else if (options->uLeftTires)
    row = inside ? PIT_TIRES_LEFT_INSIDE : PIT_TIRES_LEFT_OUTSIDE;
  else if (options->uRightTires)
    row = inside ? PIT_TIRES_RIGHT_INSIDE : PIT_TIRES_RIGHT_OUTSIDE;
  else
    row = options->fWedge != CurrentWedge(car) ? PIT_TIRES_WEDGE : PIT_TIRES_NONE;
  const PitMgrTireTime_t& t = _PitMgrTireTime[row];
  // Several local players get the same tire time whatever their crew skill, but the fuel time
  // below still follows skill. For four tires alone at skill 0.725, halfway up the range, the time
  // is about 16.73 s.
  const f32 tires = GameGetNumPlayersLocal() > 1 ? t.fMulti : Interp(t.fSlow, t.fFast, skill);
  const f32* gas = _PitMgrGasTime[_PitMgrGetGasGroup(car, options)];
  // For four tires and 11 gallons at skill 0.5, tires take 18.12 s and fuel 9.604 s, so the stop
  // takes 18.12 s.
  const f32 fuel = Interp(gas[0], gas[2], skill);
  // Fuel and tires are serviced at the same time.
  return tires > fuel ? tires : fuel;
}

f32 PitManagerEstTimeForStop(const Car_t* car, const PitManagerOptions_t* options) {
  f32 t = _PitManagerEstTimeForFuelAndTires(car, options);
  if (options->uRepair == 1) t += PitManagerTimeForRepair(car);
  return t;
}

f32 PitManagerTimeForRepair(const Car_t* car) {
  f32 t = 0.0f;
  // Eleven zones, 0 to 10 inclusive. Damage of 25 or less is free; above that the full value
  // counts, so 128 costs one second and 26 about 0.2.
  for (s32 zone = 0; zone <= 10; ++zone) {
    const u8 damage = BDGetCarZoneDamage(car, zone);
    if (damage > 25) t += f32(damage) / 128.0f;
  }
  // The cap comes before the radiator's flat 5 s, so body damage alone never exceeds 5 s and the
  // total never exceeds 10.
  if (t > 5.0f) t = 5.0f;
  if (car->pDamage && car->pDamage->fRadiator < 0.85f) t += 5.0f;
  return t;
}

f32 PitManagerCalculateMaxHalfCans(const Car_t* car) {
  const f32 cell = TrackGetFuelCellSize();
  const f32 used = car->pDamage ? car->pDamage->fFuelUsed : 0.0f;
  // Wear and fuel used are fractions of the cell, turned into gallons by its size. With a 22
  // gallon cell, 0.1 wear per lap and 0.3 used, (0.05 + 0.3) * 22 / 5.5 = 1.4, which rounds up to
  // 2 half cans.
  const f32 need = std::ceil((GameGetAIFuelWearPerLap() * 0.5f + used) * cell / 5.5f);
  // The limit is rounded up too, so it can exceed the cell by part of a half can.
  const f32 full = std::ceil(cell / 5.5f);
  return need <= full ? need : full;
}

// ---- [SECTION] Stop times ----------------------------------------------------------------------------
f32 _PitManagerCalcCareerAIPitTime(s32) {
  if (!InCareer()) return 0.0f;
  const f32 rating = CareerMgrGetPlayerRating();
  for (const PitMgrCareerAIPitTime_t& p : _PitMgrCareerAIPitTimes)
    if (p.fRatingBound > rating) return p.fTime;
  return 0.0f;
}

// Overwrites all the options. uRepair stays 0 because the caller adds repair time from flag 0x20
// itself, and the wedge is set to the current one so that a stop without tires is not timed as a
// wedge change.
void _PitMgrOptionsOfRequest(const Car_t* car, u32 flags, PitManagerOptions_t* o, u32* tires) {
  *o = PitManagerOptions_t{};
  PitManagerTiresOfRequest(flags, &o->uLeftTires, &o->uRightTires);
  *tires = TiresOf(o);
  // 11 gallons lands in gas group 2. The other request fills the cell, rounded up to whole half
  // cans: 18 gallons becomes 22.
  if (flags & 0x1)
    o->fFuel = 11.0f;
  else if (flags & 0x2)
    o->fFuel = std::ceil(TrackGetFuelCellSize() / 5.5f) * 5.5f;
  o->fWedge = CurrentWedge(car);
}

f32 _PitManagerCalcTimeForAIPit(Car_t* car) {
  const s32 index = CarGetIndex(car);
  // In a career every computer car takes the time kept in player record 0, varied by up to 0.1 s.
  // Request flags, damage and fumbles play no part, so that field must be filled before the first
  // stop. All-star race types 0 and 1 are told of four tires.
  if (InCareer()) {
    const s32 allStar = GameGetAllStarRaceType();
    if (allStar == 0 || allStar == 1) AllStarPitStopComplete(index, 4);
    return PitManagerPlayerInfo[0].fCareerAIPitTime + RangeRandF(-0.1f, 0.1f);
  }
  const s32 type = RSGetRaceType();
  // In practice sessions the car simply sits for one to five minutes; its request is not read.
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) return RangeRandF(60.0f, 300.0f);
  const u32 flags = AICarGetPitRequestFlags(car);
  PitManagerOptions_t options;
  u32 tires = 0;
  _PitMgrOptionsOfRequest(car, flags, &options, &tires);
  AllStarPitStopComplete(index, s32(tires));
  f32 t = _PitManagerEstTimeForFuelAndTires(car, &options);
  if (flags & 0x20) t += PitManagerTimeForRepair(car);
  // The roll decides whether there is a fumble, the pick decides which. For a computer car the
  // pick is used for its time only and not stored.
  if (PitManagerFumbleThisPit(car)) {
    u32 resource = PIT_FUMBLE_SEQ_NONE, group = PIT_FUMBLE_GROUP_NONE;
    _PitManagerGetRandomFumble(car, &resource, &group);
    t += _PitManagerGetFumbleTime(resource);
  }
  // Scales the whole sum, repair and fumble included: 18.12 s becomes about 15.4 s.
  return t * 0.85f;
}

// The car must belong to a local player, since the index goes into PitManagerPlayerInfo without a
// range check.
f32 _PitManagerCalcTimeForPlayerPit(Car_t* car) {
  const s32 p = CarGetPlayerIndex(car);
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
  AllStarPitStopComplete(CarGetIndex(car), s32(TiresOf(&info.options)));
  const f32 repair = PitManagerTimeForRepair(car);
  f32 t = _PitManagerEstTimeForFuelAndTires(car, &info.options) + repair;
  if (PitManagerFumbleThisPit(car)) {
    u32 resource = PIT_FUMBLE_SEQ_NONE, group = PIT_FUMBLE_GROUP_NONE;
    // The pick reads the previous uFumbleSeq to avoid a repeat, so the record may be updated only
    // after it. Without a fumble the old value stays and still guards the next stop.
    _PitManagerGetRandomFumble(car, &resource, &group);
    info.uFumbleSeq = resource;
    info.uFumbleGroup = group;
    t += _PitManagerGetFumbleTime(resource);
  }
  if (repair >= PIT_MANAGER_PENALTY_CAM_TIME_OUT) info.uPenaltyBox = 0;
  if (car->aPitFlags[2]) {
    t += PIT_SPEEDING_PENALTY_TIME;
    info.uPenaltyBox = 0;
  }
  return t;
}

// ---- [SECTION] Fumbles and sequences -----------------------------------------------------------------
u32 PitManagerFumbleThisPit(Car_t* car) {
  // The range here is 0.6..0.9, not the 0.5..0.95 of the service times, and a human's career value
  // comes from fPitCrewSkill, not fPitCrewSpeed. A result of 0.75 gives a chance of 0.175.
  f32 f = HumanInCareer(car) ? 0.6f + 0.3f * Clamp(car->ai.fPitCrewSkill, 0.0f, 1.0f) : AICarGetPitCrewRating(car);
  f = Clamp(f, 0.6f, 0.9f);
  // 0.25 for the worst crew down to 0.1 for the best.
  const f32 chance = 0.25f + (f - 0.6f) * (0.1f - 0.25f) / 0.3f;
  const u32 fumble = PosRandF() < chance ? 1 : 0;
  if (CarIsHuman(car)) PitManagerPlayerInfo[CarGetPlayerIndex(car)].uFumbled = u8(fumble);
  return fumble;
}

namespace {
// Turns the car's service into its one mask bit. Cars with a player index of 0..3 are judged by
// their chosen options, all others by their request flags. Wedge and repair do not count.
u32 ServiceBit(const Car_t* car) {
  const s32 p = CarGetPlayerIndex(car);
  if (p >= 0 && p <= 3) {
    const PitManagerOptions_t& o = PitManagerPlayerInfo[p].options;
    const u32 g = _PitMgrGetGasGroup(car, &o);
    if (o.uLeftTires && o.uRightTires) return _PitMgr_PitMasksBoth[g];
    if (o.uLeftTires) return _PitMgr_PitMasksLeft[g];
    if (o.uRightTires) return _PitMgr_PitMasksRight[g];
    return _PitMgr_PitMasksGas[g];
  }
  const u32 flags = AICarGetPitRequestFlags(car);
  // Matches the fuel amounts of the request: 11 gallons is group 2, and a full cell is treated as
  // group 4.
  const u32 g = (flags & 0x2) ? 4 : ((flags & 0x1) ? 2 : 0);
  u32 left = 0, right = 0;
  PitManagerTiresOfRequest(flags, &left, &right);
  if (left && right) return _PitMgr_PitMasksBoth[g];
  if (left) return _PitMgr_PitMasksLeft[g];
  if (right) return _PitMgr_PitMasksRight[g];
  return _PitMgr_PitMasksGas[g];
}
// k must be below the group's uNumSeqs; the rest of each array is zero, which is not a fumble
// sequence.
u32 SeqOf(const Car_t* car, u32 group, u32 k) {
  const PitMgrFumbSeqGroup_t& g = _PitMgr_FumbGrp[group];
  return InsidePits(car) ? g.auInside[k] : g.auOutside[k];
}
}  // namespace

u32 _PitManagerGetRandomFumble(Car_t* car, u32* resource, u32* group) {
  const u32 bit = ServiceBit(car);
  u32 candidates[PIT_NUM_FUMBLE_GROUPS];
  u32 n = 0;
  // A group qualifies when its mask holds the service bit. Four tires without fuel, bit 0x1,
  // leaves 15 of the 19 groups: all but 10, 11, 13 and 14.
  for (u32 g = 0; g < PIT_NUM_FUMBLE_GROUPS; ++g)
    if ((_PitMgr_FumbGrp[g].uMask & bit) == bit) candidates[n++] = g;
  // Happens for a stop with neither tires nor fuel: its bit 0x200 is in no group's mask. Returning
  // here also keeps Rand32 from being called with 0.
  if (n == 0) {
    *resource = PIT_FUMBLE_SEQ_NONE;
    *group = PIT_FUMBLE_GROUP_NONE;
    return 0xFFFFFFFFu;
  }
  // The group is drawn before the sequence, so a group's chance does not depend on how many
  // sequences it holds.
  u32 grp = candidates[Rand32(s32(n))];
  u32 k = u32(Rand32(_PitMgr_FumbGrp[grp].uNumSeqs));
  u32 seq = SeqOf(car, grp, k);
  // A player never sees the same fumble twice running, where another exists.
  if (CarIsHuman(car) && _PitMgrResIndex[seq] == PitManagerPlayerInfo[CarGetPlayerIndex(car)].uFumbleSeq) {
    if (_PitMgr_FumbGrp[grp].uNumSeqs > 1) {
      // Steps to a neighbour that is sure to exist: with three sequences 0 goes to 1, 1 to 0 and 2
      // to 1.
      k = k == 0 ? 1 : k - 1;
      seq = SeqOf(car, grp, k);
    } else if (n > 1) {
      // The neighbouring group of the whole table, as the crew data expects.
      grp = grp == 0 ? 1 : grp - 1;
      // Drawn again because the neighbour may differ in size: group 8 has one sequence, group 7
      // has three.
      k = u32(Rand32(_PitMgr_FumbGrp[grp].uNumSeqs));
      seq = SeqOf(car, grp, k);
    }
  }
  *resource = _PitMgrResIndex[seq];
  *group = grp;
  return seq;
}

f32 _PitManagerGetFumbleTime(u32 resource) {
  if (resource == PIT_FUMBLE_SEQ_NONE) return 0.0f;
  // Resource 116 is entry 0 and 238 is entry 61. Below 116 the unsigned subtraction wraps, hence
  // the separate lower test on the next line.
  const u32 i = resource / 2 - 58;
  // Resources outside the fumble range cost nothing rather than reading past the table.
  if (resource / 2 < 58 || i >= PIT_NUM_FUMBLE_TIMES) return 0.0f;
  return _PitMgr_fFumbleTime[i];
}

void PMGetSeq(const PitManagerOptions_t* options, Car_t* car, u8 fumble, u32* crew, u32* fumbleRes) {
  const s32 p = CarGetPlayerIndex(car);
  // An index outside 0..3 falls back to record 0, whose fumble fields are then overwritten below.
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p >= 0 && p <= 3 ? p : 0];
  // Builds the row of _PitMgrSeq from independent parts. Both sides, a wedge change and no inside
  // pits give 3 + 4 + 8 = 15; with 11 gallons (group 2) that is sequence 55, resource 110.
  u32 k = (options->uLeftTires ? 1u : 0u) + (options->uRightTires ? 2u : 0u);
  // Other car types play the plain tire or fuel sequence even when the wedge changes.
  if (options->fWedge != CurrentWedge(car) && info.uCarType == 0) k += 4;
  if (!InsidePits(car)) k += 8;
  *crew = _PitMgrResIndex[_PitMgrSeq[k][_PitMgrGetGasGroup(car, options)]];
  u32 group = PIT_FUMBLE_GROUP_NONE;
  *fumbleRes = PIT_FUMBLE_SEQ_NONE;
  // The caller has already rolled for the fumble; this only picks one. It must run before the
  // record is written, as it compares against the last sequence. Without a fumble the record is
  // reset to none, so the next stop may pick any sequence.
  if (fumble) _PitManagerGetRandomFumble(car, fumbleRes, &group);
  info.uFumbleSeq = *fumbleRes;
  info.uFumbleGroup = group;
}

f32 PitManagerGetPitCrewSpeed(Car_t* car) {
  // Here a human's career value is clamped, not stretched as in _PitMgrCrewSkill, so everything up
  // to 0.5 plays at the slowest base speed.
  const f32 skill = Clamp(HumanInCareer(car) ? car->ai.fPitCrewSpeed : AICarGetPitCrewRating(car), 0.5f, 0.95f);
  // Skill 0.5 gives 66.75 and 0.95 gives 79; 0.725 gives 72.875.
  f32 speed = 66.75f + (skill - 0.5f) * (79.0f - 66.75f) / 0.45f;
  // Of the 15 outcomes, 4 make a slow stop (grade 2), 2 a fast one (grade 0) and 9 a normal one
  // (grade 1).
  const s32 r = Rand32(15);
  if (r <= 3) {
    car->aiPitStop[1] = 2;
    speed -= 5.0f;
  } else if (r >= 13) {
    car->aiPitStop[1] = 0;
    speed += 5.0f;
  } else {
    car->aiPitStop[1] = 1;
  }
  speed += RangeRandF(-1.15f, 1.15f);
  // The grade stays as rolled even where the limit swallows the change: the slowest crew with a
  // slow roll still plays at 66.75.
  return Clamp(speed, 66.75f, 79.0f);
}
