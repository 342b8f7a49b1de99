// The current-track record: what the race needs about the track beyond its
// model, read from the database at race set-up, and the pit-road queries.
#include "game/world/track.h"

#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"

namespace {

struct TrackInfo_t {
  u8 trackId;
  u8 physId;
  s16 speechId;
  u8 restrictorPlates;
  u8 night;
  u8 clockwise;
  u8 insidePits[2];
  u8 freeWall[2];
  s32 trackType;
  f32 lengthMiles;
  f32 twoTireFreqMod;
  f32 poleTime;
  s32 firstRowStalls;
  s32 firstUserStall;
  f32 qualifyDistOffset;
  f32 qualifySpeedOffset;
  s32 nearCount[2];
  s32 lastStall[2];
  u8 initialised;
  u8 configuration;
  u8 veskSpeech;
  u8 freewallScuffs;
  u8 freewallBlocksCamera;
};
TrackInfo_t _trackInfo;

// select 'KCRT'.<columns> into <fields> from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlTrack[] =
    "\x91 'KCRT'.'DIRT' \x97 \x83 \xB8 'KCRT'.'DHPT' \x97 \x83 \xB8 'KCRT'.'LPRT' \x97 \x83 \xB8 'KCRT'.'TINT' \x97 \x83 "
    "\xB8 'KCRT'.'KLCT' \x97 \x83 \xB8 'KCRT'.'PIOR' \x97 \x83 \xB8 'KCRT'.'PITR' \x97 \x83 \xB8 'KCRT'.'WORP' \x97 \x83 "
    "\xB8 'KCRT'.'WTRP' \x97 \x83 \xB8 'KCRT'.'PYTT' \x97 \x82 \xB8 'KCRT'.'NELT' \x97 \x86 \xB8 'KCRT'.'MFTT' \x97 \x86 "
    "\xB8 'KCRT'.'1PNT' \x97 \x82 \xB8 'KCRT'.'PUFT' \x97 \x82 \xB8 'KCRT'.'FODQ' \x97 \x86 \xB8 'KCRT'.'OSQT' \x97 \x86 "
    "\xB8 'KCRT'.'1TPE' \x97 \x82 \xB8 'KCRT'.'2TPE' \x97 \x82 \xB8 'KCRT'.'GFCT' \x97 \x83 \xB8 'KCRT'.'SSRF' \x97 \x83 "
    "\xB8 'KCRT'.'CBRF' \x97 \x83 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
// select 'MITP' into :f32 from 'GSQD' where 'DHPT' = :u32
constexpr char kSqlPoleTime[] = "\x91 'MITP' \x97 \x86 \x96 'GSQD' \x94 'DHPT' = \x85";
// select 'DUAT'.'DIST' into :i16 and 'DUAT'.'MUST' into :u8 from 'DUAT' inner join 'FNIG' on 'DUAT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlSpeech[] =
    "\x91 'DUAT'.'DIST' \x97 \x81 \xB8 'DUAT'.'MUST' \x97 \x83 \x96 'DUAT' \x98 \x99 'FNIG' \x9D 'DUAT'.'DIRT' = 'FNIG'.'DIRT'";

}  // namespace

void TrackInit() {
  TrackInfo_t& t = _trackInfo;
  t = TrackInfo_t{};  // a column the database lacks reads 0, not the last race's value
  QDbCompilePerformOp(nullptr, kSqlTrack, &t.trackId, &t.physId, &t.restrictorPlates, &t.night, &t.clockwise,
                      &t.insidePits[0], &t.insidePits[1], &t.freeWall[0], &t.freeWall[1], &t.trackType, &t.lengthMiles,
                      &t.twoTireFreqMod, &t.firstRowStalls, &t.firstUserStall, &t.qualifyDistOffset,
                      &t.qualifySpeedOffset, &t.nearCount[0], &t.nearCount[1], &t.configuration, &t.freewallScuffs,
                      &t.freewallBlocksCamera);
  QDbCompilePerformOp(nullptr, kSqlPoleTime, &t.poleTime, u32(t.physId));
  t.qualifySpeedOffset *= 1.4666667f;
  QDbCompilePerformOp(nullptr, kSqlSpeech, &t.speechId, &t.veskSpeech);
  // Stall numbers run 0..43, one per car of the field, the pace car's 43
  // last on pit road 1; the track model's stall lines 44..87 reach the same
  // stalls from the second bypass lane and are not further stalls. With two
  // pit roads, road 0 ends at the first-row count itself, and a car's pit row
  // follows this split, so every stall lies on exactly one road.
  if (t.nearCount[0] == 0) t.nearCount[0] = 4;
  if (t.firstRowStalls <= 43) {
    if (t.nearCount[1] == 0) t.nearCount[1] = 4;
    t.lastStall[0] = t.firstRowStalls;
  } else {
    t.lastStall[0] = t.firstRowStalls - 1;
  }
  t.lastStall[1] = 43;
  t.initialised = 1;
}

