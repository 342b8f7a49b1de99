// Scoring towers, game side: places the towers from the track's objects,
// keeps their digits (lap and running order) and the per-digit draw lists.
#include "game/render/scoringtower.h"

#include <algorithm>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/render/propmat.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

// Race state flows into digits and from there into draw lists. ScoringTowerInit allocates the one
// shared block, fills in positions, matrices and blank digits, and hands it to LLScoringTowerInit.
// From then on ScoringTowerSetUpdateFlag only raises a flag, and the next ScoringTowerProcess
// turns the leader's lap and the running order into digits and relinks the lists. The block holds
// one set of digits for all towers, and a null pointer means it is not set up.
ScoringTowerInfoT* _ScoringTower_pInfo = nullptr;
u8 _ScoringTower_bUpdate = 0;

namespace {

constexpr s32 kDefaultDevice = 44;
// Angle units per degree, with 2^24 to a full turn: 90 degrees comes to 4194304.
constexpr f32 kDegToAngle = 46603.38f;
// select 'RWTS'.'LDMT' into :u32 from 'RWTS' inner join 'FNIG' on 'RWTS'.'DIAR' = 'FNIG'.'DIAR'
constexpr char kSqlTowerModel[] = "\x91 'RWTS'.'LDMT' \x97 \x85 \x96 'RWTS' \x98 \x99 'FNIG' \x9D 'RWTS'.'DIAR' = 'FNIG'.'DIAR'";

void Blank(s32* d) { std::fill_n(d, kScoringTowerDigits, kScoringTowerBlank); }

}  // namespace

void ScoringTowerNumberDigits(s32 number, s32 out[kScoringTowerDigits]) {
  Blank(out);
  if (number == 0) {
    out[kScoringTowerDigits - 1] = 0;
    return;
  }
  // Unsigned negation gives the magnitude even for the lowest s32, where a plain minus would
  // overflow.
  u32 n = number < 0 ? 0u - u32(number) : u32(number);
  // Fills from the right and stops at the front slot, so 1234 gives 2, 3, 4 and 7 gives blank,
  // blank, 7.
  for (s32 p = s32(kScoringTowerDigits) - 1; p >= 0 && n != 0; --p, n /= 10) out[p] = s32(n % 10);
}

void ScoringTowerTextDigits(const char* text, s32 out[kScoringTowerDigits]) {
  Blank(out);
  if (!text) return;
  // A longer text keeps its first three characters; "48" has length 2, so it starts at slot 1 and
  // slot 0 stays blank.
  const u32 len = u32(strnlen(text, kScoringTowerDigits));
  for (u32 i = 0; i < len; ++i) {
    const s32 v = s32(u8(text[i])) - '0';
    // A character outside the digits would index past the eleven lists.
    out[kScoringTowerDigits - len + i] = (v >= 0 && v <= 9) ? v : kScoringTowerBlank;
  }
}

// Threads the entries by index into one list per digit value, with the tails keeping each list in
// entry order. Lap digits 10, 1, 2 put entry 0 in list 10, entry 1 in list 1 and entry 2 in list
// 2. A value outside 0 to 10 gets no entry. Entries past the last one used keep old contents, but
// no list reaches them.
void ScoringTowerBuildLists(ScoringTowerInfoT* info) {
  std::fill_n(info->aiHeads, kScoringTowerDigitValues, s16(-1));
  s16 tails[kScoringTowerDigitValues];
  std::fill_n(tails, kScoringTowerDigitValues, s16(-1));
  u32 n = 0;
  auto add = [&](u32 group, u32 pos, s32 value) {
    if (value < 0 || value >= s32(kScoringTowerDigitValues) || n >= kScoringTowerEntries) return;
    ScoringTowerDigitEntry_t& e = info->aEntries[n];
    e = {-1, u8(group), u8(pos)};
    if (tails[value] < 0) info->aiHeads[value] = s16(n);
    else info->aEntries[tails[value]].next = s16(n);
    tails[value] = s16(n);
    ++n;
  };
  for (u32 p = 0; p < kScoringTowerDigits; ++p) add(0, p, info->aiLap[p]);
  for (u32 r = 0; r < info->uNumRows && r < kScoringTowerRows; ++r)
    for (u32 p = 0; p < kScoringTowerDigits; ++p) add(r + 1, p, info->aiRows[r][p]);
}

