// Recorded line speeds ("ai_spds.dat"): for every line of the track either
// dense samples (31 per segment) or a ring of speed nodes. Also the speed
// compensation that slows computer cars running ahead of a trailing player.
//
// The blob's offsets are turned into checked native records at load rather
// than into pointers written back into the blob: every offset, every ring
// and every sample run is bounded by the entry, so a damaged entry is
// refused instead of read past its end.
//
// [SECTION] Blob
// [SECTION] Speeds
// [SECTION] Speed compensation
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/maths/fmodexact.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/membudget.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"
#include "platform/byteorder.h"

namespace {
// ---- [SECTION] Blob ------------------------------------------------------------------------
// select 'ECAR'.'SRIA' into :u16 and 'ECAR'.'SRES' into :i8 from 'FNIG' inner join 'ECAR' on 'ECAR'.'DIAR' = 'FNIG'.'DIAR'
constexpr char kSqlRaceSpeeds[] =
    "\x91"" 'ECAR'.'SRIA' \x97"" \x84"" \xB8"" 'ECAR'.'SRES' \x97"" \x80"" \x96"" 'FNIG' \x98"" \x99"" 'ECAR' \x9D"" 'ECAR'.'DIAR' = 'FNIG'.'DIAR'";
// select 'SRIA' into :u16 from 'MRPA' where 'DHPT' = :i32 and 'LDMC' = :i32
constexpr char kSqlProductionSpeeds[] =
    "\x91"" 'SRIA' \x97"" \x84"" \x96"" 'MRPA' \x94"" 'DHPT' = \x82"" \xB8"" 'LDMC' = \x82""";
// select 'MITP' into :f32 from 'GSQD' where 'DHPT' = :i32
constexpr char kSqlExpectedLap[] =
    "\x91"" 'MITP' \x97"" \x86"" \x96"" 'GSQD' \x94"" 'DHPT' = \x82""";

constexpr u32 kTypes = PTK_NUM_LINE_TYPES;
constexpr s32 kDevice = 44;

struct Node_t {
  f32 fPos;
  s32 iSpeed;
};
struct LineSpeeds_t {
  const u8* pSamples = nullptr;
  u32 uSamples = 0;            // bytes available to this line's samples
  std::vector<Node_t> nodes;   // ring order from the first node
};

ResFileT* _AISpeeds_ResFile = nullptr;
u32 _AISpeeds_uResIndex = 0;
std::vector<u8>* _AISpeeds_Hdr = nullptr;  // the loaded blob
std::vector<LineSpeeds_t>* _AISpeeds_Lines[kTypes] = {};

void FreeLines() {
  for (auto& t : _AISpeeds_Lines) {
    delete t;
    t = nullptr;
  }
}

bool Refuse(const char* why) {
  std::fprintf(stderr, "ai speeds: entry refused: %s\n", why);
  FreeLines();
  return false;
}

// ---- [SECTION] Speed compensation state ----------------------------------------------------------
u8 _AISC_bEnabled = 0;
f32 _AISC_fExpectedLapTime = 0.0f;
u8 _AISC_uTargetPos = 0;
constexpr u8 _AISC_aTargetPos[3] = {0, 9, 14};
constexpr u8 _AISC_aCareerTargetPos[5][6] = {
    {19, 14, 9, 4, 2, 0}, {18, 14, 9, 4, 2, 0}, {16, 14, 9, 4, 2, 0}, {11, 9, 6, 4, 0, 0}, {0, 0, 0, 0, 0, 0},
};
}  // namespace

bool AISpeedsLoadBlob(u8* blob, u32 size) {
  FreeLines();
  if (!blob || size < kTypes * 8) return Refuse("shorter than its header");
  // Every offset the entry holds, sorted, bounds the sample run that starts at one.
  std::vector<u32> starts;
  starts.push_back(size);
  for (u32 t = 0; t < kTypes; ++t) {
    const u32 n = plat::be32(blob + 8 * t), table = plat::be32(blob + 8 * t + 4);
    if (n == 0) continue;
    if (n > 256 || table == 0 || table % 4 || table > size || (size - table) / 8 < n) return Refuse("bad line table");
    starts.push_back(table);
    for (u32 i = 0; i < n; ++i) {
      starts.push_back(plat::be32(blob + table + 8 * i));
      starts.push_back(plat::be32(blob + table + 8 * i + 4));
    }
  }
  std::sort(starts.begin(), starts.end());
  for (u32 t = 0; t < kTypes; ++t) {
    const u32 n = plat::be32(blob + 8 * t), table = plat::be32(blob + 8 * t + 4);
    if (n == 0) continue;
    auto* lines = new std::vector<LineSpeeds_t>(n);
    _AISpeeds_Lines[t] = lines;
    for (u32 i = 0; i < n; ++i) {
      LineSpeeds_t& l = (*lines)[i];
      const u32 nodeAt = plat::be32(blob + table + 8 * i), sampleAt = plat::be32(blob + table + 8 * i + 4);
      if (sampleAt) {
        if (sampleAt >= size) return Refuse("samples past the entry");
        l.pSamples = blob + sampleAt;
        l.uSamples = *std::upper_bound(starts.begin(), starts.end(), sampleAt) - sampleAt;
      }
      u32 at = nodeAt;
      while (at) {
        if (at % 4 || at > size - 12) return Refuse("node past the entry");
        if (l.nodes.size() > size / 12) return Refuse("node ring does not close");
        l.nodes.push_back(Node_t{plat::bef32(blob + at), s32(plat::be32(blob + at + 4))});
        at = plat::be32(blob + at + 8);
        if (at == nodeAt) break;
        if (at == 0) return Refuse("node ring does not close");
      }
    }
  }
  return true;
}