// Nothing of the last race's track outlives it.
void TrackShutdown() { _trackInfo = TrackInfo_t{}; }

u32 TrackIsInitialized() { return _trackInfo.initialised; }
u32 TrackIsClockwise() { return _trackInfo.clockwise; }
f32 TrackGetTwoTirePitFreqMod() { return _trackInfo.twoTireFreqMod; }
u32 TrackPitRowHasInsidePits(u32 row) { return row < 2 ? _trackInfo.insidePits[row] : 0; }
u32 TrackPitRowHasFreeWall(u32 row) { return row < 2 ? _trackInfo.freeWall[row] : 0; }
s32 TrackNumPitsOnFirstRow() { return _trackInfo.firstRowStalls; }
s32 TrackFirstUserPitStall() { return _trackInfo.firstUserStall; }
f32 TrackGetPoleTime() { return _trackInfo.poleTime; }
u32 TrackHasRestrictorPlates() { return _trackInfo.restrictorPlates; }
u32 TrackGetConfiguration() { return _trackInfo.configuration; }
u32 TrackIsNight() { return _trackInfo.night; }
u32 TrackGetTrackID() { return _trackInfo.trackId; }
u32 TrackGetTrackPhysicalID() { return _trackInfo.physId; }
s32 TrackGetTrackType() { return _trackInfo.trackType; }
f32 TrackGetTrackLength() { return _trackInfo.lengthMiles; }
f32 TrackGetQualifyDistOffset() { return _trackInfo.qualifyDistOffset; }
f32 TrackGetQualifySpeedOffset() { return _trackInfo.qualifySpeedOffset; }
s32 TrackGetSpeechId() { return _trackInfo.speechId; }
u32 TrackUsesVeskSpeech() { return _trackInfo.veskSpeech; }
u32 TrackFreewallSupportsScuffs() { return _trackInfo.freewallScuffs; }
u32 TrackFreewallBlocksCamera() { return _trackInfo.freewallBlocksCamera; }
f32 TrackGetFuelCellSize() { return _trackInfo.restrictorPlates ? 13.5f : 22.0f; }
u32 TrackGetNumPitRoads() { return _trackInfo.firstRowStalls == 44 ? 1 : 2; }
s32 TrackGetLastPitStall(u32 road) { return road < 2 ? _trackInfo.lastStall[road] : 43; }
u32 TrackGetPitRoadIndex(s32 stall) { return stall > _trackInfo.lastStall[0] ? 1 : 0; }
u32 TrackPitStallIsNearPitRoadEntrance(s32 stall) {
  const u32 r = TrackGetPitRoadIndex(stall);
  const s32 last = _trackInfo.lastStall[r];
  if (stall > last) return 0;
  return stall > last - _trackInfo.nearCount[r] ? 1 : 0;
}
u32 TrackPitStallIsFarFromPitRoadEntrance(s32 stall) {
  return _trackInfo.lastStall[TrackGetPitRoadIndex(stall)] - stall >= 15 ? 1 : 0;
}

f32 TrackGetPitQueryEnd() { return PtkGetStartLapPct(5, 0) - 8.1f / (_trackInfo.lengthMiles * 5280.0f); }

f32 TrackGetLapPosition(s32 carSlot, const Vec3_t* point) {
  (void)carSlot;
  u8 segment = 0;
  f32 t = 0.0f;
  if (!LineNearestPoint(0, 0, point, &segment, &t)) return 0.0f;
  return PtkGetLapPos(segment, t);
}