void ScoringTowerWorldMatrix(const Vec3_t& pos, const s32 angles[3], Mat_t* w) {
  MatMakeUnitMatrix(w);
  w->m[3] = pos.vx, w->m[7] = pos.vy, w->m[11] = pos.vz;
  PropMatRotZYX(w, angles[2], angles[1], angles[0]);
  PropMatTurn(w, 1, 2, AngleT(s32(90.0f * kDegToAngle)));
}

void ScoringTowerInit() {
  if (_ScoringTower_pInfo) return;
  u32 model = 0;
  if (QDbCompilePerformOp(nullptr, kSqlTowerModel, &model) != QDB_ERROR_NONE) model = 0;
  auto* info = static_cast<ScoringTowerInfoT*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(ScoringTowerInfoT), MEM_FLAG_ALIGN32, 0));
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  _ScoringTower_pInfo = info;
  info->uModelEntry = model;
  info->uDigitEntry = TrackIsNight() ? kScoringTowerNightDigits : kScoringTowerDayDigits;
  info->uNumRows = kScoringTowerRows;
  info->pFile = ResOpenDevice("tk_score.dat", kDefaultDevice);
  // Towers from the track's objects; room for three (more are dropped).
  if (const ptrack_t* trk = PTrack_pHdr) {
    for (const PtkTrackObj_t& o : trk->objects) {
      if (o.type != kScoringTowerObjectType || info->uNumTowers >= kScoringTowerMax) continue;
      const u32 t = info->uNumTowers++;
      info->avPos[t] = o.pos;
      // The mask wraps a negative angle into one turn: -90 degrees is -4194304, which becomes
      // 12582912.
      for (u32 k = 0; k < 3; ++k) info->aiAngles[t][k] = s32(o.rot[k] * kDegToAngle) & 0xFFFFFF;
    }
  }
  Blank(info->aiLap);
  for (auto& row : info->aiRows) Blank(row);
  for (u32 t = 0; t < info->uNumTowers; ++t) ScoringTowerWorldMatrix(info->avPos[t], info->aiAngles[t], &info->aWorld[t]);
  // The low-level setup returns the final row count, so the lists are built after it.
  info->uNumRows = LLScoringTowerInit(info);
  ScoringTowerBuildLists(info);
  _ScoringTower_bUpdate = 0;
}

void ScoringTowerShutdown() {
  if (!_ScoringTower_pInfo) return;
  // Runs first, while the block and its file still exist.
  LLScoringTowerShutdown();
  if (_ScoringTower_pInfo->pFile) ResClose(_ScoringTower_pInfo->pFile);
  MemFree(_ScoringTower_pInfo);
  _ScoringTower_pInfo = nullptr;
}

void ScoringTowerSetUpdateFlag() { _ScoringTower_bUpdate = 1; }

void ScoringTowerProcess() {
  ScoringTowerInfoT* info = _ScoringTower_pInfo;
  if (!info || !_ScoringTower_bUpdate) return;
  _ScoringTower_bUpdate = 0;
  const Car_t* leader = RMOGetCarByPosition(0);
  s32 lap = leader ? s32(RMOGetLapNum(CarGetIndex(leader))) : 0;
  // Held to the race length: a leader counted on lap 201 of 200 shows 200.
  lap = std::min(lap, GameGetNumLaps());
  if (lap > 0) ScoringTowerNumberDigits(lap, info->aiLap);
  else Blank(info->aiLap);
  Car_t** order = RMOGetScoringTowerLeaderboard();
  const s32 racers = GameGetNumRacers();
  for (u32 r = 0; r < info->uNumRows && r < kScoringTowerRows; ++r) {
    const Car_t* car = (order && s32(r) < racers) ? order[r] : nullptr;
    if (car && car->pInfo) ScoringTowerTextDigits(car->pInfo->szNumber, info->aiRows[r]);
    else Blank(info->aiRows[r]);
  }
  ScoringTowerBuildLists(info);
}