void AISpeedsUnloadBlob() { FreeLines(); }

void AISpeedsConstructor() {
  AISpeedsDestructor();
  u16 index = 0;
  s8 series = 0;
  QDbCompilePerformOp(nullptr, kSqlRaceSpeeds, &index, &series);
  if (series == 4) {
    u16 prod = index;
    if (QDbCompilePerformOp(nullptr, kSqlProductionSpeeds, &prod, s32(TrackGetTrackPhysicalID()),
                            GameGetActiveProductionCarModel()) == QDB_ERROR_NONE)
      index = prod;
  }
  _AISpeeds_ResFile = ResOpenDevice("ai_spds.dat", kDevice);
  if (!_AISpeeds_ResFile) return;
  _AISpeeds_uResIndex = index;
  const u32 size = ResGetSize(_AISpeeds_ResFile, index);
  const u8* data = static_cast<const u8*>(ResLoad(_AISpeeds_ResFile, index, 0));
  if (!data) return;
  FMMemBudget.RegisterAlloc(MemBudgetE(0), size);
  _AISpeeds_Hdr = new std::vector<u8>(data, data + size);
  ResUnLoad(_AISpeeds_ResFile, index);
  AISpeedsLoadBlob(_AISpeeds_Hdr->data(), size);
}

bool AISpeedsCheck(std::string* why) {
  u16 index = 0;
  s8 series = 0;
  if (QDbCompilePerformOp(nullptr, kSqlRaceSpeeds, &index, &series) != QDB_ERROR_NONE) {
    *why = "the race has no computer speeds entry";
    return false;
  }
  if (series == 4) {
    u16 prod = index;
    if (QDbCompilePerformOp(nullptr, kSqlProductionSpeeds, &prod, s32(TrackGetTrackPhysicalID()),
                            GameGetActiveProductionCarModel()) == QDB_ERROR_NONE)
      index = prod;
  }
  ResFileT* file = ResOpenDevice("ai_spds.dat", kDevice);
  if (!file) {
    *why = "ai_spds.dat cannot be opened";
    return false;
  }
  const u32 size = ResGetSize(file, index);
  const u8* data = static_cast<const u8*>(ResLoad(file, index, 0));
  if (!data) {
    ResClose(file);
    *why = "ai_spds.dat has no entry " + std::to_string(index);
    return false;
  }
  // Checked on a copy, loaded and let go at once: no race holds speeds now.
  std::vector<u8> copy(data, data + size);
  ResUnLoad(file, index);
  ResClose(file);
  const bool ok = AISpeedsLoadBlob(copy.data(), size);
  AISpeedsUnloadBlob();
  if (!ok) *why = "ai_spds.dat entry " + std::to_string(index) + " refused";
  return ok;
}

void AISpeedsDestructor() {
  if (_AISpeeds_Hdr) FMMemBudget.RegisterFree(MemBudgetE(0), u32(_AISpeeds_Hdr->size()));
  FreeLines();
  delete _AISpeeds_Hdr;
  _AISpeeds_Hdr = nullptr;
  if (_AISpeeds_ResFile) ResClose(_AISpeeds_ResFile);
  _AISpeeds_ResFile = nullptr;
}

// ---- [SECTION] Speeds -------------------------------------------------------------------------------
f32 AISpeedsGet(s32 type, s32 lineIndex, s32 segmentIndex, f32 t) {
  if (lineIndex < 0 || segmentIndex < 0) return 0.0f;
  u32 line = u32(lineIndex), segment = u32(segmentIndex);
  // Stall lines run at the pit bypass's speed.
  if (type == 9 || type == 10) {
    type = 11;
    line = 0;
    segment = 0;
    t = 0.0f;
  }
  if (type < 0 || type >= s32(kTypes) || !_AISpeeds_Lines[type] || line >= _AISpeeds_Lines[type]->size()) return 0.0f;
  const LineSpeeds_t& l = (*_AISpeeds_Lines[type])[line];
  if (l.pSamples && l.uSamples) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    u32 last = l.uSamples - 1;
    // At t = 1 of the last segment the next sample is the line's trailing
    // one, or the last sample itself when the line has none.
    if (PTrack_pHdr && type < s32(PTK_NUM_LINE_TYPES) && line < PtkGetNumLines(type)) {
      const u32 segs = PtkGetNumLineSegs(type, line);
      if (segs && last > 31 * segs) last = 31 * segs;
    }
    const u32 k = u32(t * 31.0f);
    u32 ia = segment * 31 + k, ib = ia + 1;
    if (ia > last) ia = last;
    if (ib > last) ib = last;
    const f32 a = l.pSamples[ia], b = l.pSamples[ib];
    return a + FmodExact(t, 0.032258064f) * (b - a) * 31.0f;
  }
  if (l.nodes.empty()) return 0.0f;
  const f32 p = f32(segment) + t;
  for (const Node_t& n : l.nodes)
    if (n.fPos > p) return f32(n.iSpeed);
  return f32(l.nodes.front().iSpeed);
}

// ---- [SECTION] Speed compensation ------------------------------------------------------------------
f32 AISCFormula(f32 dt, f32 lengthFt, f32 lapTime, f32 laps) {
  if (lapTime <= 0.0f) return 0.0f;
  const f32 v = lengthFt / lapTime;
  const f32 D = lengthFt * laps;
  const f32 den = dt * v + D;
  f32 r = den != 0.0f ? v * D / den - v : 0.0f;
  if (r < -9.5f) r = -9.5f;
  if (r > 0.0f) r = 0.0f;
  return r;
}

u8 AISCCareerTargetPos(f32 rating, s32 series) {
  if (series < 0 || series > 4) series = 4;
  const f32 r = (rating - 50.0f) * 0.1f;
  const s32 i = r < 0.0f ? 0 : s32(std::fmin(r, 4.0f));
  const s32 j = i + 1 < 5 ? i + 1 : 5;
  const u8* T = _AISC_aCareerTargetPos[series];
  return u8(s32((r - f32(i)) * f32(T[j] - T[i]) / f32(j - i) + f32(T[i])));
}

void AISCConstructor() {
  const s32 raceType = RSGetRaceType();
  _AISC_bEnabled = !(GameGetRaceLength() > 49 || AI_Globals.bSpeedOverride || RSRaceTypeIsRaceWeekend() ||
                     raceType == 6 || raceType == 7);
  _AISC_fExpectedLapTime = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlExpectedLap, &_AISC_fExpectedLapTime, s32(TrackGetTrackPhysicalID()));
  if (flowManager.IsGroupStarted(FG_CAREER)) {
    _AISC_uTargetPos = AISCCareerTargetPos(CareerMgrGetPlayerRating(), GameGetActiveSeries());
  } else {
    const s32 diff = GameGetDifficultySetting();
    _AISC_uTargetPos = _AISC_aTargetPos[diff >= 0 && diff < 3 ? diff : 1];
  }
}

void AISCDestructor() { _AISC_bEnabled = 0; }
u8 AISCIsEnabled() { return _AISC_bEnabled; }
u8 AISCGetTargetPos() { return _AISC_uTargetPos; }

f32 AISCCalculate(const Car_t* car) {
  const Car_t* lead = AI_Globals.pLeadPlayerCar;
  const Car_t* leader = CarGetLeader();
  if (!_AISC_bEnabled || !lead || !leader || !car) return 0.0f;
  if (RSGetRaceStage() != RS_STAGE_RACE || RSGetRaceType() != 3) return 0.0f;
  const s32 li = lead->iCarIndex, ci = car->iCarIndex;
  if (RMOGetRacePosition(li) < RMOGetRacePosition(ci)) return 0.0f;
  const AICarData_t* ld = AICarGetData(lead);
  const AICarData_t* rd = AICarGetData(leader);
  if (ld->uNumPitStops > rd->uNumPitStops) return 0.0f;
  if (ld->uNumPitStops == rd->uNumPitStops && RMOGetCarIsInPits(li)) return 0.0f;
  if (AICarIsPitting(car)) return 0.0f;
  if (RMOGetRacePosition(li) <= s32(_AISC_uTargetPos)) return 0.0f;
  if (RMOGetRaceFinishTime(leader->iCarIndex) > 0.0f) return 0.0f;
  Car_t* target = RMOGetCarByPosition(_AISC_uTargetPos);
  if (!target || !RTIntervalMgrC::s_pInstance || _AISC_fExpectedLapTime <= 0.0f) return 0.0f;
  f32 dt = 0.0f;
  u16 lapsApart = 0;
  if (!RTIntervalMgrC::s_pInstance->CalcInterval(u8(target->iCarIndex), u8(li), &dt, &lapsApart)) return 0.0f;
  f32 laps = f32(GameGetNumLaps()) + 1.0f - RMOGetCarAILap(target->iCarIndex);
  if (laps < 0.0f) laps = 0.0f;
  return AISCFormula(dt, TrackGetTrackLength() * 5280.0f, _AISC_fExpectedLapTime, laps);
}
